#include "formats/office/xlsxreader.h"

#include "formats/office/numberformat.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/readaheaddevice.h"
#include "formats/office/xmlscanner.h"
#include "formats/worksizes.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QThread>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

constexpr int maxRows = 1'048'576;
constexpr int maxColumns = 16'384;

// Text in spreadsheet parts escapes characters that XML cannot carry as "_xHHHH_".
QString decodeEscapes(QString text) {
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A cell's text on one line: every line break becomes one space.
QString onOneLine(QString text) {
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// "BC12" -> column 55, row 12; false when it is no cell reference.
bool parseReference(QByteArrayView reference, int *column, int *row) {
    int c = 0;
    qsizetype i = 0;
    while (i < reference.size() && c <= maxColumns) {
        const char letter = reference[i];
        if (letter >= 'a' && letter <= 'z')
            c = c * 26 + (letter - 'a' + 1);
        else if (letter >= 'A' && letter <= 'Z')
            c = c * 26 + (letter - 'A' + 1);
        else
            break;
        ++i;
    }
    int r = 0;
    const qsizetype digitsStart = i;
    while (i < reference.size() && reference[i] >= '0' && reference[i] <= '9' && r <= maxRows) {
        r = r * 10 + (reference[i] - '0');
        ++i;
    }
    if (i != reference.size() || c == 0)
        return false;
    *column = c;
    *row = i > digitsStart ? r : 0;
    return true;
}

enum class CellType { Number, SharedString, Boolean, Error, String, Date };

CellType cellTypeOf(QByteArrayView type) {
    if (type.isEmpty() || type == "n")
        return CellType::Number;
    if (type == "s")
        return CellType::SharedString;
    if (type == "b")
        return CellType::Boolean;
    if (type == "str" || type == "inlineStr")
        return CellType::String;
    if (type == "d")
        return CellType::Date;
    return CellType::Error;
}

struct Cell {
    int row;
    int column;
    QString text;
};

class Workbook {
public:
    Workbook(OoxmlPackage &package, const QLocale &locale, const XlsxReader::Limits &limits)
        : m_package(package)
        , m_limits(limits) {
        m_context.locale = locale;
        m_decimalPoint = locale.decimalPoint();
    }

    // Returns an error reason, empty on success.
    QString read(QStringList *lines) {
        QString workbook = m_package.mainPart();
        if (workbook.isEmpty() && m_package.hasPart(u"xl/workbook.xml"_s))
            workbook = u"xl/workbook.xml"_s;
        if (workbook.isEmpty() || !m_package.hasPart(workbook))
            return u"it is not an Excel workbook (no workbook part)"_s;

        const QList<OoxmlPackage::Relationship> relationships = m_package.relationships(workbook);
        QList<QPair<QString, QString>> sheets; // name, part
        if (QString error = readWorkbook(workbook, relationships, &sheets); !error.isEmpty())
            return error;
        for (const OoxmlPackage::Relationship &relationship : relationships) {
            if (relationship.type == u"sharedStrings" && m_package.hasPart(relationship.target)) {
                if (QString error = readSharedStrings(relationship.target); !error.isEmpty())
                    return error;
            } else if (relationship.type == u"styles" && m_package.hasPart(relationship.target)) {
                if (QString error = readStyles(relationship.target); !error.isEmpty())
                    return error;
            }
        }
        for (const auto &[name, part] : sheets) {
            if (QString error = readSheet(name, part, lines); !error.isEmpty())
                return error;
        }
        return {};
    }

private:
    std::unique_ptr<QIODevice> open(const QString &part, QString *error) {
        std::unique_ptr<QIODevice> device = m_package.openPart(part);
        if (!device)
            *error = m_package.errorString();
        return device;
    }

    QString readWorkbook(const QString &part,
                         const QList<OoxmlPackage::Relationship> &relationships,
                         QList<QPair<QString, QString>> *sheets) {
        QString error;
        std::unique_ptr<QIODevice> device = open(part, &error);
        if (!device)
            return error;
        // The worksheets by relationship id; of two relationships with one id, the first.
        QHash<QString, QString> worksheets;
        QSet<QString> listed;
        for (const OoxmlPackage::Relationship &relationship : relationships) {
            if (relationship.type == u"worksheet" && !worksheets.contains(relationship.id))
                worksheets.insert(relationship.id, relationship.target);
        }
        QXmlStreamReader xml(device.get());
        if (OoxmlPackage::enterRoot(xml)) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"workbookPr") {
                    m_context.date1904 = isOnValue(xml.attributes().value("date1904"_L1)) &&
                                         xml.attributes().hasAttribute("date1904"_L1);
                } else if (xml.name() == u"sheet") {
                    QString name;
                    QString id;
                    for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                        if (attribute.name() == u"name")
                            name = attribute.value().toString();
                        else if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty())
                            id = attribute.value().toString();
                    }
                    // Chart and dialog sheets hold no cells. A part named twice (only a
                    // damaged workbook does that) is read once, so that the work stays
                    // bounded by the file.
                    const auto target = worksheets.constFind(id);
                    if (target != worksheets.cend() && !listed.contains(*target)) {
                        listed.insert(*target);
                        sheets->append({name, *target});
                    }
                } else if (xml.name() == u"definedNames" || xml.name() == u"bookViews") {
                    xml.skipCurrentElement();
                }
            }
        }
        if (xml.hasError())
            return m_package.xmlError(xml, part);
        return {};
    }

    QString scanError(const XmlScanner &xml, const QString &part) const {
        if (xml.deviceFailed())
            return m_package.errorString();
        return u"it is damaged (%1: %2)"_s.arg(part, xml.errorString());
    }

    QString readSharedStrings(const QString &part) {
        QString error;
        std::unique_ptr<QIODevice> device = open(part, &error);
        if (!device)
            return error;
        XmlScanner xml(device.get());
        QString current;
        bool inString = false;
        bool inText = false;
        int phonetic = 0; // inside a phonetic guide, whose text is not shown
        for (;;) {
            switch (xml.next()) {
            case XmlScanner::Token::StartElement:
                if (isName(xml.name(), "si")) {
                    inString = true;
                    current.clear();
                } else if (isName(xml.name(), "rPh")) {
                    ++phonetic;
                } else if (isName(xml.name(), "t")) {
                    inText = true;
                }
                break;
            case XmlScanner::Token::EndElement:
                if (isName(xml.name(), "si")) {
                    m_strings.append(onOneLine(decodeEscapes(current)));
                    inString = false;
                } else if (isName(xml.name(), "rPh")) {
                    --phonetic;
                } else if (isName(xml.name(), "t")) {
                    inText = false;
                }
                break;
            case XmlScanner::Token::Characters:
                if (inString && inText && phonetic == 0)
                    current += xml.text();
                break;
            case XmlScanner::Token::EndOfDocument:
                return {};
            case XmlScanner::Token::Error:
                return scanError(xml, part);
            }
        }
    }

    QString readStyles(const QString &part) {
        QString error;
        std::unique_ptr<QIODevice> device = open(part, &error);
        if (!device)
            return error;
        QXmlStreamReader xml(device.get());
        QHash<int, QString> codes;
        QList<int> cellFormats;
        if (OoxmlPackage::enterRoot(xml)) {
            bool inCellFormats = false;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
                    inCellFormats = false;
                if (token != QXmlStreamReader::StartElement)
                    continue;
                const QStringView name = xml.name();
                if (name == u"numFmt") {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    codes.insert(attributes.value("numFmtId"_L1).toInt(),
                                 attributes.value("formatCode"_L1).toString());
                } else if (name == u"cellXfs") {
                    inCellFormats = true;
                } else if (name == u"xf" && inCellFormats) {
                    cellFormats.append(xml.attributes().value("numFmtId"_L1).toInt());
                    xml.skipCurrentElement();
                } else if (name == u"fonts" || name == u"fills" || name == u"borders" ||
                           name == u"cellStyleXfs" || name == u"dxfs" || name == u"cellStyles" ||
                           name == u"colors" || name == u"extLst") {
                    xml.skipCurrentElement();
                }
            }
        }
        if (xml.hasError())
            return m_package.xmlError(xml, part);
        QHash<int, NumberFormat> byId;
        for (const int id : cellFormats) {
            if (!byId.contains(id)) {
                const QString code = codes.contains(id)
                                         ? codes.value(id)
                                         : NumberFormat::builtInCode(id, m_context.locale);
                byId.insert(id, NumberFormat(code, m_context.locale));
            }
            m_formats.append(byId.value(id));
        }
        return {};
    }

    QString cellText(CellType type, QByteArrayView value, int style) const {
        static const NumberFormat general;
        const NumberFormat &format =
            style >= 0 && style < m_formats.size() ? m_formats.at(style) : general;
        switch (type) {
        case CellType::Number: {
            if (value.isEmpty())
                return {};
            if (format.isGeneral()) {
                if (const QByteArrayView quick = plainGeneral(value); !quick.isNull()) {
                    QString text;
                    appendPlainNumber(&text, quick);
                    return text;
                }
            }
            double number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // "nan" and "inf" parse, but no spreadsheet holds them: shown as written.
            if (error != std::errc() || end != value.data() + value.size() ||
                !std::isfinite(number))
                return QString::fromUtf8(value);
            return format.format(number, m_context);
        }
        case CellType::SharedString: {
            qsizetype index = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), index);
            const bool ok = error == std::errc() && end == value.data() + value.size();
            return format.formatText(
                ok && index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString());
        }
        case CellType::Boolean: {
            const QByteArrayView flag = value.trimmed();
            return flag == "1" || flag == "true" ? u"TRUE"_s : u"FALSE"_s;
        }
        case CellType::String:
            return format.formatText(onOneLine(decodeEscapes(QString::fromUtf8(value))));
        case CellType::Date: {
            const QDateTime when = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODate);
            if (!when.isValid())
                return QString::fromUtf8(value);
            // The written date and time as they stand, without a time zone.
            double serial = double(QDate(1899, 12, 30).daysTo(when.date())) +
                            when.time().msecsSinceStartOfDay() / 86'400'000.0;
            if (m_context.date1904)
                serial -= 1462;
            return format.format(serial, m_context);
        }
        case CellType::Error:
            break;
        }
        return QString::fromUtf8(value); // the error's text, such as #DIV/0!
    }

    // The General text of a number written plainly ("42", "-3.5") as it stands in the cell,
    // without parsing it (the decimal point still to be replaced); a null view when the
    // number needs formatting.
    static QByteArrayView plainGeneral(QByteArrayView value) {
        const qsizetype n = value.size();
        if (n == 0 || n > 12)
            return {};
        qsizetype digits = 0;
        qsizetype point = -1;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = value[i];
            if (c >= '0' && c <= '9')
                ++digits;
            else if (c == '.' && point < 0)
                point = i;
            else if (!(c == '-' && i == 0))
                return {};
        }
        if (digits == 0 || digits > 11 || value.startsWith('0') != (point == 1) ||
            value.startsWith("-0"))
            return {};
        QByteArrayView text = value;
        if (point >= 0) {
            while (text.endsWith('0'))
                text.chop(1);
            if (text.endsWith('.'))
                text.chop(1);
        }
        if (text == "-0")
            return "0";
        return text;
    }

    // Appends the text of plainGeneral() with the locale's decimal point.
    void appendPlainNumber(QString *out, QByteArrayView text) const {
        const qsizetype start = out->size();
        out->append(QLatin1StringView(text));
        if (const qsizetype point = text.indexOf('.'); point >= 0)
            out->replace(start + point, 1, m_decimalPoint);
    }

    // Appends a cell's shown text (nothing for a cell that shows nothing); the usual cells
    // without making a string of their own.
    void appendCellText(QString *out, CellType type, QByteArrayView value, int style) const {
        const bool general =
            style <= 0 || style >= m_formats.size() || m_formats.at(style).isGeneral();
        if (general && type == CellType::Number) {
            if (const QByteArrayView quick = plainGeneral(value); !quick.isNull()) {
                appendPlainNumber(out, quick);
                return;
            }
        } else if (general && type == CellType::SharedString) {
            qsizetype index = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), index);
            if (error == std::errc() && end == value.data() + value.size() && index >= 0 &&
                index < m_strings.size())
                out->append(m_strings.at(index));
            return;
        }
        out->append(cellText(type, value, style));
    }

    QString readSheet(const QString &name, const QString &part, QStringList *lines) {
        QByteArray bytes;
        if (m_package.inflatePart(part, &bytes)) {
            // Cut positions are byte offsets: the pieces and the scan that finds them must
            // see the same bytes.
            bytes = XmlScanner::utf8Document(bytes);
            bool readWhole = false;
            QString error = readSheetInPieces(name, part, bytes, lines, &readWhole);
            if (!readWhole)
                return error;
            // Cells out of order, a damaged sheet or an unusual layout: read it in one go,
            // which also gives the exact error.
            return readSheetAtOnce(
                name, part,
                [&] {
                    SheetSource source;
                    source.xml = std::make_unique<XmlScanner>(bytes);
                    return source;
                },
                lines);
        }
        if (!m_package.errorString().isEmpty())
            return m_package.errorString();
        // A very large sheet streams from the archive, inflated on a second thread so that
        // inflating and parsing overlap.
        return readSheetAtOnce(
            name, part,
            [&] {
                SheetSource source;
                if (std::unique_ptr<QIODevice> stream = m_package.openPart(part)) {
                    source.device = std::make_unique<ReadAheadDevice>(
                        std::move(stream), WorkSizes::current().readAheadChunk);
                    source.xml = std::make_unique<XmlScanner>(source.device.get());
                }
                return source;
            },
            lines);
    }

    // A sheet to scan and, when it streams, the device it streams from.
    struct SheetSource {
        std::unique_ptr<QIODevice> device;
        std::unique_ptr<XmlScanner> xml;
    };

    // What reading a stretch of a sheet's rows gives.
    struct SheetRows {
        QStringList lines;            // for rows firstRow, firstRow + 1, ... up to the last
        std::vector<int> lineColumns; // with text; how many columns each line holds
        int firstRow = 0;
        std::vector<Cell> cells; // instead of lines, when the cells are collected to be sorted
        int lastRow = 0;         // the used range seen
        int lastColumn = 0;
        bool outOfOrder = false;    // cells not row by row, left to right
        bool unnumberedRow = false; // a row without its number (so its place is unknown)
        QString error;
        QString commaRun;
        QString cellText; // the cell being read

        int lastLineRow() const { return firstRow + int(lines.size()) - 1; }
        // n commas (a shared run, so that padding allocates nothing).
        QStringView commas(int n) {
            if (commaRun.size() < n)
                commaRun = QString(n, u',');
            return QStringView(commaRun).first(n);
        }
    };

    template <typename MakeScanner>
    QString readSheetAtOnce(const QString &name, const QString &part, MakeScanner makeScanner,
                            QStringList *lines) {
        // Cells almost always come row by row, left to right: lines are then built as they
        // come. Otherwise the sheet is read again, collecting the cells to sort them.
        for (const bool collectCells : {false, true}) {
            const SheetSource source = makeScanner();
            if (!source.xml)
                return m_package.errorString();
            SheetRows rows;
            readRows(*source.xml, name, part, false, collectCells, &rows);
            if (!rows.error.isEmpty())
                return rows.error;
            if (rows.outOfOrder)
                continue;
            return appendSheet(name, {&rows}, lines);
        }
        return {};
    }

    // A large sheet held in memory is cut into stretches of whole rows that the processors
    // read side by side. Sets *readWhole when the sheet has to be read in one go instead.
    QString readSheetInPieces(const QString &name, const QString &part, const QByteArray &bytes,
                              QStringList *lines, bool *readWhole) {
        *readWhole = true;
        const int processors = std::clamp(QThread::idealThreadCount(), 1, 8);
        // A few pieces per processor, taken in turn, even out processors that run slower.
        const qsizetype pieceCount = std::min<qsizetype>(
            processors * 4, std::max<qsizetype>(1, bytes.size() / WorkSizes::current().sheetPiece));
        if (pieceCount < 2 || processors < 2)
            return {};
        const std::optional<RowsStart> start = rowsStart(bytes);
        if (!start)
            return {};
        const std::vector<qsizetype> cuts = rowCuts(bytes, *start, pieceCount);
        if (cuts.size() < 3)
            return {};

        const size_t count = cuts.size() - 1;
        std::vector<SheetRows> pieces(count);
        std::vector<QList<QByteArray>> openAtEnd(count);
        std::vector<size_t> indexes(count);
        std::iota(indexes.begin(), indexes.end(), size_t(0));
        QtConcurrent::blockingMap(indexes, [&](size_t i) {
            const bool first = i == 0;
            const bool last = i + 1 == count;
            XmlScanner xml(bytes, cuts[i], cuts[i + 1], first ? QList<QByteArray>() : start->open,
                           !last);
            readRows(xml, name, part, !first, false, &pieces[i]);
            openAtEnd[i] = xml.openElements();
        });

        // The stretches must fit together: each ends where the next begins, inside the
        // sheet's rows, and they hold rows in order.
        std::vector<SheetRows *> inOrder;
        int lastLineRow = 0;
        for (size_t i = 0; i < count; ++i) {
            SheetRows &piece = pieces[i];
            if (!piece.error.isEmpty() || piece.outOfOrder || piece.unnumberedRow ||
                (i + 1 < count && openAtEnd[i] != start->open))
                return {};
            if (!piece.lines.isEmpty()) {
                if (piece.firstRow <= lastLineRow)
                    return {};
                lastLineRow = piece.lastLineRow();
            }
            inOrder.push_back(&piece);
        }
        *readWhole = false;
        return appendSheet(name, inOrder, lines);
    }

    // Where a sheet's rows begin, and the elements open there.
    struct RowsStart {
        QList<QByteArray> open; // the worksheet and its sheetData
        QByteArray rowTag;      // "<row", with the prefix the sheet uses
        qsizetype position = 0;
    };

    static std::optional<RowsStart> rowsStart(const QByteArray &bytes) {
        XmlScanner head(bytes);
        XmlScanner::Token token;
        while ((token = head.next()) != XmlScanner::Token::EndOfDocument &&
               token != XmlScanner::Token::Error) {
            if (token == XmlScanner::Token::StartElement && isName(head.name(), "sheetData"))
                break;
        }
        RowsStart start;
        start.open = head.openElements();
        if (token != XmlScanner::Token::StartElement || start.open.size() != 2 ||
            bytes.at(head.position() - 2) == '/')
            return std::nullopt;
        const QByteArray &sheetData = start.open.last();
        start.rowTag =
            '<' + sheetData.first(sheetData.size() - qsizetype(sizeof "sheetData") + 1) + "row";
        start.position = head.position();
        return start;
    }

    // Where to cut the sheet into about pieceCount stretches (the first at 0, the last at the
    // end): before a row's start tag. Text cannot hold a raw "<"; should a comment or a CDATA
    // section hold one, the stretch before it ends inside them, and the stretches do not fit
    // together.
    static std::vector<qsizetype> rowCuts(const QByteArray &bytes, const RowsStart &start,
                                          qsizetype pieceCount) {
        std::vector<qsizetype> cuts{0};
        const QByteArray &rowTag = start.rowTag;
        for (qsizetype i = 1; i < pieceCount; ++i) {
            qsizetype at = start.position + (bytes.size() - start.position) * i / pieceCount;
            for (;;) {
                at = bytes.indexOf(rowTag, std::max(at, cuts.back() + 1));
                if (at < 0)
                    break;
                const qsizetype after = at + rowTag.size();
                const char c = after < bytes.size() ? bytes.at(after) : '\0';
                if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r')
                    break;
                ++at;
            }
            if (at < 0)
                break;
            cuts.push_back(at);
        }
        cuts.push_back(bytes.size());
        return cuts;
    }

    // Reads a sheet's rows from the scanner into *rows (errors too). insideRows: the scan
    // starts in the middle of the sheet's rows.
    void readRows(XmlScanner &xml, const QString &name, const QString &part, bool insideRows,
                  bool collectCells, SheetRows *rows) const;

    class RowReader;

    QString tooLarge(const QString &name, qint64 cellCount) const {
        return u"the sheet \"%1\" is too large to read: its used range spans %2 cells "
               u"(at most %3 are read)"_s.arg(name, m_context.locale.toString(cellCount),
                                              m_context.locale.toString(m_limits.maxCells));
    }

    // Appends a sheet's lines, read in one or more stretches of rows: every line with text
    // runs to the last used column; a row without text is an empty line (not a line of bare
    // separators, which would pass for text), so the blank-line rule applies to it.
    QString appendSheet(const QString &name, const std::vector<SheetRows *> &pieces,
                        QStringList *lines) {
        // An empty sheet still has a used range of one cell: one empty line.
        int lastRow = 1;
        int lastColumn = 1;
        for (const SheetRows *piece : pieces) {
            lastRow = std::max(lastRow, piece->lastRow);
            lastColumn = std::max(lastColumn, piece->lastColumn);
        }
        if (qint64(lastRow) * lastColumn > m_limits.maxCells)
            return tooLarge(name, qint64(lastRow) * lastColumn);
        m_cellsRead += qint64(lastRow) * lastColumn;
        if (m_cellsRead > m_limits.maxCells)
            return tooLarge(name, m_cellsRead);
        if (pieces.size() == 1 && !pieces.front()->cells.empty()) {
            std::vector<Cell> &cells = pieces.front()->cells;
            std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
            appendLines(cells, lastRow, lastColumn, lines);
            return {};
        }
        reserveLines(lines, lastRow);
        const QString separators(lastColumn - 1, u',');
        int nextRow = 1;
        for (SheetRows *piece : pieces) {
            if (piece->lines.isEmpty())
                continue;
            for (; nextRow < piece->firstRow; ++nextRow)
                lines->append(QString());
            for (qsizetype i = 0; i < piece->lines.size(); ++i) {
                const int written = piece->lineColumns[size_t(i)];
                QString line = std::move(piece->lines[i]);
                const int missing = lastColumn - written - (written ? 0 : 1);
                if (written > 0 && missing > 0)
                    line += QStringView(separators).first(missing);
                lines->append(std::move(line));
            }
            nextRow = piece->lastLineRow() + 1;
        }
        for (; nextRow <= lastRow; ++nextRow)
            lines->append(QString());
        return {};
    }

    // Room for more lines: growing by at least half each time, so that many sheets do not
    // copy the list once each.
    static void reserveLines(QStringList *lines, qsizetype more) {
        const qsizetype needed = lines->size() + more;
        if (needed > lines->capacity())
            lines->reserve(std::max(needed, lines->capacity() + lines->capacity() / 2));
    }

    static void appendLines(const std::vector<Cell> &cells, int lastRow, int lastColumn,
                            QStringList *lines) {
        reserveLines(lines, lastRow);
        const QString separators(lastColumn - 1, u',');
        size_t next = 0;
        for (int row = 1; row <= lastRow; ++row) {
            if (next >= cells.size() || cells[next].row != row) {
                lines->append(QString());
                continue;
            }
            QString line;
            int commas = 0;
            for (; next < cells.size() && cells[next].row == row; ++next) {
                const Cell &cell = cells[next];
                // A cell written twice: the later one counts.
                if (next + 1 < cells.size() && cells[next + 1].row == row &&
                    cells[next + 1].column == cell.column)
                    continue;
                line += QStringView(separators).first(cell.column - 1 - commas);
                commas = cell.column - 1;
                line += cell.text;
            }
            line += QStringView(separators).first(lastColumn - 1 - commas);
            lines->append(line);
        }
    }

    OoxmlPackage &m_package;
    const XlsxReader::Limits &m_limits;
    NumberFormat::Context m_context;
    QStringList m_strings;
    QList<NumberFormat> m_formats;
    qint64 m_cellsRead = 0;
    QString m_decimalPoint;
};

