/*
 * Streams a TMX file through QXmlStreamReader and turns each translation unit into memory entries
 * handed to a callback. Reader::run finds the root and the header, then unit() reads one <tu> with
 * its properties and variants. Within it, segment() turns native inline codes into markers and
 * numberCodes() renumbers them in source order, before one entry per target variant is passed on.
 * Every token is read through next(), which stops the stream at a DTD, an entity reference or a
 * parse error, and fail() turns any stop into a message with the file name and line. importFile
 * wraps a whole read in one store write, rolled back on any failure.
 */
#include "memory/tmxreader.h"

#include "formats/common/worksizes.h"
#include "formats/inline/segment.h"
#include "memory/tmxwriter.h"
#include "xml/xmltext.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Memory {

namespace {

struct Variant {
    QString language;
    QString text;
};

// An undetermined-language tag becomes an empty code, the form the writer turns back into that
// tag, so an unknown language survives a round trip.
QString codeOf(const QString &language) {
    return language == Xml::undeterminedLanguage() ? QString() : language;
}

class Reader {
public:
    Reader(QIODevice *device, const QString &name)
        : m_xml(device)
        , m_name(name) {
        // No entity of any kind is ever expanded; a DTD is refused where it appears.
        m_xml.setEntityResolver(nullptr);
    }

    // Returns true both at the end of the document and when the callback asks to stop; the
    // callback is kept in m_visit for unit() to call.
    bool run(const std::function<bool(const Entry &)> &visit, QString *errorMessage) {
        m_visit = visit;
        bool sawTmx = false;
        while (next()) {
            if (m_xml.isStartElement()) {
                const auto name = m_xml.name();
                if (!sawTmx) {
                    // The first element decides: a root other than <tmx> is refused at once,
                    // before any unit is read.
                    if (name != u"tmx")
                        return fail(QStringLiteral("this is not a TMX file"), errorMessage);
                    sawTmx = true;
                } else if (name == u"header") {
                    // The header's srclang is the fallback source language for units that carry
                    // none of their own.
                    m_headerSource = m_xml.attributes().value(QLatin1String("srclang")).toString();
                } else if (name == u"tu") {
                    // unit() returns false only after raising an XML error, so the loop ends and
                    // the error check below reports it.
                    if (!unit())
                        break;
                    if (m_stopped)
                        return true;
                }
            }
        }
        // m_problem holds a message this reader raised itself (DTD, entity, oversized unit) and is
        // preferred over the parser's own wording.
        if (m_xml.hasError())
            return fail(m_problem.isEmpty() ? m_xml.errorString() : m_problem, errorMessage);
        // An empty input, or one holding no element at all, reaches here without an error and is
        // still refused.
        if (!sawTmx)
            return fail(QStringLiteral("this is not a TMX file"), errorMessage);
        return true;
    }

private:
    // Every token this class reads passes through here, so a DTD or entity reference anywhere,
    // even inside a segment, stops the whole read.
    bool next() {
        if (m_xml.atEnd())
            return false;
        m_xml.readNext();
        if (m_xml.tokenType() == QXmlStreamReader::DTD) {
            m_problem = QStringLiteral(
                "a document type declaration (DTD) is not accepted in a translation memory");
            m_xml.raiseError(m_problem);
            return false;
        }
        if (m_xml.tokenType() == QXmlStreamReader::EntityReference) {
            m_problem = QStringLiteral("entities are not accepted in a translation memory");
            m_xml.raiseError(m_problem);
            return false;
        }
        return !m_xml.hasError();
    }

