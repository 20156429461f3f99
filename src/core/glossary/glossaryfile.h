#pragma once

#include "glossary/termlist.h"

#include <QString>
#include <QStringList>

class QIODevice;

namespace Glossary {

/// Glossary files: CSV (source term, target term and an optional "ignore case", UTF-8) and
/// TBX (TBX-Basic, the terminology exchange format), chosen by the name's extension.
class GlossaryFile {
public:
    /// What reading a file gave: the entries, or the first bad row's message naming the file
    /// and the line. Notices tell of entries that replaced earlier ones.
    struct Result {
        TermList terms;
        QStringList notices;
        QString error;
        bool ok() const { return error.isEmpty(); }
    };

    /// Whether @p path names a TBX file (".tbx"); any other name is read as CSV.
    static bool isTbx(const QString &path);

    /// Reads @p path whole; a bad row ends the read. For TBX, the languages @p fromCode and
    /// @p toCode pick the terms out of the file's languages.
    static Result read(const QString &path, const QString &fromCode, const QString &toCode);
    /// Writes @p terms whole or not at all; false with a message naming the file on failure.
    static bool write(const QString &path, const TermList &terms, const QString &fromCode,
                      const QString &toCode, QString *errorMessage);

    /// Adds an entry read at @p line of @p name to @p result; each entry it replaces becomes a
    /// notice. False for a blank source term.
    static bool addRead(Result &result, Entry entry, const QString &name, qint64 line);
    /// "<file>, line <n>: <what>"
    static QString lineMessage(const QString &name, qint64 line, const QString &what);
};

} // namespace Glossary
