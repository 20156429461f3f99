// Web engines with many lines per request and several requests in flight, against stand-ins
// that keep the services' limits: every row gets what it would get on its own.
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/enginefactory.h"
#include "engines/enginesettings.h"
#include "engines/rundriver.h"
#include "engines/web/azureengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/openaiengine.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "runrecorder.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = FakeHttpServer::Answer;
using Engines::RunOutcome;

namespace {

// Settings aimed at the fake server, with backoff and waits cut to a few milliseconds so retries
// and rate-limit waits stay quick. throughput is the number of requests in parallel and the lines
// per request, and the lines default to the engine's MaxElements.
Engines::AzureSettings azureSettings(const FakeHttpServer &server, int parallel,
                                     int linesPerRequest = Engines::AzureEngine::MaxElements) {
    Engines::AzureSettings s;
    s.key = u"azure-secret-key-0123"_s;
    s.region = u"westeurope"_s;
    s.endpoint = server.urlText();
    s.fromCode = u"en"_s;
    s.toCode = u"ja"_s;
    s.timeoutMs = 5000;
    s.retry.firstBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.retry.stopPollMs = 5;
    s.throughput = {parallel, linesPerRequest};
    return s;
}

// Settings built like azureSettings but with a service URL and caller-chosen language codes, so a
// test can pick a direct pair or one that needs a pivot.
Engines::IbmSettings ibmSettings(const FakeHttpServer &server, const QString &from,
                                 const QString &to, int parallel,
                                 int linesPerRequest = Engines::IbmEngine::MaxElements) {
    Engines::IbmSettings s;
    s.key = u"ibm-secret-key-0123"_s;
    s.serviceUrl = server.urlText();
    s.fromCode = from;
    s.toCode = to;
    s.timeoutMs = 5000;
    s.retry.firstBackoffMs = 5;
    s.retry.maxWaitMs = 20;
    s.throughput = {parallel, linesPerRequest};
    return s;
}

// The Text elements of an Azure request.
QStringList azureTexts(const FakeHttpServer::Request &r) {
    QStringList texts;
    // A body that is not a JSON array parses to an empty array, so such a request gives an empty
    // list.
    for (const QJsonValue &item : QJsonDocument::fromJson(r.body).array())
        texts.append(item.toObject().value(u"Text").toString());
    return texts;
}

// One element count per request, in the order the server received them; with one request in
// parallel this is the order they were sent.
QList<int> elementCounts(const FakeHttpServer &server) {
    QList<int> counts;
    for (const FakeHttpServer::Request &r : server.requests())
        counts.append(int(azureTexts(r).size()));
    return counts;
}

// rec is declared after driver so that driver already exists when rec is built from it.
struct Run {
    Batch::RowModel rows;
    Engines::RunDriver driver;
    RunRecorder rec{driver};

    // Every run goes from English to Japanese. The return value is whether the driver accepted the
    // start.
    bool start(Engines::Engine &engine, const QStringList &lines, bool preserveEmpty = false) {
        Engines::RunOptions o;
        o.rows = &rows;
        o.lines = lines;
        o.preserveEmptyLines = preserveEmpty;
        o.fromEntry = u"English [en]"_s;
        o.toEntry = u"Japanese [ja]"_s;
        return driver.start(&engine, o);
    }
};

QStringList numberedLines(int count, int width = 0) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = u"Line %1 of the text."_s.arg(i);
        if (width > line.size())
            line += QString(width - line.size(), u'x');
        lines.append(line);
    }
    return lines;
}

} // namespace

class TestWebBatching : public QObject {
    Q_OBJECT
private slots:
    void azureBatches_data();
    void azureBatches();
    void selectedRowsGoTogether();
    void ibmTextArrayAndPivot_data();
    void ibmTextArrayAndPivot();
    void resultsOutOfOrder();
    void failedElementIsResentAlone();
    void stopWithRequestsInFlight();
    void rateLimitHoldsEveryRequest();
    void openAIInFlightAndSpacing();
    void stopDuringALongSpacing();
    void factoryDefaultMatchesRowByRow_data();
    void factoryDefaultMatchesRowByRow();
};

