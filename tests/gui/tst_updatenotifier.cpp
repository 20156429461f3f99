/*
 * Tests the update check. An UpdateNotifier is tied to a checkable menu action, arms a one-second
 * timer, fetches version JSON from a local fake HTTP server, and may open an UpdatePopup parented
 * to the test window. The server's address and the help host are given through the environment
 * once. Each test then gets a fresh data folder, so every UserPreferences instance starts from an
 * empty store. The outcome rows cover version comparison, malformed answers, the daily limit on
 * checks and the off switch; cleanup resets the popup's once-per-run state.
 */
#include "updatenotifier.h"
#include "updatepopup.h"

#include "app/userpreferences.h"
#include "fakehttpserver.h"

#include <QAction>
#include <QDate>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using Gui::UpdateNotifier;

class TestUpdateNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void waitsOneSecondWithTheItemDisabled();
    void outcome_data();
    void outcome();
    void switchStoresAtOnce();

private:
    // Calls startCheck directly, without waiting for the notifier's one-second timer, then waits
    // up to five seconds for checkDone. A timeout only warns, so the test's own comparisons report
    // what went wrong.
    void runCheck(UpdateNotifier &notifier);

    // Started once in initTestCase and kept for the whole run; init clears its recorded requests
    // before each test.
    FakeHttpServer m_server;
    // Replaced in init, which deletes the previous folder together with its stored preferences.
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<QWidget> m_window;
    // Parented to m_window, so resetting the window deletes the action; init then builds a new
    // one.
    QAction *m_menuItem = nullptr;
};

void TestUpdateNotifier::initTestCase() {
    QVERIFY(m_server.listen());
    // The notifier fetches this address. The help host supplies the home page that a notice links
    // to when the answer names no download page.
    qputenv("MIRELUND_UPDATE_URL", (m_server.urlText() + u"/update.json"_s).toUtf8());
    qputenv("MIRELUND_HELP_HOST", "https://maker.example");
}

void TestUpdateNotifier::init() {
    // A fresh user store for every test: the values live in the data folder.
    m_dataDir = std::make_unique<QTemporaryDir>();
    qputenv("MIRELUND_DATA_DIR", m_dataDir->path().toUtf8());
    m_server.clearRequests();
    m_window = std::make_unique<QWidget>();
    m_menuItem = new QAction(u"Update Notifications"_s, m_window.get());
    m_menuItem->setObjectName(u"UpdateNotifications1"_s);
}

void TestUpdateNotifier::cleanup() {
    // Destroying the window also deletes the menu action and any popup parented to it.
    // resetForTests then allows the next test to show a notice again.
    m_window.reset();
    Gui::UpdatePopup::resetForTests();
}

void TestUpdateNotifier::runCheck(UpdateNotifier &notifier) {
    QSignalSpy done(&notifier, &UpdateNotifier::checkDone);
    notifier.startCheck(); // what TimerChecker does after its second
    if (!done.wait(5000))
        qWarning("the update check did not finish");
}

// The constructor alone makes the item checkable and checked and disables it until a check ends.
// start only arms the one-second timer, so the server has seen no request yet. After the check the
// timer must be stopped, the item enabled again, and exactly one request made.
void TestUpdateNotifier::waitsOneSecondWithTheItemDisabled() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::json(200, R"({"version":"4.8"})"));
    UpdateNotifier notifier(m_menuItem, m_window.get());
    QVERIFY(m_menuItem->isCheckable());
    QVERIFY(m_menuItem->isChecked());
    QVERIFY(!m_menuItem->isEnabled());

    notifier.start();
    auto *timer = notifier.findChild<QTimer *>(u"TimerChecker"_s);
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(m_server.requestCount(), 0);

    runCheck(notifier);
    QVERIFY(!timer->isActive());
    QVERIFY(notifier.isDone());
    QVERIFY(m_menuItem->isEnabled());
    QVERIFY(m_menuItem->isChecked());
    QCOMPARE(m_server.requestCount(), 1);
}

