// The DeepL and LibreTranslate tabs: pages 5 and 6, their settings panels, runs through the
// window against the strict stand-ins, and LibreTranslate's boxes following its server.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "batch/rowmodel.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "glossarycommands.h"
#include "libretranslatelanguageupdater.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "noticebar.h"
#include "runcontroller.h"
#include "workspacepage.h"

using Engines::EngineId;
using Gui::MainWindow;

// Each test builds a fresh MainWindow over the temporary data folder. Settings are written to the
// settings file before startWindow, so restoreSettings reads them, and cleanup deletes the files
// the window wrote so nothing carries into the next test.
class DeepLLibreTranslateTabsTest : public QObject {
    Q_OBJECT

private slots:
    // The environment is set before any window exists: the data folder points at m_dataDir, the
    // keyring is off, and DeepL requests go to m_deepL. With the keyring off,
    // deepLSettingsAreStored finds the key in credentials.ini. The DeepL handler is set once and
    // expects the key "tab-key:fx", which the tests type into EditDeepLKey.
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
        QVERIFY(m_deepL.listen());
        m_deepL.setHandler(FakeServices::deepL(QStringLiteral("tab-key:fx")));
        QVERIFY(m_libre.listen());
        qputenv("MIRELUND_DEEPL_ENDPOINT", m_deepL.urlText().toUtf8());
    }
    // The LibreTranslate handler is set again before every test because two tests replace it with
    // one that closes each connection at once. The hook records every message box and answers Ok,
    // so no dialog waits for input.
    void init() {
        m_libre.setHandler(FakeServices::libreTranslate());
        m_messages.clear();
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
    }
    // The window is destroyed before its files are deleted. The three files are the settings, the
    // credentials written by the key field, and the LibreTranslate languages kept from a server
    // answer, which would otherwise fill the boxes in the next test.
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        QFile::remove(App::DataFolder::settingsFile());
        QFile::remove(App::DataFolder::path() + QStringLiteral("credentials.ini"));
        QFile::remove(App::DataFolder::path() + QStringLiteral("libretranslate-languages.json"));
    }

    // Indices are zero-based, so 5 and 6 are the sixth and seventh tabs. Argos is made active so
    // both pages are checked while they are not shown.
    void areTheSixthAndSeventhTabs() {
        startWindow(EngineId::Argos);
        QTabWidget *tabs = m_window->engineTabs();
        QCOMPARE(tabs->widget(5)->objectName(), QStringLiteral("TabSheetDeepL"));
        QCOMPARE(tabs->tabText(5), QStringLiteral("DeepL API"));
        QCOMPARE(tabs->widget(6)->objectName(), QStringLiteral("TabSheetLibreTranslate"));
        QCOMPARE(tabs->tabText(6), QStringLiteral("LibreTranslate"));
        for (int i : {5, 6}) {
            QVERIFY(tabs->isTabVisible(i));
            QVERIFY(!tabs->tabIcon(i).isNull());
            QCOMPARE(tabs->tabToolTip(i), tabs->tabText(i));
        }
        QCOMPARE(m_window->workspaceAt(5)->engine(), EngineId::DeepL);
        QCOMPARE(m_window->workspaceAt(6)->engine(), EngineId::LibreTranslate);
        Gui::WorkspacePage *deepL = m_window->workspace(EngineId::DeepL);
        QCOMPARE(deepL->fromEntry(), QStringLiteral("English [EN]"));
        QCOMPARE(deepL->toEntry(), QStringLiteral("Japanese [JA]"));
        // The regional variant is offered only as a target: the To box has EN-GB, the From box
        // does not.
        QVERIFY(deepL->toBox()->findText(QStringLiteral("English (British) [EN-GB]")) >= 0);
        QVERIFY(deepL->fromBox()->findText(QStringLiteral("English (British) [EN-GB]")) < 0);
        // LibreTranslate has no languages before its server answered once.
        QCOMPARE(m_window->workspace(EngineId::LibreTranslate)->fromBox()->count(), 0);
    }

    // Formality is a fixed choice in words, stored at once as the service's value; the key
    // goes to the credential store.
    void deepLSettingsAreStored() {
        startWindow(EngineId::DeepL);
        auto *formality = find<QComboBox>("ComboBoxDeepLFormality");
        QVERIFY(!formality->isEditable());
        QCOMPARE(entries(formality),
                 (QStringList{QStringLiteral("Default"), QStringLiteral("More Formal"),
                              QStringLiteral("Less Formal")}));
        QCOMPARE(formality->currentText(), QStringLiteral("Default"));
        formality->setCurrentText(QStringLiteral("More Formal"));
        QCOMPARE(stored("DeepLFormality"), QStringLiteral("more"));
        QCOMPARE(m_window->workspace(EngineId::DeepL)->fieldValue(QStringLiteral("DeepLFormality")),
                 QStringLiteral("more"));
        find<QLineEdit>("EditDeepLKey")->setText(QStringLiteral("tab-key:fx"));
        // The key is kept out of the settings file: stored() falls back to "<missing>", and the
        // key appears in credentials.ini instead.
        QCOMPARE(stored("DeepLKey"), QStringLiteral("<missing>"));
        QFile credentials(App::DataFolder::path() + QStringLiteral("credentials.ini"));
        QVERIFY(credentials.open(QIODevice::ReadOnly));
        QVERIFY(credentials.readAll().contains("tab-key:fx"));
    }

    // A stored value the box offers selects its words; a value it does not offer, such as
    // "formal", leaves the box at Default.
    void deepLSettingsAreRestored_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("formality");
        QTest::newRow("less") << QByteArray("DeepLFormality=less\n")
                              << QStringLiteral("Less Formal");
        QTest::newRow("a value it does not offer")
            << QByteArray("DeepLFormality=formal\n") << QStringLiteral("Default");
    }
    void deepLSettingsAreRestored() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, formality);
        writeSettings(ini);
        startWindow(EngineId::DeepL);
        QCOMPARE(find<QComboBox>("ComboBoxDeepLFormality")->currentText(), formality);
    }

    // Formality "more" comes from the settings file and the key is typed in. Two input lines give
    // two rows, and the handler's "(formal) JA:" prefix shows that both the formality and the
    // target language reached the server. Any message shown during the run must be informational.
    void deepLTranslatesThroughTheWindow() {
        writeSettings("DeepLFormality=more\n");
        startWindow(EngineId::DeepL);
        Gui::installTranslationRuns(*m_window);
        find<QLineEdit>("EditDeepLKey")->setText(QStringLiteral("tab-key:fx"));
        Gui::WorkspacePage *page = m_window->workspace(EngineId::DeepL);
        page->textPane()->setPlainText(QStringLiteral("Hello.\nGood morning!"));
        m_window->translateAction()->trigger();
        // The run ends asynchronously; the wait allows up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRunning(), 20000);
        QCOMPARE(page->rows()->rowCount(), 2);
        QCOMPARE(page->rows()->translation(0), QStringLiteral("(formal) JA:Hello."));
        QCOMPARE(page->rows()->translation(1), QStringLiteral("(formal) JA:Good morning!"));
        for (const Gui::MessageRequest &m : std::as_const(m_messages))
            QVERIFY2(m.icon == QMessageBox::Information, qPrintable(m.text));
    }

    // Showing the tab asks the server; the boxes then offer its languages, To only the targets
    // of the chosen source, and a run goes through.
    void libreTranslateFollowsItsServer() {
        // The stored source "Japanese [ja]" is written before the server has ever answered, and it
        // must still be selected once the languages arrive.
        writeSettings("LibreTranslateURL=" + m_libre.urlText().toUtf8() +
                      "\nLibreTranslateFrom=Japanese [ja]\n");
        startWindow(EngineId::Argos);
        Gui::installTranslationRuns(*m_window);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::LibreTranslate);
        // Clearing the requests first makes lastRequest the one caused by showing the tab.
        m_libre.clearRequests();
        m_window->setActiveWorkspace(EngineId::LibreTranslate);
        QTRY_COMPARE(page->fromBox()->count(), 5);
        QCOMPARE(m_libre.lastRequest().target, QByteArray("/languages"));
        // The stored source, and its one target.
        QCOMPARE(page->fromEntry(), QStringLiteral("Japanese [ja]"));
        QCOMPARE(entries(page->toBox()), QStringList{QStringLiteral("English [en]")});
        page->textPane()->setPlainText(QStringLiteral("Hello.\nGood morning!"));
        m_window->translateAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRunning(), 20000);
        QCOMPARE(page->rows()->translation(0), QStringLiteral("en:Hello."));
        QCOMPARE(page->rows()->translation(1), QStringLiteral("en:Good morning!"));
        QVERIFY(m_messages.isEmpty());

        // The next start shows the languages kept from this answer at once.
        m_window.reset();
        // A server that drops every connection cannot supply languages to the second window, so
        // its five entries must come from the answer kept by the first.
        m_libre.setHandler(
            [](const FakeHttpServer::Request &) { return FakeHttpServer::Answer::closeAtOnce(); });
        startWindow(EngineId::Argos);
        // No QTRY here: the kept languages must be present as soon as the window starts.
        QCOMPARE(m_window->workspace(EngineId::LibreTranslate)->fromBox()->count(), 5);
    }

    // A server that cannot be reached: the tab itself says so above its empty boxes, with a
    // way to ask again, and so does its status bar; Translate and the glossary explain why
    // they cannot start instead of sending anything. Once the server answers, all of that
    // goes.
    void unreachableServerIsExplained() {
        // At this address the test expects no languages to arrive.
        writeSettings("LibreTranslateURL=http://127.0.0.1:1\n");
        startWindow(EngineId::Argos);
        Gui::installTranslationRuns(*m_window);
        Gui::GlossaryCommands *glossary = Gui::installGlossaryCommands(*m_window);
        m_window->setActiveWorkspace(EngineId::LibreTranslate);
        // The expected notice names the address taken from the settings file.
        const QString unreachable = QStringLiteral(
            "The LibreTranslate server at http://127.0.0.1:1 did not give its languages");
        Gui::WorkspacePage *page = m_window->workspace(EngineId::LibreTranslate);
        QTRY_VERIFY(page->noticeBar()->isVisible());
        QVERIFY(page->noticeBar()->text().contains(unreachable));
        QVERIFY(page->noticeBar()->actionButton()->isVisible());
        QCOMPARE(page->fromBox()->placeholderText(), QStringLiteral("(no languages)"));

        // With no languages, Translate shows a message instead of starting. The page stays out of
        // its result view and no run begins.
        m_window->translateAction()->trigger();
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.contains(QStringLiteral("are not known yet")),
                 qPrintable(m_messages.first().text));
        QVERIFY(!page->isResultView());
        QVERIFY(!m_window->isRunning());
        // openEditor returns false and adds a second message, so the count goes from one to two.
        QVERIFY(!glossary->openEditor());
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages.last().text.contains(QStringLiteral("no languages to choose from")),
                 qPrintable(m_messages.last().text));

        // The server comes up at the address the tab has: Retry brings its languages in.
        page->setFieldValue(QStringLiteral("LibreTranslateURL"), m_libre.urlText());
        page->noticeBar()->actionButton()->click();
        QTRY_COMPARE(page->fromBox()->count(), 5);
        QVERIFY(!page->noticeBar()->isVisible());

        // Down again: the boxes keep its languages, and the status bar says why they may be
        // old, for this tab alone, until the server answers again.
        m_libre.setHandler(
            [](const FakeHttpServer::Request &) { return FakeHttpServer::Answer::closeAtOnce(); });
        // On a failed refresh, status slot 1 carries the reason while the notice bar stays hidden,
        // since the boxes still hold languages.
        m_window->libreTranslateUpdater()->refresh();
        QTRY_VERIFY(m_window->statusText(1).contains(QStringLiteral("did not give its languages")));
        QVERIFY(!page->noticeBar()->isVisible());
        // The message belongs to the LibreTranslate tab: it is empty on DeepL and returns on
        // switching back.
        m_window->setActiveWorkspace(EngineId::DeepL);
        QCOMPARE(m_window->statusText(1), QString());
        m_window->setActiveWorkspace(EngineId::LibreTranslate);
        QVERIFY(m_window->statusText(1).contains(QStringLiteral("did not give its languages")));
        // A good answer on the next refresh clears the status text.
        m_libre.setHandler(FakeServices::libreTranslate());
        m_window->libreTranslateUpdater()->refresh();
        QTRY_COMPARE(m_window->statusText(1), QString());
    }

