/*
 * Turns pane text and result rows into file bytes and saves them so that a failed save leaves an
 * existing file as it was. Each write method first builds its bytes with paneTextBytes,
 * resultBytes or languageFileBytes, then passes them to writeFileAtomically. That function either
 * writes through a QSaveFile that replaces the target only on commit, or streams into a FIFO or
 * device in place. The legacy codec and list separator are fixed at construction and shared by
 * encoding and CSV quoting. outputProblem lets callers check a path before work that a failed save
 * would lose.
 */
#include "formats/text/filewriter.h"

#include "platform/legacycodec.h"
#include "platform/locale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

constexpr QByteArrayView utf8Mark = "\xEF\xBB\xBF";

// CrLf and any value outside the listed cases fall through to CR LF.
QStringView lineBreak(App::LineEnding ending) {
    switch (ending) {
    case App::LineEnding::Lf:
        return u"\n";
    case App::LineEnding::Cr:
        return u"\r";
    case App::LineEnding::CrLf:
        break;
    }
    return u"\r\n";
}

} // namespace

// Only the separator or a double quote forces quoting. For example, with ';' the field say "hi"
// becomes "say ""hi""", while a field holding only a line break is returned unchanged.
QString quoteCsvField(QStringView field, QChar separator) {
    if (!field.contains(separator) && !field.contains(u'"'))
        return field.toString();
    QString quoted;
    // Two extra characters cover the enclosing quotes; doubled inner quotes may still grow the
    // string past this.
    quoted.reserve(field.size() + 2);
    quoted.append(u'"');
    for (const QChar c : field) {
        if (c == u'"')
            quoted.append(u'"');
        quoted.append(c);
    }
    quoted.append(u'"');
    return quoted;
}

bool isCsvPath(const QString &path) {
    return path.endsWith(u".csv"_s, Qt::CaseInsensitive);
}

FileWriter::FileWriter(Platform::LegacyCodec legacy, QChar listSeparator)
    : m_legacy(legacy)
    , m_separator(listSeparator) {}

// Delegates to the other constructor with the system code page and the locale's list separator.
FileWriter::FileWriter()
    : FileWriter(Platform::LegacyCodec::system(), Platform::listSeparator()) {}

QByteArray FileWriter::encode(QStringView text, OutputEncoding encoding) const {
    // UTF-8 here gets no byte-order mark; only paneTextBytes and languageFileBytes add one.
    return encoding == OutputEncoding::Ansi ? m_legacy.encode(text) : text.toUtf8();
}

QByteArray FileWriter::paneTextBytes(QStringView text, OutputEncoding encoding) const {
    // The pane may hold LF, CR or CR LF breaks; the file gets CR LF for each, and keeps a
    // final break only when the pane has one.
    QString crlf;
    // Extra room of one sixteenth is for lone CR or LF breaks, which each grow to two characters.
    crlf.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            crlf.append(u"\r\n");
            // A CR directly followed by LF is one break, so "a\r\nb\rc\n" becomes
            // "a\r\nb\r\nc\r\n" and not two breaks after a.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
        } else {
            crlf.append(c);
        }
    }
    // Any value other than Utf8 goes through the legacy code page without a mark.
    if (encoding == OutputEncoding::Utf8)
        return utf8Mark.toByteArray() + crlf.toUtf8();
    return m_legacy.encode(crlf);
}

QByteArray FileWriter::resultBytes(const QList<Batch::Row> &rows, bool csv, OutputEncoding encoding,
                                   App::LineEnding lineEnding) const {
    const QStringView eol = lineBreak(lineEnding);
    QString text;
    // Each row ends with the break, so an empty list gives empty bytes. With ';', source a;b and
    // translation x give "a;b";x and then the break.
    for (const Batch::Row &row : rows) {
        if (csv) {
            text += quoteCsvField(row.source, m_separator);
            text += m_separator;
            text += quoteCsvField(row.translation, m_separator);
        } else {
            text += row.translation;
        }
        text += eol;
    }
    return encode(text, encoding);
}

QByteArray FileWriter::languageFileBytes(const QList<Batch::Row> &rows) {
    QString text;
    for (const Batch::Row &row : rows)
        text += u'{' + row.source + u'}' + row.translation + u"\r\n";
    return utf8Mark.toByteArray() + text.toUtf8();
}

bool FileWriter::writePaneText(const QString &path, QStringView text, OutputEncoding encoding,
                               QString *errorMessage) const {
    return writeFileAtomically(path, paneTextBytes(text, encoding), errorMessage);
}

bool FileWriter::writeResults(const QString &path, const QList<Batch::Row> &rows,
                              OutputEncoding encoding, App::LineEnding lineEnding,
                              QString *errorMessage) const {
    // The CSV layout is chosen only from the path's extension.
    return writeFileAtomically(path, resultBytes(rows, isCsvPath(path), encoding, lineEnding),
                               errorMessage);
}

bool FileWriter::writeLanguageFile(const QString &path, const QList<Batch::Row> &rows,
                                   QString *errorMessage) const {
    return writeFileAtomically(path, languageFileBytes(rows), errorMessage);
}

namespace {

QString shownPath(const QString &path) {
    // Messages show the absolute path with the platform's separators.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A FIFO or a device gets the bytes as they are; renaming a temporary file over it would
// replace it with a regular file (or, as root, replace a device node).
bool writeInPlace(const QString &path, const QByteArray &bytes, QString *errorMessage) {
    QFile file(path);
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = u"Unable to write the file \"%1\": %2"_s.arg(shownPath(path), reason);
        return false;
    };
    // Unbuffered, so each piece reaches the device as it is written and a failed write is reported
    // at once.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    constexpr qint64 piece = 1 << 16;
    // Pieces of 65536 bytes, so 150000 bytes go out as 65536, 65536 and 18928. Empty bytes only
    // open the file and succeed.
    for (qint64 at = 0; at < bytes.size(); at += piece) {
        const qint64 size = std::min(piece, bytes.size() - at);
        if (file.write(bytes.constData() + at, size) != size)
            return fail(file.errorString());
    }
    return true;
}

} // namespace

QString outputProblem(const QString &path) {
    const QFileInfo info(path);
    const QString shown = shownPath(path);
    // Checked in this order: a folder, an existing file's own permission, a missing parent folder,
    // then the parent's permission. An empty string means none applies.
    if (info.isDir())
        return u"Unable to write the file \"%1\": it is a folder."_s.arg(shown);
    if (info.exists())
        return info.isWritable()
                   ? QString()
                   : u"Unable to write the file \"%1\": permission denied."_s.arg(shown);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return u"Unable to write the file \"%1\": the folder \"%2\" does not exist."_s.arg(
            shown, QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!folder.isWritable())
        return u"Unable to write the file \"%1\": permission denied in its folder."_s.arg(shown);
    return {};
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *errorMessage) {
    const QFileInfo info(path);
    // Something that exists but is neither a file nor a folder (a FIFO, device or socket) is
    // streamed in place. A folder goes on to QSaveFile, whose open fails.
    if (info.exists() && !info.isFile() && !info.isDir())
        return writeInPlace(path, bytes, errorMessage);
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        if (errorMessage)
            *errorMessage = u"Unable to write the file \"%1\": %2"_s.arg(shownPath(path), reason);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken first because cancelWriting replaces the error text. Cancelling also
        // keeps the later destruction from committing a partial file.
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    // Commit is the step that replaces the target; if it fails, the existing file stays as it was.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace Formats
