// Files handed to the window program as its only arguments (a file manager's "Open With")
// load as a drop of those files does; anything else stays with the command-line batch.

#include <QDir>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "filecommands.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "testfiles.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;

// Each test builds a window with only the file commands installed. Message boxes are recorded and
// answered Ok.
class OpenWithTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        // The window keeps its settings in this temporary folder.
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    }

    void init() {
        m_messages.clear();
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
        m_window = std::make_unique<Gui::MainWindow>();
        m_commands = Gui::installFileCommands(*m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // m_files is one folder for the whole test object, so files written by one test stay for
        // the next.
        QVERIFY(m_files.isValid());
    }

    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
    }

    // Two files given as arguments load into the active Apertium workspace in argument order. The
    // page moves from its result view to the text view, and the other workspace is left alone.
    void filesLoadInTheGivenOrderIntoTheActiveWorkspace() {
        const QString first = writeTestFile(m_files, u"first.txt"_s, "one\ntwo\n");
        const QString second = writeTestFile(m_files, u"second.csv"_s, "three\n");
        m_window->setActiveWorkspace(EngineId::Apertium);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Apertium);
        page->showResultView();
        m_window->workspace(EngineId::Azure)->textPane()->setPlainText(u"untouched"_s);

        QSignalSpy dropped(m_window.get(), &Gui::MainWindow::filesDropped);
        // true means the arguments were accepted. dropped.wait() succeeding afterwards shows that
        // filesDropped is emitted only after this call has returned.
        QVERIFY(m_window->openFilesFromArguments({second, first}));
        QVERIFY(dropped.wait(5000));
        QCOMPARE(dropped.constFirst().constFirst().toStringList(), (QStringList{second, first}));
        QVERIFY(waitForLoad());
        QVERIFY(!page->isResultView());
        // second.csv comes first: "three", then "one" and "two" from first.txt. No trailing
        // newline is left.
        QCOMPARE(page->textPane()->toPlainText(), u"three\none\ntwo"_s);
        QCOMPARE(m_window->workspace(EngineId::Azure)->textPane()->toPlainText(), u"untouched"_s);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(m_window->statusText(0) != u"Invalid Command Line Arguments!"_s);
    }

    void relativeNamesAreTakenFromTheWorkingFolder() {
        writeTestFile(m_files, u"here.txt"_s, "relative\n");
        QSignalSpy dropped(m_window.get(), &Gui::MainWindow::filesDropped);
        const QString before = QDir::currentPath();
        // The relative name "here.txt" is meant to resolve against m_files.
        QVERIFY(QDir::setCurrent(m_files.path()));
        const bool accepted = m_window->openFilesFromArguments({u"here.txt"_s});
        // The names are resolved at once: the folder may change before the load starts.
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(accepted);
        QVERIFY(dropped.wait(5000));
        QVERIFY(waitForLoad());
        QCOMPARE(m_window->activeWorkspace()->textPane()->toPlainText(), u"relative"_s);
        QVERIFY(m_messages.isEmpty());
    }

    // The batch switches, a missing file or a folder leave the arguments to the batch, which
    // reports what is wrong with them; nothing is loaded.
    void otherArgumentsAreLeftToTheBatch_data() {
        // Each row lists arguments where "@a" stands for a.txt, "@name" for a file in m_files and
        // a bare "@" for the m_files folder itself.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("batch switches")
            << QStringList{u"-input"_s,   u"@a"_s,    u"-output"_s, u"out.csv"_s, u"-api"_s,
                           u"apertium"_s, u"-from"_s, u"English"_s, u"-to"_s,     u"Spanish"_s};
        QTest::newRow("one file missing") << QStringList{u"@a"_s, u"@missing.txt"_s};
        QTest::newRow("a folder") << QStringList{u"@a"_s, u"@"_s};
        QTest::newRow("a file and a switch") << QStringList{u"@a"_s, u"-input"_s};
    }
    void otherArgumentsAreLeftToTheBatch() {
        QFETCH(QStringList, arguments);
        const QString a = writeTestFile(m_files, u"a.txt"_s, "never\n");
        // Replaces the placeholders with real paths before the call. a.txt always exists, so only
        // the other argument makes a row fail.
        for (QString &argument : arguments) {
            if (argument == u"@a")
                argument = a;
            else if (argument.startsWith(u'@'))
                argument = m_files.filePath(argument.mid(1));
        }
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->textPane()->setPlainText(u"kept"_s);
        QSignalSpy dropped(m_window.get(), &Gui::MainWindow::filesDropped);
        // Refused arguments return false. Within 200 ms no drop follows, no load runs and the pane
        // keeps its text.
        QVERIFY(!m_window->openFilesFromArguments(arguments));
        QVERIFY(!dropped.wait(200));
        QVERIFY(!m_commands->isLoading());
        QCOMPARE(page->textPane()->toPlainText(), u"kept"_s);
    }

private:
    // Returns at once when no load is running. Otherwise it waits up to 10 s for loadFinished.
    bool waitForLoad() {
        if (!m_commands->isLoading())
            return true;
        QSignalSpy spy(m_commands, &Gui::FileCommands::loadFinished);
        return spy.wait(10000);
    }

    QTemporaryDir m_dataDir;
    QTemporaryDir m_files;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::FileCommands *m_commands = nullptr;
    QList<Gui::MessageRequest> m_messages;
};

QTEST_MAIN(OpenWithTest)
#include "tst_openwith.moc"
