#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Jobs {

/// The five values of an unattended batch: input file, output file, engine id and the
/// source and target language names.
struct BatchArguments {
    QString input;
    QString output;
    QString engine; ///< as given; compare lower-cased
    QString from;
    QString to;

    friend bool operator==(const BatchArguments &, const BatchArguments &) = default;
};

/// Reads the switches "-input", "-output", "-api", "-from" and "-to" from the program's
/// arguments (without the program name). A switch counts only as a whole argument, so a
/// value such as "how-to.txt" is never cut; a value runs up to the next switch and its
/// arguments are joined by single spaces, then trimmed. The five switches must each appear
/// once and in that order, each with a non-empty value; otherwise the result is empty.
/// Arguments before "-input" are ignored.
std::optional<BatchArguments> parseBatchSwitches(const QStringList &arguments);

/// The switch names in the order the command line must give them.
const QStringList &batchSwitches();

} // namespace Jobs
