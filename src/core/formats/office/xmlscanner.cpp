/*
 * A pull scanner that turns XML bytes into start tags, end tags and character data. The bytes come
 * either from a whole document in memory or from a device, read chunk by chunk into m_buffer.
 * next() does its work in a fixed order: an owed empty-element end, begin() once, compact(), and
 * then characters(), markup(), or tagEnd() followed by endTag() or startTag(). Open elements are
 * kept as qualified names laid end to end in m_openNames, with their offsets in m_openStarts; end
 * tags are matched against this stack, and openElements() reports it. The first error is kept, and
 * every later next() returns Error.
 */
#include "formats/office/xmlscanner.h"

#include "formats/worksizes.h"

#include <QIODevice>
#include <QStringDecoder>

#include <cstring>
#include <optional>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// Only the four XML white-space bytes count as space; any other byte, such as a form feed, is part
// of a name.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// '=' also ends a name, so "r=\"A1\"" splits into a name and a value even without spaces.
bool isNameEnd(char c) {
    return isSpace(c) || c == '>' || c == '/' || c == '=';
}

// Drops everything up to and including the first colon, so "x:row" gives "row"; a name without a
// colon is returned whole.
QByteArrayView localPart(QByteArrayView name) {
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

} // namespace

XmlScanner::XmlScanner(QIODevice *device)
    : m_device(device) {}

// The whole document is already in the buffer and m_atEnd is set, so fill() never reads from
// m_device, which is null here. fill() only reports how much remains.
XmlScanner::XmlScanner(const QByteArray &document)
    : m_device(nullptr)
    , m_buffer(document)
    , m_end(document.size())
    , m_atEnd(true) {}

// Rebuilds the open-element stack in the same layout startTag() uses, so end tags inside the
// stretch find their start tags.
XmlScanner::XmlScanner(const QByteArray &document, qsizetype from, qsizetype to,
                       const QList<QByteArray> &openElements, bool openAtEnd)
    : XmlScanner(document) {
    m_pos = from;
    m_end = to;
    m_started = from > 0; // a byte-order mark can only stand at the very start
    m_openAtEnd = openAtEnd;
    for (const QByteArray &name : openElements) {
        m_openStarts.push_back(m_openNames.size());
        m_openNames.append(name);
    }
}

// Only the first two bytes decide: FF FE means little-endian UTF-16 and FE FF means big-endian.
// Anything else, including UTF-8 with a byte-order mark, is returned unchanged.
QByteArray XmlScanner::utf8Document(const QByteArray &document) {
    const bool littleEndian = document.startsWith("\xFF\xFE");
    if (!littleEndian && !document.startsWith("\xFE\xFF"))
        return document;
    QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decoder.decode(document)).toUtf8();
}

// Each name runs from its start to the next one's start, and the last runs to the end. For
// example, "worksheetsheetData" with starts {0, 9} gives "worksheet" and "sheetData".
QList<QByteArray> XmlScanner::openElements() const {
    QList<QByteArray> names;
    for (size_t i = 0; i < m_openStarts.size(); ++i) {
        const qsizetype end =
            i + 1 < m_openStarts.size() ? m_openStarts[i + 1] : m_openNames.size();
        names.append(m_openNames.sliced(m_openStarts[i], end - m_openStarts[i]));
    }
    return names;
}

// Returns whether `needed` bytes stand after m_pos. For a scanner over memory this only reports
// what is left, because m_atEnd is already set.
bool XmlScanner::fill(qsizetype needed) {
    const qsizetype chunkSize = WorkSizes::current().xmlChunk;
    // Reads more data after m_end until `needed` bytes are available after m_pos, or the
    // device ends. The buffer only grows here (positions stay valid); it is compacted at the
    // start of a token.
    while (m_end - m_pos < needed && !m_atEnd) {
        // The buffer grows when less than a chunk of room is left. With a chunk of 16, a size of
        // 100 and m_end at 90, the new size is max(106, 200) = 200.
        if (m_buffer.size() - m_end < chunkSize)
            m_buffer.resize(std::max(m_end + chunkSize, m_buffer.size() * 2));
        const qint64 n = m_device->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        // A failed read ends the device for good. It is flagged separately so that callers report
        // the device's error instead of a cut-off document.
        if (n < 0) {
            m_atEnd = true;
            m_deviceFailed = true;
            return false;
        }
        m_end += qsizetype(n);
        if (n == 0)
            m_atEnd = true;
    }
    return m_end - m_pos >= needed;
}

// The view starts at the buffer's beginning, not at m_pos, so every offset found in it is a buffer
// position.
QByteArrayView XmlScanner::data() const {
    return QByteArrayView(m_buffer.constData(), m_end);
}

