/*
 * Tests the update notice. It is a frameless, always-on-top tool window that a timer shows from
 * the event loop, in the top-right corner of the screen's available area, below a parent window's
 * menus if one is given. Its heading, link, icon and close button are found by object name. A
 * one-second countdown closes it after eleven ticks, and a left click on the link opens a page
 * through QDesktopServices. Here QDesktopServices is redirected to BrowserStandIn for http and
 * https. The tests also cover dragging by the background, and showOnce refusing a second notice
 * until resetForTests.
 */
#include "updatepopup.h"

#include "localisation/interfacetexts.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using Gui::UpdatePopup;

// Stands in for the browser: remembers the pages the program asks to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    // Pages in the order they were asked for; cleanup empties the list.
    QList<QUrl> opened;
public slots:
    // Invoked by name through the "open" string given to setUrlHandler, so it must stay a slot
    // with this exact name and signature.
    void open(const QUrl &url) { opened.append(url); }
};

class TestUpdatePopup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void looksAsANotice();
    void translatedTexts();
    void growsForLongerTexts();
    void keepsTheWindowsTitleBarFree();
    void countdownClosesAfterElevenSeconds();
    void linkOpensPageAndCloses_data();
    void linkOpensPageAndCloses();
    void closeButton();
    void linkHoverColour();
    void dragging_data();
    void dragging();
    void createdOncePerRun();

private:
    // Builds an unparented notice for version 4.9 with the given download page and a fixed home
    // page, then waits until it is visible. A failed wait only warns, so the caller's own checks
    // fail with a clear message.
    std::unique_ptr<UpdatePopup>
    shownPopup(const QUrl &downloadPage = QUrl(u"https://example.com/download/"_s));
    BrowserStandIn m_browser;
};

void TestUpdatePopup::initTestCase() {
    // Sends every http and https page that the notice opens to m_browser instead of a real
    // browser; cleanupTestCase removes both handlers.
    QDesktopServices::setUrlHandler(u"https"_s, &m_browser, "open");
    QDesktopServices::setUrlHandler(u"http"_s, &m_browser, "open");
}

void TestUpdatePopup::cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QDesktopServices::unsetUrlHandler(u"http"_s);
}

void TestUpdatePopup::cleanup() {
    m_browser.opened.clear();
    Localisation::InterfaceTexts::reset();
    UpdatePopup::resetForTests();
}

std::unique_ptr<UpdatePopup> TestUpdatePopup::shownPopup(const QUrl &downloadPage) {
    std::unique_ptr<UpdatePopup> popup(
        new UpdatePopup(u"4.9"_s, downloadPage, QUrl(u"https://example.com/"_s)));
    // TimerStart shows the notice from the event loop.
    if (!QTest::qWaitFor([&] { return popup->isVisible(); }))
        qWarning("the notice did not appear");
    return popup;
}

