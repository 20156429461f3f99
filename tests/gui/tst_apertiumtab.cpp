// The Apertium tab: the fifth page, its boxes filled from the pairs installed (a stand-in
// installation here, so the lists are known), its choices and option stored at once and
// restored exactly.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "batch/rowmodel.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "savedenvironment.h"
#include "workspacepage.h"

using Engines::EngineId;
using Gui::MainWindow;

// Drives the main window's Apertium page against a temporary tree of mode files, put on PATH and
// APERTIUM_DATADIR, so the language lists are fixed and known. Each test builds a fresh window
// through startWindow. Choices are checked by reading them back from the settings file on disk.
class ApertiumTabTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test: points the data folder at a temporary directory and turns the
    // keyring off. It then builds bin/apertium as a shell script that only exits 0, plus empty
    // .mode files under share/modes. Finally it saves the real PATH and APERTIUM_DATADIR before
    // init starts changing them.
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        QVERIFY(m_apertium.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
        // A stand-in front end and a data folder with these pairs; discovery only lists them.
        QVERIFY(QDir(m_apertium.path()).mkpath("bin"));
        QVERIFY(QDir(m_apertium.path()).mkpath("share/modes"));
        QFile program(m_apertium.filePath("bin/apertium"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        // The script gets the owner's execute bit so it can be run as a program from PATH.
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Mode names read source-target, with an optional _variant on the target. So From gets
        // cat, eng, fra and spa, while spa-eng_US adds only a target for Spanish; English has the
        // single target Spanish.
        for (const char *mode : {"eng-spa", "spa-eng", "spa-eng_US", "fra-cat", "cat-fra"})
            QVERIFY(QFile(m_apertium.filePath(
                              QStringLiteral("share/modes/%1.mode").arg(QLatin1StringView(mode))))
                        .open(QIODevice::WriteOnly));
        // The snapshot holds the untouched values: useStandIn prepends to the saved PATH, and
        // useRealApertium puts both variables back.
        m_real = SavedEnvironment({"PATH", "APERTIUM_DATADIR"});
    }
    // Every test starts on the temporary installation. A hook records each message box request and
    // answers Ok, so no dialog waits for a user.
    void init() {
        useStandIn();
        m_messages.clear();
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
    }
    // Removing the settings file makes the next test start from the defaults; restoresExactly
    // depends on this, since it writes its own file first.
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        QFile::remove(App::DataFolder::settingsFile());
    }

    // The Apertium page's index is int(EngineId::Apertium), which workspaceAt(4) ties to 4; the
    // pages before it are checked only by object name.
    void isTheFifthTab() {
        startWindow();
        auto *tabs = m_window->engineTabs();
        QCOMPARE(tabs->count(), 7); // DeepL and LibreTranslate follow
        const QStringList pages{"TabSheet7", "TabSheet3", "TabSheet2", "TabSheet5",
                                "TabSheetApertium"};
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(tabs->widget(i)->objectName(), pages.at(i));
        QCOMPARE(tabs->tabText(int(EngineId::Apertium)), QStringLiteral("Apertium (Offline)"));
        QVERIFY(tabs->isTabVisible(int(EngineId::Apertium)));
        QCOMPARE(m_window->workspaceAt(4)->engine(), EngineId::Apertium);
        QVERIFY(find<QWidget>("PanelApertium")->isVisibleTo(m_window.get()));
    }

    // From lists every installed source in text order. To holds only English's one target, because
    // English is the default From.
    void boxesListTheInstalledPairs() {
        startWindow();
        QCOMPARE(entries(fromBox()),
                 (QStringList{"Catalan [cat]", "English [eng]", "French [fra]", "Spanish [spa]"}));
        QCOMPARE(entries(toBox()), QStringList{"Spanish [spa]"});
        QCOMPARE(fromBox()->currentText(), QStringLiteral("English [eng]"));
        QCOMPARE(toBox()->currentText(), QStringLiteral("Spanish [spa]"));
    }

    // To offers only what is installed for the chosen From, so no run has to refuse a pair.
    void toListFollowsTheChosenSource_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("to");
        QTest::newRow("one target")
            << "English [eng]" << QStringList{"Spanish [spa]"} << "Spanish [spa]";
        QTest::newRow("a variant too")
            << "Spanish [spa]" << QStringList{"English (United States) [eng_US]", "English [eng]"}
            << "English (United States) [eng_US]";
        QTest::newRow("other family")
            << "French [fra]" << QStringList{"Catalan [cat]"} << "Catalan [cat]";
    }
    // setCurrentIndex does not emit activated, so the test emits it the way a user's pick would.
    // That refills To and selects its first entry. For Spanish, "English (United States) [eng_US]"
    // comes before "English [eng]", as the expected list shows.
    void toListFollowsTheChosenSource() {
        QFETCH(QString, from);
        QFETCH(QStringList, targets);
        QFETCH(QString, to);
        startWindow();
        fromBox()->setCurrentIndex(fromBox()->findText(from));
        emit fromBox()->activated(fromBox()->currentIndex());
        QCOMPARE(entries(toBox()), targets);
        QCOMPARE(toBox()->currentText(), to);
        // The choice and the target it brought are stored together.
        QCOMPARE(stored("ApertiumFrom"), from);
        QCOMPARE(stored("ApertiumTo"), to);
        // Column 1's caption in the row model follows the To entry, so the result table is
        // labelled with the new target.
        QCOMPARE(m_window->workspace(EngineId::Apertium)->rows()->columnCaption(1), to);
    }

    // The swap button only swaps into a pair that is installed.
    void swapKeepsAnInstalledPair_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("swaps");
        QTest::newRow("both ways installed") << "English [eng]"
                                             << "Spanish [spa]" << true;
        QTest::newRow("variant only one way") << "Spanish [spa]"
                                              << "English (United States) [eng_US]" << false;
    }
    // The swap button is enabled only when the reverse mode exists. eng-spa has spa-eng, but there
    // is no eng_US-spa, so in that row swapLanguages leaves both boxes as they are.
    void swapKeepsAnInstalledPair() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, swaps);
        startWindow();
        fromBox()->setCurrentIndex(fromBox()->findText(from));
        toBox()->setCurrentIndex(toBox()->findText(to));
        auto *swap = find<QToolButton>("ButtonApertiumSwap");
        QCOMPARE(swap->isEnabled(), swaps);
        m_window->workspace(EngineId::Apertium)->swapLanguages();
        QCOMPARE(fromBox()->currentText(), swaps ? to : from);
        QCOMPARE(toBox()->currentText(), swaps ? from : to);
    }

    // A pair asked for by position (the command line) that is not installed still shows, so
    // that the run can say what to install instead of translating into another language.
    void pairAskedForByPositionIsKept() {
        // The second index counts in description().toEntries, the full target list, not in the To
        // box. That lets it name eng→eng, which no mode provides, and the page still shows that
        // pair.
        startWindow();
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Apertium);
        const QStringList allTargets = page->description().toEntries;
        page->selectLanguages(fromBox()->findText(QStringLiteral("English [eng]")),
                              int(allTargets.indexOf(QStringLiteral("English [eng]"))));
        QCOMPARE(page->fromEntry(), QStringLiteral("English [eng]"));
        QCOMPARE(page->toEntry(), QStringLiteral("English [eng]"));
    }

    void choicesAreStoredAtOnce() {
        startWindow();
        // Keyboard selection counts as a user choice: From and the To it brings are written to the
        // settings file at once, with no save step.
        QTest::keyClick(fromBox(), Qt::Key_Up); // English -> Catalan, whose one target is French
        QCOMPARE(stored("ApertiumFrom"), QStringLiteral("Catalan [cat]"));
        QCOMPARE(stored("ApertiumTo"), QStringLiteral("French [fra]"));
        QTest::keyClick(toBox(), Qt::Key_Down); // the only entry: stays
        QCOMPARE(stored("ApertiumTo"), QStringLiteral("French [fra]"));

        // fra-cat is installed, so the swap is allowed and both new values are stored immediately.
        find<QToolButton>("ButtonApertiumSwap")->click();
        QCOMPARE(fromBox()->currentText(), QStringLiteral("French [fra]"));
        QCOMPARE(toBox()->currentText(), QStringLiteral("Catalan [cat]"));
        QCOMPARE(stored("ApertiumFrom"), QStringLiteral("French [fra]"));
        QCOMPARE(stored("ApertiumTo"), QStringLiteral("Catalan [cat]"));

        // The check box is stored as the text "ON" or "OFF".
        find<QCheckBox>("CheckBoxApertiumMarkUnknown")->click();
        QCOMPARE(stored("ApertiumMarkUnknown"), QStringLiteral("ON"));
        find<QCheckBox>("CheckBoxApertiumMarkUnknown")->click();
        QCOMPARE(stored("ApertiumMarkUnknown"), QStringLiteral("OFF"));
    }

    // A stored value is accepted only if it matches a box entry exactly, case included. Otherwise
    // the page keeps English→Spanish with the option off; "on" in lower case does not tick the
    // box.
    void restoresExactly_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("markUnknown");
        QTest::newRow("stored pair")
            << QByteArray("[Settings]\nApertiumFrom=French [fra]\nApertiumTo=Catalan [cat]\n"
                          "ApertiumMarkUnknown=ON\n")
            << "French [fra]"
            << "Catalan [cat]" << true;
        QTest::newRow("a variant") << QByteArray("[Settings]\nApertiumFrom=Spanish [spa]\n"
                                                 "ApertiumTo=English (United States) [eng_US]\n")
                                   << "Spanish [spa]"
                                   << "English (United States) [eng_US]" << false;
        QTest::newRow("pair no longer installed keeps the defaults")
            << QByteArray("[Settings]\nApertiumFrom=Portuguese [por]\nApertiumTo=Galician [glg]\n")
            << "English [eng]"
            << "Spanish [spa]" << false;
        QTest::newRow("exact text only")
            << QByteArray("[Settings]\nApertiumFrom=french [fra]\nApertiumTo=Catalan\n"
                          "ApertiumMarkUnknown=on\n")
            << "English [eng]"
            << "Spanish [spa]" << false;
    }
    // The file is written before the window exists, and its bytes are compared afterwards. So
    // restoring, even when it falls back to defaults, must leave the file byte for byte unchanged.
    void restoresExactly() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, markUnknown);
        QFile file(App::DataFolder::settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        const QByteArray before = readSettings();

        startWindow();
        QCOMPARE(fromBox()->currentText(), from);
        QCOMPARE(toBox()->currentText(), to);
        QCOMPARE(find<QCheckBox>("CheckBoxApertiumMarkUnknown")->isChecked(), markUnknown);
        QCOMPARE(readSettings(), before); // restoring writes nothing
    }

    // The real Apertium: Translate on the tab fills the rows, with the option of the panel.
    void translatesThroughTheWindow() {
        // The environment saved in initTestCase is restored, so this test needs a real installed
        // eng-spa pair. The expected rows come from it, including the marked unknown word
        // "*flibbertigibbet".
        useRealApertium();
        startWindow();
        Gui::installTranslationRuns(*m_window);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Apertium);
        QCOMPARE(page->fromEntry(), QStringLiteral("English [eng]"));
        QCOMPARE(page->toEntry(), QStringLiteral("Spanish [spa]"));
        find<QCheckBox>("CheckBoxApertiumMarkUnknown")->click();
        page->textPane()->setPlainText(QStringLiteral("I have a red\ncar in the garage.\n"
                                                      "The flibbertigibbet sings."));
        m_window->translateAction()->trigger();
        // The run is asynchronous; QTRY polls the event loop for up to 60 s until it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isRunning(), 60000);
        QVERIFY(page->isResultView());
        QCOMPARE(page->rows()->rowCount(), 3);
        QCOMPARE(page->rows()->translation(0), QStringLiteral("Tengo un rojo"));
        QCOMPARE(page->rows()->translation(1), QStringLiteral("Coche en el garaje."));
        QCOMPARE(page->rows()->translation(2), QStringLiteral("El *flibbertigibbet canta."));
        QVERIFY2(m_window->statusText(0).startsWith(QStringLiteral("Sent Characters: ")),
                 qPrintable(m_window->statusText(0)));
        QVERIFY(m_messages.isEmpty());
    }

    // Without Apertium, Translate tells how to install it and leaves the workspace alone.
    void missingApertiumIsExplained() {
        // With PATH set to an empty folder, no apertium program is found, and the From box stays
        // empty. The next init rebuilds PATH from m_real, so this override ends with the test.
        QTemporaryDir emptyBin;
        qputenv("PATH", QFile::encodeName(emptyBin.path()));
        startWindow();
        Gui::installTranslationRuns(*m_window);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Apertium);
        QCOMPARE(page->fromBox()->count(), 0);
        m_window->translateAction()->trigger();
        // The message arrives through the hook, so QTRY waits for it instead of a blocking dialog.
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().text.contains(
                     QStringLiteral("sudo apt install apertium apertium-eng-spa")),
                 qPrintable(m_messages.first().text));
        QVERIFY(!page->isResultView());
        QCOMPARE(page->rows()->rowCount(), 0);
        QVERIFY(!m_window->isRunning());
    }