private:
    // restoreSettings reads whatever writeSettings put on disk. The action named Settings1 is
    // triggered before the tests look up settings fields such as ComboBoxDeepLFormality through
    // find().
    void startWindow(EngineId active) {
        m_window = std::make_unique<MainWindow>();
        m_window->restoreSettings(App::SettingsStore::instance());
        m_window->setActiveWorkspace(active);
        m_window->show();
        m_window->findChild<QAction *>(QStringLiteral("Settings1"))->trigger();
    }
    // This replaces the whole file with a [Settings] header followed by the given key=value lines.
    // A failing QVERIFY returns only from this helper, not from the calling test.
    static void writeSettings(const QByteArray &lines) {
        QFile file(App::DataFolder::settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\n" + lines);
        file.close();
    }
    // The result is null when no child has that name; callers dereference it directly.
    template <typename T> T *find(const char *name) const {
        return m_window->findChild<T *>(QLatin1StringView(name));
    }
    static QStringList entries(const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    // A new SettingsStore opened on the file reads what was written to disk, not the window's
    // state in memory. It returns "<missing>" when the key is absent.
    static QString stored(const char *key) {
        return App::SettingsStore(App::DataFolder::settingsFile())
            .readString(QLatin1StringView(key), QStringLiteral("<missing>"));
    }

    // The folder lives for the whole run and holds the settings, credentials and kept languages.
    QTemporaryDir m_dataDir;
    FakeHttpServer m_deepL;
    FakeHttpServer m_libre;
    QList<Gui::MessageRequest> m_messages;
    // Created in startWindow and reset in cleanup, or mid-test to simulate a restart.
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(DeepLLibreTranslateTabsTest)
#include "tst_deepllibretranslatetabs.moc"
