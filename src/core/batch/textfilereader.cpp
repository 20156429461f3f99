/*
 * Reads files for batch work and turns their bytes into lines. readWholeFile loads a file in one
 * read and reports a folder, an open failure or a read failure as a message naming the file by its
 * absolute native path. readPlainText passes the bytes to plainTextLines, which decodes them
 * through decodeTextFile with the given legacy codec and splits them into lines. readLanguageFile
 * accepts only valid UTF-8 and keeps the inner text of each entry line that ends in a closing
 * brace.
 */
#include "batch/textfilereader.h"

#include "batch/textdecoding.h"
#include "batch/textlines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Batch {

QString displayPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool TextFileReader::readWholeFile(const QString &path, QByteArray *bytes, QString *errorMessage) {
    QFile file(path);
    // A folder gets a message of its own rather than whatever opening it would report.
    if (QFileInfo(path).isDir()) {
        *errorMessage = u"Unable to read the file \"%1\": it is a folder."_s.arg(displayPath(path));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *errorMessage =
            u"Unable to read the file \"%1\": %2"_s.arg(displayPath(path), file.errorString());
        return false;
    }
    *bytes = file.readAll();
    // A read that fails part way shows up in the device error, so the function returns false even
    // though some bytes were read.
    if (file.error() != QFileDevice::NoError) {
        *errorMessage =
            u"Unable to read the file \"%1\": %2"_s.arg(displayPath(path), file.errorString());
        return false;
    }
    return true;
}

QStringList TextFileReader::plainTextLines(QByteArrayView bytes, bool preserveEmptyLines,
                                           const Platform::LegacyCodec &legacy) {
    const QString text = decodeTextFile(bytes, legacy);
    QStringList lines;
    forEachLine(text, [&](QStringView line) {
        if (preserveEmptyLines || !isBlank(line))
            lines.append(line.toString());
    });
    return lines;
}

ReadResult TextFileReader::readPlainText(const QString &path, bool preserveEmptyLines,
                                         const Platform::LegacyCodec &legacy) {
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, &bytes, &error))
        return ReadResult::failure(error);
    return {plainTextLines(bytes, preserveEmptyLines, legacy), {}};
}

ReadResult TextFileReader::readLanguageFile(const QString &path) {
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, &bytes, &error))
        return ReadResult::failure(error);
    const std::optional<QString> text = decodeUnicodeText(bytes, true);
    // An empty optional means the bytes are not valid UTF-8; language files get no legacy
    // decoding.
    if (!text) {
        return ReadResult::failure(
            u"Unable to read the language file \"%1\": it is not valid UTF-8 text."_s.arg(
                displayPath(path)));
    }
    QStringList lines;
    forEachLine(*text, [&](QStringView line) {
        const QString entry = trimmed(line);
        // Only entries ending in '}' count, and their first and last characters are cut off:
        // "{abc}" gives "abc", and a lone "}" gives an empty entry. Every other line, blank ones
        // included, is skipped.
        if (!entry.isEmpty() && entry.back() == u'}')
            lines.append(entry.size() >= 2 ? entry.sliced(1, entry.size() - 2) : QString());
    });
    return {lines, {}};
}

} // namespace Batch
