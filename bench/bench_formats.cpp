// Speed of the text files translated in place, engine excluded: a catalogue of 100,000
// messages, a SubRip file of 50,000 cues and a 5 MB HTML page, each read from disk to its
// segments and written back translated (the segments in upper case). Goal: each at most 1 s.
// Run: build/release/bench/bench_formats [po|srt|html]

#include "formats/office/translatabledocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Runs fn the given number of times, timing each run on its own, and returns the fastest in
// seconds, so one slow run caused by a cold cache or other load does not count; with zero runs the
// result stays at 1e9.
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

// Any failure to open the file or a short write ends the process through qFatal, so a caller
// always gets back the path of a complete file.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A catalogue as xgettext and msgmerge leave it: references, flags, a plural message now and
// then, one message in ten with two lines.
QByteArray catalogue(int messages) {
    // The catalogue opens with the header entry, an empty msgid whose msgstr gives the charset and
    // the two plural forms that the plural messages below fill.
    QByteArray out = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                     "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
    for (int i = 0; i < messages; ++i) {
        // Every message gets a reference whose module number cycles through 97 values and whose
        // line number is the message's index.
        out += "#: src/module" + QByteArray::number(i % 97) + ".c:" + QByteArray::number(i) + "\n";
        if (i % 3 == 0)
            out += "#, c-format\n";
        // The test for 50 comes before the test for 10, so 0, 50 and 100 become plural messages,
        // and only the other multiples of ten, such as 10, 20 and 60, get the two-line msgid;
        // message 0 is also flagged c-format because 0 % 3 == 0.
        if (i % 50 == 0) {
            out += "msgid \"%d file of set " + QByteArray::number(i) +
                   " was copied\"\nmsgid_plural \"%d files of set " + QByteArray::number(i) +
                   " were copied\"\nmsgstr[0] \"\"\nmsgstr[1] \"\"\n\n";
        } else if (i % 10 == 0) {
            out += "msgid \"\"\n\"Message number " + QByteArray::number(i) +
                   " explains a setting\\n\"\n\"and how to change it in the window.\\n\"\n"
                   "msgstr \"\"\n\n";
        } else {
            // All remaining messages have a one-line msgid with a %s inside it.
            out += "msgid \"Message number " + QByteArray::number(i) +
                   " with some words and %s in it\"\nmsgstr \"\"\n\n";
        }
    }
    return out;
}

QByteArray subRip(int cues) {
    QByteArray out;
    for (int i = 0; i < cues; ++i) {
        // Each cue starts three seconds after the one before and lasts 2.5 s; for example, i =
        // 1201 gives s = 3603, which is written as 01:00:03,000 --> 01:00:05,500.
        const int s = i * 3;
        const auto time = [](int seconds, int ms) {
            return QString::asprintf("%02d:%02d:%02d,%03d", seconds / 3600, seconds / 60 % 60,
                                     seconds % 60, ms)
                .toLatin1();
        };
        out +=
            QByteArray::number(i + 1) + "\r\n" + time(s, 0) + " --> " + time(s + 2, 500) + "\r\n";
        // Every fourth cue has two text lines opened by an italic tag, and the others have one
        // line; all line ends are CRLF.
        if (i % 4 == 0)
            out +=
                "<i>Line " + QByteArray::number(i) + " of the film,</i>\r\nspoken softly.\r\n\r\n";
        else
            out += "Line " + QByteArray::number(i) + " of the film, spoken aloud.\r\n\r\n";
    }
    return out;
}

QByteArray htmlPage(qsizetype bytes) {
    QByteArray out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
                     "<title>A long page</title><style>p{margin:0}</style></head>\n<body>\n";
    // The size is checked only before each section is added, so the page overshoots the requested
    // byte count by up to one section plus the closing tags.
    for (int i = 0; out.size() < bytes; ++i) {
        out += "<h2 id=\"s" + QByteArray::number(i) + "\">Section " + QByteArray::number(i) +
               "</h2>\n<p>This is paragraph " + QByteArray::number(i) +
               " of the page, with <b>bold words</b>, a <a href=\"#s" + QByteArray::number(i) +
               "\" title=\"Section link\">link</a> and <code>code()</code>.<br>\n"
               "It goes on &amp; on, as pages do.</p>\n<ul><li>First point</li>"
               "<li>Second <em>point</em></li></ul>\n<img src=\"x.png\" alt=\"A picture\">\n";
    }
    return out + "</body>\n</html>\n";
}

void measure(const QTemporaryDir &dir, const QString &path) {
    QString error;
    std::shared_ptr<const Formats::TranslatableDocument> document;
    const double read =
        bestOf(3, [&] { document = Formats::TranslatableDocument::open(path, &error); });
    // The document is checked only after all three opens, and the pointer and error kept are those
    // of the last open.
    if (!document)
        qFatal("%s", qPrintable(error));
    // The translations are built outside the timed part, one upper-case copy per segment in the
    // same order, so the write time covers only save.
    QStringList translations;
    translations.reserve(document->segments().size());
    for (const QString &segment : document->segments())
        translations.append(segment.toUpper());
    const QString output = dir.filePath(u"translated."_s + QFileInfo(path).suffix());
    const double write = bestOf(3, [&] {
        if (!document->save(output, translations, u"de"_s, &error))
            qFatal("%s", qPrintable(error));
    });
    std::printf("%s (%.1f MB): %lld segments; read %.3f s, write %.3f s, together %.3f s%s\n",
                qPrintable(QFileInfo(path).fileName()), double(QFileInfo(path).size()) / 1e6,
                qlonglong(document->segments().size()), read, write, read + write,
                read + write <= 1.0 ? "" : "  (over the 1 s goal)");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // With no argument all three formats are measured; an argument other than po, srt or html
    // measures none.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir;
    if (only.isEmpty() || only == u"po")
        measure(dir, writeFile(dir, u"messages.po"_s, catalogue(100'000)));
    if (only.isEmpty() || only == u"srt")
        measure(dir, writeFile(dir, u"film.srt"_s, subRip(50'000)));
    if (only.isEmpty() || only == u"html")
        measure(dir, writeFile(dir, u"page.html"_s, htmlPage(5'000'000)));
    return 0;
}
