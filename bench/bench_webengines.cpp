// Web engines with many lines per request and several requests in flight, side by side with
// one line per request, one at a time.
//
// The stand-in services of tests/fakes (Azure, OpenAI; they keep the real limits) run in a
// thread of their own and answer every request 20 ms after it came (their own work of reading
// and answering it included). Lines are about 50 characters.
//
// 1. Azure: the program's default (4 in flight, up to 1,000 lines and 50,000 characters per
//    request) against one line per request, one at a time; and against the floor: the requests
//    the limits force, times the latency, divided by the requests in flight.
// 2. OpenAI (one line per prompt, delay 0): 4 in flight against 1.
// 3. The program's own CPU per line in the default Azure run: the main thread's CPU time
//    (driver, engine, JSON, rows) and the process minus the server thread (adds Qt's HTTP
//    thread).
// 4. Passing failures: DeepL (4 in flight, 50 lines a request) with one request in ten
//    answered 500, 503 or 529 in turn, against the same run without them; every row must be
//    translated, at the cost of the waits the failure policy takes (from 1 s, jittered).
//
//     bench_webengines [lines, default 10000] [OpenAI lines, default 1000]
#include "batch/rowmodel.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int LatencyMs = 20;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double processCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

class ServerThread : public QThread {
public:
    explicit ServerThread(FakeHttpServer::Handler handler)
        : m_handler(std::move(handler)) {}

    quint16 port = 0;
    double cpuMs = 0;
    int requests = 0;
    QSemaphore ready;
    QElapsedTimer clock;
    QList<qint64> arrivals; // ms from the start, read after the thread ended
    qint64 handlerNs = 0;   // the stand-in's own work on the requests, before its latency

protected:
    void run() override {
        FakeHttpServer server;
        server.listen();
        server.setHandler([this](const FakeHttpServer::Request &r) {
            arrivals.append(clock.elapsed());
            QElapsedTimer work;
            work.start();
            FakeHttpServer::Answer answer = m_handler(r);
            handlerNs += work.nsecsElapsed();
            // A service 20 ms away answers 20 ms after the request came, its own work included.
            answer.delayMs = std::max(1, answer.delayMs - int(work.elapsed()));
            return answer;
        });
        port = server.port();
        const double start = threadCpuMs();
        ready.release();
        exec();
        cpuMs = threadCpuMs() - start;
        requests = server.requestCount();
    }

private:
    FakeHttpServer::Handler m_handler;
};

QStringList linesOf(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = QStringLiteral("Line %1 of the benchmark, with a few words in it").arg(i);
        lines.append(line.leftJustified(50, u'.'));
    }
    return lines;
}

struct Measure {
    double wallMs = 0;
    double mainCpuMs = 0;
    double clientCpuMs = 0;
    int requests = 0;
    int translated = 0;
    QList<qint64> arrivals;
    double serviceWorkMs = 0;
};

Measure run(FakeHttpServer::Handler handler, const QStringList &lines,
            const std::function<std::unique_ptr<Engines::Engine>(QNetworkAccessManager *,
                                                                 const QString &)> &make) {
    ServerThread server(std::move(handler));
    server.start();
    server.ready.acquire();
    QNetworkAccessManager network;
    const auto engine = make(&network, QStringLiteral("http://127.0.0.1:%1").arg(server.port));
    Batch::RowModel rows;
    Engines::RunDriver driver;
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = lines;
    options.fromEntry = QStringLiteral("English [en]");
    options.toEntry = QStringLiteral("Japanese [ja]");
    Engines::RunOutcome outcome;
    QEventLoop loop;
    QObject::connect(&driver, &Engines::RunDriver::finished, &loop,
                     [&](const Engines::RunOutcome &o) {
                         outcome = o;
                         loop.quit();
                     });
    QElapsedTimer wall;
    wall.start();
    server.clock.start();
    const double cpu0 = threadCpuMs();
    const double process0 = processCpuMs();
    driver.start(engine.get(), options);
    loop.exec();
    Measure m;
    m.wallMs = double(wall.nsecsElapsed()) / 1e6;
    m.mainCpuMs = threadCpuMs() - cpu0;
    const double processCpu = processCpuMs() - process0;
    server.quit();
    server.wait();
    m.clientCpuMs = processCpu - server.cpuMs;
    m.requests = server.requests;
    m.translated = outcome.rowsTranslated;
    m.arrivals = server.arrivals;
    m.serviceWorkMs = double(server.handlerNs) / 1e6;
    return m;
}

Engines::AzureSettings azureSettings(const QString &endpoint, Engines::Throughput throughput) {
    Engines::AzureSettings s;
    s.key = QStringLiteral("bench-key");
    s.region = QStringLiteral("westeurope");
    s.endpoint = endpoint;
    s.fromCode = QStringLiteral("en");
    s.toCode = QStringLiteral("ja");
    s.throughput = throughput;
    return s;
}

Engines::OpenAISettings openAISettings(const QString &endpoint, int parallel) {
    Engines::OpenAISettings s;
    s.key = QStringLiteral("bench-key");
    s.endpoint = endpoint;
    s.model = QStringLiteral("gpt-4o-mini");
    s.temperature = QStringLiteral("0.1");
    s.fromEntry = QStringLiteral("English [en]");
    s.toEntry = QStringLiteral("Japanese [ja]");
    s.delayMs = 0;
    s.parallel = parallel;
    return s;
}