void TestWebBatching::azureBatches_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("preserveEmpty");
    QTest::addColumn<QList<int>>("elements"); // per request, in order
    QTest::addColumn<QList<int>>("failed");   // rows failed on their own

    // The fake enforces up to 1000 elements and 50,000 characters per request. 25,000 + 25,000
    // fits in one request, while 25,000 + 25,001 splits in two.
    QTest::newRow("1000 elements in one")
        << numberedLines(1000) << false << QList<int>{1000} << QList<int>{};
    QTest::newRow("1001 elements in two")
        << numberedLines(1001) << false << QList<int>{1000, 1} << QList<int>{};
    QTest::newRow("50,000 characters in one")
        << QStringList{QString(25000, u'a'), QString(25000, u'b')} << false << QList<int>{2}
        << QList<int>{};
    QTest::newRow("50,001 characters in two")
        << QStringList{QString(25000, u'a'), QString(25001, u'b')} << false << QList<int>{1, 1}
        << QList<int>{};
    QTest::newRow("a line of 50,000 alone")
        << QStringList{u"before"_s, QString(50000, u'a'), u"after"_s} << false
        << QList<int>{1, 1, 1} << QList<int>{};
    // The 50,001-character line never reaches the server: the counts {2, 1} cover only one, two
    // and three, and row 2 is reported as failed.
    QTest::newRow("a line over the limit fails alone")
        << QStringList{u"one"_s, u"two"_s, QString(50001, u'a'), u"three"_s} << false
        << QList<int>{2, 1} << QList<int>{2};
    // With preserveEmpty the blank and whitespace-only rows stay in the model but are not sent, so
    // one request carries three elements.
    QTest::newRow("blank rows between are skipped")
        << QStringList{u"one"_s, QString(), u"  "_s, u"two"_s, QString(), u"three"_s} << true
        << QList<int>{3} << QList<int>{};
}

void TestWebBatching::azureBatches() {
    QFETCH(QStringList, lines);
    QFETCH(bool, preserveEmpty);
    QFETCH(QList<int>, elements);
    QFETCH(QList<int>, failed);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::azure());
    QNetworkAccessManager network;
    // A single request at a time keeps the request order fixed, so the element counts can be
    // compared as a list.
    Engines::AzureEngine engine(&network, azureSettings(server, 1));
    Run run;
    QVERIFY(run.start(engine, lines, preserveEmpty));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(elementCounts(server), elements);
    QCOMPARE(run.rec.failed, failed);
    qint64 sent = 0;
    for (int row = 0; row < run.rows.rowCount(); ++row) {
        const QString source = run.rows.source(row);
        // Blank rows and failed rows both keep an empty translation, but only failed rows add to
        // the sent count.
        if (Batch::isBlank(source) || failed.contains(row)) {
            QCOMPARE(run.rows.translation(row), QString());
        } else {
            QCOMPARE(run.rows.translation(row), FakeServices::translated(source, u"ja"_s));
            sent += source.size();
        }
        if (failed.contains(row))
            sent += source.size(); // counted, as a line that failed on its own always was
    }
    QCOMPARE(run.rec.outcome.sentCharacters, sent);
    // The last text on the first panel is the sent count formatted for the system locale.
    QCOMPARE(run.rec.panel0.constLast(), Engines::RunDriver::countText(sent, QLocale::system()));
    // Progress ends with the done count equal to the total.
    QCOMPARE(run.rec.progress.constLast().first, run.rec.progress.constLast().second);
}