// Returns the buffer offset of c, or -1 when the data ends or the device fails. Offsets stay valid
// across refills, but pointers into the buffer do not.
qsizetype XmlScanner::find(char c, qsizetype from) {
    for (;;) {
        if (from < m_end) {
            const void *hit = std::memchr(m_buffer.constData() + from, c, size_t(m_end - from));
            if (hit)
                return static_cast<const char *>(hit) - m_buffer.constData();
            from = m_end;
        }
        // Asking for one byte more than now stands after m_pos forces at least one more read.
        if (!fill(m_end - m_pos + 1))
            return -1;
    }
}

qsizetype XmlScanner::find(QByteArrayView text, qsizetype from) {
    for (;;) {
        const qsizetype at = data().indexOf(text, from);
        if (at >= 0)
            return at;
        // The search resumes just early enough to catch a match that straddles the old end. When
        // looking for "-->" with m_end at 100, it resumes at 98.
        from = std::max(from, m_end - text.size() + 1);
        if (!fill(m_end - m_pos + 1))
            return -1;
    }
}

// Only the first message is kept, so a later failure caused by an earlier one does not hide the
// real reason.
XmlScanner::Token XmlScanner::fail(const QString &message) {
    if (m_error.isEmpty())
        m_error = message;
    return Token::Error;
}

// A null view means the attribute is absent, which differs from an empty value "".
QByteArrayView XmlScanner::rawAttribute(QByteArrayView localName) const {
    for (const Attribute &attribute : m_attributes) {
        // Most attributes have no prefix: compare the whole name first.
        const QByteArrayView name = attribute.name;
        if (name.size() == localName.size() &&
            std::memcmp(name.data(), localName.data(), size_t(name.size())) == 0)
            return attribute.value;
        // A longer name can still match by its part after the colon; for example, "r:id" matches
        // "id".
        if (name.size() > localName.size() && localPart(name) == localName)
            return attribute.value;
    }
    return {};
}

// An absent attribute gives an empty string, the same as an empty value.
QString XmlScanner::attribute(QByteArrayView localName) const {
    const QByteArrayView raw = rawAttribute(localName);
    QString value;
    QString error;
    if (!raw.isNull())
        appendDecoded(raw, &value, &error);
    return value;
}

// Copies the UTF-8 runs between references and replaces the five predefined entities and numeric
// references; for example, "a&#x41;b" gives "aAb". On failure it returns false with a message, and
// out keeps what was decoded up to the bad reference.
bool XmlScanner::appendDecoded(QByteArrayView raw, QString *out, QString *error) const {
    qsizetype amp = raw.indexOf('&');
    if (amp < 0) {
        out->append(QString::fromUtf8(raw));
        return true;
    }
    qsizetype start = 0;
    while (amp >= 0) {
        out->append(QString::fromUtf8(raw.sliced(start, amp - start)));
        const qsizetype semicolon = raw.indexOf(';', amp);
        if (semicolon < 0) {
            *error = u"a character reference is not closed"_s;
            return false;
        }
        const QByteArrayView entity = raw.sliced(amp + 1, semicolon - amp - 1);
        if (entity == "lt") {
            out->append(u'<');
        } else if (entity == "gt") {
            out->append(u'>');
        } else if (entity == "amp") {
            out->append(u'&');
        } else if (entity == "quot") {
            out->append(u'"');
        } else if (entity == "apos") {
            out->append(u'\'');
        } else if (entity.startsWith('#')) {
            bool ok = false;
            const uint code = entity.startsWith("#x") ? entity.sliced(2).toUInt(&ok, 16)
                                                      : entity.sliced(1).toUInt(&ok, 10);
            // Rejects zero, values above U+10FFFF and the surrogate range D800–DFFF. An empty "#x"
            // fails the conversion and is rejected through ok.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
                *error = u"an invalid character reference"_s;
                return false;
            }
            const char32_t c = code;
            out->append(QString::fromUcs4(&c, 1));
        } else {
            *error = u"an unknown entity"_s;
            return false;
        }
        start = semicolon + 1;
        amp = raw.indexOf('&', start);
    }
    out->append(QString::fromUtf8(raw.sliced(start)));
    return true;
}

// The decoding error is ignored here because characters() has already checked every reference in
// this text. A CDATA section clears the flag, so its '&' stays literal.
QString XmlScanner::text() const {
    if (!m_textHasReferences)
        return QString::fromUtf8(m_rawText);
    QString decoded;
    QString error;
    appendDecoded(m_rawText, &decoded, &error);
    return decoded;
}

