/*
 * Reads an XLIFF 1.x or 2.x file into decoded text, a list of translatable units and the start
 * tags that carry the language, each recorded as offsets into that text. read() chooses the
 * encoding from a byte-order mark, from "<?" spelled in UTF-16, or from the XML declaration, then
 * decodes once. It then walks the XML with a stream reader, keeping element names and inherited
 * translate flags on parallel stacks. write() turns each unit's translation into a new or
 * replacing target, updates state and language attributes as edits at those offsets, and
 * re-encodes in the file's own encoding.
 */
#include "formats/xliff/xlifffile.h"

#include "formats/common/languagetag.h"
#include "xml/xmltext.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

using Inline::Code;
using Inline::CodeType;

// Where a declaration names the encoding: <?xml version="1.0" encoding="..."?>.
QString declaredEncoding(const QByteArray &bytes) {
    // Only a declaration at the very start whose "?>" lies within the first 512 bytes counts. The
    // name comes back lower-cased, so encoding="UTF-8" gives "utf-8". No declaration or no
    // encoding attribute gives an empty string, which read() treats as UTF-8.
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0 || end > 512)
        return {};
    static const QRegularExpression encoding(u"encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"_s);
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.first(end)));
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// These elements' content stays text of the source, so they become Element pairs: <mrk> in both
// versions, <g> in 1.x and <pc> in 2.x.
bool isPairedElement(QStringView name, int version) {
    return name == u"mrk" || (version == 1 ? name == u"g" : name == u"pc");
}

// Whether a target element holds nothing but blanks.
bool isEmptyContent(QStringView content) {
    for (const QChar c : content)
        if (!c.isSpace())
            return false;
    return true;
}

} // namespace