void TestWebBatching::selectedRowsGoTogether() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::azure());
    QNetworkAccessManager network;
    Engines::AzureEngine engine(&network, azureSettings(server, 4));
    Run run;
    // The rows go straight into the model with old translations, so the test can show that rows
    // outside the selection keep theirs.
    run.rows.setRows({{u"a"_s, u"old a"_s},
                      {u"b"_s, u"old b"_s},
                      {u"c"_s, u"old c"_s},
                      {u"d"_s, u"old d"_s},
                      {u"e"_s, u"old e"_s}});
    QItemSelectionModel selection(&run.rows);
    // Row 1 is selected through column 0 and row 3 through column 1; either cell selects its row.
    selection.select(run.rows.index(1, 0), QItemSelectionModel::Select);
    selection.select(run.rows.index(3, 1), QItemSelectionModel::Select);
    Engines::RunOptions o;
    o.rows = &run.rows;
    o.selectedOnly = true;
    o.selection = &selection;
    QVERIFY(run.driver.start(&engine, o));
    QVERIFY(run.rec.wait());
    // Even with four requests allowed in parallel, the two selected rows go together in one
    // request.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(azureTexts(server.lastRequest()), (QStringList{u"b"_s, u"d"_s}));
    QCOMPARE(run.rows.translation(0), u"old a"_s);
    QCOMPARE(run.rows.translation(1), u"ja:b"_s);
    QCOMPARE(run.rows.translation(2), u"old c"_s);
    QCOMPARE(run.rows.translation(3), u"ja:d"_s);
}

void TestWebBatching::ibmTextArrayAndPivot_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("models"); // of the requests, in order
    QTest::addColumn<QList<int>>("elements");
    QTest::addColumn<QString>("prefix"); // what each translation starts with

    // IBM bodies are checked against 50 KB below. The en-ja pair is direct, so each row makes a
    // single request with model en-ja.
    QTest::newRow("direct, many lines") << u"en"_s << u"ja"_s << numberedLines(30)
                                        << QStringList{u"en-ja"_s} << QList<int>{30} << u"ja:"_s;
    // Five lines of 10,000 characters fill a request; the sixth goes in the next.
    QTest::newRow("direct, 50 KB")
        << u"en"_s << u"ja"_s << numberedLines(6, 10000) << QStringList{u"en-ja"_s, u"en-ja"_s}
        << QList<int>{5, 1} << u"ja:"_s;
    // Japanese to French goes through English in two steps, ja-en and then en-fr, with every line
    // in each step.
    QTest::newRow("pivot through English")
        << u"ja"_s << u"fr"_s << numberedLines(30) << QStringList{u"ja-en"_s, u"en-fr"_s}
        << QList<int>{30, 30} << u"fr:en:"_s;
    // The English ("en:" before each line) no longer fits: the second step goes in halves.
    QTest::newRow("pivot, English past the limit")
        << u"ja"_s << u"fr"_s << numberedLines(5, 10230)
        << QStringList{u"ja-en"_s, u"en-fr"_s, u"en-fr"_s} << QList<int>{5, 2, 3} << u"fr:en:"_s;
}

void TestWebBatching::ibmTextArrayAndPivot() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, models);
    QFETCH(QList<int>, elements);
    QFETCH(QString, prefix);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::ibm());
    QNetworkAccessManager network;
    // One request in parallel keeps the models and element counts in a fixed order.
    Engines::IbmEngine engine(&network, ibmSettings(server, from, to, 1));
    Run run;
    QVERIFY(run.start(engine, lines));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    QStringList gotModels;
    QList<int> gotElements;
    for (const FakeHttpServer::Request &r : server.requests()) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        gotModels.append(body.value(u"model_id").toString());
        gotElements.append(int(body.value(u"text").toArray().size()));
        // The body of each request, not only its text, must stay within 50 × 1024 bytes.
        QVERIFY(r.body.size() <= 50 * 1024);
    }
    QCOMPARE(gotModels, models);
    QCOMPARE(gotElements, elements);
    // Each step of the fake adds its target code and a colon, so a pivot gives "fr:en:" before the
    // source.
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(run.rows.translation(row), prefix + lines.at(row));
    // A pivot counts each line a second time, as its own request did.
    qint64 expected = 0;
    // A pivot here means more than one model with the first differing from the last. The "direct,
    // 50 KB" row has two en-ja requests and so counts each line only once.
    for (const QString &line : std::as_const(lines))
        expected += models.size() > 1 && models.constLast() != models.constFirst()
                        ? line.size() + Engines::IbmEngine::escapedLength(line)
                        : line.size();
    QCOMPARE(run.rec.outcome.sentCharacters, expected);
}

