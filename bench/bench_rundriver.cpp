// How much the run driver and an engine add on top of a service's latency.
//
// 1. Azure over HTTP: a fake Azure server on 127.0.0.1 answers every request after 20 ms;
//    2,000 lines go through RunDriver + AzureEngine. The server runs in its own thread, so the
//    CPU time of the main thread (clock_gettime(CLOCK_THREAD_CPUTIME_ID)) is the client's own
//    work: driver, engine, JSON, row model and reply handling. Qt's HTTP protocol work runs on
//    a thread of its own; it is included in "process CPU minus server thread".
//    The client's share of each line's latency is measured with one steady clock across the
//    threads: (request arrives at the server - row started) + (row stored - answer sent). The
//    wall time per line minus 20 ms is reported too; it also holds the fake server's timer
//    lateness and thread wake-ups of this machine.
// 2. Driver alone: an engine that answers at once, 100,000 lines; CPU per line of the
//    protocol itself (rows, stop flag, count, status texts, signals).
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "fakehttpserver.h"
#include "scriptedengine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/resource.h>

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double processCpuMs() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

class ServerThread : public QThread {
public:
    int delayMs = 20;
    quint16 port = 0;
    double cpuMs = 0;
    QSemaphore ready;
    std::mutex mutex;
    QList<qint64> arrived;
    QList<qint64> answered;

protected:
    void run() override {
        FakeHttpServer server;
        server.listen();
        const QByteArray body =
            QJsonDocument(QJsonArray{QJsonObject{
                              {QStringLiteral("translations"),
                               QJsonArray{QJsonObject{
                                   {QStringLiteral("text"), QStringLiteral("こんにちは、世界。")},
                                   {QStringLiteral("to"), QStringLiteral("ja")}}}}}})
                .toJson(QJsonDocument::Compact);
        server.setDefaultAnswer(FakeHttpServer::Answer::json(200, body).after(delayMs));
        QObject::connect(&server, &FakeHttpServer::requestReceived, &server, [this] {
            std::lock_guard lock(mutex);
            arrived.append(steadyNs());
        });
        QObject::connect(&server, &FakeHttpServer::answerSent, &server, [this] {
            std::lock_guard lock(mutex);
            answered.append(steadyNs());
        });
        port = server.port();
        const double start = threadCpuMs();
        ready.release();
        exec();
        cpuMs = threadCpuMs() - start;
    }
};

QString paneOf(int lines) {
    QString pane;
    for (int i = 0; i < lines; ++i)
        pane += QStringLiteral("Line number %1 of the benchmark, with some words in it.\n").arg(i);
    return pane;
}

Engines::RunOutcome runToEnd(Engines::RunDriver &driver, Engines::Engine &engine,
                             const Engines::RunOptions &options) {
    Engines::RunOutcome outcome;
    QEventLoop loop;
    QObject::connect(&driver, &Engines::RunDriver::finished, &loop,
                     [&](const Engines::RunOutcome &o) {
                         outcome = o;
                         loop.quit();
                     });
    driver.start(&engine, options);
    loop.exec();
    return outcome;
}

void benchAzure(int lines, int delayMs) {
    ServerThread server;
    server.delayMs = delayMs;
    server.start();
    server.ready.acquire();

    QNetworkAccessManager network;
    Engines::AzureSettings settings;
    settings.key = QStringLiteral("bench-key");
    settings.region = QStringLiteral("westeurope");
    settings.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(server.port);
    settings.fromCode = QStringLiteral("en");
    settings.toCode = QStringLiteral("ja");
    Engines::AzureEngine engine(&network, settings);
    Batch::RowModel rows;
    Engines::RunDriver driver;
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(paneOf(lines));
    QList<qint64> started;
    QList<qint64> stored;
    QObject::connect(&driver, &Engines::RunDriver::rowStarted, &driver,
                     [&](int) { started.append(steadyNs()); });
    QObject::connect(&driver, &Engines::RunDriver::rowTranslated, &driver,
                     [&](int, const QString &) { stored.append(steadyNs()); });

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuMs();
    const double process0 = processCpuMs();
    const Engines::RunOutcome outcome = runToEnd(driver, engine, options);
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double mainCpu = threadCpuMs() - cpu0;
    const double processCpu = processCpuMs() - process0;
    server.quit();
    server.wait();
    double clientShareMs = 0;
    const qsizetype n =
        std::min({started.size(), stored.size(), server.arrived.size(), server.answered.size()});
    for (qsizetype i = 0; i < n; ++i)
        clientShareMs +=
            double(server.arrived.at(i) - started.at(i) + stored.at(i) - server.answered.at(i)) /
            1e6;

    std::printf("Azure over HTTP, %d lines, server answers after %d ms\n", lines, delayMs);
    std::printf("  translated            %d of %d\n", outcome.rowsTranslated, lines);
    std::printf("  wall                  %.0f ms, %.1f lines/s\n", wallMs, lines * 1000.0 / wallMs);
    std::printf("  client latency/line   %.3f ms (to the server and back into the row)\n",
                n ? clientShareMs / double(n) : 0.0);
    std::printf("  wall/line - %d ms     %.3f ms (adds the fake server's timer lateness)\n",
                delayMs, wallMs / lines - delayMs);
    std::printf("  main thread CPU/line  %.3f ms (driver, engine, JSON, rows, reply handling)\n",
                mainCpu / lines);
    std::printf("  client CPU/line       %.3f ms (process minus server thread: adds Qt's HTTP "
                "thread)\n",
                (processCpu - server.cpuMs) / lines);
}

void benchDriverAlone(int lines) {
    ScriptedEngine engine;
    Batch::RowModel rows;
    Engines::RunDriver driver;
    Engines::RunOptions options;
    options.rows = &rows;
    options.lines = Batch::splitLines(paneOf(lines));
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuMs();
    const Engines::RunOutcome outcome = runToEnd(driver, engine, options);
    const double cpu = threadCpuMs() - cpu0;
    std::printf("Driver alone (engine answers at once), %d lines\n", lines);
    std::printf("  translated            %d\n", outcome.rowsTranslated);
    std::printf("  CPU/line              %.4f ms, wall %.0f ms\n", cpu / lines,
                double(wall.nsecsElapsed()) / 1e6);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 2000;
    benchAzure(lines, args.size() > 2 ? args.at(2).toInt() : 20);
    benchDriverAlone(100000);
    return 0;
}