// Reads the rows of a sheet (or of a stretch of it) token by token: a cell's value is
// gathered between its start and end tags, then its text goes into the line of its row, or
// into the list of cells when they are collected to be sorted.
class Workbook::RowReader {
public:
    RowReader(const Workbook &workbook, const QString &name, bool insideRows, bool collectCells,
              SheetRows *rows)
        : m_workbook(workbook)
        , m_name(name)
        , m_insideRows(insideRows)
        , m_collectCells(collectCells)
        , m_rows(rows)
        , m_inSheetData(insideRows) {}

    void read(XmlScanner &xml, const QString &part) {
        for (;;) {
            switch (xml.next()) {
            case XmlScanner::Token::StartElement:
                if (!startElement(xml))
                    return;
                break;
            case XmlScanner::Token::EndElement:
                if (!endElement(xml.name()))
                    return;
                break;
            case XmlScanner::Token::Characters:
                characters(xml);
                break;
            case XmlScanner::Token::EndOfDocument:
                if (m_lineRow > 0) {
                    m_rows->lines.append(m_line);
                    m_rows->lineColumns.push_back(m_lineColumnCount);
                }
                return;
            case XmlScanner::Token::Error:
                return fail(m_workbook.scanError(xml, part));
            }
        }
    }

private:
    void fail(const QString &error) { m_rows->error = error; }