void TestWebBatching::resultsOutOfOrder() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    // The first requests take longest, so later rows are stored before earlier ones.
    int seen = 0;
    const auto azure = FakeServices::azure();
    server.setHandler([&](const FakeHttpServer::Request &r) {
        Answer a = azure(r);
        // seen is captured by reference, so the four requests wait 80, 60, 40 and 20 ms in order
        // of arrival, and the last batch sent is answered first.
        a.delayMs = std::max(1, 80 - 20 * seen++);
        return a;
    });
    QNetworkAccessManager network;
    // Four requests in parallel with 3 lines each split the 12 lines into exactly four requests,
    // all in flight together.
    Engines::AzureEngine engine(&network, azureSettings(server, 4, 3));
    Run run;
    const QStringList lines = numberedLines(12);
    QVERIFY(run.start(engine, lines));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(server.requestCount(), 4);
    QVERIFY(server.maxConcurrentRequests() > 1);
    // rec.translated lists rows in the order they were stored, so an unsorted list shows that
    // later rows arrived first.
    QVERIFY2(!std::is_sorted(run.rec.translated.cbegin(), run.rec.translated.cend()),
             "the answers came in the order sent");
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(run.rows.translation(row), FakeServices::translated(lines.at(row), u"ja"_s));
    QCOMPARE(run.rec.progress.constLast(), qMakePair(12, 12));
}

// A batch refused for one element goes again one line per request: the faulty line fails
// alone with the service's words, and every other line is translated.
void TestWebBatching::failedElementIsResentAlone() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    const auto azure = FakeServices::azure();
    // Any request that contains the "faulty" line is refused with 400, whether it is a batch or a
    // single line.
    server.setHandler([&](const FakeHttpServer::Request &r) {
        if (azureTexts(r).contains(u"faulty"_s))
            return Answer::json(
                400, R"({"error":{"code":400036,"message":"The element cannot be read."}})");
        return azure(r);
    });
    QNetworkAccessManager network;
    // Four lines per request, one request at a time, so the batches are one–four, five–eight and
    // nine.
    Engines::AzureEngine engine(&network, azureSettings(server, 1, 4));
    Run run;
    QVERIFY(run.start(engine, {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s, u"faulty"_s,
                               u"seven"_s, u"eight"_s, u"nine"_s}));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    // The refusal shows up as a row error and a failed row, not as a run warning.
    QVERIFY(run.rec.warnings.isEmpty());
    // Rows one to four are sent first, then five to eight, which is refused. The four lines of the
    // refused batch are resent one per request, and nine goes alone in its own batch, which gives
    // five single-line requests.
    QCOMPARE(elementCounts(server), (QList<int>{4, 4, 1, 1, 1, 1, 1}));
    QCOMPARE(run.rows.translation(4), u"ja:five"_s);
    QCOMPARE(run.rows.translation(5), QString());
    // The row error holds the service name, the HTTP status and the message from the service's
    // body.
    QCOMPARE(run.rows.rowError(5), u"Microsoft Azure Translator refused this line (status 400): "
                                   "The element cannot be read."_s);
    for (int row = 6; row < 9; ++row)
        QCOMPARE(run.rows.translation(row),
                 FakeServices::translated(run.rows.source(row), u"ja"_s));
    QCOMPARE(run.rec.failed, QList<int>{5});
}

