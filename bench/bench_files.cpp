// Speed of the file readers: plain text to rows, a large workbook read natively beside
// LibreOffice's conversion of the same workbook, and how fast hostile packages are refused.
// Run: build/release/bench/bench_files [megabytes of text, default 100]
//      [text|workbook|hostile|slow]

#include "batch/rowmodel.h"
#include "formats/filereader.h"
#include "formats/office/numberformat.h"
#include "formats/office/officeconverter.h"
#include "formats/office/xlsxreader.h"
#include "formats/text/textfilereader.h"
#include "officepackages.h"
#include "platform/legacycodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Wall time since the timer started, in seconds.
double seconds(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor time of this process: on a busy machine wall-clock time says more about the other
// programs than about the reader. Both are shown.
double processorSeconds() {
    // clock_gettime with the process CPU clock counts processor time spent by this process across
    // its threads.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 1e9;
    double processor = 1e9;
};

// The shortest wall time and the shortest processor time are kept separately, so they can come
// from different runs.
template <typename Fn> Timing bestOf(int runs, Fn &&fn) {
    Timing best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double start = processorSeconds();
        fn();
        best.processor = std::min(best.processor, processorSeconds() - start);
        best.wall = std::min(best.wall, seconds(timer));
    }
    return best;
}

// Writes the four lines in turn until the file reaches the requested size, then times the loader
// alone and the loader plus building the row model. One line holds only spaces, which is why fewer
// lines are reported than written.
void plainText(const QTemporaryDir &dir, int megabytes) {
    const QString path = dir.filePath(u"text.txt"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        const QByteArray lines[] = {
            "The quick brown fox jumps over the lazy dog, again and again.\r\n",
            "Grüße aus München: ein Satz mit Umlauten und ß.\r\n",
            "   \r\n",
            "Numbers 12345, symbols ;:!? and a tab\there.\r\n",
        };
        qint64 written = 0;
        // The shift is done in qint64, since an int would overflow from 2048 megabytes on; 100
        // gives 104,857,600 bytes.
        for (int i = 0; written < qint64(megabytes) << 20; ++i) {
            written += file.write(lines[i % 4]);
        }
    }
    const double size = double(QFileInfo(path).size()) / (1 << 20);
    Formats::LoadOptions options;
    options.officeProgram = QString();
    const Formats::FileLoader loader(options);
    qsizetype lineCount = 0;
    loader.load(path); // a first read brings the file into the system's cache
    // lineCount keeps the figure from the last of the three loads.
    const Timing load = bestOf(3, [&] { lineCount = loader.load(path).lines.size(); });
    Batch::RowModel model;
    // The rows figure includes a full load each run, so it is the loader's time plus building
    // rows, each row the line with an empty second field.
    const Timing rows = bestOf(3, [&] {
        const Formats::LoadResult result = loader.load(path);
        QList<Batch::Row> list;
        list.reserve(result.lines.size());
        for (const QString &line : result.lines)
            list.append({line, {}});
        model.setRows(std::move(list));
    });
    std::printf("plain UTF-8 text, %.0f MB, %lld non-blank lines\n", size,
                static_cast<long long>(lineCount));
    std::printf("                           processor time        wall time\n");
    // Throughput is file size over time: 100 MB in 0.5 s is 200 MB/s.
    std::printf("  file to lines            %7.3f s %5.0f MB/s  %7.3f s %5.0f MB/s\n",
                load.processor, size / load.processor, load.wall, size / load.wall);
    std::printf("  file to result rows      %7.3f s %5.0f MB/s  %7.3f s %5.0f MB/s\n",
                rows.processor, size / rows.processor, rows.wall, size / rows.wall);
}

