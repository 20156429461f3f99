#pragma once

#include <QString>

namespace Glossary {

/// One glossary entry: a source term and the term it must become. A do-not-translate term
/// is an entry whose target is its source.
struct Entry {
    QString source;
    QString target;
    /// Whether the term also matches in another letter case ("Invoice" for "invoice").
    bool ignoreCase = false;

    bool keepsSource() const { return target == source; }
    bool operator==(const Entry &) const = default;
};

} // namespace Glossary