// Views of the name and attributes point into m_buffer, so they hold only until the next call may
// compact or grow it.
XmlScanner::Token XmlScanner::startTag(qsizetype end) {
    // m_buffer.at(m_pos) == '<', m_buffer.at(end) == '>'.
    const char *data = m_buffer.constData();
    qsizetype i = m_pos + 1;
    qsizetype nameStart = i;
    while (i < end && !isNameEnd(data[i]))
        ++i;
    if (i == nameStart)
        return fail(u"a tag without a name"_s);
    const QByteArrayView qualified(data + nameStart, i - nameStart);
    m_name = localPart(qualified);
    m_attributes.clear();
    bool empty = false;
    for (;;) {
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end)
            break;
        // '/' is accepted only as the last byte before '>'.
        if (data[i] == '/') {
            if (i + 1 != end)
                return fail(u"a misplaced \"/\" in a tag"_s);
            empty = true;
            break;
        }
        const qsizetype attributeStart = i;
        while (i < end && !isNameEnd(data[i]))
            ++i;
        const QByteArrayView attributeName(data + attributeStart, i - attributeStart);
        while (i < end && isSpace(data[i]))
            ++i;
        if (attributeName.isEmpty() || i >= end || data[i] != '=')
            return fail(u"an attribute without a value"_s);
        ++i;
        while (i < end && isSpace(data[i]))
            ++i;
        if (i >= end || (data[i] != '"' && data[i] != '\''))
            return fail(u"an attribute value without quotes"_s);
        const char quote = data[i];
        const qsizetype valueStart = ++i;
        // A value ends at the same quote that opened it, so the other quote may appear inside it.
        while (i < end && data[i] != quote)
            ++i;
        if (i >= end)
            return fail(u"an attribute value is not closed"_s);
        m_attributes.push_back({attributeName, QByteArrayView(data + valueStart, i - valueStart)});
        ++i;
    }
    // An empty-element tag is pushed too; m_pendingEnd then makes the next call pop it as an
    // EndElement.
    m_openStarts.push_back(m_openNames.size());
    m_openNames.append(qualified);
    m_pos = end + 1;
    m_pendingEnd = empty;
    return Token::StartElement;
}

XmlScanner::Token XmlScanner::next() {
    if (!m_error.isEmpty())
        return Token::Error;
    // The owed end comes before anything else, because no bytes stand between it and its start
    // tag.
    if (m_pendingEnd)
        return closeEmptyElement();
    // begin() fails only when a device fails while a UTF-16 part is being read in whole.
    if (!m_started && !begin())
        return fail(m_device->errorString());
    // Compacting happens only here, at the start of a token, when no views handed out for the
    // previous token are owed any more.
    compact();
    for (;;) {
        if (!fill(1)) {
            if (m_deviceFailed)
                return fail(m_device->errorString());
            // With m_openAtEnd set, a stretch may stop while elements are still open.
            if (!m_openStarts.empty() && !m_openAtEnd)
                return fail(u"the document ends inside an element"_s);
            return Token::EndOfDocument;
        }
        if (m_buffer.at(m_pos) != '<') {
            const std::optional<Token> token = characters();
            if (token)
                return *token;
            continue; // white space outside the root element
        }
        if (!fill(2))
            return fail(u"the document ends inside a tag"_s);
        const char second = m_buffer.at(m_pos + 1);
        if (second == '?' || second == '!') {
            const std::optional<Token> token = markup();
            if (token)
                return *token;
            continue; // a comment or a processing instruction
        }
        const qsizetype end = tagEnd();
        if (end < 0)
            return Token::Error;
        if (second == '/')
            return endTag(end);
        // m_rootDone becomes true only when the stack empties, so a start tag after the root has
        // closed is a second root.
        if (m_openStarts.empty() && m_rootDone)
            return fail(u"a second document element"_s);
        return startTag(end);
    }
}

XmlScanner::Token XmlScanner::closeEmptyElement() {
    // The end of an empty-element tag such as <c r="A1"/>.
    m_pendingEnd = false;
    // The name is copied out before the stack is truncated, because the next start tag appends
    // over the same bytes.
    m_nameCopy = m_openNames.sliced(m_openStarts.back());
    m_openNames.truncate(m_openStarts.back());
    m_openStarts.pop_back();
    m_rootDone = m_openStarts.empty();
    m_name = localPart(m_nameCopy);
    return Token::EndElement;
}

// Peeks at up to four bytes. A UTF-8 byte-order mark is skipped by starting at offset 3.
bool XmlScanner::begin() {
    m_started = true;
    fill(4);
    if (data().startsWith("\xFF\xFE") || data().startsWith("\xFE\xFF")) {
        // Rare UTF-16 parts: converted to UTF-8 whole.
        while (fill(m_end - m_pos + WorkSizes::current().xmlChunk)) {
        }
        if (m_deviceFailed)
            return false;
        m_buffer = utf8Document(m_buffer.first(m_end));
        m_end = m_buffer.size();
    } else if (data().startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
    }
    return true;
}