// Requests the limits force: greedy packing is optimal for consecutive lines.
int forcedAzureRequests(const QStringList &lines) {
    int requests = 0;
    int elements = 0;
    qsizetype characters = 0;
    for (const QString &line : lines) {
        if (elements == 0 || elements == Engines::AzureEngine::MaxElements ||
            characters + line.size() > Engines::AzureEngine::MaxLineCharacters) {
            ++requests;
            elements = 0;
            characters = 0;
        }
        ++elements;
        characters += line.size();
    }
    return requests;
}

void print(const char *name, const Measure &m, int lines) {
    std::printf("  %-34s %9.0f ms  %5d requests  %d/%d rows  main CPU %.4f ms/line  client CPU "
                "%.4f ms/line\n",
                name, m.wallMs, m.requests, m.translated, lines, m.mainCpuMs / lines,
                m.clientCpuMs / lines);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 10000;
    const int openAICount = args.size() > 2 ? args.at(2).toInt() : 1000;
    const QStringList lines = linesOf(count);
    const int parallel = 4;

    std::printf("Azure, %d lines of %lld characters, %d ms per request\n", count,
                static_cast<long long>(lines.constFirst().size()), LatencyMs);
    const Measure batched =
        run(FakeServices::azure(LatencyMs), lines, [&](QNetworkAccessManager *n, const QString &e) {
            return std::make_unique<Engines::AzureEngine>(
                n, azureSettings(e, {parallel, Engines::AzureEngine::MaxElements}));
        });
    print("default (4 in flight, batched)", batched, count);
    std::printf("  requests reached the service at (ms):");
    for (qint64 at : batched.arrivals)
        std::printf(" %lld", static_cast<long long>(at));
    std::printf("\n  the stand-in's own work (reading and answering 1,000 elements), within the "
                "20 ms: %.1f ms per request\n",
                batched.serviceWorkMs / std::max(1, batched.requests));
    const Measure single =
        run(FakeServices::azure(LatencyMs), lines, [&](QNetworkAccessManager *n, const QString &e) {
            return std::make_unique<Engines::AzureEngine>(n, azureSettings(e, {1, 1}));
        });
    print("one line per request, one at a time", single, count);
    const int forced = forcedAzureRequests(lines);
    const double floorMs = double(forced) * LatencyMs / parallel;
    std::printf("  speed-up %.0fx; floor %d requests x %d ms / %d = %.0f ms, default is %.2fx "
                "the floor\n",
                single.wallMs / batched.wallMs, forced, LatencyMs, parallel, floorMs,
                batched.wallMs / floorMs);

    const QStringList openAILines = linesOf(openAICount);
    std::printf("OpenAI, %d lines, delay 0, %d ms per request\n", openAICount, LatencyMs);
    const auto openAI = [&](int inFlight) {
        return run(FakeServices::openAI(LatencyMs), openAILines,
                   [&](QNetworkAccessManager *n, const QString &e) {
                       return std::make_unique<Engines::OpenAIEngine>(n,
                                                                      openAISettings(e, inFlight));
                   });
    };
    const Measure four = openAI(4);
    print("4 in flight", four, openAICount);
    const Measure one = openAI(1);
    print("1 in flight", one, openAICount);
    std::printf("  speed-up %.2fx\n", one.wallMs / four.wallMs);

    const QString deepLKey = QStringLiteral("bench-key:fx");
    const auto deepL = [&](bool failing) {
        const FakeHttpServer::Handler service = FakeServices::deepL(deepLKey, LatencyMs);
        auto seen = std::make_shared<int>(0);
        FakeHttpServer::Handler handler = [service, seen,
                                           failing](const FakeHttpServer::Request &r) {
            const int n = ++*seen;
            if (failing && n % 10 == 0) {
                const int status = (n / 10) % 3 == 0 ? 500 : (n / 10) % 3 == 1 ? 503 : 529;
                return FakeHttpServer::Answer::json(status, R"({"message":"Busy"})")
                    .after(LatencyMs);
            }
            return service(r);
        };
        return run(handler, lines, [&](QNetworkAccessManager *n, const QString &e) {
            Engines::DeepLSettings s;
            s.key = deepLKey;
            s.endpoint = e;
            s.fromCode = QStringLiteral("EN");
            s.toCode = QStringLiteral("JA");
            s.throughput = {parallel, Engines::DeepLEngine::MaxTexts};
            return std::make_unique<Engines::DeepLEngine>(n, s);
        });
    };
    std::printf("DeepL, %d lines, %d in flight, %d lines a request, %d ms per request\n", count,
                parallel, Engines::DeepLEngine::MaxTexts, LatencyMs);
    const Measure clean = deepL(false);
    print("every request answered", clean, count);
    const Measure flaky = deepL(true);
    print("one in ten 500, 503 or 529", flaky, count);
    std::printf("  %d requests sent again; %.1f s more\n", flaky.requests - clean.requests,
                (flaky.wallMs - clean.wallMs) / 1000);
    return 0;
}
