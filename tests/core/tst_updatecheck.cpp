/*
 * Tests the update check, first through its rules as free functions (notice rule, answer parsing,
 * daily plan) and then as a whole UpdateCheck run against a local fake HTTP server with an
 * in-memory store. runCheck builds a fresh UpdateCheck for each start, pins its running version,
 * time-out, clock and locale, and waits for finished. Whether the service was asked is read from
 * whether the shared RecordingNetwork's URL list grew. A MemoryStore lives for a whole test, so
 * later runCheck calls see the day and count that earlier ones stored.
 */
#include "services/updateanswer.h"
#include "services/updatecheck.h"

#include "fakehttpserver.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "recordingnetwork.h"
#include <functional>

using namespace Services;
using namespace Qt::StringLiterals;

namespace {

// Holds the record in a public field so a test can seed it before a check and read afterwards what
// the check stored; load hands back a copy each time.
class MemoryStore : public UpdateCheckStore {
public:
    UpdateCheckRecord load() override { return record; }
    // Overwrites only the day and the count, so any other field of the record keeps the value the
    // test seeded.
    void storeLastCheck(const QString &day, int count) override {
        record.lastCheck = day;
        record.lastCheckCount = count;
    }
    UpdateCheckRecord record;
};

// What one runCheck reports. asked is whether any new URL reached the network, and the other two
// are read from the check once it has finished.
struct CheckResult {
    bool asked = false;
    bool noticeDue = false;
    QString newestVersion;
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private slots:
    // The server listens once for the whole test case, and init clears its requests so that
    // requestCount in each test starts at zero.
    void initTestCase() { QVERIFY(m_server.listen()); }
    void init() { m_server.clearRequests(); }
    void noticeRule_data();
    void noticeRule();
    void answerParsing_data();
    void answerParsing();
    void dailyPlan_data();
    void dailyPlan();