void workbook(const QTemporaryDir &dir) {
    constexpr int rowCount = 100'000;
    constexpr int columns = 10;
    XlsxContent content;
    for (int i = 0; i < 1000; ++i)
        content.sharedStrings.append(u"Text number %1 to translate"_s.arg(i));
    content.numberFormats = {{164, u"#,##0.00"_s}};
    content.cellFormats = {0, 164};
    QByteArray rows;
    // About 260 bytes of XML per row, reserved up front.
    rows.reserve(rowCount * 260);
    const char *letters = "ABCDEFGHIJ";
    for (int r = 1; r <= rowCount; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\">";
        for (int c = 0; c < columns; ++c) {
            const QByteArray ref = QByteArray(1, letters[c]) + n;
            if (c % 3 == 0)
                rows += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number((r + c) % 1000) +
                        "</v></c>";
            else if (c % 3 == 1)
                rows += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 7 + c) + "</v></c>";
            else
                rows += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(r * 1.25 + c) +
                        "</v></c>";
        }
        rows += "</row>";
    }
    content.sheets = {{u"Data"_s, rows}};
    const QString path = dir.filePath(u"big.xlsx"_s);
    if (!makeXlsx(path, content))
        qFatal("cannot write workbook");
    std::printf("\nworkbook %d x %d cells, %.1f MB zipped, sheet XML %.1f MB\n", rowCount, columns,
                double(QFileInfo(path).size()) / (1 << 20), double(rows.size()) / (1 << 20));

    qsizetype lines = 0;
    // Reads with the C locale so number formatting does not depend on the machine.
    const Timing native =
        bestOf(3, [&] { lines = Formats::XlsxReader(QLocale::c()).read(path, path).lines.size(); });
    std::printf("  native reader            %7.3f s processor, %7.3f s wall  (%lld lines)\n",
                native.processor, native.wall, static_cast<long long>(lines));

    const QString program = Formats::OfficeConverter::findProgram();
    if (program.isEmpty()) {
        std::printf("  LibreOffice to CSV       not installed\n");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    timer.start();
    // The timer starts before the converter is built, so its setup counts toward LibreOffice's
    // time; ten minutes are allowed.
    const Formats::OfficeConverter converter(program, std::chrono::minutes(10));
    const Formats::OfficeConverter::Result converted =
        converter.convert(path, u"csv"_s, out.path());
    const double office = seconds(timer);
    if (!converted.error.isEmpty()) {
        std::printf("  LibreOffice to CSV       failed: %s\n", qPrintable(converted.error));
        return;
    }
    // LibreOffice runs as a child process: only its wall time can be compared.
    std::printf("  LibreOffice to CSV       %7.3f s wall\n", office);
    std::printf("  native is %.1f times faster (wall time against wall time)\n",
                office / native.wall);
}

// Each hostile package is loaded three times and reported as refused when the load returns an
// error, with the shortest wall time.
void hostile(const QTemporaryDir &dir) {
    std::printf("\nrefusing hostile packages\n");
    const Formats::FileLoader loader([] {
        Formats::LoadOptions o;
        o.officeProgram = QString();
        return o;
    }());
    const auto time = [&](const char *what, const QString &path) {
        QString error;
        const Timing t = bestOf(3, [&] { error = loader.load(path).error; });
        std::printf("  %-34s %7.4f s wall  %s\n", what, t.wall,
                    error.isEmpty() ? "NOT REFUSED" : "refused");
    };

    const QString declared = dir.filePath(u"declared.docx"_s);
    makeDocx(declared, u"<w:p><w:r><w:t>x</w:t></w:r></w:p>"_s);
    // The main part's size in the package is overwritten to 0xFFFFFFF0 bytes, just under 4 GiB.
    setDeclaredSize(declared, u"word/document.xml"_s, 0xFFFFFFF0u);
    time("part declaring 4 GB", declared);

    XlsxContent lying;
    QByteArray many;
    // A million rows of about 30 bytes each make the 30 MB part, whose declared size is then set
    // to 1000 bytes.
    for (int i = 1; i <= 1'000'000; ++i)
        many += "<row r=\"" + QByteArray::number(i) + "\"><c><v>1</v></c></row>";
    lying.sheets = {{u"S"_s, many}};
    const QString lyingPath = dir.filePath(u"lying.xlsx"_s);
    makeXlsx(lyingPath, lying);
    setDeclaredSize(lyingPath, u"xl/worksheets/sheet1.xml"_s, 1000);
    time("30 MB part declaring 1 KB", lyingPath);

    XlsxContent wide;
    // Cells A1 and XFD1048576 span 16,384 columns by 1,048,576 rows, 17,179,869,184 cells, though
    // only two hold values.
    wide.sheets = {{u"W"_s, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                            "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"}};
    const QString widePath = dir.filePath(u"wide.xlsx"_s);
    makeXlsx(widePath, wide);
    time("used range of 17 billion cells", widePath);
}

