// Apertium through the run driver (one stage pipeline for the whole run) against the naive way:
// one `apertium -u eng-spa` process per line. Both on real Apertium with apertium-eng-spa.
//
//   bench_apertium [lines] [--per-line-sample N | --full]
//
// lines: how many lines the run translates (default 2000). One process per line costs about
// half a second a line, so by default the naive way is timed on a sample of 100 lines and
// scaled to `lines`; --full times it on every line (about a quarter of an hour for 2000).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/apertium/apertiumengine.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/rundriver.h"

#include <cstdio>

using namespace Qt::StringLiterals;
using Engines::ApertiumEngine;

namespace {

// Everyday sentences of varied shape, some of them cut where a phrase goes on in the next line.
QStringList sampleLines(int count) {
    const QStringList subjects{u"The old man"_s,           u"My sister"_s,   u"The children"_s,
                               u"Our neighbour"_s,         u"The teacher"_s, u"A small dog"_s,
                               u"The people of the city"_s};
    const QStringList verbs{u"reads"_s,  u"buys"_s,  u"finds"_s,    u"wants"_s,
                            u"paints"_s, u"sells"_s, u"remembers"_s};
    const QStringList objects{u"a red car"_s,        u"the blue house"_s, u"an interesting book"_s,
                              u"the green garden"_s, u"a new bicycle"_s,  u"the big window"_s};
    const QStringList endings{
        u"."_s,   u" every morning."_s, u" in the garage."_s, u"!"_s, u"?"_s, u" near the river."_s,
        QString()};
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        lines << subjects.at(i % subjects.size()) + u' ' + verbs.at((i / 3) % verbs.size()) + u' ' +
                     objects.at((i / 2) % objects.size()) + endings.at((i / 5) % endings.size());
    }
    return lines;
}

// A time of -1 marks a run that failed or did not complete; main returns 1 when any of the three
// results carries it.
struct RunResult {
    double seconds = -1;
    QStringList translations;
};

// Runs the whole list through one engine and one run driver, spinning the event loop until the
// driver's finished signal arrives. linesPerExchange sets how many lines go to the pipeline at a
// time, so main can time the default against one line per exchange.
RunResult runThroughDriver(const QStringList &lines, int linesPerExchange) {
    Batch::RowModel rows;
    ApertiumEngine engine;
    engine.setLanguages(u"English [eng]"_s, u"Spanish [spa]"_s);
    engine.setLinesPerExchange(linesPerExchange);
    Engines::RunDriver driver;
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = lines;
    options.fromEntry = u"English [eng]"_s;
    options.toEntry = u"Spanish [spa]"_s;

    RunResult result;
    bool done = false;
    Engines::RunOutcome outcome;
    // Connected before start, so the outcome is caught whenever the driver emits finished.
    QObject::connect(&driver, &Engines::RunDriver::finished, &driver,
                     [&](const Engines::RunOutcome &o) {
                         outcome = o;
                         done = true;
                     });
    QElapsedTimer timer;
    timer.start();
    driver.start(&engine, options);
    // WaitForMoreEvents blocks until events arrive instead of spinning; only the finished handler
    // ends the loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    result.seconds = timer.nsecsElapsed() / 1e9;
    // Translations are still gathered below, but the time of -1 makes main give up.
    if (outcome.kind != Engines::RunOutcome::Kind::Completed) {
        std::fprintf(stderr, "run did not complete: %s\n", qPrintable(outcome.message));
        result.seconds = -1;
    }
    // One translation per row of the model, in row order, so they line up with the input for
    // differences().
    for (int row = 0; row < rows.rowCount(); ++row)
        result.translations << rows.translation(row);
    return result;
}

// The naive way: a fresh Apertium for every line, waited for before the next.
RunResult oneProcessPerLine(const QStringList &lines) {
    // If no apertium is on the path, the program is empty, the process never runs and
    // waitForFinished fails, which ends the loop with the failure result.
    const QString apertium = QStandardPaths::findExecutable(u"apertium"_s);
    RunResult result;
    QElapsedTimer timer;
    timer.start();
    for (const QString &line : lines) {
        QProcess process;
        process.start(apertium, {u"-u"_s, u"eng-spa"_s});
        // Closing standard input after the one line lets Apertium reach end of input and exit,
        // which is what waitForFinished waits for, up to 60 seconds a line.
        process.write(line.toUtf8() + '\n');
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            std::fprintf(stderr, "apertium gave no answer\n");
            // An empty RunResult carries seconds = -1, so main treats the naive timing as failed.
            return {};
        }
        // trimmed() drops the newline Apertium writes after the line.
        result.translations << QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    return result;
}