    void serviceAnswers_data();
    void serviceAnswers();
    void fiveChecksAndThreeNoticesPerDay();
    void switchedOffAsksNothing();
    void refusesPlainHttpToOtherHosts_data();
    void refusesPlainHttpToOtherHosts();

private:
    // The locale defaults to C, so the stored day is the C short date unless a test passes another
    // locale.
    CheckResult runCheck(const QUrl &serviceUrl, MemoryStore &store, QDate today,
                         const QLocale &locale = QLocale::c());
    RecordingNetwork m_network;
    FakeHttpServer m_server;
    // serviceAnswers expects this address to be asked, unlike the addresses in
    // refusesPlainHttpToOtherHosts.
    QUrl serviceUrl() const { return QUrl(m_server.urlText() + u"/update.json"_s); }
};

CheckResult TestUpdateCheck::runCheck(const QUrl &serviceUrl, MemoryStore &store, QDate today,
                                      const QLocale &locale) {
    // m_network is shared by every test, so only URLs added after this point count as this run
    // asking.
    const auto before = m_network.urls.size();
    UpdateCheck check(&m_network, &store);
    check.setServiceUrl(serviceUrl);
    check.setRunningVersion(u"4.8"_s);
    // A short time-out lets the "no answer" row, where the server never replies, finish well
    // within the 5000 ms wait below.
    check.setTimeout(std::chrono::milliseconds(300));
    // With the clock pinned, the stored day depends only on the date the test passes and not on
    // the real date.
    check.setClock([today] { return today; });
    check.setLocale(locale);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    // A missed signal only warns; the result is still returned and the caller's comparisons report
    // the failure.
    if (!finished.wait(5000))
        qWarning("the update check did not finish");
    return {m_network.urls.size() > before, check.isNoticeDue(), check.newestVersion()};
}

void TestUpdateCheck::noticeRule_data() {
    QTest::addColumn<QString>("newest");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("due");
    // Any all-digit dotted version that differs from 4.8 counts, older ones too, and the
    // comparison is textual, so 4.8.0 differs from 4.8. Letters, a sign, a space or no digits
    // never count. Counts of 3 or less allow the notice and 4 stops it.
    QTest::newRow("newer") << u"4.9"_s << 1 << true;
    QTest::newRow("same") << u"4.8"_s << 1 << false;
    QTest::newRow("older counts as other") << u"4.7"_s << 1 << true;
    QTest::newRow("more parts differ as text") << u"4.8.0"_s << 1 << true;
    QTest::newRow("third check of the day") << u"4.9"_s << 3 << true;
    QTest::newRow("fourth check of the day") << u"4.9"_s << 4 << false;
    QTest::newRow("letters") << u"4.9b"_s << 1 << false;
    QTest::newRow("only dots") << u"..."_s << 1 << false;
    QTest::newRow("empty") << QString() << 1 << false;
    QTest::newRow("sign") << u"-4.9"_s << 1 << false;
    QTest::newRow("space") << u" 4.9"_s << 1 << false;
    QTest::newRow("many digits") << u"2026.12.13.99999"_s << 1 << true;
}

void TestUpdateCheck::noticeRule() {
    QFETCH(QString, newest);
    QFETCH(int, count);
    QFETCH(bool, due);
    // Arguments are the newest version, the running version and how many checks have been made
    // that day.
    QCOMPARE(isUpdateNoticeDue(newest, u"4.8"_s, count), due);
}

void TestUpdateCheck::answerParsing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QUrl>("page");
    // The version must be a string inside a JSON object. The url is kept only for http or https,
    // and any other url leaves the answer usable with an empty download page.
    QTest::newRow("version and page")
        << QByteArray(R"({"version": "4.9", "url": "https://example.com/download/"})") << true
        << u"4.9"_s << QUrl(u"https://example.com/download/"_s);
    QTest::newRow("extra members and spacing")
        << QByteArray("{\n  \"url\": \"http://example.com/d\",\n  \"notes\": [1],\n  \"version\": "
                      "\"5.0\"\n}")
        << true << u"5.0"_s << QUrl(u"http://example.com/d"_s);
    QTest::newRow("no page") << QByteArray(R"({"version": "4.9"})") << true << u"4.9"_s << QUrl();
    QTest::newRow("page not on the web")
        << QByteArray(R"({"version": "4.9", "url": "file:///etc/passwd"})") << true << u"4.9"_s
        << QUrl();
    QTest::newRow("script page") << QByteArray(
                                        R"x({"version": "4.9", "url": "javascript:alert(1)"})x")
                                 << true << u"4.9"_s << QUrl();
    QTest::newRow("page not a string")
        << QByteArray(R"({"version": "4.9", "url": 7})") << true << u"4.9"_s << QUrl();
    // A numeric version makes the whole answer unusable, unlike a url of the wrong type, which
    // only drops the page.
    QTest::newRow("version as a number")
        << QByteArray(R"({"version": 4.9})") << false << QString() << QUrl();
    QTest::newRow("no version") << QByteArray(R"({"url": "https://example.com/"})") << false
                                << QString() << QUrl();
    QTest::newRow("array") << QByteArray(R"(["4.9"])") << false << QString() << QUrl();
    QTest::newRow("html page") << QByteArray("<html><body>Not found</body></html>") << false
                               << QString() << QUrl();
    QTest::newRow("cut short") << QByteArray(R"({"version": "4.9)") << false << QString() << QUrl();
    QTest::newRow("empty") << QByteArray() << false << QString() << QUrl();
}

void TestUpdateCheck::answerParsing() {
    QFETCH(QByteArray, json);
    QFETCH(bool, usable);
    QFETCH(QString, version);
    QFETCH(QUrl, page);
    const auto answer = parseUpdateAnswer(json);
    QCOMPARE(answer.has_value(), usable);
    if (answer) {
        QCOMPARE(answer->version, version);
        QCOMPARE(answer->downloadPage, page);
    }
}

void TestUpdateCheck::dailyPlan_data() {
    QTest::addColumn<int>("showUpdate");
    QTest::addColumn<QString>("lastCheck");
    QTest::addColumn<int>("lastCount");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<int>("count");
    // The day is passed as text, so "12/12/26" against "12/13/26" counts as a different day.
    const QString today = u"12/13/26"_s;
    // On the same day the count rises by one up to five and a sixth is refused. A different day or
    // no day restarts at 1. Zero switches the check off and any other value leaves it on. A
    // negative stored count on the same day restarts at 1 rather than going to -49.
    QTest::newRow("first ever") << 1 << QString() << 0 << true << 1;
    QTest::newRow("first today") << 1 << u"12/12/26"_s << 5 << true << 1;
    QTest::newRow("second today") << 1 << today << 1 << true << 2;
    QTest::newRow("fifth today") << 1 << today << 4 << true << 5;
    QTest::newRow("sixth today") << 1 << today << 5 << false << 0;
    QTest::newRow("beyond") << 1 << today << 99 << false << 0;
    QTest::newRow("switched off") << 0 << QString() << 0 << false << 0;
    QTest::newRow("other non-zero is on") << 2 << QString() << 0 << true << 1;
    QTest::newRow("negative count") << 1 << today << -50 << true << 1;
}

void TestUpdateCheck::dailyPlan() {
    QFETCH(int, showUpdate);
    QFETCH(QString, lastCheck);
    QFETCH(int, lastCount);
    QFETCH(bool, ask);
    QFETCH(int, count);
    // The record is given as show-update value, last day and last count. plan.lastCheck and
    // plan.checkCount are what a check would store.
    const UpdateCheckPlan plan = planUpdateCheck({showUpdate, lastCheck, lastCount}, u"12/13/26"_s);
    QCOMPARE(plan.ask, ask);
    // When nothing is asked, only plan.ask is checked.
    if (ask) {
        QCOMPARE(plan.lastCheck, u"12/13/26"_s);
        QCOMPARE(plan.checkCount, count);
    }
}

void TestUpdateCheck::serviceAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("never");
    QTest::addColumn<bool>("due");
    QTest::addColumn<QString>("newest");
    // never makes the server hold the request unanswered until the check times out. The "letters"
    // row reports its newest version without a notice. The 500 row carries a valid body yet gives
    // no newest version, so the status decides before the body is read.
    QTest::newRow("newer") << 200 << QByteArray(R"({"version":"4.9","url":"https://x.test/"})")
                           << false << true << u"4.9"_s;
    QTest::newRow("same") << 200 << QByteArray(R"({"version":"4.8"})") << false << false
                          << u"4.8"_s;
    QTest::newRow("letters") << 200 << QByteArray(R"({"version":"4.9-beta"})") << false << false
                             << u"4.9-beta"_s;
    QTest::newRow("garbage") << 200 << QByteArray("\x01\x02garbage{") << false << false
                             << QString();
    QTest::newRow("error status with a version")
        << 500 << QByteArray(R"({"version":"4.9"})") << false << false << QString();
    QTest::newRow("no answer") << 200 << QByteArray() << true << false << QString();
}

void TestUpdateCheck::serviceAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, never);
    QFETCH(bool, due);
    QFETCH(QString, newest);
    // Each row sets the default answer afresh because the same server serves every test.
    m_server.setDefaultAnswer(never ? FakeHttpServer::Answer::neverAnswer()
                                    : FakeHttpServer::Answer::json(status, body));
    MemoryStore store;
    // A fresh store means this is the first check ever, so the check always asks here.
    const CheckResult result = runCheck(serviceUrl(), store, QDate(2026, 12, 13));
    QVERIFY(result.asked);
    QCOMPARE(result.noticeDue, due);
    QCOMPARE(result.newestVersion, newest);

    // The check is recorded before the service is asked, whatever it answers.
    QCOMPARE(store.record.lastCheckCount, 1);
    // The stored day is the C short format of the pinned date, matching runCheck's default locale.
    QCOMPARE(store.record.lastCheck,
             QLocale::c().toString(QDate(2026, 12, 13), QLocale::ShortFormat));

    QCOMPARE(m_server.requestCount(), 1);
    const auto &request = m_server.lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, u"/update.json"_s);
    // The app name contains spaces, so it is compared fully decoded.
    QCOMPARE(request.query.queryItemValue(u"appname"_s, QUrl::FullyDecoded),
             u"TELVARO - Mirelund"_s);
    // The running version sent is the one runCheck sets.
    QCOMPARE(request.query.queryItemValue(u"version"_s), u"4.8"_s);
}

