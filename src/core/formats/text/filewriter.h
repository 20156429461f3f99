#pragma once

#include "app/lineending.h"
#include "batch/rowmodel.h"
#include "platform/legacycodec.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

namespace Formats {

/// The save dialog's encoding choice; the values are the dialog's indices.
enum class OutputEncoding { Ansi = 0, Utf8 = 1 };

/// A CSV field: enclosed in double quotes, with inner quotes doubled, when it contains the
/// separator or a double quote; otherwise unchanged (line breaks and spaces do not quote).
QString quoteCsvField(QStringView field, QChar separator);

/// True when the path names a CSV file (extension ".csv" in any letter case).
bool isCsvPath(const QString &path);

/// Writes the output files: the pane text, the result list as TXT or CSV, and the result list
/// as an interface language file.
///
/// Every file is written whole or not at all: a failed save leaves an existing file as it was.
/// Each write returns false and sets *errorMessage (naming the file) when it fails.
class FileWriter {
public:
    /// "ANSI" means the legacy code page; CSV fields are joined by the list separator.
    FileWriter(Platform::LegacyCodec legacy, QChar listSeparator);
    /// The user's code page and list separator.
    FileWriter();

    /// The pane text with its line breaks as CR LF; UTF-8 starts with a byte-order mark, ANSI
    /// has none.
    bool writePaneText(const QString &path, QStringView text, OutputEncoding encoding,
                       QString *errorMessage = nullptr) const;

    /// The result rows: with a ".csv" name (any letter case) each line is the quoted source,
    /// the list separator and the quoted translation; otherwise the translation alone. Every
    /// line ends with the line break; no byte-order mark; no rows give an empty file.
    bool writeResults(const QString &path, const QList<Batch::Row> &rows, OutputEncoding encoding,
                      App::LineEnding lineEnding, QString *errorMessage = nullptr) const;

    /// The result rows as language-file entries "{source}translation": UTF-8 with a
    /// byte-order mark and CR LF, whatever encoding and line ending were chosen.
    bool writeLanguageFile(const QString &path, const QList<Batch::Row> &rows,
                           QString *errorMessage = nullptr) const;

    /// The bytes the writers above put into the file.
    QByteArray paneTextBytes(QStringView text, OutputEncoding encoding) const;
    QByteArray resultBytes(const QList<Batch::Row> &rows, bool csv, OutputEncoding encoding,
                           App::LineEnding lineEnding) const;
    static QByteArray languageFileBytes(const QList<Batch::Row> &rows);

private:
    QByteArray encode(QStringView text, OutputEncoding encoding) const;

    Platform::LegacyCodec m_legacy;
    QChar m_separator;
};

/// Writes the bytes to the file whole or not at all. On failure returns false and sets
/// *errorMessage to a message naming the file. An existing name that is not a regular file
/// (a FIFO, a device such as /dev/null or /dev/stdout) is written in place, streamed: it is
/// never replaced by a file.
bool writeFileAtomically(const QString &path, const QByteArray &bytes,
                         QString *errorMessage = nullptr);

/// Why @p path cannot be written, naming it; empty when it can (its folder exists, it is not a
/// folder, and we may write there). Checked before work that would be lost at saving time.
QString outputProblem(const QString &path);

} // namespace Formats
