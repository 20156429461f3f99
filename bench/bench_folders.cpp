// Folder jobs through Apertium, as a user runs them: mirelund-cli on 200 small Word documents
// with --jobs 2 against --jobs 1, and one 20,000-line text split over 2 workers against one
// pipeline, side by side in one run, with how busy each run kept the cores (an engine that
// keeps them busy with one worker has nothing to gain from two). Needs Apertium with
// apertium-eng-spa, and mirelund-cli built beside this program (build/release/bin).
//
//   bench_folders [documents] [lines]     (defaults 200 and 20000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "engines/apertium/apertiuminstallation.h"

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString cliPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"../bin/mirelund-cli"_s);
}

// The machine's busy and idle time so far, in clock ticks of all its cores (Linux); zeros
// where /proc/stat cannot be read.
struct CpuTicks {
    qint64 busy = 0;
    qint64 idle = 0;
};

CpuTicks cpuTicks() {
    QFile stat(u"/proc/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // cpu  user nice system idle iowait irq softirq steal ...
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    if (fields.size() < 9 || fields.at(0) != "cpu")
        return {};
    CpuTicks ticks;
    for (int i : {1, 2, 3, 6, 7, 8})
        ticks.busy += fields.at(i).toLongLong();
    ticks.idle = fields.at(4).toLongLong() + fields.at(5).toLongLong();
    return ticks;
}

// How much of every core the last timed run kept busy (0 to 1; -1 when not known): an engine
// that already keeps the cores busy with one worker has nothing to gain from two.
double lastBusyShare = -1;

// Seconds mirelund-cli takes for @p arguments; -1 when it fails.
double timed(const QString &dataFolder, const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MIRELUND_DATA_DIR"_s, dataFolder);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    const CpuTicks before = cpuTicks();
    clock.start();
    process.start(cliPath(), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "mirelund-cli failed (%d)\n", process.exitCode());
        return -1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const CpuTicks after = cpuTicks();
    const qint64 busy = after.busy - before.busy;
    const qint64 all = busy + after.idle - before.idle;
    lastBusyShare = all > 0 ? double(busy) / double(all) : -1;
    return seconds;
}

QByteArray textOf(int lines) {
    const char *sentences[] = {"The old man reads a red car every morning.",
                               "My sister buys the blue house near the river.",
                               "The children find an interesting book in the garage!",
                               "Our neighbour wants the green garden?",
                               "The teacher paints a new bicycle.",
                               "A small dog sells the big window"};
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray(sentences[i % 6]) + ' ' + QByteArray::number(i) + '\n';
    return text;
}

void row(const char *what, double one, double two, double busyOne, double busyTwo) {
    std::printf("%-42s %8.2f s %8.2f s %6.2fx   cores busy %3.0f%% / %3.0f%%\n", what, one, two,
                two > 0 ? one / two : 0.0, busyOne * 100, busyTwo * 100);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 200;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 20000;
    if (!Engines::ApertiumInstallation::discover().hasPair(u"eng"_s, u"spa"_s)) {
        std::fprintf(stderr, "Apertium with apertium-eng-spa is not installed.\n");
        return 1;
    }
    if (!QFile::exists(cliPath())) {
        std::fprintf(stderr, "%s is missing: build mirelund-cli first.\n", qPrintable(cliPath()));
        return 1;
    }
    QTemporaryDir dir;
    const QString docs = dir.filePath(u"docs"_s);
    QDir().mkpath(docs);
    const QString sample =
        QStringLiteral(MIRELUND_BENCH_DIR "/../tests/fixtures/documents/report.docx");
    for (int i = 0; i < documents; ++i)
        QFile::copy(sample, QDir(docs).filePath(u"report-%1.docx"_s.arg(i, 3, 10, QChar(u'0'))));
    const QString large = dir.filePath(u"large.txt"_s);
    {
        QFile file(large);
        if (!file.open(QIODevice::WriteOnly) || file.write(textOf(lines)) < 0)
            return 1;
    }
    const QString data = dir.filePath(u"data"_s);
    QDir().mkpath(data);
    // The memory would answer the copies of one document: every line goes to Apertium.
    const QStringList engine{u"-e"_s, u"apertium"_s, u"-f"_s,         u"English"_s,
                             u"-t"_s, u"Spanish"_s,  u"--no-memory"_s};

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf("%-42s %10s %10s %7s\n", "", "1 worker", "2 workers", "speed");
    const auto folder = [&](int jobs) {
        return timed(data, engine + QStringList{u"-i"_s, docs, u"-o"_s,
                                                dir.filePath(u"out-%1"_s.arg(jobs)), u"--jobs"_s,
                                                QString::number(jobs)});
    };
    const double folderOne = folder(1);
    const double folderOneBusy = lastBusyShare;
    const double folderTwo = folder(2);
    row(qPrintable(u"%1 .docx files, --jobs 1 / --jobs 2"_s.arg(documents)), folderOne, folderTwo,
        folderOneBusy, lastBusyShare);

    const auto split = [&](int jobs) {
        return timed(data, engine + QStringList{u"-i"_s, large, u"-o"_s,
                                                dir.filePath(u"large-%1.txt"_s.arg(jobs)),
                                                u"--jobs"_s, QString::number(jobs)});
    };
    const double splitOne = split(1);
    const double splitOneBusy = lastBusyShare;
    const double splitTwo = split(2);
    row(qPrintable(u"%1-line text, 1 pipeline / 2 workers"_s.arg(lines)), splitOne, splitTwo,
        splitOneBusy, lastBusyShare);

    QFile a(dir.filePath(u"large-1.txt"_s));
    QFile b(dir.filePath(u"large-2.txt"_s));
    const bool same =
        a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    std::printf("split output identical to one pipeline's: %s\n", same ? "yes" : "NO");
    return same && folderOne > 0 && folderTwo > 0 && splitOne > 0 && splitTwo > 0 ? 0 : 1;
}
