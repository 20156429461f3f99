#pragma once

#include "glossary/glossaryfile.h"

#include <QByteArray>

class QIODevice;

namespace Glossary {

/// Glossaries as CSV: one entry a row, the source term, the target term (empty for a term
/// kept as it is) and, optionally, "ignore case". UTF-8; fields are separated by commas,
/// or by the semicolons or tabs the first row uses; quotes as spreadsheets write them.
class CsvGlossary {
public:
    /// Reads row by row; blank rows are skipped, a bad row ends the read.
    static GlossaryFile::Result read(QIODevice *device, const QString &name);
    /// The rows for @p terms: UTF-8 with a byte-order mark (spreadsheets need it to read UTF-8),
    /// commas, CR LF.
    static QByteArray bytes(const TermList &terms);

    /// The third column's text for an entry that ignores case.
    static QString ignoreCaseText() { return QStringLiteral("ignore case"); }
};

} // namespace Glossary