void TestUpdatePopup::looksAsANotice() {
    auto popup = shownPopup();
    QVERIFY(popup->isWindow());
    const Qt::WindowFlags flags = popup->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The mask keeps only the window-type bits, so this compares the type alone and ignores the
    // hint flags tested above.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool); // no taskbar button of its own
    QVERIFY(popup->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(popup->size(), QSize(320, 68));

    const QRect area = popup->screen()->availableGeometry();
    // The right edge is exclusive after the +1, and the margin is 5 px. For example, an area 1920
    // wide starting at 0 gives x = 1920 - 320 - 5 = 1595, and y is the area's top plus 5.
    QCOMPARE(popup->pos(), QPoint(area.right() + 1 - 320 - 5, area.top() + 5));

    auto *heading = popup->findChild<QLabel *>(u"Label1"_s);
    auto *link = popup->findChild<QLabel *>(u"Label2"_s);
    auto *icon = popup->findChild<QLabel *>(u"Image1"_s);
    auto *closeButton = popup->findChild<QToolButton *>(u"Button1"_s);
    QVERIFY(heading && link && icon && closeButton);
    QCOMPARE(heading->text(), u"UPDATE AVAILABLE"_s);
    QVERIFY(heading->font().bold());
    // The name and the version are held together by a no-break space.
    QCOMPARE(link->text(), u"Click to download Mirelund\u00a04.9"_s);
    QVERIFY(link->font().underline());
    QVERIFY(link->wordWrap());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(icon->size(), QSize(60, 60));
    QVERIFY(!icon->pixmap().isNull());
    QCOMPARE(closeButton->size(), QSize(22, 22));
    QCOMPARE(closeButton->cursor().shape(), Qt::PointingHandCursor);
    // Every part lies inside the notice.
    for (QWidget *part : {static_cast<QWidget *>(heading), static_cast<QWidget *>(link),
                          static_cast<QWidget *>(icon), static_cast<QWidget *>(closeButton)})
        QVERIFY(popup->rect().contains(QRect(part->mapTo(popup.get(), QPoint()), part->size())));
}

void TestUpdatePopup::translatedTexts() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Writes one file into the temporary language folder.
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // LanguageCodes.csv maps the language id to a file name. Each line of the language file holds
    // a key in braces, followed by its translation and CRLF.
    write(u"LanguageCodes.csv"_s, "1031,German.lang.txt\r\n");
    write(u"German.lang.txt"_s, "{UPDATE AVAILABLE}UPDATE VERF\xC3\x9C"
                                "GBAR\r\n{Click to download}Herunterladen:\r\n");
    Localisation::InterfaceTexts::loadFrom(folder.path(), 1031);

    auto popup = shownPopup();
    // The link is built from the translated "Click to download", then a plain space, the name, a
    // no-break space and the version.
    QCOMPARE(popup->findChild<QLabel *>(u"Label1"_s)->text(), u"UPDATE VERF\u00dcGBAR"_s);
    QCOMPARE(popup->findChild<QLabel *>(u"Label2"_s)->text(),
             u"Herunterladen: Mirelund\u00a04.9"_s);
}

// A language whose words take more lines makes the notice taller, never cut.
void TestUpdatePopup::growsForLongerTexts() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write(u"LanguageCodes.csv"_s, "1041,Japanese.lang.txt\r\n");
    // A single long translation of the link text, written as UTF-8, is enough to need several
    // lines in the fixed width.
    write(u"Japanese.lang.txt"_s,
          QString(u"{Click to download}\u6700\u65b0\u7248\u3092\u30c0\u30a6\u30f3\u30ed\u30fc"
                  u"\u30c9\u3059\u308b\u306b\u306f\u3001\u3053\u3053\u3092\u30af\u30ea\u30c3"
                  u"\u30af\u3057\u3066\u304f\u3060\u3055\u3044\u3002\r\n"_s)
              .toUtf8());
    Localisation::InterfaceTexts::loadFrom(folder.path(), 1041);

    auto popup = shownPopup();
    auto *link = popup->findChild<QLabel *>(u"Label2"_s);
    QCOMPARE(popup->width(), 320);
    QVERIFY(popup->height() >= 68);
    // heightForWidth is the height that the wrapped text needs at the label's current width. A
    // smaller label would cut off its last lines.
    QVERIFY2(link->height() >= link->heightForWidth(link->width()),
             qPrintable(u"%1 < %2"_s.arg(link->height()).arg(link->heightForWidth(link->width()))));
    QVERIFY(popup->rect().contains(QRect(link->mapTo(popup.get(), QPoint()), link->size())));
}