// Counts lines that differ after trimming, over the shorter list only: with 2000 batched and 100
// naive translations, just the first 100 are compared.
int differences(const QStringList &a, const QStringList &b) {
    int count = 0;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        count += a.at(i).trimmed() == b.at(i).trimmed() ? 0 : 1;
    return count;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    int lineCount = 2000;
    int sample = 100;
    const QStringList args = app.arguments().mid(1);
    // "--full" times every line naively; "--per-line-sample N" sets the sample; any other argument
    // is read as the line count, and a non-number gives 0, which falls back to 2000. Example: "500
    // --per-line-sample 50" gives 500 lines and a sample of 50.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == u"--full")
            sample = -1;
        else if (args.at(i) == u"--per-line-sample" && i + 1 < args.size())
            sample = args.at(++i).toInt();
        else
            lineCount = args.at(i).toInt();
    }
    if (lineCount <= 0)
        lineCount = 2000;
    // --full's -1 and any sample above the line count become the whole run, e.g. 2000 of 2000.
    if (sample < 0 || sample > lineCount)
        sample = lineCount;

    // Checked before any timing, so a missing pair ends the run without starting a process.
    if (!Engines::ApertiumInstallation::discover().hasPair(u"eng"_s, u"spa"_s)) {
        std::fprintf(stderr, "needs Apertium with apertium-eng-spa (scripts/setup-deps)\n");
        return 1;
    }
    const QStringList lines = sampleLines(lineCount);

    const RunResult batched = runThroughDriver(lines, ApertiumEngine::defaultLinesPerExchange);
    const RunResult rowByRow = runThroughDriver(lines, 1);
    // The naive way only sees the first sample lines, so its translations compare against the
    // start of the driver's.
    const RunResult naive = oneProcessPerLine(lines.mid(0, sample));
    if (batched.seconds < 0 || rowByRow.seconds < 0 || naive.seconds < 0)
        return 1;
    // Scales the sample's time to the full count: 100 lines in 50 s with 2000 lines gives 1000 s.
    const double naiveSeconds = naive.seconds * lineCount / sample;

    std::printf("%d lines, English to Spanish\n", lineCount);
    std::printf("  run, one pipeline, %d lines per exchange: %8.2f s  (%7.0f lines/s)\n",
                ApertiumEngine::defaultLinesPerExchange, batched.seconds,
                lineCount / batched.seconds);
    std::printf("  run, one pipeline, 1 line per exchange:   %8.2f s  (%7.0f lines/s)\n",
                rowByRow.seconds, lineCount / rowByRow.seconds);
    // The sample note is left out when every line was timed, as nothing was scaled.
    if (sample == lineCount)
        std::printf("  one apertium process per line:            %8.2f s  (%7.1f lines/s)\n",
                    naiveSeconds, lineCount / naiveSeconds);
    else
        std::printf("  one apertium process per line:            %8.2f s  (%7.1f lines/s; "
                    "timed on %d lines, %.3f s each)\n",
                    naiveSeconds, lineCount / naiveSeconds, sample, naive.seconds / sample);
    std::printf("  speed-up: %.0fx (%d per exchange), %.0fx (row by row)\n",
                naiveSeconds / batched.seconds, ApertiumEngine::defaultLinesPerExchange,
                naiveSeconds / rowByRow.seconds);
    // The compared count is the naive sample's size, since differences() stops at the shorter
    // list.
    std::printf("  lines translated differently by the naive way: %d of %d compared\n",
                differences(batched.translations, naive.translations),
                int(naive.translations.size()));
    std::printf("  batched and row-by-row runs differ on %d lines\n",
                differences(batched.translations, rowByRow.translations));
    return 0;
}
