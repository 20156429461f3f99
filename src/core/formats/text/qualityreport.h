#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

namespace Batch {
class RowModel;
}

namespace Formats {

/// The report of the rows a run flagged: a CSV file with a head line and, for each flagged
/// row, its number (from 1), source, translation and the flags' short names separated by
/// spaces. UTF-8, CR LF line ends, fields joined by the list separator as result files are.
class QualityReport {
public:
    /// The user's list separator.
    QualityReport();
    explicit QualityReport(QChar separator);

    QByteArray bytes(const Batch::RowModel &rows) const;
    /// Writes the report whole or not at all; false with a message naming the file on failure.
    bool write(const QString &path, const Batch::RowModel &rows,
               QString *errorMessage = nullptr) const;

    /// "3 rows flagged by the quality checks." (or "1 row", "No rows").
    static QString countText(int flaggedRows);

private:
    QChar m_separator;
};

} // namespace Formats