// Where the program's window reaches the screen's corner, the notice stays below its title
// bar and menus.
void TestUpdatePopup::keepsTheWindowsTitleBarFree() {
    // The window spans the full available width, starting 30 px below its top, so its title bar
    // and menus sit where the notice would normally go.
    QMainWindow window;
    window.menuBar()->addMenu(u"&File"_s);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(area.adjusted(0, 30, 0, 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<UpdatePopup> popup(new UpdatePopup(u"4.9"_s,
                                                       QUrl(u"https://example.com/download/"_s),
                                                       QUrl(u"https://example.com/"_s), &window));
    QVERIFY(QTest::qWaitFor([&] { return popup->isVisible(); }));
    // The rectangle runs from the frame's top-left corner down to the last pixel row of the menu
    // bar. geometry() starts at the client area, just below the title bar.
    const QRect menus(window.frameGeometry().topLeft(),
                      QPoint(window.frameGeometry().right(),
                             window.geometry().top() + window.menuBar()->height() - 1));
    QVERIFY2(!popup->geometry().intersects(menus), "the notice covers the title bar or menus");
    // The notice moves down but keeps its usual right-aligned x.
    QCOMPARE(popup->x(), area.right() + 1 - 320 - 5);
}

// The timer is stopped and countDown is called by hand. After n calls 11 - n ticks remain, so the
// notice is still visible after ten calls. The eleventh call reaches 0 and hides the notice. A
// further call stays at 0, and the timeout opens no page.
void TestUpdatePopup::countdownClosesAfterElevenSeconds() {
    auto popup = shownPopup();
    auto *closeTimer = popup->findChild<QTimer *>(u"TimerClose"_s);
    QVERIFY(closeTimer);
    QVERIFY(closeTimer->isActive());
    QCOMPARE(closeTimer->interval(), 1000);

    // Drive the countdown by hand instead of waiting for the timer.
    closeTimer->stop();
    for (int second = 1; second <= 10; ++second) {
        popup->countDown();
        QCOMPARE(popup->closeCountdown(), 11 - second);
    }
    // Lets pending events run first, so that a notice hidden too early would already show here.
    QTest::qWait(0);
    QVERIFY(popup->isVisible());
    popup->countDown();
    QCOMPARE(popup->closeCountdown(), 0);
    QTRY_VERIFY(!popup->isVisible()); // after the short closing animation
    QVERIFY(!closeTimer->isActive());
    popup->countDown();
    QCOMPARE(popup->closeCountdown(), 0);
    QVERIFY(m_browser.opened.isEmpty());
}

void TestUpdatePopup::linkOpensPageAndCloses_data() {
    QTest::addColumn<QUrl>("downloadPage");
    QTest::addColumn<QUrl>("opened");
    QTest::newRow("download page")
        << QUrl(u"https://example.com/download/"_s) << QUrl(u"https://example.com/download/"_s);
    // An empty download page makes the link open the home page instead.
    QTest::newRow("no download page: home page") << QUrl() << QUrl(u"https://example.com/"_s);
}

// A left click must open exactly one page, hide the notice and stop its countdown. A right click
// on a second notice opens nothing, so the count stays at one, and that notice stays up.
void TestUpdatePopup::linkOpensPageAndCloses() {
    QFETCH(QUrl, downloadPage);
    QFETCH(QUrl, opened);
    auto popup = shownPopup(downloadPage);
    auto *link = popup->findChild<QLabel *>(u"Label2"_s);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(m_browser.opened, QList<QUrl>{opened});
    QVERIFY(!popup->isVisible());
    QVERIFY(!popup->findChild<QTimer *>(u"TimerClose"_s)->isActive());

    // Other buttons do not follow the link.
    auto again = shownPopup(downloadPage);
    QTest::mouseClick(again->findChild<QLabel *>(u"Label2"_s), Qt::RightButton);
    QCOMPARE(m_browser.opened.size(), 1);
    QVERIFY(again->isVisible());
}

void TestUpdatePopup::closeButton() {
    auto popup = shownPopup();
    QTest::mouseClick(popup->findChild<QToolButton *>(u"Button1"_s), Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    QVERIFY(m_browser.opened.isEmpty());
}

// The link normally uses the notice's WindowText colour. An Enter event switches the link's
// WindowText to the notice's Highlight colour, and a Leave event restores it. The events are sent
// directly, so no real pointer is needed.
void TestUpdatePopup::linkHoverColour() {
    auto popup = shownPopup();
    auto *link = popup->findChild<QLabel *>(u"Label2"_s);
    const QColor normal = popup->palette().color(QPalette::WindowText);
    const QColor hovered = popup->palette().color(QPalette::Highlight);
    QVERIFY(normal != hovered);
    QCOMPARE(link->palette().color(QPalette::WindowText), normal);

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(link, &enter);
    QCOMPARE(link->palette().color(QPalette::WindowText), hovered);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(link, &leave);
    QCOMPARE(link->palette().color(QPalette::WindowText), normal);
}

// "NewVer" is the notice's own object name; dragging() uses the notice itself for that row. Left
// and middle drags move the notice from any part except the link, and a right drag moves nothing.
void TestUpdatePopup::dragging_data() {
    QTest::addColumn<QString>("part");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("background") << u"NewVer"_s << Qt::LeftButton << true;
    QTest::newRow("icon") << u"Image1"_s << Qt::LeftButton << true;
    QTest::newRow("heading") << u"Label1"_s << Qt::LeftButton << true;
    QTest::newRow("right strip") << u"CloseStrip"_s << Qt::LeftButton << true;
    QTest::newRow("middle button") << u"Label1"_s << Qt::MiddleButton << true;
    QTest::newRow("right button") << u"Label1"_s << Qt::RightButton << false;
    QTest::newRow("link") << u"Label2"_s << Qt::LeftButton << false;
}

void TestUpdatePopup::dragging() {
    QFETCH(QString, part);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);
    auto popup = shownPopup();
    QWidget *target = part == popup->objectName() ? popup.get() : popup->findChild<QWidget *>(part);
    QVERIFY(target);
    const QPoint start = popup->pos();
    const QPointF local(2, 2);
    const QPointF global = target->mapToGlobal(local);

    // The button stays held through two moves, and the release lands at (-40, 20) from the press.
    // The expected shift is (-40, 20), not the sum (-50, 24) of the steps, so the position follows
    // the offset from the press point.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    for (const QPointF step : {QPointF(-10, 4), QPointF(-40, 20)}) {
        QMouseEvent move(QEvent::MouseMove, local + step, global + step, Qt::NoButton, button,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    // Released where the pointer went: off the link, so that is no click either.
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(-40, 20),
                        global + QPointF(-40, 20), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    QCOMPARE(popup->pos(), moves ? start + QPoint(-40, 20) : start);

    // Once released, moving the pointer leaves the notice where it is.
    const QPoint after = popup->pos();
    // A move with no button held must leave the notice where it is, and none of these presses may
    // have opened the link.
    QMouseEvent stray(QEvent::MouseMove, local, global + QPointF(50, 50), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &stray);
    QCOMPARE(popup->pos(), after);
    QVERIFY(m_browser.opened.isEmpty());
}

// The first call returns a notice parented to the given window. After it is closed, a second call,
// even for a newer version, returns null until resetForTests runs. The first notice is deleted
// with its parent window.
void TestUpdatePopup::createdOncePerRun() {
    QWidget window;
    UpdatePopup *first =
        UpdatePopup::showOnce(u"4.9"_s, QUrl(), QUrl(u"https://example.com/"_s), &window);
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), &window);
    QTRY_VERIFY(first->isVisible());
    QTest::mouseClick(first->findChild<QToolButton *>(u"Button1"_s), Qt::LeftButton);
    QVERIFY(!UpdatePopup::showOnce(u"5.0"_s, QUrl(), QUrl(u"https://example.com/"_s), &window));
}

QTEST_MAIN(TestUpdatePopup)
#include "tst_updatepopup.moc"