// The columns are the stored switch, the checks already recorded for today, the server's reply,
// and whether a request and a notice are expected. The row named "same version" answers 4.8 and
// gets no notice, while 4.9 gets one. A "v" prefix and a non-JSON reply both give no notice.
void TestUpdateNotifier::outcome_data() {
    QTest::addColumn<int>("showUpdate");
    QTest::addColumn<int>("checksToday"); // checks already made today
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("notice");

    const QByteArray newer = R"({"version":"4.9","url":"https://maker.example/download/"})";
    // The daily limit as the rows show it. With 2 checks already made, the request is sent and the
    // notice shows. With 3, the request is sent but the notice stays away. With 5, no request goes
    // out at all.
    QTest::newRow("newer version") << 1 << 0 << newer << true << true;
    QTest::newRow("same version") << 1 << 0 << QByteArray(R"({"version":"4.8"})") << true << false;
    QTest::newRow("letters in the version")
        << 1 << 0 << QByteArray(R"({"version":"v4.9"})") << true << false;
    QTest::newRow("garbage") << 1 << 0 << QByteArray("<html>") << true << false;
    QTest::newRow("third check of the day") << 1 << 2 << newer << true << true;
    QTest::newRow("fourth check of the day") << 1 << 3 << newer << true << false;
    QTest::newRow("sixth start of the day") << 1 << 5 << newer << false << false;
    QTest::newRow("switched off") << 0 << 0 << newer << false << false;
}

void TestUpdateNotifier::outcome() {
    QFETCH(int, showUpdate);
    QFETCH(int, checksToday);
    QFETCH(QByteArray, answer);
    QFETCH(bool, asked);
    QFETCH(bool, notice);
    {
        App::UserPreferences preferences;
        preferences.setShowUpdate(showUpdate);
        if (checksToday > 0) {
            // Marks the recorded count as today's; the date is written as today in the system
            // locale's short format.
            preferences.setLastUpdateCheck(
                QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
            preferences.setLastUpdateCheckCount(checksToday);
        }
    }
    m_server.setDefaultAnswer(FakeHttpServer::Answer::json(200, answer));
    UpdateNotifier notifier(m_menuItem, m_window.get());
    runCheck(notifier);

    // In every row the item ends enabled, and its check mark mirrors the stored switch.
    QCOMPARE(m_server.requestCount(), asked ? 1 : 0);
    QVERIFY(m_menuItem->isEnabled());
    QCOMPARE(m_menuItem->isChecked(), showUpdate != 0);
    QCOMPARE(notifier.popup() != nullptr, notice);
    if (notice) {
        QTRY_VERIFY(notifier.popup()->isVisible());
        QCOMPARE(notifier.popup()->parentWidget(), m_window.get());
        QCOMPARE(notifier.popup()->linkTarget(), QUrl(u"https://maker.example/download/"_s));
    }
    // The check is recorded in the user's store, and nothing else changes there.
    App::UserPreferences preferences;
    // The count rises by one only when a request went out. For example, the third-check row goes
    // from 2 to 3, while the sixth-start row stays at 5.
    QCOMPARE(preferences.lastUpdateCheckCount(), asked ? checksToday + 1 : checksToday);
    QCOMPARE(preferences.showUpdate(), showUpdate);
}

// The reply names no download page, so the link falls back to the help host's root. Each trigger
// flips the item and stores the switch at once: a fresh UserPreferences reads 0, then 1.
void TestUpdateNotifier::switchStoresAtOnce() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::json(200, R"({"version":"4.9"})"));
    UpdateNotifier notifier(m_menuItem, m_window.get());
    runCheck(notifier);
    QVERIFY(notifier.popup());
    // No download page named: the link leads to the maker's home page.
    QCOMPARE(notifier.popup()->linkTarget(), QUrl(u"https://maker.example/"_s));

    m_menuItem->trigger();
    QVERIFY(!m_menuItem->isChecked());
    QCOMPARE(App::UserPreferences().showUpdate(), 0);
    m_menuItem->trigger();
    QVERIFY(m_menuItem->isChecked());
    QCOMPARE(App::UserPreferences().showUpdate(), 1);
}

QTEST_MAIN(TestUpdateNotifier)
#include "tst_updatenotifier.moc"
