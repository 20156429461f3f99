/*
 * Turns each file's task and outcome into a report row, and writes a list of rows as CSV or JSON,
 * chosen by the suffix of the report's name. rowOf flattens one row: paths get the platform's
 * separators, except "-", and the message is put on one line. write checks the name with
 * nameProblem first, builds the whole text in memory and hands it to one atomic file write. Both
 * formats take their column names and their order from Columns.
 */
#include "jobs/jobreport.h"

#include "formats/text/filewriter.h"
#include "jobs/filetranslation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace Jobs {

namespace {

// The CSV header and the JSON keys. jsonBytes pairs these by index with its list of ten values, so
// the names and the order of that list must stay in step with this one.
const char *const Columns[] = {"input",  "output",  "kind",    "lines",  "from_memory",
                               "failed", "flagged", "seconds", "status", "message"};

// Quotes a field only when it holds a comma, a double quote, LF or CR, and doubles any inner
// quote. For example, say "hi", x becomes "say ""hi"", x" with its outer quotes.
QString csvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Always three decimals with a dot, so 1.5 gives "1.500" and 0 gives "0.000".
QString secondsText(double seconds) {
    return QString::number(seconds, 'f', 3);
}

// Failed leaves the switch, and the return after it also covers any value outside the three cases.
QString statusOf(const FileOutcome &outcome) {
    switch (outcome.status) {
    case FileOutcome::Status::Done:
        return QStringLiteral("done");
    case FileOutcome::Status::Partial:
        return QStringLiteral("partial");
    case FileOutcome::Status::Failed:
        break;
    }
    return QStringLiteral("failed");
}

} // namespace

JobReport::Row JobReport::rowOf(const FileTask &task, const FileOutcome &outcome) {
    Row row;
    // A path of "-" is kept as it is; any other path gets the platform's separators.
    row.input =
        task.input == QLatin1String("-") ? task.input : QDir::toNativeSeparators(task.input);
    row.output =
        task.output == QLatin1String("-") ? task.output : QDir::toNativeSeparators(task.output);
    row.kind = outcome.kind;
    row.lines = outcome.lines;
    row.fromMemory = outcome.fromMemory;
    row.failed = outcome.failed;
    row.flagged = outcome.flagged;
    row.seconds = outcome.seconds;
    row.status = statusOf(outcome);
    row.message = outcome.message;
    // Message boxes join their lines with CR; a report has one line per file.
    row.message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    row.message.replace(u'\r', u' ');
    row.message.replace(u'\n', u' ');
    row.message = row.message.simplified();
    return row;
}

QString JobReport::nameProblem(const QString &path) {
    if (path.isEmpty())
        return {};
    // The suffix is compared in lower case, so "Report.CSV" passes and "a.tar.json" counts as
    // JSON. A name with no suffix gets the message.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv" || suffix == u"json")
        return {};
    return QStringLiteral("The report \"%1\" needs a name ending in .csv or .json.").arg(path);
}

QByteArray JobReport::csvBytes(const QList<Row> &rows) {
    QString text;
    for (const char *column : Columns) {
        if (!text.isEmpty())
            text += u',';
        text += QLatin1StringView(column);
    }
    text += u'\n';
    for (const Row &row : rows) {
        // Number fields are never quoted; only the text fields go through csvField.
        text += csvField(row.input) + u',' + csvField(row.output) + u',' + csvField(row.kind) +
                u',' + QString::number(row.lines) + u',' + QString::number(row.fromMemory) + u',' +
                QString::number(row.failed) + u',' + QString::number(row.flagged) + u',' +
                secondsText(row.seconds) + u',' + csvField(row.status) + u',' +
                csvField(row.message) + u'\n';
    }
    return text.toUtf8();
}

QByteArray JobReport::jsonBytes(const QList<Row> &rows) {
    // Written by hand, so the keys keep the columns' order.
    const auto string = [](const QString &text) {
        // Escapes one string by letting QJsonDocument write it as a one-element array, then
        // cutting off the brackets. For example, a"b is written as ["a\"b"], and mid(1, size - 2)
        // leaves "a\"b" with its quotes.
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(quoted.mid(1, quoted.size() - 2));
    };
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        const QStringList values{string(row.input),
                                 string(row.output),
                                 string(row.kind),
                                 QString::number(row.lines),
                                 QString::number(row.fromMemory),
                                 QString::number(row.failed),
                                 QString::number(row.flagged),
                                 secondsText(row.seconds),
                                 string(row.status),
                                 string(row.message)};
        // Each object starts on its own line, indented by two spaces, with a comma after every
        // object but the last.
        text += i == 0 ? QStringLiteral("\n  {") : QStringLiteral(",\n  {");
        for (qsizetype c = 0; c < values.size(); ++c) {
            text += (c == 0 ? QStringLiteral("\"") : QStringLiteral(", \"")) +
                    QLatin1StringView(Columns[c]) + QStringLiteral("\": ") + values.at(c);
        }
        text += u'}';
    }
    // An empty list gives "[]" followed by a newline.
    text += rows.isEmpty() ? QStringLiteral("]\n") : QStringLiteral("\n]\n");
    return text.toUtf8();
}

bool JobReport::write(const QString &path, const QList<Row> &rows, QString *error) {
    if (const QString problem = nameProblem(path); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Only ".json", in any letter case, writes JSON. Any other name that nameProblem lets through
    // is written as CSV.
    const bool json = QFileInfo(path).suffix().toLower() == u"json";
    return Formats::writeFileAtomically(path, json ? jsonBytes(rows) : csvBytes(rows), error);
}

} // namespace Jobs