private:
    void useStandIn() {
        // PATH entries are joined with ':', and the temporary bin comes first, so its apertium is
        // found before any installed one.
        qputenv("PATH", QFile::encodeName(m_apertium.filePath("bin")) + ':' + m_real.value("PATH"));
        qputenv("APERTIUM_DATADIR", QFile::encodeName(m_apertium.filePath("share")));
    }
    void useRealApertium() { m_real.restore(); }
    // Settings are restored from the shared store before the page is made active and the window
    // shown, so restored choices are in place when tests read the boxes.
    void startWindow() {
        m_window = std::make_unique<MainWindow>();
        m_window->restoreSettings(App::SettingsStore::instance());
        m_window->setActiveWorkspace(EngineId::Apertium);
        m_window->show();
        m_window->findChild<QAction *>(QStringLiteral("Settings1"))->trigger();
    }
    // A failed lookup still returns null, but only after a warning that names the widget.
    template <typename T> T *find(const char *name) const {
        T *widget = m_window->findChild<T *>(QLatin1StringView(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
    QComboBox *fromBox() const { return find<QComboBox>("ComboBoxApertiumFrom"); }
    QComboBox *toBox() const { return find<QComboBox>("ComboBoxApertiumTo"); }
    static QStringList entries(const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    // A new SettingsStore on the file reads what was actually written to disk; "<missing>" marks
    // an absent key.
    static QString stored(const char *key) {
        return App::SettingsStore(App::DataFolder::settingsFile())
            .readString(QLatin1StringView(key), QStringLiteral("<missing>"));
    }
    static QByteArray readSettings() {
        QFile file(App::DataFolder::settingsFile());
        // An absent settings file reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dataDir;
    QTemporaryDir m_apertium;
    // Environment values from before any test changed them; both useStandIn and useRealApertium
    // read it.
    SavedEnvironment m_real;
    QList<Gui::MessageRequest> m_messages;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(ApertiumTabTest)
#include "tst_apertiumtab.moc"