void TestUpdateCheck::fiveChecksAndThreeNoticesPerDay() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::json(200, R"({"version":"4.9"})"));
    MemoryStore store;
    const QUrl url = serviceUrl();
    const QDate day(2026, 3, 1);

    struct Expected {
        bool asked;
        bool due;
    };
    // The store carries over from start to start. Starts one to five ask, and only the first three
    // make a notice due because the notice rule allows counts up to 3. Starts six and seven ask
    // nothing.
    const Expected sameDay[] = {{true, true},  {true, true},   {true, true},  {true, false},
                                {true, false}, {false, false}, {false, false}};
    for (int i = 0; i < int(std::size(sameDay)); ++i) {
        const CheckResult result = runCheck(url, store, day);
        QVERIFY2(result.asked == sameDay[i].asked, qPrintable(u"start %1"_s.arg(i + 1)));
        QVERIFY2(result.noticeDue == sameDay[i].due, qPrintable(u"start %1"_s.arg(i + 1)));
    }
    // Refused starts neither reach the server nor raise the stored count beyond five.
    QCOMPARE(m_server.requestCount(), 5);
    QCOMPARE(store.record.lastCheckCount, 5);

    // The next calendar day starts counting afresh.
    CheckResult result = runCheck(url, store, day.addDays(1));
    QVERIFY(result.asked);
    QVERIFY(result.noticeDue);
    QCOMPARE(store.record.lastCheckCount, 1);

    // The same day written in another short date format counts as a new day too.
    for (int i = 0; i < 4; ++i)
        runCheck(url, store, day.addDays(1));
    QCOMPARE(store.record.lastCheckCount, 5);
    QVERIFY(!runCheck(url, store, day.addDays(1)).asked);
    // The German short date reads differently from the C one, so the stored text no longer matches
    // and the count restarts at 1 on what is the same calendar day.
    result = runCheck(url, store, day.addDays(1), QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(result.asked);
    QVERIFY(result.noticeDue);
    QCOMPARE(store.record.lastCheckCount, 1);
}

