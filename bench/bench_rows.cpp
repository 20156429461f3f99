// Builds the rows of a result list from a pane of a million lines and reports the time and the
// peak memory it takes, against the size of the pane text itself (UTF-16).

#include "batch/rowmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <random>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Peak resident memory of this process in KiB (VmHWM), or -1 where /proc is not available.
long long peakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// User and system CPU time of this process so far, in milliseconds: on a busy machine these
// say more than the wall-clock time.
struct CpuTime {
    double user = 0;
    double system = 0;
};

CpuTime cpuTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// Lets the next VmHWM reading start from the present resident size, after handing memory freed
// by an earlier measurement back to the system so that it is not silently reused.
void resetPeak() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Lines of 10 to 80 characters made of words, as sentences of a document; one in twenty is
// blank, and line ends mix LF and CR LF.
QString makePane(int lineCount) {
    static const char *words[] = {"the",     "translation", "of",      "a",      "line",
                                  "is",      "sent",        "to",      "engine", "with",
                                  "results", "Übersetzung", "résumé",  "日本語", "and",
                                  "window",  "settings",    "between", "every",  "file"};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> length(10, 80);
    std::uniform_int_distribution<int> word(0, int(std::size(words)) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    QString pane;
    pane.reserve(qsizetype(lineCount) * 47);
    for (int i = 0; i < lineCount; ++i) {
        if (percent(random) < 5) {
            pane += u'\n';
            continue;
        }
        const int target = length(random);
        const qsizetype start = pane.size();
        while (pane.size() - start < target) {
            if (pane.size() > start)
                pane += u' ';
            pane += QString::fromUtf8(words[word(random)]);
        }
        pane += percent(random) < 50 ? u"\n" : u"\r\n";
    }
    return pane;
}

void measure(const char *label, Batch::RowModel &model, const QString &pane, bool preserveEmpty) {
    resetPeak();
    const long long before = peakResidentKiB();
    const CpuTime cpuBefore = cpuTime();
    QElapsedTimer timer;
    timer.start();
    model.setRowsFromText(pane, preserveEmpty);
    const qint64 ms = timer.elapsed();
    const CpuTime cpuAfter = cpuTime();
    const long long after = peakResidentKiB();
    const double textMiB = double(pane.size()) * 2 / (1024 * 1024);
    const double peakMiB = double(after - before) / 1024;
    std::printf("%-32s %7d rows %5lld ms (cpu: user %4.0f ms, system %4.0f ms)  peak +%6.1f MiB "
                "= %.2fx the text (%.1f MiB)\n",
                label, model.rowCount(), static_cast<long long>(ms), cpuAfter.user - cpuBefore.user,
                cpuAfter.system - cpuBefore.system, peakMiB, peakMiB / textMiB, textMiB);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = 1'000'000;
    const QString pane = makePane(lines);
    std::printf("pane: %d lines, %lld UTF-16 code units\n", lines,
                static_cast<long long>(pane.size()));

    {
        Batch::RowModel model;
        measure("rows from text, blanks dropped", model, pane, false);
        // A second run replaces the rows: the old ones are freed while the new ones are built.
        measure("again over existing rows", model, pane, false);
    }
    {
        Batch::RowModel model;
        measure("rows from text, blanks kept", model, pane, true);
    }
    return 0;
}