void TestWebBatching::stopWithRequestsInFlight() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    // Every answer takes 150 ms, long enough for the test to press STOP while three requests are
    // still open.
    server.setHandler(FakeServices::azure(150));
    QNetworkAccessManager network;
    // Three requests in parallel with two lines each put exactly six rows in flight when STOP
    // comes.
    Engines::AzureEngine engine(&network, azureSettings(server, 3, 2));
    Run run;
    const QStringList lines = numberedLines(20);
    QVERIFY(run.start(engine, lines));
    QVERIFY(server.waitForRequests(3));
    run.driver.stop();
    QVERIFY(run.driver.isRunning()); // the answers in flight are still taken
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Stopped);
    // No fourth request is sent after STOP, so only the six rows already in flight get
    // translations.
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(run.rec.outcome.rowsTranslated, 6);
    for (int row = 0; row < 6; ++row)
        QCOMPARE(run.rows.translation(row), FakeServices::translated(lines.at(row), u"ja"_s));
    for (int row = 6; row < 20; ++row)
        QCOMPARE(run.rows.translation(row), QString());
    // Only the six rows that were sent count as sent characters.
    qint64 sent = 0;
    for (int row = 0; row < 6; ++row)
        sent += lines.at(row).size();
    QCOMPARE(run.rec.outcome.sentCharacters, sent);

    // They are paid for and come within the time-out: however often STOP is pressed, they
    // are kept, never dropped.
    server.clearRequests();
    // The same engine is used for a second run, to show that STOP behaves the same on a fresh
    // driver.
    Run again;
    QVERIFY(again.start(engine, lines));
    QVERIFY(server.waitForRequests(3));
    again.driver.stop();
    again.driver.stop();
    // The engine does not let a second STOP abort the requests in flight, so both presses end the
    // same way.
    QVERIFY(!again.driver.secondStopAborts());
    QVERIFY(again.rec.wait());
    QCOMPARE(again.rec.outcome.rowsTranslated, 6);
}

// One 429 with Retry-After holds back every request of the engine, those already waiting to
// retry and the new ones; each line is answered once.
void TestWebBatching::rateLimitHoldsEveryRequest() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    // Every normal answer takes 20 ms, so other requests are still open when the 429 arrives.
    const auto azure = FakeServices::azure(20);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    qint64 limitedAt = -1;
    server.setHandler([&](const FakeHttpServer::Request &r) {
        arrivals.append(clock.elapsed());
        // Only the second request to arrive is refused, and only once, because limitedAt is set on
        // that refusal.
        if (limitedAt < 0 && arrivals.size() == 2) {
            limitedAt = clock.elapsed();
            return Answer::json(429, R"({"error":{"code":429001,"message":"Too many."}})")
                .withHeader("Retry-After", "1");
        }
        return azure(r);
    });
    QNetworkAccessManager network;
    // Sixty lines at 5 per request make 12 batches, with up to four in flight at a time.
    Engines::AzureEngine engine(&network, azureSettings(server, 4, 5));
    Run run;
    const QStringList lines = numberedLines(60);
    QVERIFY(run.start(engine, lines));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(run.rows.translation(row), FakeServices::translated(lines.at(row), u"ja"_s));
    // 12 batches, one of them sent twice.
    QCOMPARE(server.requestCount(), 13);
    int elements = 0;
    for (const FakeHttpServer::Request &r : server.requests())
        elements += int(azureTexts(r).size());
    // The 60 lines plus the 5 lines of the batch that was sent again give 65 elements.
    QCOMPARE(elements, 65);
    // Requests that reached the service after the 429 did so once the wait was over,
    // except those already on their way when it came.
    int early = 0;
    for (qint64 at : std::as_const(arrivals)) {
        // Arrivals in the 250 ms after the 429 count as early. Up to two are allowed for requests
        // that were already on their way.
        if (at > limitedAt && at < limitedAt + 250)
            ++early;
    }
    QVERIFY2(early <= 2, qPrintable(u"%1 requests during the wait"_s.arg(early)));
}

