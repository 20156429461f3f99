/*
 * Builds ZIP archives and Office Open XML packages on disk for tests and fuzz targets. ZipMaker
 * collects named parts, each with its own compress flag, and write() lays out local headers, a
 * central directory and its end record in one buffer. makeDocx, makeXlsx and makeXlsxFromParts
 * assemble the content types, relationship parts and XML parts and hand them to ZipMaker.
 * setDeclaredSize edits an archive already written, and the two encrypted...Bytes functions return
 * the bytes of files marked as encrypted.
 */
#include "officepackages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>

using namespace Qt::StringLiterals;

// m_entries and m_compress are parallel lists that grow together, so write() can read both at
// index i; parts are written in the order they were added.
void ZipMaker::add(const QString &name, const QByteArray &data, bool compress) {
    m_entries.append({name, data});
    m_compress.append(compress);
}

namespace {

// Raw deflate with a window no larger than the data needs: zlib's default window and hash
// take a third of a megabyte per part, which dominated each run of the fuzz targets that
// package their input (and compresses small parts no better).
bool deflateRaw(const QByteArray &data, QByteArray *out) {
    // Picks the smallest window of at least 512 bytes that covers the data, capped at zlib's
    // maximum of 15 bits: 300 bytes gives 9, 1,000 gives 10, and 40,000 or more gives 15. The
    // memory level follows as windowBits - 7, kept within 1 to 8, so 9 gives 2 and 15 gives 8. The
    // negative window asks for raw deflate with no zlib header, which is the form ZIP entries
    // hold.
    int windowBits = 9;
    while (windowBits < 15 && (qsizetype(1) << windowBits) < data.size())
        ++windowBits;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -windowBits,
                     std::clamp(windowBits - 7, 1, 8), Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound sizes the buffer for the worst case, so a single Z_FINISH call can consume all
    // the input. Any result other than Z_STREAM_END makes write() return false.
    out->resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out->data());
    stream.avail_out = uInt(out->size());
    const int result = deflate(&stream, Z_FINISH);
    out->resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// Writes only the low 16 bits of value, low byte first.
void appendLittleEndian16(QByteArray &out, quint32 value) {
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void appendLittleEndian32(QByteArray &out, quint32 value) {
    appendLittleEndian16(out, value & 0xFFFF);
    appendLittleEndian16(out, value >> 16);
}

} // namespace

bool ZipMaker::write(const QString &path) const {
    // The archive is assembled in memory and written at once: local headers with their data,
    // the central directory, its end record. Names are flagged as UTF-8; dates are 1980-01-01.
    QByteArray archive;
    QByteArray directory;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const QByteArray name = m_entries[i].first.toUtf8();
        const QByteArray &data = m_entries[i].second;
        QByteArray stored;
        if (m_compress[i] && !deflateRaw(data, &stored))
            return false;
        const QByteArray &body = m_compress[i] ? stored : data;
        // The CRC covers the uncompressed data, while the compressed-size field takes body's size;
        // for stored entries the two sizes are equal.
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        // This is archive's size before the entry is appended, which is where its local header
        // begins and where the central record points.
        const quint32 offset = quint32(archive.size());
        // The fields from version needed to extra length are identical, and in the same order, in
        // local headers and central records, so one lambda writes both. Method 8 is deflate and 0
        // is stored.
        const auto common = [&](QByteArray &out) {
            appendLittleEndian16(out, 20);     // version needed: 2.0
            appendLittleEndian16(out, 0x0800); // UTF-8 names
            appendLittleEndian16(out, m_compress[i] ? 8 : 0);
            appendLittleEndian16(out, 0);      // time
            appendLittleEndian16(out, 0x0021); // date
            appendLittleEndian32(out, crc);
            appendLittleEndian32(out, quint32(body.size()));
            appendLittleEndian32(out, quint32(data.size()));
            appendLittleEndian16(out, quint32(name.size()));
            appendLittleEndian16(out, 0); // extra field length
        };
        archive.append("PK\x03\x04", 4);
        common(archive);
        archive.append(name).append(body);
        directory.append("PK\x01\x02", 4);
        // The central record adds a version-made-by field before the shared fields, and comment
        // length, disk, attributes and offset after them.
        appendLittleEndian16(directory, 0x031E); // made by: Unix, 3.0
        common(directory);
        appendLittleEndian16(directory, 0);                      // comment length
        appendLittleEndian16(directory, 0);                      // disk
        appendLittleEndian16(directory, 0);                      // internal attributes
        appendLittleEndian32(directory, quint32(0100644) << 16); // a regular file
        appendLittleEndian32(directory, offset);
        directory.append(name);
    }
    // The directory starts right after the last entry's data. The end record gives disk numbers 0,
    // the entry count twice (on this disk and in total), the directory's size and this offset.
    // With no entries, the archive is just the end record.
    const quint32 directoryOffset = quint32(archive.size());
    archive.append(directory);
    archive.append("PK\x05\x06", 4);
    appendLittleEndian16(archive, 0);
    appendLittleEndian16(archive, 0);
    appendLittleEndian16(archive, quint32(m_entries.size()));
    appendLittleEndian16(archive, quint32(m_entries.size()));
    appendLittleEndian32(archive, quint32(directory.size()));
    appendLittleEndian32(archive, directoryOffset);
    appendLittleEndian16(archive, 0); // comment length
    // Truncate so that a longer file already at path leaves no trailing bytes; a short write
    // counts as failure.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(archive) == archive.size();
}