std::unique_ptr<XliffFile> XliffFile::read(const QByteArray &bytes, bool retranslate,
                                           QString *reason) {
    std::unique_ptr<XliffFile> file(new XliffFile);
    // Kept so that write() can return the input unchanged when it has nothing to edit.
    file->m_bytes = bytes;

    // The text, decoded as the file says; offsets below are into it.
    QStringConverter::Encoding converter = QStringConverter::Utf8;
    QByteArrayView body = bytes;
    // The UTF-8 mark is cut from the body and remembered, so write() can put it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        file->m_encoding = Encoding::Utf8WithMark;
        body = body.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\0?\0", 4))) {
        file->m_encoding = Encoding::Utf16LittleEndian;
        converter = QStringConverter::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0<\0?", 4))) {
        file->m_encoding = Encoding::Utf16BigEndian;
        converter = QStringConverter::Utf16BE;
    } else {
        // With no mark, the declaration decides. None, or utf-8/utf8, keeps UTF-8; the ASCII and
        // Latin-1 names read as Latin-1; any other declared encoding refuses the file.
        body = bytes;
        const QString declared = declaredEncoding(bytes);
        if (declared == u"iso-8859-1" || declared == u"latin1" || declared == u"latin-1" ||
            declared == u"us-ascii" || declared == u"ascii") {
            file->m_encoding = Encoding::Latin1;
            converter = QStringConverter::Latin1;
        } else if (!declared.isEmpty() && declared != u"utf-8" && declared != u"utf8") {
            *reason = u"it is encoded in %1; XLIFF files are read in UTF-8, UTF-16 or "
                      u"ISO-8859-1"_s.arg(declared);
            return nullptr;
        }
    }
    // Only a two-byte UTF-16 mark is stripped here. UTF-16 detected from "<?" has no mark, so
    // m_byteOrderMark stays false and write() adds none.
    if (converter != QStringConverter::Utf8 &&
        (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
        file->m_byteOrderMark = true;
        body = body.sliced(2);
    }
    // The mark was taken off above; one the decoder found again would be text.
    QStringDecoder decoder(converter, QStringConverter::Flag::Stateless |
                                          QStringConverter::Flag::ConvertInitialBom);
    file->m_text = decoder.decode(body);
    // A single invalid sequence refuses the whole file rather than reading it with replacement
    // characters.
    if (decoder.hasError()) {
        *reason = u"the text is not valid in its encoding"_s;
        return nullptr;
    }
    const QString &text = file->m_text;

    // The reader runs over the decoded QString, so its characterOffset() values are indices into
    // m_text; every recorded range relies on this.
    QXmlStreamReader xml(text);
    qsizetype before = 0;
    // Every token must be read through next(), so that before holds the offset just ahead of it
    // for tokenStart().
    const auto next = [&]() {
        before = xml.characterOffset();
        return xml.readNext();
    };
    // Where the markup token just read starts: the reader has taken its "<" already when text
    // came before it.
    const auto tokenStart = [&]() { return text.lastIndexOf(u'<', before); };
    const auto fail = [&](const QString &why) {
        *reason = u"line %1: %2"_s.arg(xml.lineNumber()).arg(why);
        return nullptr;
    };

    // What is known of the unit being read.
    struct Pending {
        // Set between a unit's start tag and its end tag.
        bool active = false;
        bool translate = true;
        std::optional<Inline::Segment> source;
        qsizetype sourceFrom = 0;
        qsizetype sourceTo = 0;
        Unit unit;
        // targetEmpty stays true for <target/>, whose content is never inspected.
        bool hasTarget = false;
        bool targetEmpty = true;
    } pending;
    // Runs parallel to names with one extra entry. The bottom true applies to the root, and each
    // pushed element carries its own translate value, or its parent's when it has none.
    QList<bool> translateStack{true};
    QStringList names;
    int &version = file->m_version;

    const auto translateAttribute = [&](bool inherited) {
        const QStringView value = xml.attributes().value(u"translate"_s);
        // Only "no" turns translation off; an absent or empty attribute inherits the parent's
        // value.
        return value.isEmpty() ? inherited : value != u"no";
    };
    // Reads a source's content into a segment; the reader stands on its start tag.
    const auto readSource = [&]() -> std::optional<Inline::Segment> {
        // level counts the source element itself as 1, and each open paired element adds one; an
        // end tag that takes it below 1 is </source> and ends the segment. opened records, per
        // pair, whether open() gave a nonzero id, and only those pairs are closed.
        Inline::SegmentBuilder builder;
        QList<bool> opened;
        const int depth = 1;
        int level = depth;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType type = next();
            if (type == QXmlStreamReader::Characters) {
                addTextWithBreaks(builder, xml.text());
            } else if (type == QXmlStreamReader::StartElement) {
                const qsizetype from = tokenStart();
                const QString tag = text.sliced(from, xml.characterOffset() - from);
                // A paired element written empty, such as <g/>, wraps nothing, so it goes to the
                // standalone branch.
                if (isPairedElement(xml.name(), version) && !tag.endsWith(u"/>")) {
                    const int id = builder.open(
                        Code::pair(CodeType::Element, tag, u"</"_s + xml.qualifiedName() + u'>'));
                    opened.append(id != 0);
                    ++level;
                } else {
                    // Any other element is skipped to its end, so its whole markup, content and
                    // end tag included, becomes one object code.
                    xml.skipCurrentElement();
                    builder.addStandalone(Code::standalone(
                        CodeType::Object, text.sliced(from, xml.characterOffset() - from)));
                }
            } else if (type == QXmlStreamReader::EndElement) {
                if (--level < depth)
                    return builder.take();
                if (!opened.isEmpty() && opened.takeLast())
                    builder.close();
            } else if (type == QXmlStreamReader::Comment ||
                       type == QXmlStreamReader::ProcessingInstruction) {
                const qsizetype from = tokenStart();
                builder.addStandalone(Code::standalone(
                    CodeType::Object, text.sliced(from, xml.characterOffset() - from)));
            }
        }
        // Input ended inside the source; the caller stops the walk.
        return std::nullopt;
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = next();
        if (type == QXmlStreamReader::DTD)
            return fail(u"it has a document type declaration (<!DOCTYPE>), which XLIFF does "
                        u"not use and which is not read, for safety"_s);
        // Only elements pushed onto names reach this point. Sources, targets and other skipped
        // elements have their end tags consumed by readSource() or skipCurrentElement().
        if (type == QXmlStreamReader::EndElement) {
            const QString name = names.takeLast();
            translateStack.removeLast();
            // A 1.x unit ends at </trans-unit> and a 2.x unit at </segment>; 2.x's <unit> is an
            // ordinary element.
            const bool unitEnds = version == 1 ? name == u"trans-unit" : name == u"segment";
            if (unitEnds && pending.active) {
                // A unit is taken when it is translatable and has no target, a blank target, or
                // retranslate is set. For example, <target>Done</target> is taken only with
                // retranslate.
                const bool wanted =
                    pending.translate && (!pending.hasTarget || pending.targetEmpty || retranslate);
                if (wanted && pending.source) {
                    if (auto piece =
                            MarkedPiece::make(*std::move(pending.source), pending.sourceFrom,
                                              pending.sourceTo, file->m_segments)) {
                        // A unit for which MarkedPiece::make() gives no piece is dropped.
                        pending.unit.piece = *std::move(piece);
                        file->m_units.append(std::move(pending.unit));
                    }
                }
                // Reset at every unit end, taken or not, so nothing carries over into the next
                // unit.
                pending = Pending();
            }
            continue;
        }
        if (type != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const qsizetype tagFrom = tokenStart();
        const qsizetype tagTo = xml.characterOffset();
        // The first element must be <xliff>, and its version fixes the version for the rest of the
        // read: "1.2" gives 1 and "2.1" gives 2.
        if (names.isEmpty()) {
            const QStringView versionText = xml.attributes().value(u"version"_s);
            if (name != u"xliff")
                return fail(u"it is not XLIFF: its root element is <%1>"_s.arg(name));
            if (versionText.startsWith(u"1."))
                version = 1;
            else if (versionText.startsWith(u"2."))
                version = 2;
            else
                return fail(
                    u"XLIFF version \"%1\" is not read (1.2 and 2.0 are)"_s.arg(versionText));
            // In 2.x the target language sits on the root, so its start tag is kept for trgLang.
            if (version == 2)
                file->m_languageElements.append(
                    {tagFrom, tagTo, text.sliced(tagFrom, tagTo - tagFrom)});
        }
        const QString parent = names.isEmpty() ? QString() : names.last();
        // Source and target count only as direct children of the unit; those inside alternatives
        // or notes are skipped along with their parent.
        const bool inUnit =
            pending.active && (version == 1 ? parent == u"trans-unit" : parent == u"segment");
        if (inUnit && name == u"source") {
            // The blanks before the source, and its line break, go before a new target.
            qsizetype indentFrom = tagFrom;
            while (indentFrom > 0 &&
                   (text.at(indentFrom - 1) == u' ' || text.at(indentFrom - 1) == u'\t'))
                --indentFrom;
            if (indentFrom > 0 && text.at(indentFrom - 1) == u'\n') {
                --indentFrom;
                if (indentFrom > 0 && text.at(indentFrom - 1) == u'\r')
                    --indentFrom;
                // For example, "\r\n    <source>" gives the indent "\r\n    ". A source that does
                // not start its line leaves the indent empty.
                pending.unit.indent = text.sliced(indentFrom, tagFrom - indentFrom);
            }
            // The new target takes the source's namespace prefix, so <x:source> gives x:target.
            const QString prefix = xml.prefix().isEmpty() ? QString() : xml.prefix() + u':';
            pending.unit.targetName = prefix + u"target"_s;
            pending.sourceFrom = tagFrom;
            pending.source = readSource();
            if (!pending.source)
                break;
            pending.sourceTo = xml.characterOffset();
            // A new target goes directly after </source>.
            pending.unit.insertAt = pending.sourceTo;
            continue;
        }
        if (inUnit && name == u"target") {
            pending.hasTarget = true;
            pending.unit.targetFrom = tagFrom;
            pending.unit.targetStartTag = text.sliced(tagFrom, tagTo - tagFrom);
            pending.unit.targetEmptyElement = pending.unit.targetStartTag.endsWith(u"/>");
            // The existing target's content is skipped, not parsed; write() replaces the element
            // whole.
            xml.skipCurrentElement();
            pending.unit.targetTo = xml.characterOffset();
            if (!pending.unit.targetEmptyElement) {
                // The last "</" in the element is its own end tag. The target counts as empty when
                // only blanks lie between the two tags, as in <target>  </target>.
                const qsizetype endTag = text.lastIndexOf(u"</", pending.unit.targetTo - 1);
                pending.targetEmpty =
                    endTag >= tagTo &&
                    isEmptyContent(QStringView(text).sliced(tagTo, endTag - tagTo));
            }
            continue;
        }
        // Alternatives, notes and the like hold sources and targets of their own.
        if (pending.active) {
            xml.skipCurrentElement();
            continue;
        }
        // Each element outside a unit's children is pushed onto both stacks, so a file or group
        // marked translate="no" passes that value to every unit inside it.
        const bool translate = translateAttribute(translateStack.last());
        names.append(name.toString());
        translateStack.append(translate);
        if (version == 1 && name == u"file")
            file->m_languageElements.append(
                {tagFrom, tagTo, text.sliced(tagFrom, tagTo - tagFrom)});
        if ((version == 1 && name == u"trans-unit") || (version == 2 && name == u"segment")) {
            pending = Pending();
            pending.active = true;
            pending.translate = translate;
            if (version == 2) {
                // The segment's start tag is kept so that write() can set its state.
                pending.unit.stateTagFrom = tagFrom;
                pending.unit.stateTagTo = tagTo;
                pending.unit.stateTag = text.sliced(tagFrom, tagTo - tagFrom);
            }
        } else if (version == 2 && name == u"ignorable") {
            // 2.x <ignorable> holds nothing to translate. It leaves both stacks at once and is
            // skipped with its content, so its end tag never reaches the pop above.
            names.removeLast();
            translateStack.removeLast();
            xml.skipCurrentElement();
        }
    }
    // Malformed XML fails with the reader's message, even after units were found.
    if (xml.hasError())
        return fail(xml.errorString());
    return file;
}

