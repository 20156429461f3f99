#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Jobs {

struct FileTask;
struct FileOutcome;

/// The report of a job, one row per file: what was read, what was written and how it went.
/// Written as CSV or JSON by the report's name (--report FILE.csv|FILE.json).
class JobReport {
public:
    struct Row {
        QString input;
        QString output;
        QString kind; ///< "docx", "text", "csv", "language file", ...
        int lines = 0;
        int fromMemory = 0;
        int failed = 0;
        int flagged = 0;
        double seconds = 0;
        /// "done", "partial", "failed", "up to date" (finished by an earlier run), "not text"
        /// (not a kind of file that is translated), "not started" (the job was stopped first).
        QString status;
        QString message; ///< why the file is not done
    };

    /// The row of a file that was translated (or tried).
    static Row rowOf(const FileTask &task, const FileOutcome &outcome);

    /// Why @p path cannot name a report (it ends neither in ".csv" nor in ".json"); empty
    /// when it can, and for an empty path.
    static QString nameProblem(const QString &path);

    /// CSV: a header line, then one line per row, UTF-8, LF, fields quoted where needed.
    static QByteArray csvBytes(const QList<Row> &rows);
    /// JSON: an array of objects with the header's names as keys.
    static QByteArray jsonBytes(const QList<Row> &rows);
    /// Writes the report whole or not at all, CSV or JSON by the name. On failure returns false
    /// and sets *error (naming the file).
    static bool write(const QString &path, const QList<Row> &rows, QString *error);
};

} // namespace Jobs