    // False when the reading stops (an error).
    bool startElement(const XmlScanner &xml) {
        const QByteArrayView element = xml.name();
        if (isName(element, "sheetData")) {
            m_inSheetData = true;
        } else if (!m_inSheetData) {
            return true;
        } else if (isName(element, "row")) {
            return startRow(xml.rawAttribute("r"));
        } else if (isName(element, "c")) {
            return startCell(xml);
        } else if (m_inCell && isName(element, "v")) {
            m_inValue = true;
        } else if (m_inCell && isName(element, "is")) {
            m_inInline = true;
        } else if (m_inInline && isName(element, "rPh")) {
            ++m_phonetic;
        } else if (m_inInline && isName(element, "t")) {
            m_inText = true;
        }
        return true;
    }

    bool startRow(QByteArrayView number) {
        if (number.isEmpty() && m_insideRows)
            m_rows->unnumberedRow = true;
        m_row = number.isEmpty() ? m_row + 1 : number.toInt();
        m_column = 0;
        if (m_row < 1 || m_row > maxRows) {
            fail(u"it is damaged (row %1 in the sheet \"%2\")"_s.arg(QString::fromUtf8(number),
                                                                     m_name));
            return false;
        }
        return true;
    }

    bool startCell(const XmlScanner &xml) {
        m_inCell = true;
        m_value.truncate(0); // keeps the allocation for the next cell
        m_valueView = {};
        m_valueCopied = false;
        m_type = cellTypeOf(xml.rawAttribute("t"));
        m_style = xml.rawAttribute("s").toInt();
        const QByteArrayView reference = xml.rawAttribute("r");
        if (!reference.isEmpty()) {
            int cellRow = 0;
            if (!parseReference(reference, &m_column, &cellRow) || m_column > maxColumns ||
                cellRow > maxRows) {
                fail(u"it is damaged (cell %1 in the sheet \"%2\")"_s.arg(
                    QString::fromUtf8(reference), m_name));
                return false;
            }
            if (cellRow > 0)
                m_row = cellRow;
        } else {
            ++m_column;
        }
        if (m_row == 0)
            m_row = 1;
        if (m_column > maxColumns) {
            fail(u"it is damaged (too many cells in a row of the sheet \"%1\")"_s.arg(m_name));
            return false;
        }
        return true;
    }