    // One <tu>: its properties and variants, then one entry per target variant.
    bool unit() {
        QString unitSource = m_xml.attributes().value(QLatin1String("srclang")).toString();
        // creationdate is parsed in the same compact UTC form the writer produces; a missing or
        // differently formatted date leaves the time invalid.
        QDateTime time = QDateTime::fromString(
            m_xml.attributes().value(QLatin1String("creationdate")).toString(),
            QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
        time.setTimeSpec(Qt::UTC);
        QString engine, variant, origin;
        QList<Variant> variants;
        // One Codes for all variants of the unit, so the same bpt i or ph x in source and target
        // resolves to one id.
        Codes codes;
        while (next()) {
            if (m_xml.isEndElement() && m_xml.name() == u"tu")
                break;
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == u"prop") {
                const QString type = m_xml.attributes().value(QLatin1String("type")).toString();
                // text() consumes everything up to </prop>, so the loop resumes after it;
                // properties of other types are read and dropped.
                const QString value = text(u"prop");
                if (type == u"x-mirelund-engine")
                    engine = value;
                else if (type == u"x-mirelund-variant")
                    variant = value;
                else if (type == u"x-mirelund-origin")
                    origin = value;
            } else if (m_xml.name() == u"tuv") {
                const QXmlStreamAttributes attributes = m_xml.attributes();
                Variant v;
                // TMX 1.1 named the language "lang"; later versions use xml:lang.
                v.language = attributes.hasAttribute(QLatin1String("xml:lang"))
                                 ? attributes.value(QLatin1String("xml:lang")).toString()
                                 : attributes.value(QLatin1String("lang")).toString();
                // Each <seg> found overwrites v.text, so the last one wins; a variant with no
                // <seg> keeps empty text.
                while (next()) {
                    if (m_xml.isEndElement() && m_xml.name() == u"tuv")
                        break;
                    if (m_xml.isStartElement() && m_xml.name() == u"seg")
                        v.text = segment(codes);
                }
                variants.append(v);
            }
        }
        if (m_xml.hasError())
            return false;
        // A unit with fewer than two variants holds no pair to store and is skipped without error.
        if (variants.size() < 2)
            return true;

        // The unit's srclang wins over the header's, and the match is case-insensitive, so "en-US"
        // finds a variant tagged "en-us".
        QString sourceLanguage = unitSource.isEmpty() ? m_headerSource : unitSource;
        auto source = std::find_if(variants.cbegin(), variants.cend(), [&](const Variant &v) {
            return v.language.compare(sourceLanguage, Qt::CaseInsensitive) == 0;
        });
        // Any source language that no variant carries falls back to the first variant, not only
        // *all*.
        if (source == variants.cend())
            source = variants.cbegin(); // "*all*": the first variant is the source
        // Each target stores the source beside it: a long source in many languages would
        // make a memory thousands of times the file's size.
        qint64 stored = 0;
        // Example: a 1,000-character source with three 1,000-character translations counts 3 ×
        // (1,000 + 1,000) = 6,000 characters.
        for (auto it = variants.cbegin(); it != variants.cend(); ++it) {
            if (it != source)
                stored += source->text.size() + it->text.size();
        }
        const qint64 most = Formats::WorkSizes::current().memoryUnitText;
        // Raising an XML error makes the size limit stop the whole read like a malformed file, and
        // run() reports m_problem with the current line.
        if (stored > most) {
            m_problem = QStringLiteral("a translation unit would store %L1 characters (its "
                                       "source once beside each of its %L2 translations); at "
                                       "most %L3 are stored for one unit")
                            .arg(stored)
                            .arg(variants.size() - 1)
                            .arg(most);
            m_xml.raiseError(m_problem);
            return false;
        }
        // An origin name that originNamed() does not know leaves knownOrigin empty, and the
        // entries are then stored as Imported.
        const std::optional<Origin> knownOrigin = originNamed(origin);
        // Renumbering runs only when some code was seen; variants without markers are passed on
        // unchanged.
        if (!codes.ids.isEmpty())
            numberCodes(variants, source - variants.cbegin());
        for (auto it = variants.cbegin(); it != variants.cend(); ++it) {
            if (it == source)
                continue;
            Entry entry;
            // Engine and variant come from this unit's properties; languages become codes, empty
            // for undetermined.
            entry.key = {engine, variant, codeOf(source->language), codeOf(it->language)};
            entry.source = source->text;
            entry.target = it->text;
            // Only our own units say which engine made them; others hold for any engine.
            entry.origin = engine.isEmpty() || !knownOrigin ? Origin::Imported : *knownOrigin;
            // Without an engine the variant is dropped too, so the entry matches any engine of its
            // language pair.
            if (engine.isEmpty())
                entry.key.variant.clear();
            entry.time = time;
            // A false from the callback ends the whole read: m_stopped makes run() return true at
            // once.
            if (!m_visit(entry)) {
                m_stopped = true;
                return true;
            }
            // A unit with inline codes also serves the same text without them, as a line of
            // a text file holds it.
            if (!codes.ids.isEmpty()) {
                entry.source = Formats::Inline::plainText(entry.source);
                entry.target = Formats::Inline::plainText(entry.target);
                // The plain pair is skipped when removing the codes leaves only whitespace in the
                // source, as with a segment that held nothing but a tab code.
                if (!entry.source.trimmed().isEmpty() && !m_visit(entry)) {
                    m_stopped = true;
                    return true;
                }
            }
        }
        return true;
    }

