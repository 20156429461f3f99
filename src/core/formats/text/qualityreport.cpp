/*
 * Builds a CSV report of the flagged rows of a Batch::RowModel and saves it with
 * writeFileAtomically. It writes a head line, then one line per flagged row. Every field goes
 * through quoteCsvField with the separator given at construction, each line ends in CR LF, and the
 * text is UTF-8 without a byte-order mark.
 */
#include "formats/text/qualityreport.h"

#include "batch/rowmodel.h"
#include "formats/text/filewriter.h"
#include "platform/locale.h"

namespace Formats {

QualityReport::QualityReport()
    : QualityReport(Platform::listSeparator()) {}

QualityReport::QualityReport(QChar separator)
    : m_separator(separator) {}

QByteArray QualityReport::bytes(const Batch::RowModel &rows) const {
    QString text;
    const auto line = [&](const QString &row, const QString &source, const QString &translation,
                          const QString &flags) {
        text += Formats::quoteCsvField(row, m_separator) + m_separator +
                Formats::quoteCsvField(source, m_separator) + m_separator +
                Formats::quoteCsvField(translation, m_separator) + m_separator +
                Formats::quoteCsvField(flags, m_separator) + QStringLiteral("\r\n");
    };
    line(QStringLiteral("Row"), QStringLiteral("Source"), QStringLiteral("Translation"),
         QStringLiteral("Flags"));
    // nextFlaggedRow(-1) gives the first flagged row and a negative result ends the loop. Row
    // index 4 is shown as 5, with its flag names joined by single spaces.
    for (int row = rows.nextFlaggedRow(-1); row >= 0; row = rows.nextFlaggedRow(row))
        line(QString::number(row + 1), rows.source(row), rows.translation(row),
             flagNames(rows.rowFlags(row)).join(u' '));
    return text.toUtf8();
}

bool QualityReport::write(const QString &path, const Batch::RowModel &rows,
                          QString *errorMessage) const {
    return Formats::writeFileAtomically(path, bytes(rows), errorMessage);
}

// Zero and one get their own wording; any other count, even a negative one, takes the plural form
// with the number.
QString QualityReport::countText(int flaggedRows) {
    if (flaggedRows == 0)
        return QStringLiteral("No rows flagged by the quality checks.");
    if (flaggedRows == 1)
        return QStringLiteral("1 row flagged by the quality checks.");
    return QStringLiteral("%1 rows flagged by the quality checks.").arg(flaggedRows);
}

} // namespace Formats
