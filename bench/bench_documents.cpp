// Speed of documents translated in place: a 10,000-paragraph Word document and a
// 100,000-cell workbook opened to segments and written back translated, beside LibreOffice
// converting the same files. Engine time is not part of it.
// Run: build/release/bench/bench_documents [docx|xlsx]

#include "formats/office/officeconverter.h"
#include "formats/office/translatabledocument.h"
#include "officepackages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Keeps the shortest wall time of the runs; the 1e9 start is replaced by the first run.
template <typename Fn> double bestOf(int runs, Fn &&fn) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        fn();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Opens the document three times, fills one upper-cased translation per segment so the saved text
// differs from the source, saves three times to a file with the same suffix, then times one
// LibreOffice conversion of the source for comparison.
void measure(const QTemporaryDir &dir, const QString &path, const QString &target) {
    QString error;
    std::shared_ptr<const Formats::TranslatableDocument> document;
    const double open =
        bestOf(3, [&] { document = Formats::TranslatableDocument::open(path, &error); });
    if (!document)
        qFatal("%s", qPrintable(error));
    QStringList translations;
    // Translations follow the segment order, one for each, as save() receives them.
    for (const QString &segment : document->segments())
        translations.append(segment.toUpper());
    const QString output = dir.filePath(u"translated."_s + QFileInfo(path).suffix());
    // All three saves write the same output path, each overwriting the last.
    const double save = bestOf(3, [&] {
        if (!document->save(output, translations, &error))
            qFatal("%s", qPrintable(error));
    });
    std::printf("%s: %lld segments; open %.3f s, write %.3f s, together %.3f s\n",
                qPrintable(QFileInfo(path).fileName()), qlonglong(document->segments().size()),
                open, save, open + save);

    // Without LibreOffice only the native figures are printed.
    const QString soffice = Formats::OfficeConverter::findProgram();
    if (soffice.isEmpty()) {
        std::printf("  LibreOffice not installed: no comparison\n");
        return;
    }
    const Formats::OfficeConverter converter(soffice, std::chrono::minutes(5));
    const QString folder = dir.filePath(u"converted"_s);
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    // A single conversion, not best of three, set against the best open plus the best save.
    const auto result = converter.convert(path, target, folder);
    const double converted = double(timer.nsecsElapsed()) / 1e9;
    std::printf("  LibreOffice converting it to %s: %.3f s%s (%.0f times as long)\n",
                qPrintable(target), converted,
                result.error.isEmpty() ? "" : qPrintable(u" (failed: "_s + result.error + u')'),
                converted / (open + save));
}

// Each paragraph has three runs, the middle one bold: paragraph 3 reads "Paragraph 3 of the
// report, with ", "bold", " words and a figure of 21 euros."
void wordDocument(const QTemporaryDir &dir) {
    QString body;
    for (int i = 0; i < 10'000; ++i)
        body += u"<w:p><w:r><w:t xml:space=\"preserve\">Paragraph %1 of the report, with </w:t>"
                u"</w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:r><w:t xml:space="
                u"\"preserve\"> words and a figure of %2 euros.</w:t></w:r></w:p>"_s.arg(i)
                    .arg(i * 7);
    const QString path = dir.filePath(u"report.docx"_s);
    if (!makeDocx(path, body))
        qFatal("cannot write the document");
    measure(dir, path, u"odt"_s);
}

void workbook(const QTemporaryDir &dir) {
    XlsxContent content;
    QByteArray rows;
    // 10,000 rows of ten cells: five text cells (shared strings, each used twice) and five
    // numbers.
    for (int r = 1; r <= 10'000; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 10; ++c) {
            // Columns A to J, as c stays below 10.
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r);
            // Row r uses shared strings 5r to 5r + 4 modulo 25,000, so rows 1 to 4,999 and 5,000
            // to 10,000 each cover all 25,000 strings once: 50,000 uses, two per string.
            if (c % 2 == 0)
                rows += "<c r=\"" + ref + "\" t=\"s\"><v>" +
                        QByteArray::number((r * 5 + c / 2) % 25'000) + "</v></c>";
            else
                rows += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * c) + "</v></c>";
        }
        rows += "</row>";
    }
    content.sheets.append({u"Data"_s, rows});
    for (int i = 0; i < 25'000; ++i)
        content.sharedStrings.append(u"Product name %1, blue"_s.arg(i));
    const QString path = dir.filePath(u"prices.xlsx"_s);
    if (!makeXlsx(path, content))
        qFatal("cannot write the workbook");
    measure(dir, path, u"ods"_s);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    if (only.isEmpty() || only == u"docx")
        wordDocument(dir);
    if (only.isEmpty() || only == u"xlsx")
        workbook(dir);
    return 0;
}