void TestWebBatching::openAIInFlightAndSpacing() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    // Each answer takes 60 ms, longer than the 25 ms delay, so several requests overlap while
    // their starts stay spaced.
    const auto openAI = FakeServices::openAI(60);
    server.setHandler([&](const FakeHttpServer::Request &r) {
        arrivals.append(clock.elapsed());
        return openAI(r);
    });
    QNetworkAccessManager network;
    Engines::OpenAISettings s;
    s.key = u"sk-secret-0123456789"_s;
    s.endpoint = server.urlText();
    s.model = u"gpt-4o-mini"_s;
    s.temperature = u"0.1"_s;
    s.fromEntry = u"English [en]"_s;
    s.toEntry = u"Japanese [ja]"_s;
    s.delayMs = 25;
    s.parallel = 4;
    Engines::OpenAIEngine engine(&network, s);
    Run run;
    const QStringList lines = numberedLines(12);
    QVERIFY(run.start(engine, lines));
    QVERIFY(run.rec.wait());

    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Completed);
    QCOMPARE(server.requestCount(), 12); // one line per prompt
    for (const FakeHttpServer::Request &r : server.requests()) {
        const QString content = QJsonDocument::fromJson(r.body)
                                    .object()
                                    .value(u"messages")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(u"content")
                                    .toString();
        // Each prompt holds exactly one "Line " text, so each request carries exactly one row.
        QCOMPARE(content.count(u"Line "), 1);
    }
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(run.rows.translation(row), FakeServices::translated(lines.at(row), u"Japanese"_s));
    QVERIFY(server.maxConcurrentRequests() > 1);
    // The delay still spaces the starts: 11 gaps of at least 25 ms (a little slack for the way
    // to the server).
    const qint64 span = arrivals.constLast() - arrivals.constFirst();
    // Eleven gaps of 25 ms make 275 ms, and 250 leaves 25 ms of slack.
    QVERIFY2(span >= 250, qPrintable(QString::number(span)));
}

// A delay of a minute between request starts does not hold STOP for a minute.
void TestWebBatching::stopDuringALongSpacing() {
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(FakeServices::openAI());
    QNetworkAccessManager network;
    Engines::OpenAISettings s;
    s.key = u"sk-secret-0123456789"_s;
    s.endpoint = server.urlText();
    s.model = u"gpt-4o-mini"_s;
    s.temperature = u"0.1"_s;
    s.fromEntry = u"English [en]"_s;
    s.toEntry = u"Japanese [ja]"_s;
    // A one-minute delay between starts: after the first request, the second waits in the engine's
    // spacing.
    s.delayMs = 60000;
    s.parallel = 2;
    Engines::OpenAIEngine engine(&network, s);
    Run run;
    QVERIFY(run.start(engine, numberedLines(3)));
    // Once the first row is stored, the second request is being held by the delay, and that is
    // when STOP is pressed.
    QVERIFY(QTest::qWaitFor([&] { return run.rec.translated.size() == 1; }, 5000));
    run.driver.stop();
    // The 5 s wait shows that STOP ends the run without sitting out the rest of the minute.
    QVERIFY(run.rec.wait(5000));
    QCOMPARE(run.rec.outcome.kind, RunOutcome::Kind::Stopped);
    // Only the first request was ever sent, so rows after row 0 stay empty.
    QCOMPARE(server.requestCount(), 1);
    QCOMPARE(run.rows.translation(0), u"Japanese:Line 0 of the text."_s);
    QCOMPARE(run.rows.translation(1), QString());
}

void TestWebBatching::factoryDefaultMatchesRowByRow_data() {
    QTest::addColumn<bool>("azure"); // else IBM
    QTest::addColumn<QString>("toEntry");
    QTest::newRow("azure") << true << u"Japanese [ja]"_s;
    // French to Hindi on IBM needs a pivot; the row-by-row engine below checks that it is not
    // direct.
    QTest::newRow("ibm pivot") << false << u"Hindi [hi]"_s;
}

