#include "batch/xlsxreader.h"

#include "batch/numberformat.h"
#include "batch/ooxmlpackage.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace Batch {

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

// Reads rich or plain text (<si>, <is>): the runs' text, without phonetic guides.
QString readRichText(QXmlStreamReader &xml) {
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"t") {
                text += xml.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (xml.name() == u"rPh" || xml.name() == u"phoneticPr") {
                xml.skipCurrentElement();
            } else {
                ++depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return decodeEscapes(text);
}

// "BC12" -> column 55, row 12; false when it is no cell reference.
bool parseReference(QStringView reference, int *column, int *row) {
    int c = 0;
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter() && c <= maxColumns) {
        c = c * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    int r = 0;
    const qsizetype digitsStart = i;
    while (i < reference.size() && reference[i].isDigit() && r <= maxRows) {
        r = r * 10 + (reference[i].unicode() - u'0');
        ++i;
    }
    if (i != reference.size() || c == 0)
        return false;
    *column = c;
    *row = i > digitsStart ? r : 0;
    return true;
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
                    for (const OoxmlPackage::Relationship &relationship : relationships) {
                        // Chart and dialog sheets hold no cells.
                        if (relationship.id == id && relationship.type == u"worksheet")
                            sheets->append({name, relationship.target});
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

    QString readSharedStrings(const QString &part) {
        QString error;
        std::unique_ptr<QIODevice> device = open(part, &error);
        if (!device)
            return error;
        QXmlStreamReader xml(device.get());
        if (OoxmlPackage::enterRoot(xml)) {
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                    m_strings.append(onOneLine(readRichText(xml)));
            }
        }
        if (xml.hasError())
            return m_package.xmlError(xml, part);
        return {};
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
                byId.insert(id, NumberFormat(code));
            }
            m_formats.append(byId.value(id));
        }
        return {};
    }

    QString cellText(QStringView type, const QString &value, int style) const {
        static const NumberFormat general;
        const NumberFormat &format =
            style >= 0 && style < m_formats.size() ? m_formats.at(style) : general;
        if (type.isEmpty() || type == u"n") {
            if (value.isEmpty())
                return {};
            if (format.isGeneral()) {
                if (QString quick = plainGeneral(value); !quick.isNull())
                    return quick;
            }
            bool ok = false;
            const double number = value.toDouble(&ok);
            return ok ? format.format(number, m_context) : value;
        }
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.toLongLong(&ok);
            const QString text =
                ok && index >= 0 && index < m_strings.size() ? m_strings.at(index) : QString();
            return format.formatText(text);
        }
        if (type == u"b")
            return value.trimmed() == u"1" || value.trimmed() == u"true" ? u"TRUE"_s : u"FALSE"_s;
        if (type == u"str" || type == u"inlineStr")
            return format.formatText(onOneLine(decodeEscapes(value)));
        if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            if (!when.isValid())
                return value;
            // The written date and time as they stand, without a time zone.
            double serial = double(QDate(1899, 12, 30).daysTo(when.date())) +
                            when.time().msecsSinceStartOfDay() / 86'400'000.0;
            if (m_context.date1904)
                serial -= 1462;
            return format.format(serial, m_context);
        }
        return value; // "e": the error's text, such as #DIV/0!
    }

    // The General text of a number written plainly ("42", "-3.5"), without parsing it.
    QString plainGeneral(const QString &value) const {
        const qsizetype n = value.size();
        if (n == 0 || n > 12)
            return {};
        qsizetype digits = 0;
        qsizetype point = -1;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = value[i];
            if (c.isDigit() && c.unicode() < 128)
                ++digits;
            else if (c == u'.' && point < 0)
                point = i;
            else if (!(c == u'-' && i == 0))
                return {};
        }
        if (digits == 0 || digits > 11 || value.startsWith(u"0") != (point == 1) ||
            value.startsWith(u"-0"))
            return {};
        QString text = value;
        if (point >= 0) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
            else
                text.replace(u'.', m_context.locale.decimalPoint());
        }
        return text == u"-0" ? u"0"_s : text;
    }

    QString readSheet(const QString &name, const QString &part, QStringList *lines) {
        QString error;
        std::unique_ptr<QIODevice> device = open(part, &error);
        if (!device)
            return error;
        QXmlStreamReader xml(device.get());
        std::vector<Cell> cells;
        bool ordered = true;
        int lastRow = 0;
        int lastColumn = 0;
        int row = 0;
        int column = 0;
        const auto tooLarge = [&](qint64 cellCount) {
            return u"the sheet \"%1\" is too large to read: its used range spans %2 cells "
                   u"(at most %3 are read)"_s.arg(name, m_context.locale.toString(cellCount),
                                                  m_context.locale.toString(m_limits.maxCells));
        };
        if (OoxmlPackage::enterRoot(xml)) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const QStringView element = xml.name();
                if (element == u"row") {
                    const QStringView r = xml.attributes().value("r"_L1);
                    row = r.isEmpty() ? row + 1 : r.toInt();
                    column = 0;
                    if (row < 1 || row > maxRows)
                        return u"it is damaged (row %1 in the sheet \"%2\")"_s.arg(r.toString(),
                                                                                   name);
                    continue;
                }
                if (element != u"c") {
                    if (element != u"sheetData" && element != u"worksheet")
                        xml.skipCurrentElement();
                    continue;
                }
                QString type;
                int style = 0;
                for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                    const QStringView attributeName = attribute.name();
                    if (attributeName == u"r") {
                        int cellRow = 0;
                        if (!parseReference(attribute.value(), &column, &cellRow) ||
                            column > maxColumns || cellRow > maxRows)
                            return u"it is damaged (cell %1 in the sheet \"%2\")"_s.arg(
                                attribute.value().toString(), name);
                        if (cellRow > 0)
                            row = cellRow;
                        --column; // counted up below
                    } else if (attributeName == u"t") {
                        type = attribute.value().toString();
                    } else if (attributeName == u"s") {
                        style = attribute.value().toInt();
                    }
                }
                ++column;
                if (row == 0)
                    row = 1;
                if (column > maxColumns)
                    return u"it is damaged (too many cells in a row of the sheet \"%1\")"_s.arg(
                        name);
                QString value;
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"v")
                        value = xml.readElementText(QXmlStreamReader::SkipChildElements);
                    else if (xml.name() == u"is")
                        value = readRichText(xml);
                    else
                        xml.skipCurrentElement();
                }
                lastRow = std::max(lastRow, row);
                lastColumn = std::max(lastColumn, column);
                if (qint64(lastRow) * lastColumn > m_limits.maxCells)
                    return tooLarge(qint64(lastRow) * lastColumn);
                QString text = cellText(type, value, style);
                if (!text.isEmpty()) {
                    if (!cells.empty() &&
                        (cells.back().row > row ||
                         (cells.back().row == row && cells.back().column >= column)))
                        ordered = false;
                    cells.push_back({row, column, std::move(text)});
                }
            }
        }
        if (xml.hasError())
            return m_package.xmlError(xml, part);

        // An empty sheet still has a used range of one cell: one empty line.
        lastRow = std::max(lastRow, 1);
        lastColumn = std::max(lastColumn, 1);
        m_cellsRead += qint64(lastRow) * lastColumn;
        if (m_cellsRead > m_limits.maxCells)
            return tooLarge(m_cellsRead);
        if (!ordered) {
            std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) {
                return a.row != b.row ? a.row < b.row : a.column < b.column;
            });
        }
        appendLines(cells, lastRow, lastColumn, lines);
        return {};
    }

    static void appendLines(const std::vector<Cell> &cells, int lastRow, int lastColumn,
                            QStringList *lines) {
        lines->reserve(lines->size() + lastRow);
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
};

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

} // namespace Batch