// Rewrites the uncompressed-size field of every local header and central record named entry,
// leaving the data and CRC alone. It reports whether any header matched; the file is read whole
// and written back at the same length.
bool setDeclaredSize(const QString &path, const QString &entry, quint32 size) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const QByteArray name = entry.toUtf8();
    bool changed = false;
    // Local headers: signature PK\3\4, name length at 26, name at 30, size at 22.
    // Central directory: signature PK\1\2, name length at 28, name at 46, size at 24.
    const struct {
        QByteArray signature;
        int nameLength;
        int nameStart;
        int sizeField;
    } kinds[] = {{QByteArray("PK\x03\x04"), 26, 30, 22}, {QByteArray("PK\x01\x02"), 28, 46, 24}};
    for (const auto &kind : kinds) {
        qsizetype at = 0;
        // Every occurrence of the signature is examined, and a header counts only when the name
        // bytes at nameStart equal entry exactly. Stepping past the four signature bytes finds the
        // next occurrence.
        while ((at = bytes.indexOf(kind.signature, at)) >= 0) {
            const quint16 length =
                qFromLittleEndian<quint16>(bytes.constData() + at + kind.nameLength);
            if (bytes.mid(at + kind.nameStart, length) == name) {
                qToLittleEndian<quint32>(size, bytes.data() + at + kind.sizeField);
                changed = true;
            }
            at += 4;
        }
    }
    file.seek(0);
    file.write(bytes);
    return changed;
}

namespace {

// The package's content types: office programs find the main part by its type.
QByteArray contentTypes(const QList<QPair<QString, QByteArray>> &parts) {
    // Defaults cover every .rels and .xml part. Each listed part gets an Override whose type is
    // the given suffix after application/vnd.openxmlformats-officedocument., and its part name
    // gains a leading slash, as in /word/styles.xml.
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)";
    for (const auto &[part, type] : parts)
        xml += "<Override PartName=\"/" + part.toUtf8() +
               "\" ContentType=\"application/vnd.openxmlformats-officedocument." + type + "\"/>";
    return xml + "</Types>";
}

QByteArray relationships(const QList<QPair<QString, QString>> &typeAndTarget) {
    QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Ids run rId1, rId2 and so on in list order; makeXlsx relies on this to match each sheet's
    // r:id.
    int id = 1;
    for (const auto &[type, target] : typeAndTarget) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(id++) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
               type.toUtf8() + "\" Target=\"" + target.toUtf8() + "\"/>";
    }
    return xml + "</Relationships>";
}