// The engines as the program makes them, against the one-line-per-request path: the same
// rows, from a handful of requests.
void TestWebBatching::factoryDefaultMatchesRowByRow() {
    QFETCH(bool, azure);
    QFETCH(QString, toEntry);
    const Engines::EngineId engine = azure ? Engines::EngineId::Azure : Engines::EngineId::Ibm;
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler(azure ? FakeServices::azure(20) : FakeServices::ibm(20));
    QStringList lines;
    // 2000 lines, of which the 21 at multiples of 97 (0 to 1940) are empty. The others carry a
    // quote, a tab, a backslash, an accented letter and an emoji, so escaping and character counts
    // must agree between the two paths.
    for (int i = 0; i < 2000; ++i)
        lines.append(i % 97 == 0 ? QString()
                                 : u"Row %1: \"quoted\", tab\t, é and 😀 \\ end"_s.arg(i));

    // Both engines' keys and endpoints point at the fake server; only the engine chosen by the row
    // uses its pair.
    Engines::SettingTexts texts{{u"AzureKey"_s, u"azure-secret-key-0123"_s},
                                {u"AzureEndpoint"_s, server.urlText()},
                                {u"IBMAPI"_s, u"ibm-secret-key-0123"_s},
                                {u"IBMURL"_s, server.urlText()}};
    auto inputs = std::make_shared<Engines::FixedEngineInputs>(
        Engines::EngineSettings::fromTexts(texts), u"French [fr]"_s, toEntry);
    QNetworkAccessManager network;
    Engines::EngineServices services;
    services.network = &network;
    // This is the engine the program itself would build, with its default parallel requests and
    // lines per request.
    auto batched = Engines::EngineFactory().create(engine, inputs, services);
    QVERIFY(batched);
    // The engine made by the factory must not let a second STOP abort its requests.
    QCOMPARE(batched->traits().secondStopAborts, false);
    Run fast;
    QVERIFY(fast.start(*batched, lines));
    QVERIFY(fast.rec.wait());
    QCOMPARE(fast.rec.outcome.kind, RunOutcome::Kind::Completed);
    const int requests = server.requestCount();
    // 2000 lines must fit in at most 8 requests, pivot steps included.
    QVERIFY2(requests <= 8, qPrintable(QString::number(requests)));

    // The per-row path, without the latency, which would only make the test slow.
    server.clearRequests();
    server.setHandler(azure ? FakeServices::azure() : FakeServices::ibm());
    std::unique_ptr<Engines::Engine> rowByRow;
    if (azure) {
        // One line per request and one request at a time, starting from French like the factory
        // engine.
        Engines::AzureSettings s = azureSettings(server, 1, 1);
        s.fromCode = u"fr"_s;
        rowByRow = std::make_unique<Engines::AzureEngine>(&network, s);
    } else {
        rowByRow = std::make_unique<Engines::IbmEngine>(
            &network, ibmSettings(server, u"fr"_s, u"hi"_s, 1, 1));
        // One request per line per step.
        auto *ibm = static_cast<Engines::IbmEngine *>(rowByRow.get());
        QVERIFY(!ibm->isDirect());
    }
    QCOMPARE(rowByRow->traits().maxLinesPerExchange, 1);
    Run slow;
    QVERIFY(slow.start(*rowByRow, lines));
    // One request per line, and two per line for the pivot, make this run much longer, hence the
    // 60 s wait.
    QVERIFY(slow.rec.wait(60000));
    QCOMPARE(slow.rec.outcome.kind, RunOutcome::Kind::Completed);

    QCOMPARE(fast.rows.rowCount(), slow.rows.rowCount());
    for (int row = 0; row < fast.rows.rowCount(); ++row) {
        QCOMPARE(fast.rows.source(row), slow.rows.source(row));
        QCOMPARE(fast.rows.translation(row), slow.rows.translation(row));
        // preserveEmpty is left false in both runs, and every row is expected to carry a
        // translation.
        QVERIFY(!fast.rows.translation(row).isEmpty());
    }
    // The batched path must count the same characters and rows as sending one line per request.
    QCOMPARE(fast.rec.outcome.sentCharacters, slow.rec.outcome.sentCharacters);
    QCOMPARE(fast.rec.outcome.rowsTranslated, slow.rec.outcome.rowsTranslated);
}

// The network replies and timers need the event loop but no GUI.
QTEST_GUILESS_MAIN(TestWebBatching)
#include "tst_webbatching.moc"