// Inputs that once took seconds (fuzzing found them): each should take milliseconds.
void slowInputs(const QTemporaryDir &dir) {
    std::printf("\ninputs that once took seconds\n");
    const auto report = [](const char *what, const Timing &t) {
        std::printf("  %-44s %8.4f s processor %8.4f s wall\n", what, t.processor, t.wall);
    };
    const Platform::LegacyCodec legacy(1252);
    for (const char *ending : {"\n", "\r"}) {
        // "3a" and one line ending repeated 700,000 times, about 2.1 MB of two-character lines,
        // once with LF and once with CR alone.
        const QByteArray text = QByteArray(QByteArray("3a") + ending).repeated(700'000);
        report(*ending == '\r' ? "2 MB of text, lines ending in CR alone"
                               : "2 MB of text, lines ending in LF",
               bestOf(3, [&] { Formats::TextFileReader::plainTextLines(text, false, legacy); }));
    }
    const Formats::NumberFormat::Context context;
    report("format code \"0\" and 80,000 commas", bestOf(3, [&] {
               // Format code "0" followed by 80,000 commas, applied to the value 1.
               Formats::NumberFormat(QString(u"0"_s + QString(80'000, u','))).format(1, context);
           }));
    const Formats::NumberFormat sixDigits(u"# ??????"
                                          "/??????"_s);
    report("six-digit fraction, 10,000 cells", bestOf(3, [&] {
               for (int i = 0; i < 10'000; ++i)
                   sixDigits.format(i * 0.7316, context);
           }));
    // With sheet XML given, builds a workbook of that one sheet with cell formats {0, 3}; with
    // none, builds it from the fuzz corpus file of the same name. If that file cannot be opened
    // nothing is written, but the path is still returned.
    const auto workbookOf = [&](const QString &name, const QByteArray &sheet) {
        QFile seed(QStringLiteral(MIRELUND_BENCH_DIR "/../tests/fuzz/corpus/xlsx/") + name);
        const QString path = dir.filePath(name + u".xlsx"_s);
        if (!sheet.isEmpty()) {
            XlsxContent content;
            content.sheets = {{u"S"_s, sheet}};
            content.cellFormats = {0, 3};
            makeXlsx(path, content);
        } else if (seed.open(QIODevice::ReadOnly)) {
            makeXlsxFromParts(path, seed.readAll());
        }
        return path;
    };
    const Formats::XlsxReader reader(QLocale::c());
    // These two workbooks come from fuzz corpus files, as no sheet XML is passed.
    for (const char *name : {"slow-sheet-relationship-product", "crash-utf16-pieces"}) {
        const QString path = workbookOf(QString::fromLatin1(name), {});
        report(name, bestOf(3, [&] { reader.read(path, path); }));
    }

    // Workbooks as people make them: 20 rows of data and formatting to the last row.
    QByteArray data;
    // Twenty rows, each one inline string in column A.
    for (int row = 1; row <= 20; ++row)
        data += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row) +
                "\" t=\"inlineStr\"><is><t>line " + QByteArray::number(row) + "</t></is></c></row>";
    const QString oneCell = workbookOf(
        u"styled-last-cell"_s, data + "<row r=\"1048576\"><c r=\"XFD1048576\" s=\"1\"/></row>");
    QByteArray everyRow = data;
    // Rows 21 to 1,048,576 each get row style 1 and an empty styled A cell, over a million rows of
    // formatting without text.
    for (int row = 21; row <= 1'048'576; ++row)
        everyRow += "<row r=\"" + QByteArray::number(row) +
                    "\" s=\"1\" customFormat=\"1\"><c r=\"A" + QByteArray::number(row) +
                    "\" s=\"1\"/></row>";
    const QString styledRows = workbookOf(u"styled-every-row"_s, everyRow);
    qsizetype lines = 0;
    report("20 rows, a styled cell at XFD1048576",
           bestOf(3, [&] { lines = reader.read(oneCell, oneCell).lines.size(); }));
    // The line count goes under the timing with an empty label, to show how many lines the reader
    // kept.
    std::printf("  %-44s %lld lines\n", "", qlonglong(lines));
    report("20 rows, every row styled to 1,048,576",
           bestOf(3, [&] { lines = reader.read(styledRows, styledRows).lines.size(); }));
    std::printf("  %-44s %lld lines\n", "", qlonglong(lines));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric size reads as 0 and is raised to 1 megabyte.
    const int megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    // An optional second argument runs one part: text, workbook, hostile or slow.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    // Every part writes its files into this one temporary folder, removed when it goes out of
    // scope.
    QTemporaryDir dir;
    if (only.isEmpty() || only == "text")
        plainText(dir, megabytes);
    if (only.isEmpty() || only == "workbook")
        workbook(dir);
    if (only.isEmpty() || only == "hostile")
        hostile(dir);
    if (only.isEmpty() || only == "slow")
        slowInputs(dir);
    return 0;
}