    // False when the reading stops (an error, or cells out of order while lines are built).
    bool endElement(QByteArrayView element) {
        if (isName(element, "v")) {
            m_inValue = false;
        } else if (isName(element, "is")) {
            m_inInline = false;
        } else if (isName(element, "rPh")) {
            --m_phonetic;
        } else if (isName(element, "t")) {
            m_inText = false;
        } else if (isName(element, "sheetData")) {
            m_inSheetData = false;
        } else if (isName(element, "c") && m_inCell) {
            m_inCell = false;
            return endCell();
        }
        return true;
    }

    bool endCell() {
        // A cell that only carries formatting is not part of the used range: sheets are
        // often styled far past their data.
        const QByteArrayView cellValue = m_valueCopied ? QByteArrayView(m_value) : m_valueView;
        if (cellValue.isEmpty())
            return true;
        m_rows->lastRow = std::max(m_rows->lastRow, m_row);
        m_rows->lastColumn = std::max(m_rows->lastColumn, m_column);
        const qint64 cells = qint64(m_rows->lastRow) * m_rows->lastColumn;
        if (cells > m_workbook.m_limits.maxCells) {
            fail(m_workbook.tooLarge(m_name, cells));
            return false;
        }
        QString &text = m_rows->cellText;
        text.truncate(0); // keeps the allocation for the next cell
        m_workbook.appendCellText(&text, m_type, cellValue, m_style);
        if (text.isEmpty())
            return true;
        if (m_collectCells) {
            m_rows->cells.push_back({m_row, m_column, text});
            return true;
        }
        if (m_row < m_lineRow || (m_row == m_lineRow && m_column <= m_lineColumnCount)) {
            m_rows->outOfOrder = true;
            return false;
        }
        if (m_row > m_lineRow)
            startLine();
        m_line += m_rows->commas(m_column - m_lineColumnCount - (m_lineColumnCount ? 0 : 1));
        m_line += text;
        m_lineColumnCount = m_column;
        return true;
    }