    // Text of a simple element.
    QString text(QStringView element) {
        // Collects all character data up to the matching end tag, including the text of nested
        // elements.
        QString result;
        while (next()) {
            if (m_xml.isEndElement() && m_xml.name() == element)
                break;
            if (m_xml.isCharacters())
                result += m_xml.text();
        }
        return result;
    }

    // The inline codes of one unit: the ids its variants share, in the order they came.
    struct Codes {
        // Keys are the native element kind plus its attribute, so source and target variants that
        // name the same code meet on one entry.
        QHash<QString, int> ids;                         // "bpt 3", "ph 1" -> our id
        QHash<int, Formats::Inline::CodeType> pairTypes; // by our id
    };

    // A segment's text: highlighted text counts; native codes (bpt, ept, it, ph, ut) are our
    // inline codes, their own content is not text.
    QString segment(Codes &codes) {
        using namespace Formats::Inline;
        QString result;
        // skipDepth counts open elements inside a native code: its start sets 1, nested starts
        // raise it, each end lowers it, and text is kept only at 0, so a code's own content never
        // enters the segment.
        int skipDepth = 0;
        // Pairs opened in this segment and not yet closed, innermost last: an ept that does
        // not close the innermost one is kept as a standalone code, and pairs still open at
        // the end are closed there, so the text's markers always nest.
        QList<int> open;
        // A new key gets the next number, capped at MaxCodeId so that past that many keys all
        // share the last id. Example: with "bpt 1" and "ph 2" known, a new "ph 5" gets 3.
        const auto idOf = [&](const QString &key) {
            auto found = codes.ids.constFind(key);
            if (found == codes.ids.constEnd())
                found = codes.ids.insert(key,
                                         int(std::min<qsizetype>(codes.ids.size() + 1, MaxCodeId)));
            return *found;
        };
        while (next()) {
            if (m_xml.isEndElement()) {
                if (skipDepth > 0) {
                    --skipDepth;
                    continue;
                }
                // End tags of other elements, such as highlighting, are passed over while the text
                // they held stays.
                if (m_xml.name() == u"seg")
                    break;
                continue;
            }
            if (m_xml.isStartElement()) {
                const auto name = m_xml.name();
                if (skipDepth > 0) {
                    ++skipDepth;
                    continue;
                }
                // Elements other than the five native codes, such as <hi>, add no marker, but
                // their text is kept.
                if (name != u"bpt" && name != u"ept" && name != u"it" && name != u"ph" &&
                    name != u"ut")
                    continue;
                ++skipDepth;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                const QStringView type = attributes.value(QLatin1String("type"));
                if (name == u"bpt" || name == u"ept") {
                    // A bpt and its ept both build the key from "bpt" plus i, so they resolve to
                    // the same id within the unit.
                    const int id =
                        idOf(u"bpt "_s + attributes.value(QLatin1String("i")).toString());
                    if (name == u"bpt") {
                        // x-element and link pairs are elements; any other or missing type is
                        // formatting, which is the type the writer leaves unmarked.
                        const CodeType pairType = type == u"x-element" || type == u"link"
                                                      ? CodeType::Element
                                                      : CodeType::Formatting;
                        if (open.contains(id)) {
                            // The same i opened twice in one segment: not a pair of its own.
                            result += standaloneMarker(CodeType::Object,
                                                       idOf(u"bpt again "_s + QString::number(id)));
                        } else {
                            // The pair's type is recorded by id so that its closing marker, here
                            // or at the end of the segment, has the same kind.
                            codes.pairTypes.insert(id, pairType);
                            result += openMarker(pairType, id);
                            open.append(id);
                        }
                    } else if (!open.isEmpty() && open.constLast() == id) {
                        open.removeLast();
                        result += closeMarker(codes.pairTypes.value(id, CodeType::Formatting), id);
                    } else {
                        result += standaloneMarker(CodeType::Object,
                                                   idOf(u"ept alone "_s + QString::number(id)));
                    }
                } else {
                    // ph and it by their position, ut alike.
                    const QString x = attributes.value(QLatin1String("x")).toString();
                    // Without x the key is built from the number of ids so far, which only grows,
                    // so each x-less code gets a key no earlier code used.
                    const int id = idOf(x.isEmpty() ? u"code "_s + QString::number(codes.ids.size())
                                                    : u"ph "_s + x);
                    // x-tab and lb map back to tab and break codes, the types the writer gives
                    // them; any other type is an object.
                    result += standaloneMarker(type == u"x-tab" ? CodeType::Tab
                                               : type == u"lb"  ? CodeType::Break
                                                                : CodeType::Object,
                                               id);
                }
                continue;
            }
            if (m_xml.isCharacters() && skipDepth == 0)
                result += m_xml.text();
        }
        // Pairs still open when </seg> arrives are closed innermost first, keeping the markers
        // nested.
        while (!open.isEmpty()) {
            const int id = open.takeLast();
            result += closeMarker(codes.pairTypes.value(id, CodeType::Formatting), id);
        }
        return result;
    }