// Produces the byte order mark FF FE followed by the text's UTF-16 code units as QString stores
// them, two bytes each.
QByteArray utf16WithMark(const QByteArray &utf8) {
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// toHtmlEscaped replaces <, >, & and the double quote, so the result fits both element text and
// double-quoted attributes.
QByteArray escaped(const QString &text) {
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

bool makeDocx(const QString &path, const QString &bodyXml, const QString &stylesXml) {
    // Declares the w, mc and m prefixes on the root element, so bodyXml and stylesXml fragments
    // can use them without declaring them.
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                         " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"";
    ZipMaker zip;
    zip.add(u"[Content_Types].xml"_s,
            contentTypes({{u"word/document.xml"_s, "wordprocessingml.document.main+xml"},
                          {u"word/styles.xml"_s, "wordprocessingml.styles+xml"}}));
    zip.add(u"_rels/.rels"_s, relationships({{u"officeDocument"_s, u"word/document.xml"_s}}));
    zip.add(u"word/document.xml"_s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + w +
                                        "><w:body>" + bodyXml.toUtf8() + "</w:body></w:document>");
    // The styles part, and the document's relationship to it, are added only when styles are
    // given.
    if (!stylesXml.isEmpty()) {
        zip.add(u"word/_rels/document.xml.rels"_s, relationships({{u"styles"_s, u"styles.xml"_s}}));
        zip.add(u"word/styles.xml"_s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles " + w +
                                          ">" + stylesXml.toUtf8() + "</w:styles>");
    }
    return zip.write(path);
}

bool makeXlsx(const QString &path, const XlsxContent &content) {
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray r =
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    ZipMaker zip;
    QList<QPair<QString, QByteArray>> types = {
        {u"xl/workbook.xml"_s, "spreadsheetml.sheet.main+xml"},
        {u"xl/sharedStrings.xml"_s, "spreadsheetml.sharedStrings+xml"},
        {u"xl/styles.xml"_s, "spreadsheetml.styles+xml"}};
    for (qsizetype i = 0; i < content.sheets.size(); ++i)
        types.append({u"xl/worksheets/sheet%1.xml"_s.arg(i + 1), "spreadsheetml.worksheet+xml"});
    zip.add(u"[Content_Types].xml"_s, contentTypes(types));
    zip.add(u"_rels/.rels"_s, relationships({{u"officeDocument"_s, u"xl/workbook.xml"_s}}));

    QList<QPair<QString, QString>> workbookRelationships;
    QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook " + main + " " + r + ">";
    if (content.date1904)
        workbook += "<workbookPr date1904=\"1\"/>";
    workbook += "<sheets>";
    // Worksheet relationships are appended first, one per sheet, so sheet i + 1 gets rId(i + 1) in
    // workbook.xml.rels; sharedStrings and styles follow with later ids.
    for (qsizetype i = 0; i < content.sheets.size(); ++i) {
        const QString target = u"worksheets/sheet%1.xml"_s.arg(i + 1);
        workbookRelationships.append({u"worksheet"_s, target});
        workbook += "<sheet name=\"" + escaped(content.sheets[i].name) + "\" sheetId=\"" +
                    QByteArray::number(i + 1) + "\" r:id=\"rId" + QByteArray::number(i + 1) +
                    "\"/>";
        QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + main +
                           "><sheetData>" + content.sheets[i].sheetData +
                           "</sheetData></worksheet>";
        // When content.utf16 is set, only the worksheets are re-encoded as UTF-16; the workbook
        // and the other parts stay UTF-8.
        if (content.utf16)
            sheet = utf16WithMark(sheet);
        zip.add(u"xl/"_s + target, sheet);
    }
    workbook += "</sheets></workbook>";
    zip.add(u"xl/workbook.xml"_s, workbook);

    // The raw sharedStringsXml comes first, then one si element per plain string, so with two raw
    // items the first plain string has index 2.
    if (!content.sharedStrings.isEmpty() || !content.sharedStringsXml.isEmpty()) {
        QByteArray strings = content.sharedStringsXml;
        for (const QString &text : content.sharedStrings)
            strings += "<si><t xml:space=\"preserve\">" + escaped(text) + "</t></si>";
        workbookRelationships.append({u"sharedStrings"_s, u"sharedStrings.xml"_s});
        zip.add(u"xl/sharedStrings.xml"_s, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst " +
                                               main + ">" + strings + "</sst>");
    }
    // The styles part exists only when there are cell formats. Number formats are written only
    // inside it, so numberFormats alone produces no styles part.
    if (!content.cellFormats.isEmpty()) {
        QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet " + main + ">";
        if (!content.numberFormats.isEmpty()) {
            styles += "<numFmts>";
            for (const auto &[id, code] : content.numberFormats)
                styles += "<numFmt numFmtId=\"" + QByteArray::number(id) + "\" formatCode=\"" +
                          escaped(code) + "\"/>";
            styles += "</numFmts>";
        }
        // A cell style list ahead of the cell formats, as real files have, must not count.
        styles += "<cellStyleXfs><xf numFmtId=\"49\"/></cellStyleXfs><cellXfs>";
        // Each id becomes one cellXfs entry, so a cell's style index is its id's position in
        // cellFormats.
        for (const int id : content.cellFormats)
            styles += "<xf numFmtId=\"" + QByteArray::number(id) + "\" applyNumberFormat=\"1\"/>";
        styles += "</cellXfs></styleSheet>";
        workbookRelationships.append({u"styles"_s, u"styles.xml"_s});
        zip.add(u"xl/styles.xml"_s, styles);
    }
    zip.add(u"xl/_rels/workbook.xml.rels"_s, relationships(workbookRelationships));
    return zip.write(path);
}

bool makeXlsxFromParts(const QString &path, QByteArrayView input) {
    // The first byte holds flags and belongs to no part: 0x80 re-encodes the sheet as UTF-16, and
    // 0x01 deflates every entry. Empty input gives flags 0 and five empty parts.
    const quint8 flags = input.isEmpty() ? 0 : quint8(input[0]);
    QList<QByteArray> parts;
    const QByteArrayView separator = "\n--PART--\n";
    QByteArrayView rest = input.isEmpty() ? input : input.sliced(1);
    // At most four separators are honoured, so a fifth or later one stays inside the last part.
    // For example, "\x01A\n--PART--\nB" gives flags 1 and the parts A, B and three empty ones.
    for (qsizetype at; (at = rest.indexOf(separator)) >= 0 && parts.size() < 4;) {
        parts.append(rest.first(at).toByteArray());
        rest = rest.sliced(at + separator.size());
    }
    parts.append(rest.toByteArray());
    while (parts.size() < 5)
        parts.append(QByteArray());
    QByteArray sheet = parts[0];
    const QByteArray &strings = parts[1];
    const QByteArray &styles = parts[2];
    QByteArray workbook = parts[3];
    QByteArray workbookRelationships = parts[4];
    if (flags & 0x80)
        sheet = utf16WithMark(sheet);
    // An empty workbook part falls back to one sheet S with r:id rId1, which matches the worksheet
    // being listed first in the default relationships below.
    if (workbook.isEmpty()) {
        workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                   "</sheets></workbook>";
    }
    // The default relationships list the worksheet, then shared strings and styles only when those
    // parts are non-empty, mirroring which parts are added.
    if (workbookRelationships.isEmpty()) {
        QList<QPair<QString, QString>> related = {{u"worksheet"_s, u"worksheets/sheet1.xml"_s}};
        if (!strings.isEmpty())
            related.append({u"sharedStrings"_s, u"sharedStrings.xml"_s});
        if (!styles.isEmpty())
            related.append({u"styles"_s, u"styles.xml"_s});
        workbookRelationships = relationships(related);
    }
    const bool compress = flags & 0x01;
    ZipMaker zip;
    zip.add(u"_rels/.rels"_s, relationships({{u"officeDocument"_s, u"xl/workbook.xml"_s}}),
            compress);
    zip.add(u"xl/workbook.xml"_s, workbook, compress);
    zip.add(u"xl/_rels/workbook.xml.rels"_s, workbookRelationships, compress);
    zip.add(u"xl/worksheets/sheet1.xml"_s, sheet, compress);
    if (!strings.isEmpty())
        zip.add(u"xl/sharedStrings.xml"_s, strings, compress);
    if (!styles.isEmpty())
        zip.add(u"xl/styles.xml"_s, styles, compress);
    return zip.write(path);
}

QByteArray encryptedOfficeFileBytes() {
    // Three zero-filled 512-byte sectors, the first beginning with an eight-byte signature.
    QByteArray bytes(1536, '\0');
    bytes.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Directory entries (128 bytes each) in the second sector: names in UTF-16.
    const char16_t *names[] = {u"Root Entry", u"EncryptionInfo", u"EncryptedPackage"};
    int entry = 0;
    // The names go into the first three 128-byte entries of the second sector, at offsets 512, 640
    // and 768, as UTF-16 code units. The zero fill ends each name and leaves every other entry
    // field zero.
    for (const char16_t *name : names) {
        const QString text = QString::fromUtf16(name);
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        bytes.replace(512 + entry * 128, utf16.size(), utf16);
        ++entry;
    }
    return bytes;
}

QByteArray encryptedOpenDocumentBytes() {
    ZipMaker maker;
    // mimetype is added first and stored uncompressed, as OpenDocument packages place it.
    maker.add(u"mimetype"_s, "application/vnd.oasis.opendocument.text", false);
    maker.add(u"META-INF/manifest.xml"_s,
              "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:"
              "manifest:1.0\"><manifest:file-entry manifest:full-path=\"content.xml\" "
              "manifest:media-type=\"text/xml\"><manifest:encryption-data manifest:checksum-"
              "type=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k\" "
              "manifest:checksum=\"AAAA\"><manifest:algorithm manifest:algorithm-name=\"http://"
              "www.w3.org/2001/04/xmlenc#aes256-cbc\" manifest:initialisation-vector=\"AAAA\"/>"
              "</manifest:encryption-data></manifest:file-entry></manifest:manifest>");
    // The manifest marks content.xml as encrypted, and its bytes are not XML.
    maker.add(u"content.xml"_s, QByteArray("\x8f\x13\xd2\x07 not xml", 12));
    // ZipMaker only writes to a path, so the archive goes through a temporary directory, which is
    // removed when dir goes out of scope. An empty result means the write or the read failed.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"locked.odt"_s);
    QFile file(path);
    return maker.write(path) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
