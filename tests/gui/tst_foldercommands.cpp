// File > "Translate Folder..." in the window: the folders asked through the file dialogs, the
// active tab's engine and pair for every file, per-file progress, the summary, and STOP ending
// the job after the file in progress.

#include <QAbstractItemModel>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "engines/enginefactory.h"
#include "filedialogs.h"
#include "foldercommands.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "scriptedengine.h"
#include "testfiles.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;

namespace {

// A scripted engine per file slot, each answering after @p delayMs, translating to "<line>!".
class ScriptedFactory : public Engines::EngineFactory {
public:
    int delayMs = 0;
    Engines::Readiness readiness = Engines::Readiness::ready();
    mutable QList<QPointer<ScriptedEngine>> made;
    /// Answers given to a question of an engine that was not ready, in order.
    mutable QList<bool> answers;

    std::unique_ptr<Engines::Engine> create(Engines::EngineId,
                                            std::shared_ptr<const Engines::EngineInputs>,
                                            const Engines::EngineServices &) const override {
        auto engine = std::make_unique<ScriptedEngine>();
        engine->setAnswerDelay(delayMs);
        engine->setReadiness(readiness);
        made.append(engine.get());
        // The engine asked may be gone before the test looks: its answers are kept here.
        engine->answered = [this](bool yes) { answers.append(yes); };
        return engine;
    }
};

} // namespace

class FolderCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
    }

    void init() {
        m_files = std::make_unique<QTemporaryDir>();
        m_asked.clear();
        m_factory.readiness = Engines::Readiness::ready();
        m_factory.answers.clear();
        Gui::setMessageHook([](QWidget *, const Gui::MessageRequest &) { return QMessageBox::Ok; });
        m_window = std::make_unique<Gui::MainWindow>();
        Gui::RunController *runs = Gui::installTranslationRuns(*m_window);
        m_folders = Gui::installFolderCommands(*m_window, *runs);
        m_folders->setEngineFactory(&m_factory);
        // A web engine's tab: one file at a time.
        m_window->setActiveWorkspace(EngineId::Azure);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(QDir().mkpath(m_files->filePath(QStringLiteral("in/part%1").arg(i))));
            writeTestFile(*m_files, QStringLiteral("in/part%1/f%1.txt").arg(i),
                          QStringLiteral("One %1.\nTwo %1.\n").arg(i).toUtf8());
        }
        writeTestFile(*m_files, u"in/picture.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
        // The dialogs answer the input folder, then the output folder.
        Gui::setFileDialogHook([this](QWidget *, const Gui::FileDialogRequest &request) {
            m_asked.append(request.objectName);
            Gui::FileDialogAnswer answer;
            if (request.kind != Gui::FileDialogRequest::Kind::Folder)
                return answer;
            answer.files = {m_files->filePath(
                request.objectName == u"InputFolderDialog1" ? u"in"_s : u"out"_s)};
            return answer;
        });
    }

    void cleanup() {
        m_window.reset();
        Gui::setFileDialogHook({});
        Gui::setMessageHook({});
    }

    void wholeFolderWithSummary() {
        m_factory.delayMs = 0;
        QSignalSpy finished(m_folders, &Gui::FolderCommands::finished);
        // The command sits in the File menu.
        auto *action = m_window->findChild<QAction *>(u"TranslateFolder1"_s);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(m_asked, (QStringList{u"InputFolderDialog1"_s, u"OutputFolderDialog1"_s}));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toInt(), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readTestFile(m_files->filePath(QStringLiteral("out/part%1/f%1.txt").arg(i))),
                     QStringLiteral("One %1.!\r\nTwo %1.!\r\n").arg(i).toUtf8());
        QDialog *dialog = m_folders->dialog();
        QVERIFY(dialog && dialog->isVisible());
        auto *summary = dialog->findChild<QLabel *>(u"FolderSummary"_s);
        QVERIFY(summary->text().startsWith(u"3 done, 1 not text; 6 lines"_s));
        auto *files = dialog->findChild<QListWidget *>(u"FolderFiles"_s);
        QStringList lines;
        for (int i = 0; i < files->count(); ++i)
            lines << files->item(i)->text();
        QVERIFY2(lines.filter(u"done: "_s).size() == 3, qPrintable(lines.join('\n')));
        auto *close = dialog->findChild<QPushButton *>(u"FolderClose"_s);
        QVERIFY(close->isEnabled());
        close->click();
        QTRY_VERIFY(!m_folders->dialog());
    }

    // STOP ends the job after the file in progress: it is written whole, the others are not
    // started.
    void stopEndsAfterTheFileInProgress() {
        m_factory.delayMs = 150;
        QSignalSpy finished(m_folders, &Gui::FolderCommands::finished);
        QVERIFY(m_folders->start(m_files->filePath(u"in"_s), m_files->filePath(u"out"_s)));
        QDialog *dialog = m_folders->dialog();
        QVERIFY(dialog);
        auto *files = dialog->findChild<QListWidget *>(u"FolderFiles"_s);
        // STOP as soon as the first file is under way.
        connect(files->model(), &QAbstractItemModel::rowsInserted, dialog, [files, dialog] {
            if (files->item(files->count() - 1)->text().startsWith(u"Translating"_s))
                dialog->findChild<QPushButton *>(u"FolderStop"_s)->click();
        });
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(readTestFile(m_files->filePath(u"out/part0/f0.txt"_s)),
                 QByteArray("One 0.!\r\nTwo 0.!\r\n"));
        QVERIFY(!QFileInfo::exists(m_files->filePath(u"out/part1/f1.txt"_s)));
        auto *summary = dialog->findChild<QLabel *>(u"FolderSummary"_s);
        QVERIFY2(summary->text().contains(u"2 not started"_s), qPrintable(summary->text()));
    }

    // An engine that is not ready is handled before the job, as Translate handles it: its
    // question (installing Argos Translate) is asked once and answered to it, and no file is
    // read or written.
    void engineNotReadyIsAskedBeforeTheJob() {
        m_factory.readiness = Engines::Readiness::question(u"Install it?"_s, u"Python"_s);
        QStringList questions;
        Gui::setMessageHook([&questions](QWidget *, const Gui::MessageRequest &request) {
            questions.append(request.title + u": "_s + request.text);
            return QMessageBox::Yes;
        });
        QVERIFY(!m_folders->start(m_files->filePath(u"in"_s), m_files->filePath(u"out"_s)));
        QCOMPARE(questions, QStringList{u"Python: Install it?"_s});
        QTRY_COMPARE(m_factory.answers, QList<bool>{true});
        QVERIFY(!m_folders->dialog());
        QVERIFY(!QFileInfo::exists(m_files->filePath(u"out"_s)));
    }

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<QTemporaryDir> m_files;
    ScriptedFactory m_factory;
    std::unique_ptr<Gui::MainWindow> m_window;
    Gui::FolderCommands *m_folders = nullptr;
    QStringList m_asked;
};

QTEST_MAIN(FolderCommandsTest)
#include "tst_foldercommands.moc"