    // Codes are numbered from 1 in the order the source holds them, as a document's are, so
    // that a segment read from a document finds its unit.
    static void numberCodes(QList<Variant> &variants, qsizetype source) {
        // i starts at -1 so the source is scanned first and its codes take 1, 2, ... in order of
        // appearance; codes found only in targets follow. Example: source codes 3 then 1, and a
        // target adding 4, give 3→1, 1→2, 4→3.
        QHash<int, int> newIds;
        int next = 1;
        for (qsizetype i = -1; i < variants.size(); ++i) {
            const QString &text = variants.at(i < 0 ? source : i).text;
            for (int id : Formats::Inline::codeIds(text)) {
                if (!newIds.contains(id))
                    newIds.insert(id, next++);
            }
        }
        for (Variant &v : variants) {
            // Every variant, the source included, is rewritten through the same map, so a code
            // keeps one number across the unit.
            Formats::Inline::Segment segment = Formats::Inline::Segment::fromMarkedText(v.text);
            segment.renumber(newIds);
            v.text = segment.text();
        }
    }

    // Always returns false so callers can return its result directly; errorMessage is written
    // without a null check.
    bool fail(const QString &what, QString *errorMessage) {
        *errorMessage = QStringLiteral("%1, line %2: %3")
                            .arg(QDir::toNativeSeparators(m_name))
                            .arg(m_xml.lineNumber())
                            .arg(what);
        return false;
    }

    QXmlStreamReader m_xml;
    QString m_name;
    QString m_headerSource;
    QString m_problem;
    std::function<bool(const Entry &)> m_visit;
    bool m_stopped = false;
};

} // namespace

// A fresh Reader per call, so no header language or stop flag carries over between files.
bool TmxReader::read(QIODevice *device, const QString &name,
                     const std::function<bool(const Entry &)> &entry, QString *errorMessage) {
    return Reader(device, name).run(entry, errorMessage);
}

bool TmxReader::importFile(MemoryStore &store, const QString &path, qint64 *imported,
                           QString *errorMessage) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *errorMessage = QStringLiteral("Unable to read %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The whole import is one write; every failure below rolls it back or leaves it uncommitted.
    if (!store.beginWrite()) {
        *errorMessage = store.errorMessage();
        return false;
    }
    qint64 count = 0;
    bool stored = true;
    const bool read = TmxReader::read(
        &file, path,
        [&](const Entry &entry) {
            // A failed add returns false, which stops the read while read() still returns true;
            // stored tells that case apart.
            stored = store.add(entry);
            count += stored ? 1 : 0;
            return stored;
        },
        errorMessage);
    if (!read || !stored) {
        // When reading failed, fail() has already filled errorMessage; only a store failure needs
        // the store's message.
        if (read)
            *errorMessage = store.errorMessage();
        store.rollbackWrite();
        return false;
    }
    if (!store.commitWrite()) {
        *errorMessage = store.errorMessage();
        return false;
    }
    // imported is optional and is set only when the commit succeeded.
    if (imported)
        *imported = count;
    return true;
}

} // namespace Memory
