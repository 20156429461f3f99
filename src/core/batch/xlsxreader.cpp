/*
 * Turns an Excel workbook into lines of comma-separated cell text, one line per sheet row. read
 * opens the package and hands it to Workbook. Workbook reads the workbook part for the sheet list
 * and the 1904 date flag, then the shared strings and number formats named by its relationships,
 * then every worksheet in workbook order, because cell text depends on both. Each sheet is
 * streamed and its lines are built as cells arrive; if cells come out of order, the sheet is read
 * a second time with its cells collected and sorted. Every line is padded with commas to the
 * sheet's last used column, and the used ranges of all sheets together are held to the cell limit.
 */
#include "batch/xlsxreader.h"

#include "batch/numberformat.h"
#include "batch/ooxmlpackage.h"
#include "batch/readaheaddevice.h"
#include "batch/xmlscanner.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <vector>

using namespace Qt::StringLiterals;

namespace Batch {

namespace {

// The largest row and column numbers a sheet can hold; references beyond them are reported as
// damage.
constexpr int maxRows = 1'048'576;
constexpr int maxColumns = 16'384;

// Text in spreadsheet parts escapes characters that XML cannot carry as "_xHHHH_".
QString decodeEscapes(QString text) {
    // Most text holds no escape, so it is returned without copying.
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // An escape is seven characters: '_', 'x', four hex digits and '_'. So "a_x000D_b" gives a
        // carriage return between a and b. A candidate whose four middle characters are not hex is
        // copied unchanged, one character at a time.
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
    // The CR LF pair is replaced first so that it becomes one space, not two.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// "BC12" -> column 55, row 12; false when it is no cell reference.
bool parseReference(QByteArrayView reference, int *column, int *row) {
    // Letters count in base 26 with A as 1, so "BC" is 2*26+3 = 55. The loop stops once the column
    // passes maxColumns, so long runs cannot overflow; letters left unread then make the reference
    // fail below.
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
    // Digits stop the same way past maxRows. A reference without digits, such as "BC", gives row
    // 0, and the caller then keeps the current row. A reference without letters fails.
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
    // A missing type means a number. Any unlisted type, the error type among them, becomes Error,
    // whose raw value is shown.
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
    // Holds what every part of one workbook shares: the package, the limits, the locale and the
    // 1904 flag used in formatting, the shared strings, the cell formats by style index, and the
    // cells counted so far across sheets.
    Workbook(OoxmlPackage &package, const QLocale &locale, const XlsxReader::Limits &limits)
        : m_package(package)
        , m_limits(limits) {
        m_context.locale = locale;
    }

    // Returns an error reason, empty on success.
    QString read(QStringList *lines) {
        // A package without a named main part may still hold the usual workbook part, which is
        // used instead.
        QString workbook = m_package.mainPart();
        if (workbook.isEmpty() && m_package.hasPart(u"xl/workbook.xml"_s))
            workbook = u"xl/workbook.xml"_s;
        if (workbook.isEmpty() || !m_package.hasPart(workbook))
            return u"it is not an Excel workbook (no workbook part)"_s;

        const QList<OoxmlPackage::Relationship> relationships = m_package.relationships(workbook);
        QList<QPair<QString, QString>> sheets; // name, part
        if (QString error = readWorkbook(workbook, relationships, &sheets); !error.isEmpty())
            return error;
        // Strings and styles must be loaded before any sheet, because cell values refer to shared
        // strings by index and to formats by style index. A workbook without these parts still
        // reads, with every style General and no shared strings to look up.
        for (const OoxmlPackage::Relationship &relationship : relationships) {
            if (relationship.type == u"sharedStrings" && m_package.hasPart(relationship.target)) {
                if (QString error = readSharedStrings(relationship.target); !error.isEmpty())
                    return error;
            } else if (relationship.type == u"styles" && m_package.hasPart(relationship.target)) {
                if (QString error = readStyles(relationship.target); !error.isEmpty())
                    return error;
            }
        }
        // Sheets are read in the order the workbook lists them, and each sheet appends its lines
        // after the previous sheet's.
        for (const auto &[name, part] : sheets) {
            if (QString error = readSheet(name, part, lines); !error.isEmpty())
                return error;
        }
        return {};
    }

private:
    std::unique_ptr<QIODevice> open(const QString &part, QString *error) {
        // On failure the device is null and the error is the package's message.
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
        QXmlStreamReader xml(device.get());
        if (OoxmlPackage::enterRoot(xml)) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == u"workbookPr") {
                    // The flag is on only when the attribute is present and holds an on value.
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
                    // A sheet whose id matches no worksheet relationship yields no lines.
                    for (const OoxmlPackage::Relationship &relationship : relationships) {
                        // Chart and dialog sheets hold no cells.
                        if (relationship.id == id && relationship.type == u"worksheet")
                            sheets->append({name, relationship.target});
                    }
                } else if (xml.name() == u"definedNames" || xml.name() == u"bookViews") {
                    // These subtrees hold nothing needed here and are skipped whole.
                    xml.skipCurrentElement();
                }
            }
        }
        if (xml.hasError())
            return m_package.xmlError(xml, part);
        return {};
    }

