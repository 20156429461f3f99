/*
 * Writes TMX 1.4 through QXmlStreamWriter into a QSaveFile, so the target file changes only when
 * finish() commits. TmxFile writes the header when constructed, one <tu> per unit() call, and
 * closes the document in finish(). writeSegment turns inline markers into bpt, ept and ph elements
 * through walkNested. writeMemory streams the store's entries with their engine, variant and
 * origin properties, while writeRows writes translated rows without properties, which a read gives
 * back as imported entries.
 */
#include "memory/tmxwriter.h"

#include "app/productinfo.h"
#include "batch/rowmodel.h"
#include "formats/inline/nestedwalk.h"
#include "xml/xmltext.h"

#include <QDir>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace Memory {

namespace {

// Converted to UTC first, then written in the same compact form the reader parses.
QString tmxTime(const QDateTime &time) {
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// An empty code becomes the undetermined-language tag, which the reader maps back to an empty
// code.
QString language(const QString &code) {
    return code.isEmpty() ? Xml::undeterminedLanguage() : code;
}

// A segment's text with its inline codes as TMX's own elements: a pair as <bpt i>/<ept i>,
// a standalone code as <ph x>, their type saying what kind of code each is, so that a
// memory read back holds the same codes.
void writeSegment(QXmlStreamWriter &xml, const QString &text) {
    using namespace Formats::Inline;
    // Text without markers is written as escaped line text with no code elements.
    if (!hasMarkers(text)) {
        Xml::writeLineText(xml, text);
        return;
    }
    NestedMarkup markup;
    markup.text = [&xml](QStringView piece) { Xml::writeLineText(xml, piece.toString()); };
    // The id goes out as both i and x; only element pairs are typed, because the reader takes an
    // untyped pair as formatting.
    markup.open = [&xml](const Marker &marker) {
        const QString id = QString::number(marker.id);
        xml.writeEmptyElement(QStringLiteral("bpt"));
        xml.writeAttribute(QStringLiteral("i"), id);
        xml.writeAttribute(QStringLiteral("x"), id);
        if (marker.type == CodeType::Element)
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("x-element"));
    };
    // The ept takes the id of the marker it closes, so the reader's "bpt" plus i key pairs it with
    // its bpt.
    markup.close = [&xml](const Marker &open) {
        xml.writeEmptyElement(QStringLiteral("ept"));
        xml.writeAttribute(QStringLiteral("i"), QString::number(open.id));
    };
    // Tab and break get x-tab and lb, which the reader maps back; an object code stays untyped and
    // reads back as an object.
    markup.standalone = [&xml](const Marker &marker) {
        xml.writeEmptyElement(QStringLiteral("ph"));
        xml.writeAttribute(QStringLiteral("x"), QString::number(marker.id));
        if (marker.type == CodeType::Tab)
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("x-tab"));
        else if (marker.type == CodeType::Break)
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("lb"));
    };
    walkNested(text, markup);
}

