/*
 * Reads and rewrites one INI file without keeping it between calls. Each public operation loads
 * the bytes with loadFile and wraps them in IniText. It then walks the lines with forEachLine and,
 * for a write, splices new bytes into the original and saves them through saveFile. IniText turns
 * a UTF-16 file into UTF-8 on load and records where the body starts after a byte-order mark.
 * classify tracks, line by line, whether the walk is inside a `Settings` section. A failed write
 * goes through fail(), which sets the last-error text.
 */
#include "app/settingsstore.h"

#include "app/datafolder.h"
#include "app/settingkeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace App {

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// Only space and tab count as blank. Line breaks never reach here, because a line's content ends
// before its break.
bool isBlankByte(char c) {
    return c == ' ' || c == '\t';
}

// Example: " a=b \t" gives "a=b". An all-blank input gives an empty view, since b meets e.
QByteArrayView trimmedView(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isBlankByte(v[b]))
        ++b;
    while (e > b && isBlankByte(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

// Decodes the stored bytes as UTF-8 on every call and compares without case, so "azurekey" matches
// AzureKey.
bool sameName(QByteArrayView stored, const QString &wanted) {
    return QString::fromUtf8(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

// One line of the file: content in [begin, end), its line ending in [end, next).
struct Line {
    enum Kind { Other, Section, Entry };
    qsizetype begin = 0;
    qsizetype end = 0;
    // next equals end only for a last line that has no line ending. writeString tests exactly that
    // to decide whether to add one.
    qsizetype next = 0;
    Kind kind = Other;
    bool inSettings = false; // an entry of, or the header of, a `Settings` section
};

// The file's bytes, split into lines lazily so that a read stops at the first match.
class IniText {
public:
    // Decodes from after the two-byte mark and re-encodes behind a UTF-8 mark. The next write
    // therefore keeps a mark, and every later byte offset refers to the UTF-8 bytes.
    explicit IniText(QByteArray bytes)
        : m_data(std::move(bytes)) {
        // A file saved as UTF-16 by a Windows editor is taken as text and written back as UTF-8.
        if (m_data.startsWith("\xFF\xFE") || m_data.startsWith("\xFE\xFF")) {
            auto encoding = m_data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE;
            QStringDecoder decode(encoding);
            const QString text = decode(QByteArrayView(m_data).sliced(2));
            m_data = QByteArray(Utf8Bom) + text.toUtf8();
        }
        // The 3-byte mark is skipped so it never becomes part of the first line's key. Writers
        // copy it back through data() or first(bodyStart).
        if (m_data.startsWith(Utf8Bom))
            m_bodyStart = 3;
    }

    const QByteArray &data() const { return m_data; }
    qsizetype bodyStart() const { return m_bodyStart; }

    // Calls f(line) for each line in order until f returns false.
    template <typename F> void forEachLine(F &&f) const {
        bool inSettings = false;
        qsizetype pos = m_bodyStart;
        const qsizetype size = m_data.size();
        const char *d = m_data.constData();
        // The next LF and CR at or after pos (size when none), each searched again only once
        // passed, so that long lines cost one fast scan.
        qsizetype nextLf = -1;
        qsizetype nextCr = -1;
        // Returns size when the character is absent, so min(nextLf, nextCr) reaches size and the
        // last line runs to the end of the data.
        auto findFrom = [&](char c, qsizetype from) {
            const void *hit = std::memchr(d + from, c, size_t(size - from));
            return hit ? qsizetype(static_cast<const char *>(hit) - d) : size;
        };
        while (pos < size) {
            Line line;
            line.begin = pos;
            // A cached hit is reused until pos passes it. In an LF-only file the CR search returns
            // size once and is never repeated.
            if (nextLf < pos)
                nextLf = findFrom('\n', pos);
            if (nextCr < pos)
                nextCr = findFrom('\r', pos);
            const qsizetype e = std::min(nextLf, nextCr);
            line.end = e;
            // A CR directly followed by LF is one ending, and a lone CR or a lone LF is one too,
            // so mixed endings all split. At the end of the data next stays at e.
            if (e < size && d[e] == '\r' && e + 1 < size && d[e + 1] == '\n')
                line.next = e + 2;
            else
                line.next = e < size ? e + 1 : e;
            // Classified before f is called, so the callback sees kind and inSettings, and the
            // section state carries over to the following lines.
            classify(line, inSettings);
            if (!f(line))
                return;
            pos = line.next;
        }
    }

    QByteArrayView content(const Line &l) const {
        return QByteArrayView(m_data).sliced(l.begin, l.end - l.begin);
    }

    // Called only on Entry lines, which contain '='. The key is the trimmed text before the first
    // '='.
    QByteArrayView entryKey(const Line &l) const {
        const QByteArrayView c = content(l);
        return trimmedView(c.first(c.indexOf('=')));
    }

    // Everything after the first '=' is the value, so "k = a=b" yields "a=b".
    QByteArrayView entryValue(const Line &l) const {
        const QByteArrayView c = content(l);
        return trimmedView(c.sliced(c.indexOf('=') + 1));
    }

    // The line ending new lines get: the file's first one, else the platform's.
    QByteArray newline() const {
        // Whichever of the first CR and the first LF comes earlier decides, and a CR directly
        // before an LF means CR LF. A file with no break at all, or an empty or missing one, gets
        // the platform's ending.
        const qsizetype at = m_data.indexOf('\n', m_bodyStart);
        const qsizetype cr = m_data.indexOf('\r', m_bodyStart);
        if (cr >= 0 && (at < 0 || cr < at))
            return cr + 1 < m_data.size() && m_data[cr + 1] == '\n' ? "\r\n" : "\r";
        if (at >= 0)
            return "\n";
#ifdef Q_OS_WIN
        return "\r\n";
#else
        return "\n";
#endif
    }

private:
    // A header's name is the trimmed text between '[' and the first ']', or up to the line's end
    // when ']' is missing, so "[ settings ]" opens the section. Every header resets inSettings, so
    // entries after any other section fall outside it.
    void classify(Line &line, bool &inSettings) const {
        const QByteArrayView c = trimmedView(content(line));
        if (c.startsWith('[')) {
            line.kind = Line::Section;
            qsizetype close = c.indexOf(']');
            if (close < 0)
                close = c.size();
            inSettings =
                sameName(trimmedView(c.sliced(1, close - 1)), QLatin1StringView(Keys::Section));
            line.inSettings = inSettings; // for a header: it opens a `Settings` section
            return;
        }
        // A line starting with ';' is a comment even if it holds '='. Blank lines and other lines
        // stay Other and are never treated as entries.
        if (!c.startsWith(';') && c.contains('=')) {
            line.kind = Line::Entry;
            line.inSettings = inSettings;
        }
    }

    QByteArray m_data;
    qsizetype m_bodyStart = 0;
};

// Strips exactly one pair of enclosing quotes, undoing encodeValue. A lone '"' is kept, since the
// size must be at least 2.
QString decodeValue(QByteArrayView v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v);
}

// Quotes a value with blank ends, because trimmedView would drop them on read. It also quotes a
// value already enclosed in quotes, because decodeValue would strip them: "x" in quotes is written
// as ""x"" and reads back with its own quotes.
QByteArray encodeValue(QString value) {
    // Replaced before the padding check, so a value ending in a line break ends in a space and
    // gets quoted.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    const bool padded = !value.isEmpty() && (value.front() == u' ' || value.front() == u'\t' ||
                                             value.back() == u' ' || value.back() == u'\t');
    const bool quoted = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    if (padded || quoted)
        value = u'"' + value + u'"';
    return value.toUtf8();
}

enum class LoadResult { Loaded, Missing, Unreadable };

// Tells a missing file from one that exists but cannot be opened or read fully. Writers treat
// Missing as empty text, and Unreadable as a reason not to write.
LoadResult loadFile(const QString &path, QByteArray &out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? LoadResult::Unreadable : LoadResult::Missing;
    out = file.readAll();
    return file.error() == QFileDevice::NoError ? LoadResult::Loaded : LoadResult::Unreadable;
}

// Stops at the first Entry inside a `Settings` section whose key matches. A later duplicate, or
// the same key under another section, is never seen.
bool findEntry(const IniText &ini, const QString &key, Line &found) {
    bool hit = false;
    ini.forEachLine([&](const Line &l) {
        if (l.kind == Line::Entry && l.inSettings && sameName(ini.entryKey(l), key)) {
            found = l;
            hit = true;
            return false;
        }
        return true;
    });
    return hit;
}

// QSaveFile writes to a temporary file, and commit() puts it in place of the target. Each early
// return cancels, which leaves the old file untouched. Permissions are set on the temporary file
// before any byte is written.
bool saveFile(const QString &path, const QByteArray &bytes, bool ownerOnly) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

SettingsStore::SettingsStore(const QString &iniPath)
    : m_path(iniPath) {}

// Created on the first call from DataFolder::settingsFile(), so the application object must exist
// by then. The same store serves the rest of the process.
SettingsStore &SettingsStore::instance() {
    static SettingsStore store(DataFolder::settingsFile());
    return store;
}

// Reads the file again on every call. A missing or unreadable file and a missing key all give
// nullopt.
std::optional<QString> SettingsStore::value(const QString &key) const {
    QByteArray bytes;
    if (loadFile(m_path, bytes) != LoadResult::Loaded)
        return std::nullopt;
    const IniText ini(std::move(bytes));
    Line line;
    if (!findEntry(ini, key, line))
        return std::nullopt;
    return decodeValue(ini.entryValue(line));
}

QString SettingsStore::readString(const QString &key, const QString &def) const {
    return value(key).value_or(def);
}

int SettingsStore::readInt(const QString &key, int def) const {
    const std::optional<QString> stored = value(key);
    return stored ? parseInt(*stored, def) : def;
}

bool SettingsStore::contains(const QString &key) const {
    return value(key).has_value();
}

// Hexadecimal needs "0x" and at least one digit, each checked by hand, so a sign or a blank after
// the prefix is refused. Examples: "0x1F" gives 31, and "0x80000000" exceeds INT_MAX and gives
// def. "0x" alone is too short for this branch, so it fails as decimal. Decimal goes to toInt,
// which takes a sign: " -5 " gives -5.
int SettingsStore::parseInt(const QString &text, int def) {
    const QString t = text.trimmed();
    bool ok = false;
    if (t.size() > 2 && t.startsWith(u"0x", Qt::CaseInsensitive)) {
        const QStringView digits = QStringView(t).sliced(2);
        for (QChar c : digits) {
            if (!c.isDigit() && !(c >= u'a' && c <= u'f') && !(c >= u'A' && c <= u'F'))
                return def;
        }
        const qulonglong v = digits.toULongLong(&ok, 16);
        return ok && v <= qulonglong(INT_MAX) ? int(v) : def;
    }
    const int v = t.toInt(&ok, 10);
    return ok ? v : def;
}

// A missing file counts as empty text, so the first write creates the file with a new `Settings`
// section.
bool SettingsStore::writeString(const QString &key, const QString &value) {
    QByteArray bytes;
    if (loadFile(m_path, bytes) == LoadResult::Unreadable)
        return fail(); // rewriting a file we cannot read would lose its other keys
    const IniText ini(std::move(bytes));
    const QByteArray &data = ini.data();
    const QByteArray nl = ini.newline();
    const QByteArray entry = key.toUtf8() + '=' + encodeValue(value);

    Line match;
    // Keeps the bytes before the line and the original line ending after match.end, so only the
    // key's spacing and its value change.
    if (findEntry(ini, key, match)) {
        QByteArray out;
        out.reserve(data.size() + entry.size());
        out.append(QByteArrayView(data).first(match.begin));
        // The stored spelling wins: writing AzureKey over the line "azurekey = x" gives
        // "azurekey=<new value>".
        out.append(ini.entryKey(match));
        out.append('=');
        out.append(encodeValue(value));
        out.append(QByteArrayView(data).sliced(match.end));
        return saveFile(m_path, out, m_ownerOnly) || fail();
    }

    // New key: after the last entry of the first `Settings` section, or a new section at the end.
    bool haveSection = false;
    Line anchor;
    // The anchor starts at the first `Settings` header and moves to each later Entry of that
    // section. The walk stops at the next header. Comments or blank lines after the last entry
    // therefore stay below the new one.
    ini.forEachLine([&](const Line &l) {
        if (l.kind == Line::Section) {
            if (haveSection)
                return false;
            if (l.inSettings) {
                haveSection = true;
                anchor = l;
            }
        } else if (haveSection && l.kind == Line::Entry) {
            anchor = l;
        }
        return true;
    });

    QByteArray out;
    out.reserve(data.size() + entry.size() + 16);
    if (haveSection) {
        out.append(QByteArrayView(data).first(anchor.next));
        if (anchor.next == anchor.end) // the anchor is the last line and has no line ending
            out.append(nl);
        out.append(entry);
        out.append(nl);
        out.append(QByteArrayView(data).sliced(anchor.next));
    } else {
        out.append(data);
        // A non-empty body without a final break gets one, so the header starts its own line. An
        // empty file, or one holding only a byte-order mark, gets the header straight away.
        if (data.size() > ini.bodyStart() && !data.endsWith('\n') && !data.endsWith('\r'))
            out.append(nl);
        out.append(QByteArray("[") + Keys::Section + "]");
        out.append(nl);
        out.append(entry);
        out.append(nl);
    }
    return saveFile(m_path, out, m_ownerOnly) || fail();
}

bool SettingsStore::writeInt(const QString &key, int value) {
    return writeString(key, QString::number(value));
}

// Unlike writeString, this drops every matching line in every `Settings` section. Lines are copied
// together with their endings, so a removed line takes its ending with it. A missing file or an
// absent key succeeds without writing.
bool SettingsStore::remove(const QString &key) {
    QByteArray bytes;
    const LoadResult loaded = loadFile(m_path, bytes);
    if (loaded == LoadResult::Missing)
        return true;
    if (loaded == LoadResult::Unreadable)
        return fail();
    const IniText ini(std::move(bytes));
    const QByteArray &data = ini.data();
    QByteArray out;
    out.reserve(data.size());
    // The byte-order mark lies before bodyStart and outside every line, so it is copied first.
    out.append(QByteArrayView(data).first(ini.bodyStart()));
    bool removed = false;
    ini.forEachLine([&](const Line &l) {
        if (l.kind == Line::Entry && l.inSettings && sameName(ini.entryKey(l), key))
            removed = true;
        else
            out.append(QByteArrayView(data).sliced(l.begin, l.next - l.begin));
        return true;
    });
    if (!removed)
        return true;
    return saveFile(m_path, out, m_ownerOnly) || fail();
}

// Always returns false, so callers can write saveFile(...) || fail(). The message gives the
// absolute path with native separators.
bool SettingsStore::fail() {
    m_lastError = QStringLiteral("Unable to write to %1")
                      .arg(QDir::toNativeSeparators(QFileInfo(m_path).absoluteFilePath()));
    return false;
}

} // namespace App