    // The first cell with text of a new row: the line before it is done, and the rows
    // between them are empty lines.
    void startLine() {
        if (m_lineRow > 0) {
            m_rows->lines.append(m_line);
            m_rows->lineColumns.push_back(m_lineColumnCount);
            for (int empty = m_lineRow + 1; empty < m_row; ++empty) {
                m_rows->lines.append(QString());
                m_rows->lineColumns.push_back(0);
            }
        } else {
            m_rows->firstRow = m_row;
        }
        // The next line is likely as long as this one.
        const qsizetype previous = m_line.size();
        m_line = QString();
        m_line.reserve(previous + 16);
        m_lineRow = m_row;
        m_lineColumnCount = 0;
    }

    void characters(const XmlScanner &xml) {
        if (!m_inValue && !(m_inInline && m_inText && m_phonetic == 0))
            return;
        // Mostly a value is one piece of text without references, which a scanner of a
        // document in memory lets stand where it is.
        if (!m_valueCopied && m_valueView.isNull() && !xml.textHasReferences() && xml.keepsText()) {
            m_valueView = xml.rawText();
            return;
        }
        if (!m_valueCopied) {
            m_value = m_valueView.toByteArray();
            m_valueCopied = true;
        }
        if (xml.textHasReferences())
            m_value += xml.text().toUtf8();
        else
            m_value += xml.rawText();
    }

