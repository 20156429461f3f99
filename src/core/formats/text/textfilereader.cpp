#include "formats/text/textfilereader.h"

#include "batch/textlines.h"
#include "formats/text/textdecoding.h"
#include "formats/worksizes.h"
#include "platform/legacycodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>

using namespace Qt::StringLiterals;

namespace Formats {

QString displayPath(const QString &path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool TextFileReader::readWholeFile(const QString &path, QByteArray *bytes, QString *errorMessage) {
    QFile file(path);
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
    if (file.error() != QFileDevice::NoError) {
        *errorMessage =
            u"Unable to read the file \"%1\": %2"_s.arg(displayPath(path), file.errorString());
        return false;
    }
    return true;
}

namespace {

// Calls fn(line) for every line of UTF-8 (or single-byte) text, split at CR LF, LF or CR; a
// break at the very end adds no line. Stops when fn returns false.
template <typename Fn> bool forEachByteLine(QByteArrayView bytes, Fn &&fn) {
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    qsizetype i = 0;
    qsizetype lineFeed = -1;
    while (i < n) {
        // Most bytes are neither CR nor LF: find the next LF quickly, then look for a CR
        // before it. The LF found stays ahead while lines end in CR alone, so the text is
        // searched once, not once per line.
        if (lineFeed < i) {
            const void *lf = std::memchr(data + i, '\n', size_t(n - i));
            lineFeed = lf ? static_cast<const char *>(lf) - data : n;
        }
        const void *cr = std::memchr(data + i, '\r', size_t(lineFeed - i));
        const qsizetype end = cr ? static_cast<const char *>(cr) - data : lineFeed;
        if (end == n)
            break;
        if (!fn(bytes.sliced(start, end - start)))
            return false;
        i = end + 1;
        if (data[end] == '\r' && i < n && data[i] == '\n')
            ++i;
        start = i;
    }
    if (start < n)
        return fn(bytes.sliced(start));
    return true;
}

bool isBlankBytes(QByteArrayView line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > 32)
            return false;
    }
    return true;
}

// Appends the lines of UTF-8 text that ends at a line break (or at the end of the file);
// false when strict and the text is not valid UTF-8. A large piece is split at a line feed
// and its second half decoded on another thread: making the strings is most of the work.
bool appendUtf8Lines(QByteArrayView text, bool preserveEmptyLines, bool strict,
                     QStringList *lines) {
    const auto decodeInto = [&](QByteArrayView part, QStringList *out) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        return forEachByteLine(part, [&](QByteArrayView line) {
            // A byte of 32 or below is a control or space character in UTF-8 too, so a blank
            // line can be told from its bytes.
            if (!preserveEmptyLines && isBlankBytes(line))
                return true;
            out->append(decoder.decode(line));
            return !(strict && decoder.hasError());
        });
    };
    const qsizetype splitAbove = WorkSizes::current().textSplitAbove;
    static const bool severalProcessors = QThread::idealThreadCount() > 1;
    const qsizetype lineFeed =
        text.size() > splitAbove && severalProcessors ? text.indexOf('\n', text.size() / 2) : -1;
    if (lineFeed < 0 || lineFeed + 1 >= text.size())
        return decodeInto(text, lines);
    QStringList second;
    second.reserve((text.size() - lineFeed) / 16);
    // Waiting for the result runs the second half here when no thread of the pool is free.
    QFuture<bool> secondValid =
        QtConcurrent::run([&] { return decodeInto(text.sliced(lineFeed + 1), &second); });
    const bool firstValid = decodeInto(text.first(lineFeed + 1), lines);
    if (!secondValid.result() || !firstValid)
        return false;
    lines->append(std::move(second));
    return true;
}

} // namespace

namespace {

// The lines of decoded text, blank ones only when they are kept.
QStringList linesOfText(const QString &text, bool preserveEmptyLines) {
    QStringList lines;
    Batch::forEachLine(text, [&](QStringView line) {
        if (preserveEmptyLines || !Batch::isBlank(line))
            lines.append(line.toString());
    });
    return lines;
}

} // namespace

