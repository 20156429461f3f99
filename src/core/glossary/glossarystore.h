#pragma once

#include "glossary/glossaryfile.h"

#include <QString>

#include <memory>

namespace Glossary {

class TermMatcher;

/// The glossaries of the data folder: one TBX file per language pair in "Glossaries/", named
/// after the pair ("en_de.tbx"). A file of its own, not a table of the translation memory:
/// clearing or replacing a damaged memory must not take the glossaries along, and a TBX file
/// can be copied to another machine or opened by terminology tools as it is.
class GlossaryStore {
public:
    /// "<data folder>/Glossaries/", or @p folder when set (tests).
    explicit GlossaryStore(QString folder = {});

    QString folder() const { return m_folder; }
    /// The file of the pair; empty when a code is empty (no glossary for a detected language).
    QString pathFor(const QString &fromCode, const QString &toCode) const;

    /// The pair's glossary; a missing file is an empty glossary.
    GlossaryFile::Result load(const QString &fromCode, const QString &toCode) const;
    /// The pair's glossary, ready for a run: null when it has no entry (or none can be read,
    /// which @p problem then tells, naming the file).
    std::shared_ptr<const TermMatcher> runGlossary(const QString &fromCode, const QString &toCode,
                                                   QString *problem) const;
    /// Replaces the pair's glossary, whole or not at all; an empty one removes the file.
    bool save(const QString &fromCode, const QString &toCode, const TermList &terms,
              QString *errorMessage) const;

    /// A language code as glossaries are keyed: lower case, "-" between parts, the two-letter
    /// form of a three-letter language ("eng_US" gives "en-us", "zh-Hans" gives "zh-hans").
    static QString languageKey(const QString &code);

private:
    QString m_folder;
};

} // namespace Glossary