    const Workbook &m_workbook;
    const QString &m_name;
    const bool m_insideRows;
    const bool m_collectCells;
    SheetRows *m_rows;

    // The line being built.
    QString m_line;
    int m_lineRow = 0;
    int m_lineColumnCount = 0;
    // Where the scan stands.
    int m_row = 0;
    int m_column = 0;
    bool m_inSheetData;
    // The cell being read.
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inInline = false;
    bool m_inText = false;
    int m_phonetic = 0;
    CellType m_type = CellType::Number;
    int m_style = 0;
    QByteArray m_value; // UTF-8
    QByteArrayView m_valueView;
    bool m_valueCopied = true;
};

void Workbook::readRows(XmlScanner &xml, const QString &name, const QString &part, bool insideRows,
                        bool collectCells, SheetRows *rows) const {
    RowReader(*this, name, insideRows, collectCells, rows).read(xml, part);
}

} // namespace

XlsxReader::XlsxReader(QLocale locale, Limits limits)
    : m_locale(std::move(locale))
    , m_limits(limits) {}

ReadResult XlsxReader::read(const QString &path, const QString &shownPath) const {
    const auto failure = [&](const QString &reason) {
        return ReadResult::failure(
            u"Unable to read the Excel workbook \"%1\": %2."_s.arg(displayPath(shownPath), reason));
    };
    OoxmlPackage package;
    if (!package.open(path, m_limits.archive))
        return failure(package.errorString());
    Workbook workbook(package, m_locale, m_limits);
    QStringList lines;
    if (const QString error = workbook.read(&lines); !error.isEmpty())
        return failure(error);
    return {std::move(lines), {}};
}

} // namespace Formats