QStringList TextFileReader::plainTextLines(QByteArrayView bytes, bool preserveEmptyLines,
                                           const Platform::LegacyCodec &legacy) {
    const ByteOrderMark mark = detectByteOrderMark(bytes);
    if (mark == ByteOrderMark::None || mark == ByteOrderMark::Utf8) {
        // UTF-8 is decoded line by line: no copy of the whole text is made.
        const QByteArrayView body = mark == ByteOrderMark::Utf8 ? bytes.sliced(3) : bytes;
        QStringList lines;
        lines.reserve(body.count('\n') + 1);
        if (appendUtf8Lines(body, preserveEmptyLines, mark == ByteOrderMark::None, &lines))
            return lines;
    }
    return linesOfText(decodeTextFile(bytes, legacy), preserveEmptyLines);
}

ReadResult TextFileReader::readPlainText(const QString &path, bool preserveEmptyLines,
                                         const Platform::LegacyCodec &legacy) {
    const auto failure = [&path](const QFile &file) {
        return ReadResult::failure(
            u"Unable to read the file \"%1\": %2"_s.arg(displayPath(path), file.errorString()));
    };
    if (QFileInfo(path).isDir())
        return ReadResult::failure(
            u"Unable to read the file \"%1\": it is a folder."_s.arg(displayPath(path)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(file);

    // UTF-8 (the usual case) is read in pieces and decoded line by line, so that no copy of
    // the whole file is held: fresh memory is the dearest part of reading a large file.
    // Anything else is read whole and decoded at once.
    const qsizetype pieceSize = WorkSizes::current().textPiece;
    QByteArray buffer(pieceSize + 3, Qt::Uninitialized);
    const qint64 head = file.read(buffer.data(), 3);
    if (head < 0)
        return failure(file);
    const ByteOrderMark mark = detectByteOrderMark(QByteArrayView(buffer).first(head));
    const bool utf8 = mark == ByteOrderMark::None || mark == ByteOrderMark::Utf8;
    const bool strict = mark == ByteOrderMark::None;

    QStringList lines;
    // Room for lines of 16 bytes on average: growing the list while reading would copy it
    // again and again; unused room is never touched.
    lines.reserve(qsizetype(std::min<qint64>(file.size() / 16 + 16, 1 << 26)));
    // One buffer for the whole read: the unread end of a piece moves to its front.
    qsizetype kept = mark == ByteOrderMark::Utf8 ? 0 : head;
    bool valid = utf8;
    bool atEnd = false;
    while (valid && !atEnd) {
        if (buffer.size() - kept < pieceSize / 2)
            buffer.resize(buffer.size() * 2); // a line longer than a piece
        const qint64 n = file.read(buffer.data() + kept, buffer.size() - kept);
        if (n < 0)
            return failure(file);
        const qsizetype filled = kept + qsizetype(n);
        atEnd = n == 0;
        // Lines up to the last complete break; a CR at the very end may still meet its LF.
        const QByteArrayView data = QByteArrayView(buffer).first(filled);
        qsizetype cut = filled;
        if (!atEnd) {
            const qsizetype lineFeed = data.lastIndexOf('\n');
            const qsizetype carriageReturn =
                filled >= 2 ? data.first(filled - 1).lastIndexOf('\r') : -1;
            cut = std::max(lineFeed, carriageReturn) + 1;
        }
        if (cut > 0)
            valid = appendUtf8Lines(data.first(cut), preserveEmptyLines, strict, &lines);
        kept = filled - cut;
        if (kept > 0 && cut > 0)
            std::memmove(buffer.data(), buffer.constData() + cut, size_t(kept));
    }
    if (valid)
        return {std::move(lines), {}};

    // Not UTF-8 after all, or UTF-16 with its mark: decoded whole.
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, &bytes, &error))
        return ReadResult::failure(error);
    const QString text = utf8 ? legacy.decode(bytes) : decodeTextFile(bytes, legacy);
    return {linesOfText(text, preserveEmptyLines), {}};
}

ReadResult TextFileReader::readLanguageFile(const QString &path) {
    QByteArray bytes;
    QString error;
    if (!readWholeFile(path, &bytes, &error))
        return ReadResult::failure(error);
    const std::optional<QString> text = decodeUnicodeText(bytes, true);
    if (!text) {
        return ReadResult::failure(
            u"Unable to read the language file \"%1\": it is not valid UTF-8 text."_s.arg(
                displayPath(path)));
    }
    QStringList lines;
    Batch::forEachLine(*text, [&](QStringView line) {
        const QString entry = Batch::trimmed(line);
        if (!entry.isEmpty() && entry.back() == u'}')
            lines.append(entry.size() >= 2 ? entry.sliced(1, entry.size() - 2) : QString());
    });
    return {lines, {}};
}

} // namespace Formats