std::optional<QByteArray> XliffFile::write(const QStringList &translations, const QString &language,
                                           QString *reason) const {
    // Every path returns bytes, so reason is left untouched.
    Q_UNUSED(reason)
    const bool latin1 = m_encoding == Encoding::Latin1;
    MarkedPiece::Markup markup;
    // Escapes text for XML. For a Latin-1 file, each character above U+00FF becomes a decimal
    // reference, a surrogate pair as one code point: "€" becomes "&#8364;".
    markup.text = [latin1](QStringView text) {
        QString out;
        Xml::appendEscaped(out, text);
        if (!latin1)
            return out;
        // Characters ISO-8859-1 cannot hold go as character references.
        QString held;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const QChar c = out.at(i);
            if (c.unicode() <= 0xFF) {
                held += c;
            } else if (c.isHighSurrogate() && i + 1 < out.size()) {
                held += u"&#%1;"_s.arg(QChar::surrogateToUcs4(c, out.at(i + 1)));
                ++i;
            } else {
                held += u"&#%1;"_s.arg(c.unicode());
            }
        }
        return held;
    };
    // Edits are offsets into m_text, collected for every unit and applied together at the end.
    TextEdits<QString> edits;
    for (const Unit &unit : m_units) {
        const std::optional<QString> content =
            unit.piece.translated(translations, m_segments, markup, MarkedPiece::Unchanged::Write);
        // A unit for which translated() gives nothing is left as it is.
        if (!content)
            continue;
        if (unit.targetFrom >= 0) {
            QString tag = unit.targetStartTag;
            // The element name is the text after "<" up to the first blank, "/" or ">", so a
            // prefix stays: "<x:target/>" gives "x:target".
            const QString name = tag.sliced(1).section(QRegularExpression(u"[\\s/>]"_s), 0, 0);
            if (m_version == 1) {
                tag = withAttribute(tag, u"state"_s, u"needs-review-translation"_s);
                tag = withAttribute(tag, u"state-qualifier"_s, u"mt-suggestion"_s);
            }
            // A self-closing tag loses "/>" and the blanks before it, so "<target />" becomes
            // "<target>".
            if (unit.targetEmptyElement) {
                qsizetype end = tag.size() - 2;
                while (end > 0 && tag.at(end - 1).isSpace())
                    --end;
                tag = tag.left(end) + u'>';
            }
            edits.replace(unit.targetFrom, unit.targetTo, tag + *content + u"</"_s + name + u'>');
        } else {
            const QString name = unit.targetName;
            const QString tag = m_version == 1 ? u"<%1 state=\"needs-review-translation\" "
                                                 u"state-qualifier=\"mt-suggestion\">"_s.arg(name)
                                               : u"<%1>"_s.arg(name);
            // The source's line break and indentation go first, so the new target lines up under
            // the source.
            edits.insert(unit.insertAt, unit.indent + tag + *content + u"</"_s + name + u'>');
        }
        // Only segments that received a translation are marked translated.
        if (m_version == 2 && unit.stateTagFrom >= 0)
            edits.replace(unit.stateTagFrom, unit.stateTagTo,
                          withAttribute(unit.stateTag, u"state"_s, u"translated"_s));
    }
    const QString tag = LanguageTag::fromCode(language).bcp47();
    // Language attributes are rewritten only when the code yields a non-empty BCP 47 tag.
    if (!tag.isEmpty()) {
        for (const LanguageElement &element : m_languageElements)
            edits.replace(element.from, element.to,
                          withAttribute(element.tag,
                                        m_version == 1 ? u"target-language"_s : u"trgLang"_s, tag));
    }
    if (edits.isEmpty())
        return m_bytes;
    const QString out = edits.apply(m_text);
    // The output keeps the input's encoding, its UTF-16 byte order, and a mark only where the
    // input had one.
    switch (m_encoding) {
    case Encoding::Utf8:
        return out.toUtf8();
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + out.toUtf8();
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian: {
        QStringEncoder encoder(m_encoding == Encoding::Utf16LittleEndian
                                   ? QStringConverter::Utf16LE
                                   : QStringConverter::Utf16BE);
        const QByteArray mark = !m_byteOrderMark                            ? QByteArray()
                                : m_encoding == Encoding::Utf16LittleEndian ? "\xFF\xFE"
                                                                            : "\xFE\xFF";
        return mark + QByteArray(encoder.encode(out));
    }
    case Encoding::Latin1:
        return out.toLatin1();
    }
    return out.toUtf8();
}

QStringList XliffFile::pieceLines() const {
    QStringList lines;
    // One line per unit kept by read(), in document order: the text of its piece's segment.
    for (const auto &piece : m_units)
        lines.append(segments().at(piece.piece.segment));
    return lines;
}

} // namespace Formats
