// The translation memory at size: a memory of 1,000,000 entries, then
//   1. looking up 10,000 lines (half found) in one read, first after opening and again;
//   2. storing 100,000 engine answers: each committed on its own, in one transaction (as an
//      import does), and as a run stores them (RunDriver + RunMemory, an engine answering 50
//      lines per response at once), against the same run without the memory;
//   3. a run of 10,000 lines all found in the memory (RunDriver + RunMemory + an engine that
//      would answer at once), from opening the memory to the run's end;
//   4. TMX: exporting the whole memory and importing it into a fresh one, with the peak memory of
//      the process before and after (an import streams, so it should not grow with the file).
// The database lives in a temporary folder, or in the folder given as the first argument,
// where a memory filled by an earlier run is used again (its filling is skipped). A second
// argument "quick" leaves out the TMX part; "run" does only the run of part 2.
#include "batch/rowmodel.h"
#include "engines/rundriver.h"
#include "memory/memorystore.h"
#include "memory/runmemory.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "scriptedengine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using Memory::Entry;
using Memory::MemoryKey;
using Memory::MemoryStore;
using Memory::Origin;

namespace {

constexpr int MemorySize = 1000000;

const MemoryKey Key{QStringLiteral("openai"),
                    QStringLiteral("model=gpt-4o-mini;temperature=0.1;prompt=from-to"),
                    QStringLiteral("en"), QStringLiteral("de")};

QString line(int i) {
    return QStringLiteral("Sentence %1 of the benchmark corpus, with a few ordinary words.").arg(i);
}

QString translation(int i) {
    return QStringLiteral("Satz %1 des Benchmark-Korpus, mit ein paar gewöhnlichen Wörtern.")
        .arg(i);
}

long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

double cpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Bytes this process has handed to write() so far (Linux), -1 elsewhere: what a commit costs
// the disk, whatever the machine's load.
qint64 bytesWritten() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

double ms(const QElapsedTimer &t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = folder + QStringLiteral("/memory.sqlite");
    const bool runOnly = argc > 2 && qstrcmp(argv[2], "run") == 0;
    const bool quick = runOnly || (argc > 2 && qstrcmp(argv[2], "quick") == 0);
    bool filled = false;
    if (argc > 1 && QFileInfo::exists(path)) {
        MemoryStore store;
        filled = store.open(path) && store.count() >= MemorySize;
    }
    if (!filled) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1StringView(suffix));
    }

    if (!filled) {
        MemoryStore store;
        if (!store.open(path)) {
            std::printf("cannot open %s\n", qPrintable(store.errorMessage()));
            return 1;
        }
        QElapsedTimer t;
        t.start();
        QList<Entry> chunk;
        for (int i = 0; i < MemorySize; ++i) {
            // Other engines' entries among them, as a real memory has.
            const MemoryKey key = i % 4 == 3 ? MemoryKey{QStringLiteral("azure"),
                                                         {},
                                                         QStringLiteral("en"),
                                                         QStringLiteral("de")}
                                             : Key;
            chunk.append({key, line(i), translation(i), Origin::Engine, {}});
            if (chunk.size() == 100000) {
                store.storeMany(chunk);
                chunk.clear();
            }
        }
        std::printf(
            "fill: %d entries in %.0f ms, file %.0f MB\n", MemorySize, ms(t),
            double(QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size()) / 1e6);
    }

    // New lines get a tag of this process, so a memory used again never holds them yet.
    const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch()) + u' ';

    // 1. Lookups: lines 0..19,998 step 2 are stored under Key unless i % 4 == 3; the odd
    // ones beyond the memory are misses.
    QStringList lookups;
    for (int i = 0; i < 10000; ++i)
        lookups.append(i % 2 == 0 ? line(i * 2) : line(MemorySize + i));
    if (!runOnly) {
        MemoryStore store;
        QElapsedTimer t;
        t.start();
        store.open(path);
        const double openMs = ms(t);
        t.restart();
        const qsizetype hits = store.lookupMany(Key, lookups).size();
        const double first = ms(t);
        t.restart();
        const double cpuBefore = cpuMs();
        store.lookupMany(Key, lookups);
        const double again = ms(t);
        std::printf("lookup 10,000 lines (%lld found): open %.1f ms, first %.1f ms, again %.1f "
                    "ms (%.1f ms CPU)\n",
                    static_cast<long long>(hits), openMs, first, again, cpuMs() - cpuBefore);
    }

    // 2. Stores.
    if (!runOnly) {
        MemoryStore store;
        store.open(path);
        QElapsedTimer t;
        t.start();
        const double cpuBefore = cpuMs();
        for (int i = 0; i < 100000; ++i)
            store.store(Key, QStringLiteral("new ") + tag + line(i), translation(i),
                        Origin::Engine);
        const double each = ms(t);
        const double eachCpu = cpuMs() - cpuBefore;
        QList<Entry> batch;
        for (int i = 0; i < 100000; ++i)
            batch.append({Key,
                          QStringLiteral("batch ") + tag + line(i),
                          translation(i),
                          Origin::Engine,
                          {}});
        t.restart();
        const double cpuBatch = cpuMs();
        store.storeMany(batch);
        std::printf("store 100,000 answers: each committed %.0f ms (%.0f ms CPU), one "
                    "transaction %.0f ms (%.0f ms CPU)\n",
                    each, eachCpu, ms(t), cpuMs() - cpuBatch);
    }

    // 2b. Answers as a run stores them.
    {
        struct Timing {
            double wallMs = 0;
            double cpuMs = 0;
            qint64 written = 0;
        };
        const auto runOnce = [&path, &tag](bool withMemory, int offset) {
            QStringList lines;
            for (int i = 0; i < 100000; ++i)
                lines.append(QStringLiteral("run %1 ").arg(offset) + tag + line(i));
            Batch::RowModel rows;
            ScriptedEngine engine;
            Engines::EngineTraits traits;
            traits.maxLinesPerExchange = 50;
            traits.showsCount = false;
            engine.setTraits(traits);
            Engines::RunDriver driver;
            QEventLoop loop;
            QObject::connect(&driver, &Engines::RunDriver::finished, &loop, &QEventLoop::quit);
            QElapsedTimer t;
            t.start();
            const double cpuBefore = cpuMs();
            const qint64 writtenBefore = bytesWritten();
            {
                Memory::RunMemory memory;
                Engines::RunOptions options;
                options.rows = &rows;
                options.lines = lines;
                if (withMemory && memory.open(Key, path))
                    memory.prepare(driver, options);
                if (withMemory)
                    std::printf("  (opening the memory and looking 100,000 lines up: %.0f ms, "
                                "%.0f ms CPU)\n",
                                ms(t), cpuMs() - cpuBefore);
                const double runStart = ms(t);
                const double runCpu = cpuMs();
                driver.start(&engine, options);
                if (driver.isRunning())
                    loop.exec();
                if (withMemory)
                    std::printf("  (the run, answers stored as they come: %.0f ms, %.0f ms CPU)\n",
                                ms(t) - runStart, cpuMs() - runCpu);
            } // the memory is closed: everything it keeps is in the entries
            return Timing{ms(t), cpuMs() - cpuBefore, bytesWritten() - writtenBefore};
        };
        const Timing without = runOnce(false, 0);
        const Timing with = runOnce(true, 1);
        std::printf("run of 100,000 new lines, 50 per response: %.0f ms with the memory (%.0f ms "
                    "CPU), %.0f ms without (%.0f ms CPU); the memory's share %.0f ms (%.0f ms "
                    "CPU)\n",
                    with.wallMs, with.cpuMs, without.wallMs, without.cpuMs,
                    with.wallMs - without.wallMs, with.cpuMs - without.cpuMs);
        std::printf("  (written to the database and its log meanwhile: %.1f MB)\n",
                    double(with.written) / 1e6);
        {
            MemoryStore check;
            check.open(path);
            std::printf("  (entries of the run found in the memory afterwards: %lld of 100,000)\n",
                        static_cast<long long>(check
                                                   .lookupMany(Key,
                                                               [&tag] {
                                                                   QStringList some;
                                                                   for (int i = 0; i < 100000; ++i)
                                                                       some.append(QStringLiteral(
                                                                                       "run 1 ") +
                                                                                   tag + line(i));
                                                                   return some;
                                                               }())
                                                   .size()));
        }
    }

    // 3. A run whose every line is in the memory.
    if (!runOnly) {
        QStringList lines;
        for (int i = 0; i < 10000; ++i)
            lines.append(line(i * 4)); // i * 4 % 4 != 3: all under Key
        Batch::RowModel rows;
        ScriptedEngine engine;
        Engines::RunDriver driver;
        Engines::RunOutcome outcome;
        QEventLoop loop;
        QObject::connect(&driver, &Engines::RunDriver::finished, &loop,
                         [&](const Engines::RunOutcome &o) {
                             outcome = o;
                             loop.quit();
                         });
        QElapsedTimer t;
        t.start();
        Memory::RunMemory memory;
        memory.open(Key, path);
        Engines::RunOptions options;
        options.rows = &rows;
        options.lines = lines;
        options.fromEntry = QStringLiteral("English [en]");
        options.toEntry = QStringLiteral("German [de]");
        memory.prepare(driver, options);
        driver.start(&engine, options);
        if (driver.isRunning())
            loop.exec();
        std::printf("run of 10,000 lines all in the memory: %.0f ms, %lld from the memory, %lld "
                    "sent\n",
                    ms(t), static_cast<long long>(outcome.rowsKnown),
                    static_cast<long long>(engine.sentLines.size()));
    }

    // 4. TMX.
    if (!quick) {
        MemoryStore store;
        store.open(path);
        const QString tmx = folder + QStringLiteral("/memory.tmx");
        QString error;
        QElapsedTimer t;
        t.start();
        Memory::TmxWriter::writeMemory(store, tmx, &error);
        std::printf("TMX export of %lld entries: %.0f ms, %.0f MB\n",
                    static_cast<long long>(store.count()), ms(t),
                    double(QFileInfo(tmx).size()) / 1e6);

        MemoryStore fresh;
        fresh.open(folder + QStringLiteral("/fresh.sqlite"));
        const long before = peakRssKb();
        qint64 imported = 0;
        t.restart();
        const bool ok = Memory::TmxReader::importFile(fresh, tmx, &imported, &error);
        std::printf("TMX import: %lld units in %.0f ms%s; peak memory %ld MB before, %ld MB "
                    "after\n",
                    static_cast<long long>(imported), ms(t), ok ? "" : " (failed)", before / 1024,
                    peakRssKb() / 1024);
        QFile::remove(tmx);
    }
    return 0;
}