void XmlScanner::compact() {
    // Move what is left to the front once most of the buffer has been read, so that the
    // buffer keeps its size and is never copied elsewhere.
    if (m_device && m_pos > 0 && m_pos * 2 > m_buffer.size()) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
}

std::optional<XmlScanner::Token> XmlScanner::characters() {
    const qsizetype lt = find('<', m_pos);
    const qsizetype end = lt < 0 ? m_end : lt;
    // find() returns -1 both at the end and on a failure, so the failure is checked here.
    if (m_deviceFailed)
        return fail(m_device->errorString());
    m_rawText = data().sliced(m_pos, end - m_pos);
    m_textHasReferences = m_rawText.contains('&');
    if (m_textHasReferences) {
        // Check the references now, so that a bad one is an error of the document.
        QString decoded;
        QString error;
        if (!appendDecoded(m_rawText, &decoded, &error))
            return fail(error);
    }
    m_pos = end;
    if (m_openStarts.empty()) {
        // Only white space may stand outside the root element.
        for (const char c : m_rawText) {
            if (!isSpace(c))
                return fail(u"text outside the document element"_s);
        }
        return std::nullopt;
    }
    return Token::Characters;
}

std::optional<XmlScanner::Token> XmlScanner::markup() {
    // Nine bytes is the length of "<![CDATA[". The result is ignored because a shorter head simply
    // matches no prefix.
    fill(9);
    const QByteArrayView head = data().sliced(m_pos);
    if (head.startsWith("<?")) {
        const qsizetype end = find("?>", m_pos + 2);
        if (end < 0)
            return fail(u"a processing instruction is not closed"_s);
        m_pos = end + 2;
        return std::nullopt;
    }
    if (head.startsWith("<!--")) {
        const qsizetype end = find("-->", m_pos + 4);
        if (end < 0)
            return fail(u"a comment is not closed"_s);
        m_pos = end + 3;
        return std::nullopt;
    }
    if (head.startsWith("<![CDATA[")) {
        const qsizetype end = find("]]>", m_pos + 9);
        if (end < 0)
            return fail(u"a CDATA section is not closed"_s);
        // CDATA text is taken verbatim and never decoded.
        m_rawText = data().sliced(m_pos + 9, end - m_pos - 9);
        m_textHasReferences = false;
        m_pos = end + 3;
        if (m_openStarts.empty())
            return fail(u"text outside the document element"_s);
        return Token::Characters;
    }
    // Any other "<!" form, such as a DOCTYPE, ends here.
    return fail(u"a document type declaration is not allowed here"_s);
}

// A '>' inside a quoted value, as in a="x>y", does not end the tag; an unquoted '<' is an error.
qsizetype XmlScanner::tagEnd() {
    // The closing '>' of the tag at m_pos, outside quoted attribute values.
    qsizetype i = m_pos + 1;
    char quote = 0;
    for (;;) {
        if (i >= m_end && !fill(i - m_pos + 1)) {
            fail(m_deviceFailed ? m_device->errorString() : u"the document ends inside a tag"_s);
            return -1;
        }
        const char c = m_buffer.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        } else if (c == '<') {
            fail(u"a \"<\" inside a tag"_s);
            return -1;
        }
        ++i;
    }
}

XmlScanner::Token XmlScanner::endTag(qsizetype end) {
    // m_buffer.at(m_pos) == '<', m_buffer.at(m_pos + 1) == '/', m_buffer.at(end) == '>'.
    qsizetype nameEnd = end;
    // Trailing spaces are trimmed, so "</row >" names "row".
    while (nameEnd > m_pos + 2 && isSpace(m_buffer.at(nameEnd - 1)))
        --nameEnd;
    const QByteArrayView qualified = data().sliced(m_pos + 2, nameEnd - m_pos - 2);
    const qsizetype open = m_openStarts.empty() ? 0 : m_openStarts.back();
    // The whole qualified name must match byte for byte, so "</x:row>" does not close "<row>".
    if (m_openStarts.empty() || m_openNames.size() - open != qualified.size() ||
        std::memcmp(m_openNames.constData() + open, qualified.data(), size_t(qualified.size())) !=
            0)
        return fail(u"an end tag that does not match its start tag"_s);
    m_openNames.truncate(m_openStarts.back());
    m_openStarts.pop_back();
    m_rootDone = m_openStarts.empty();
    m_name = localPart(qualified);
    m_pos = end + 1;
    return Token::EndElement;
}

} // namespace Formats