class TmxFile {
public:
    TmxFile(const QString &path, const QString &sourceLanguage)
        : m_file(path)
        , m_xml(&m_file) {
        // A file that cannot be opened leaves m_open false and nothing is written; finish() then
        // reports the failure.
        if (!m_file.open(QIODevice::WriteOnly))
            return;
        m_open = true;
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("tmx"));
        m_xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.4"));
        m_xml.writeEmptyElement(QStringLiteral("header"));
        m_xml.writeAttribute(QStringLiteral("creationtool"), App::ProductInfo::productName());
        m_xml.writeAttribute(QStringLiteral("creationtoolversion"),
                             App::ProductInfo::versionString());
        m_xml.writeAttribute(QStringLiteral("segtype"), QStringLiteral("sentence"));
        m_xml.writeAttribute(QStringLiteral("o-tmf"), App::ProductInfo::productName());
        m_xml.writeAttribute(QStringLiteral("adminlang"), QStringLiteral("en"));
        // With no source language the header says *all*, and the reader then uses each unit's own
        // srclang or falls back to its first variant.
        m_xml.writeAttribute(QStringLiteral("srclang"), sourceLanguage.isEmpty()
                                                            ? QStringLiteral("*all*")
                                                            : language(sourceLanguage));
        m_xml.writeAttribute(QStringLiteral("datatype"), QStringLiteral("plaintext"));
        m_xml.writeAttribute(QStringLiteral("creationdate"),
                             tmxTime(QDateTime::currentDateTimeUtc()));
        m_xml.writeStartElement(QStringLiteral("body"));
    }

    bool isOpen() const { return m_open; }

    void unit(const QString &from, const QString &to, const QString &source, const QString &target,
              const Entry *entry) {
        // A line break or "<" must come back as it went, so the segments carry them as
        // escaped characters, never as markup; inline codes are TMX's own elements.
        m_xml.writeStartElement(QStringLiteral("tu"));
        // Each unit names its source language, so a read does not depend on the header's srclang.
        m_xml.writeAttribute(QStringLiteral("srclang"), language(from));
        // Only memory entries carry a time and properties; rows pass null and read back as
        // imported entries for any engine.
        if (entry) {
            if (entry->time.isValid())
                m_xml.writeAttribute(QStringLiteral("creationdate"), tmxTime(entry->time));
            prop(QStringLiteral("x-mirelund-engine"), entry->key.engine);
            prop(QStringLiteral("x-mirelund-variant"), entry->key.variant);
            prop(QStringLiteral("x-mirelund-origin"), originName(entry->origin));
        }
        variant(from, source);
        variant(to, target);
        m_xml.writeEndElement();
    }

    bool finish(QString *errorMessage) {
        const QString name = QDir::toNativeSeparators(m_file.fileName());
        // Also the failure path for a file that never opened, so callers can return its result
        // directly.
        if (!m_open) {
            *errorMessage = QStringLiteral("Unable to write to %1").arg(name);
            return false;
        }
        m_xml.writeEndElement(); // body
        m_xml.writeEndElement(); // tmx
        m_xml.writeEndDocument();
        // Only a commit replaces the target; an uncommitted QSaveFile drops its temporary file and
        // leaves any existing file as it was.
        if (m_xml.hasError() || !m_file.commit()) {
            *errorMessage = QStringLiteral("Unable to write to %1").arg(name);
            return false;
        }
        return true;
    }

private:
    void prop(const QString &type, const QString &value) {
        m_xml.writeStartElement(QStringLiteral("prop"));
        m_xml.writeAttribute(QStringLiteral("type"), type);
        m_xml.writeCharacters(value);
        m_xml.writeEndElement();
    }

    void variant(const QString &code, const QString &text) {
        m_xml.writeStartElement(QStringLiteral("tuv"));
        m_xml.writeAttribute(QStringLiteral("xml:lang"), language(code));
        m_xml.writeStartElement(QStringLiteral("seg"));
        // No indentation inside a segment: it would be text of the segment.
        m_xml.setAutoFormatting(false);
        writeSegment(m_xml, text);
        m_xml.writeEndElement();
        // Restored before </tuv> so the rest of the document is indented again.
        m_xml.setAutoFormatting(true);
        m_xml.writeEndElement();
    }

    QSaveFile m_file;
    QXmlStreamWriter m_xml;
    bool m_open = false;
};

} // namespace

bool TmxWriter::writeMemory(MemoryStore &store, const QString &path, QString *errorMessage,
                            const QString &sourceLanguage, const QString &targetLanguage) {
    // The header's source language is the argument itself; an empty one writes *all*.
    TmxFile file(path, sourceLanguage);
    if (!file.isOpen())
        return file.finish(errorMessage);
    // The language codes are passed to forEachEntry, and the callback always returns true so every
    // entry it yields is written.
    const bool read = store.forEachEntry(
        [&file](const Entry &entry) {
            file.unit(entry.key.sourceLanguage, entry.key.targetLanguage, entry.source,
                      entry.target, &entry);
            return true;
        },
        sourceLanguage, targetLanguage);
    if (!read) {
        *errorMessage = store.errorMessage();
        return false; // the save file is dropped unwritten
    }
    return file.finish(errorMessage);
}

bool TmxWriter::writeRows(const QList<Batch::Row> &rows, const QString &sourceLanguage,
                          const QString &targetLanguage, const QString &path,
                          QString *errorMessage) {
    // An empty source language becomes the undetermined tag rather than *all*, the same tag each
    // unit's srclang gets.
    TmxFile file(path, sourceLanguage.isEmpty() ? Xml::undeterminedLanguage() : sourceLanguage);
    if (!file.isOpen())
        return file.finish(errorMessage);
    for (const Batch::Row &row : rows) {
        // Untranslated rows are skipped, so an all-untranslated list still gives a valid file with
        // an empty body.
        if (!row.translation.isEmpty())
            file.unit(sourceLanguage, targetLanguage, row.source, row.translation, nullptr);
    }
    return file.finish(errorMessage);
}

} // namespace Memory