void TestUpdateCheck::switchedOffAsksNothing() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::json(200, R"({"version":"4.9"})"));
    MemoryStore store;
    // A show-update value of zero switches the check off. No clock is set here because no day gets
    // stored.
    store.record = {0, QString(), 0};
    UpdateCheck check(&m_network, &store);
    check.setServiceUrl(serviceUrl());
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start();
    QVERIFY(!check.isDone()); // reported from the event loop, like every other outcome
    QVERIFY(finished.wait(5000));
    QVERIFY(check.isDone());
    // The record's zero is visible through showUpdate after the check has loaded it.
    QVERIFY(!check.showUpdate());
    QVERIFY(!check.isNoticeDue());
    QCOMPARE(m_server.requestCount(), 0);
    QCOMPARE(store.record.lastCheck, QString()); // nothing recorded either
}

void TestUpdateCheck::refusesPlainHttpToOtherHosts_data() {
    QTest::addColumn<QUrl>("url");
    // Refused: plain http to a name or to an address, other schemes even to a loopback address,
    // and an empty URL.
    QTest::newRow("http to a name") << QUrl(u"http://updates.example.com/update.json"_s);
    QTest::newRow("http to an address") << QUrl(u"http://192.0.2.7/update.json"_s);
    QTest::newRow("ftp") << QUrl(u"ftp://127.0.0.1/update.json"_s);
    QTest::newRow("no address") << QUrl();
}

void TestUpdateCheck::refusesPlainHttpToOtherHosts() {
    QFETCH(QUrl, url);
    MemoryStore store;
    // A fresh store, so only the address can be what stops the check from asking.
    const CheckResult result = runCheck(url, store, QDate(2026, 1, 1));
    QVERIFY(!result.asked);
    QVERIFY(!result.noticeDue);
}

// No GUI is needed, but the Qt event loop is, for the network replies and the finished signal.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