    QString scanError(const XmlScanner &xml, const QString &part) const {
        // A failing device is reported by the package's message; only a parse failure is called
        // damage.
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
        // The position of each string in m_strings is its shared-string index, since every si end
        // appends exactly one entry, even an empty one.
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
                    // Escapes are decoded before line breaks are folded, so an escaped break also
                    // becomes a space.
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
        // codes maps a custom numFmtId to its format code. cellFormats lists the numFmtId of each
        // xf in cellXfs, so its position is the style index that cells give in their s attribute.
        QHash<int, QString> codes;
        QList<int> cellFormats;
        if (OoxmlPackage::enterRoot(xml)) {
            bool inCellFormats = false;
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = xml.readNext();
                // End tokens are seen only here; leaving cellXfs stops later xf elements from
                // counting as cell formats.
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
        // Styles that share a numFmtId share one parsed NumberFormat. An id with no custom code
        // takes the locale's built-in code for that id.
        for (const int id : cellFormats) {
            if (!byId.contains(id)) {
                const QString code = codes.contains(id)
                                         ? codes.value(id)
                                         : NumberFormat::builtInCode(id, m_context.locale);
                byId.insert(id, NumberFormat(code));
            }
            m_formats.append(byId.value(id));
        }
        return {};
    }

    QString cellText(CellType type, QByteArrayView value, int style) const {
        static const NumberFormat general;
        // A style index outside the loaded formats, as when there is no styles part, is formatted
        // as General.
        const NumberFormat &format =
            style >= 0 && style < m_formats.size() ? m_formats.at(style) : general;
        switch (type) {
        case CellType::Number: {
            if (value.isEmpty())
                return {};
            // Plain numbers under General skip parsing; a null result means the quick path
            // declined.
            if (format.isGeneral()) {
                if (QString quick = plainGeneral(value); !quick.isNull())
                    return quick;
            }
            double number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must parse as a number; anything else is shown as written.
            if (error != std::errc() || end != value.data() + value.size())
                return QString::fromUtf8(value);
            return format.format(number, m_context);
        }
        case CellType::SharedString: {
            qsizetype index = -1;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), index);
            const bool ok = error == std::errc() && end == value.data() + value.size();
            // A value that is not a whole, in-range index into the shared strings gives an empty
            // string to the format.
            return format.formatText(
                ok && index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString());
        }
        case CellType::Boolean: {
            const QByteArrayView flag = value.trimmed();
            // Only "1" and "true" read as TRUE; every other value, empty included, reads as FALSE.
            return flag == "1" || flag == "true" ? u"TRUE"_s : u"FALSE"_s;
        }
        case CellType::String:
            return format.formatText(onOneLine(decodeEscapes(QString::fromUtf8(value))));
        case CellType::Date: {
            const QDateTime when = QDateTime::fromString(QString::fromUtf8(value), Qt::ISODate);
            // A value that is not an ISO date and time is shown as written.
            if (!when.isValid())
                return QString::fromUtf8(value);
            // The written date and time as they stand, without a time zone.
            double serial = double(QDate(1899, 12, 30).daysTo(when.date())) +
                            when.time().msecsSinceStartOfDay() / 86'400'000.0;
            // The serial counts days from the 1900 system's base day, with the time as a fraction:
            // one day and twelve hours after the base gives 1.5. The 1904 system's base lies 1462
            // days later, so that many days are subtracted.
            if (m_context.date1904)
                serial -= 1462;
            return format.format(serial, m_context);
        }
        case CellType::Error:
            break;
        }
        return QString::fromUtf8(value); // the error's text, such as #DIV/0!
    }

    // The General text of a number written plainly ("42", "-3.5"), without parsing it.
    QString plainGeneral(QByteArrayView value) const {
        const qsizetype n = value.size();
        // Only short values are taken: up to 12 characters with at most 11 digits, one point and a
        // leading minus. Anything else returns null, so the caller parses it.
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
        // A leading zero is accepted only right before a point, as in "0.25"; "0", "007" and any
        // value starting "-0" take the full path.
        if (digits == 0 || digits > 11 || value.startsWith('0') != (point == 1) ||
            value.startsWith("-0"))
            return {};
        QByteArrayView text = value;
        // Trailing zeros are cut only after a point: "3.50" gives "3.5" and "2.0" gives "2", while
        // "200" stays as it is.
        if (point >= 0) {
            while (text.endsWith('0'))
                text.chop(1);
            if (text.endsWith('.'))
                text.chop(1);
        }
        if (text == "-0")
            return u"0"_s;
        QString shown = QString::fromLatin1(text);
        // The point becomes the locale's decimal point, so "-3.5" reads "-3,5" in a locale that
        // uses a comma.
        if (point >= 0 && shown.contains(u'.'))
            shown.replace(u'.', m_context.locale.decimalPoint());
        return shown;
    }

    QString readSheet(const QString &name, const QString &part, QStringList *lines) {
        // Cells almost always come row by row, left to right: lines are then built as they
        // come. Otherwise the sheet is read again, collecting the cells to sort them.
        bool outOfOrder = false;
        QString error = readSheet(name, part, lines, false, &outOfOrder);
        // The first pass returns early with outOfOrder set and adds nothing to lines, because it
        // builds its lines separately and appends them only at the end. The second pass therefore
        // starts from the same lines.
        if (error.isEmpty() && outOfOrder)
            error = readSheet(name, part, lines, true, &outOfOrder);
        return error;
    }

    QString readSheet(const QString &name, const QString &part, QStringList *lines,
                      bool collectCells, bool *outOfOrder) {
        QString error;
        // Each pass opens the part anew, so the second pass reads it from the start.
        std::unique_ptr<QIODevice> part_device = open(part, &error);
        if (!part_device)
            return error;
        // Inflating and parsing overlap: sheets are the bulk of a workbook.
        ReadAheadDevice device(std::move(part_device));
        XmlScanner xml(&device);
        // cells is filled only when collecting; sheetLines, lineColumns and line are filled only
        // on the first pass.
        std::vector<Cell> cells;
        // Built as the cells come: one line per row up to the current one, and how many
        // columns each line holds so far.
        QStringList sheetLines;
        std::vector<int> lineColumns;
        QString line;
        int lineRow = 0;
        int lineColumnCount = 0;
        int lastRow = 0;
        int lastColumn = 0;
        int row = 0;
        int column = 0;
        // The message gives the used range's cell count and the limit, both in the locale's number
        // format.
        const auto tooLarge = [&](qint64 cellCount) {
            return u"the sheet \"%1\" is too large to read: its used range spans %2 cells "
                   u"(at most %3 are read)"_s.arg(name, m_context.locale.toString(cellCount),
                                                  m_context.locale.toString(m_limits.maxCells));
        };

        // The cell being read.
        bool inSheetData = false;
        bool inCell = false;
        bool inValue = false;
        bool inInline = false;
        bool inText = false;
        int phonetic = 0;
        CellType type = CellType::Number;
        int style = 0;
        QByteArray value; // UTF-8
        bool done = false;
        while (!done) {
            switch (xml.next()) {
            case XmlScanner::Token::StartElement: {
                const QByteArrayView element = xml.name();
                // Only elements inside sheetData are read as rows and cells.
                if (isName(element, "sheetData")) {
                    inSheetData = true;
                } else if (!inSheetData) {
                    break;
                } else if (isName(element, "row")) {
                    const QByteArrayView r = xml.rawAttribute("r");
                    // A row without r follows the one before it. Otherwise r is taken as written,
                    // and a value that does not parse becomes 0 and is reported as damage.
                    row = r.isEmpty() ? row + 1 : r.toInt();
                    column = 0;
                    if (row < 1 || row > maxRows)
                        return u"it is damaged (row %1 in the sheet \"%2\")"_s.arg(
                            QString::fromUtf8(r), name);
                } else if (isName(element, "c")) {
                    inCell = true;
                    value.clear();
                    type = cellTypeOf(xml.rawAttribute("t"));
                    // A missing or unparsable s gives style 0.
                    style = xml.rawAttribute("s").toInt();
                    const QByteArrayView reference = xml.rawAttribute("r");
                    // A reference sets the column and, when it has digits, the row. A cell without
                    // a reference takes the next column of the row.
                    if (!reference.isEmpty()) {
                        int cellRow = 0;
                        if (!parseReference(reference, &column, &cellRow) || column > maxColumns ||
                            cellRow > maxRows)
                            return u"it is damaged (cell %1 in the sheet \"%2\")"_s.arg(
                                QString::fromUtf8(reference), name);
                        if (cellRow > 0)
                            row = cellRow;
                    } else {
                        ++column;
                    }
                    // A cell that comes before any row element counts as row 1.
                    if (row == 0)
                        row = 1;
                    if (column > maxColumns)
                        return u"it is damaged (too many cells in a row of the sheet \"%1\")"_s.arg(
                            name);
                } else if (inCell && isName(element, "v")) {
                    inValue = true;
                } else if (inCell && isName(element, "is")) {
                    inInline = true;
                } else if (inInline && isName(element, "rPh")) {
                    ++phonetic;
                } else if (inInline && isName(element, "t")) {
                    inText = true;
                }
                break;
            }
            case XmlScanner::Token::EndElement: {
                const QByteArrayView element = xml.name();
                if (isName(element, "v")) {
                    inValue = false;
                } else if (isName(element, "is")) {
                    inInline = false;
                } else if (isName(element, "rPh")) {
                    --phonetic;
                } else if (isName(element, "t")) {
                    inText = false;
                } else if (isName(element, "sheetData")) {
                    inSheetData = false;
                } else if (isName(element, "c") && inCell) {
                    inCell = false;
                    // Every cell grows the used range, even an empty one, and the range is checked
                    // cell by cell. So a single far-off cell such as XFD1048576 stops the read at
                    // once unless the limit allows that many cells.
                    lastRow = std::max(lastRow, row);
                    lastColumn = std::max(lastColumn, column);
                    if (qint64(lastRow) * lastColumn > m_limits.maxCells)
                        return tooLarge(qint64(lastRow) * lastColumn);
                    QString text = cellText(type, value, style);
                    // Empty text writes nothing, but it has already widened the used range.
                    if (text.isEmpty())
                        break;
                    if (collectCells) {
                        cells.push_back({row, column, std::move(text)});
                        break;
                    }
                    // A cell in an earlier row, or not to the right of the last written column,
                    // cannot be appended. The pass stops, and the sheet is read again with
                    // collectCells.
                    if (row < lineRow || (row == lineRow && column <= lineColumnCount)) {
                        *outOfOrder = true;
                        return {};
                    }
                    // Moving to a later row stores the finished line with its written column count
                    // and adds an empty line for each skipped row, so line i stands for row i+1.
                    if (row > lineRow) {
                        if (lineRow > 0) {
                            sheetLines.append(line);
                            lineColumns.push_back(lineColumnCount);
                        }
                        for (int empty = lineRow + 1; empty < row; ++empty) {
                            sheetLines.append(QString());
                            lineColumns.push_back(0);
                        }
                        // The next line is likely as long as this one.
                        const qsizetype previous = line.size();
                        line = QString();
                        line.reserve(previous + 16);
                        lineRow = row;
                        lineColumnCount = 0;
                    }
                    // The first cell of a line is preceded by column-1 commas, and later cells by
                    // the column gap: cells in B3 and D3 give ",b,,d".
                    line += commas(column - lineColumnCount - (lineColumnCount ? 0 : 1));
                    line += text;
                    lineColumnCount = column;
                }
                break;
            }
            case XmlScanner::Token::Characters:
                if (inValue || (inInline && inText && phonetic == 0)) {
                    // Raw bytes are used when the text holds no entity references; otherwise the
                    // decoded text is re-encoded as UTF-8.
                    if (xml.textHasReferences())
                        value += xml.text().toUtf8();
                    else
                        value += xml.rawText();
                }
                break;
            case XmlScanner::Token::EndOfDocument:
                done = true;
                break;
            case XmlScanner::Token::Error:
                return scanError(xml, part);
            }
        }

        // An empty sheet still has a used range of one cell: one empty line.
        lastRow = std::max(lastRow, 1);
        lastColumn = std::max(lastColumn, 1);
        // m_cellsRead sums the used ranges of every sheet, so the limit applies to the workbook as
        // a whole. A first pass that stops early never reaches this line, so a sheet read twice
        // counts once.
        m_cellsRead += qint64(lastRow) * lastColumn;
        if (m_cellsRead > m_limits.maxCells)
            return tooLarge(m_cellsRead);
        if (collectCells) {
            // stable_sort keeps cells at the same place in document order, so appendLines can let
            // the later one win.
            std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
            appendLines(cells, lastRow, lastColumn, lines);
            return {};
        }
        if (lineRow > 0) {
            sheetLines.append(line);
            lineColumns.push_back(lineColumnCount);
        }
        // Every line runs to the last used column; rows after the last written one are empty.
        lines->reserve(lines->size() + lastRow);
        // Every row up to lastRow is padded. missing counts the commas still needed: with
        // lastColumn 4, a line written to column 4 needs none, and an empty line needs 3.
        for (int i = 0; i < lastRow; ++i) {
            const int written = i < sheetLines.size() ? lineColumns[size_t(i)] : 0;
            QString rowLine = i < sheetLines.size() ? std::move(sheetLines[i]) : QString();
            const int missing = lastColumn - written - (written ? 0 : 1);
            if (missing > 0)
                rowLine += commas(missing);
            lines->append(std::move(rowLine));
        }
        return {};
    }

    // n commas (a shared run, so that padding allocates nothing).
    QStringView commas(int n) {
        // The buffer grows only when a longer run is asked for. Each view is appended at once,
        // before a later call can replace the buffer.
        if (m_commas.size() < n)
            m_commas = QString(n, u',');
        return QStringView(m_commas).first(n);
    }

    static void appendLines(const std::vector<Cell> &cells, int lastRow, int lastColumn,
                            QStringList *lines) {
        lines->reserve(lines->size() + lastRow);
        // The full separators of a line, lastColumn-1 commas; rows without cells get all of them.
        const QString separators(lastColumn - 1, u',');
        size_t next = 0;
        for (int row = 1; row <= lastRow; ++row) {
            if (next >= cells.size() || cells[next].row != row) {
                lines->append(separators);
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
                // Before each cell, commas are added up to cell.column-1, minus those already
                // written. With lastColumn 4 and cells in A and C, the line is "a,,c,".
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
    QString m_commas;
};

} // namespace

XlsxReader::XlsxReader(QLocale locale, Limits limits)
    : m_locale(std::move(locale))
    , m_limits(limits) {}

ReadResult XlsxReader::read(const QString &path, const QString &shownPath) const {
    // Every failure names the workbook by shownPath, which can differ from the path actually
    // opened, and ends the reason with a full stop.
    const auto failure = [&](const QString &reason) {
        return ReadResult::failure(
            u"Unable to read the Excel workbook \"%1\": %2."_s.arg(displayPath(shownPath), reason));
    };
    OoxmlPackage package;
    // The archive limits apply while the package is opened; the cell limit applies inside
    // Workbook.
    if (!package.open(path, m_limits.archive))
        return failure(package.errorString());
    Workbook workbook(package, m_locale, m_limits);
    QStringList lines;
    if (const QString error = workbook.read(&lines); !error.isEmpty())
        return failure(error);
    return {std::move(lines), {}};
}

} // namespace Batch
