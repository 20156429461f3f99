// A translated interface, with the German and Japanese files that ship: every text of the
// secondary windows and questions comes from the language file, while the main window keeps
// its English captions.

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "batch/rowmodel.h"
#include "filecommands.h"
#include "filedialogs.h"
#include "glossarycommands.h"
#include "glossarydialog.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "memorycommands.h"
#include "messagebox.h"
#include "noticebar.h"
#include "paireditor.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Gui::FileDialogAnswer;
using Gui::FileDialogRequest;
using Localisation::InterfaceTexts;

class TranslatedWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every row. The data folder is pointed at a temporary folder, so a typed
    // key's credentials.ini is written there and never into a real profile. The keyring is
    // switched off so that a typed key takes the no-keyring path.
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        QVERIFY(m_files.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
        qputenv("MIRELUND_KEYRING", "off");
    }
    // Puts the shared state back between rows: the window, both hooks, the loaded language, and
    // the stored credentials file. Without these steps the next language would inherit the
    // previous file, and a key already on disk could keep the notice from appearing again.
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        Gui::setFileDialogHook({});
        InterfaceTexts::reset();
        QFile::remove(m_dataDir.filePath(u"credentials.ini"_s));
    }

    // Each row gives three values: the language id passed to loadFrom, the expected first caption
    // of a yes/no question, and the expected caption of the glossary's Add button. The ampersand
    // marks the mnemonic, placed where each language file puts it.
    void everyTextOfTheSecondaryWindowsIsLookedUp_data() {
        QTest::addColumn<int>("langId");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("glossaryAdd");
        QTest::newRow("German") << 1031 << u"Ja"_s << u"&Hinzuf\u00fcgen"_s;
        QTest::newRow("Japanese") << 1041 << u"\u306f\u3044"_s << u"\u8ffd\u52a0(&A)"_s;
    }
    void everyTextOfTheSecondaryWindowsIsLookedUp() {
        QFETCH(int, langId);
        QFETCH(QString, yes);
        QFETCH(QString, glossaryAdd);
        // loadFrom signals success with an empty string. A non-empty loadedFile confirms that a
        // file was really found for this id, not just a fallback to the built-in English.
        QCOMPARE(InterfaceTexts::loadFrom(QStringLiteral(MIRELUND_BIN_DIR "/Languages"),
                                          quint16(langId)),
                 QString());
        QVERIFY(!InterfaceTexts::loadedFile().isEmpty());
        QList<Gui::MessageRequest> messages;
        QList<FileDialogAnswer> answers;
        QList<FileDialogRequest> requests;
        // Records every question instead of showing a box. A three-button question is answered
        // Cancel, and any other question is answered No. So clearing the memory destroys nothing
        // and the save is abandoned.
        Gui::setMessageHook([&](QWidget *, const Gui::MessageRequest &request) {
            messages.append(request);
            return request.buttonCaptions.size() == 3 ? QMessageBox::Cancel : QMessageBox::No;
        });
        // Hands out the queued answers in order, one per dialog. Once the queue is empty, each
        // dialog gets an empty answer, as if the user had cancelled it.
        Gui::setFileDialogHook([&](QWidget *, const FileDialogRequest &request) {
            requests.append(request);
            return answers.isEmpty() ? FileDialogAnswer{} : answers.takeFirst();
        });
        m_window = std::make_unique<Gui::MainWindow>();
        Gui::installFileCommands(*m_window);
        Gui::installMemoryCommands(*m_window);
        Gui::GlossaryCommands *glossary = Gui::installGlossaryCommands(*m_window);
        m_window->show();
        // Makes the Azure page the active one, so that the settings panel and the result rows
        // below belong to that page.
        m_window->setActiveWorkspace(EngineId::Azure);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);

        // The main window's own menus stay English.
        QCOMPARE(glossary->glossaryAction()->text(), u"&Glossary..."_s);

        // A key typed without a keyring: the notice shows in the panel, no box stops the
        // typing.
        m_window->settingsAction()->setChecked(true);
        // Edit5 is the key field of the settings panel opened just above. Typing must go through
        // without any question: the field keeps all three letters, and the message list stays
        // empty. The notice must name the credentials file, but it must not begin with the English
        // sentence.
        auto *key = page->findChild<QLineEdit *>(u"Edit5"_s);
        key->setFocus();
        QTest::keyClicks(key, u"abc"_s);
        QCOMPARE(key->text(), u"abc"_s);
        QVERIFY(messages.isEmpty());
        QVERIFY(page->noticeBar()->isVisible());
        QVERIFY(page->noticeBar()->text().contains(u"credentials.ini"_s));
        QVERIFY(!page->noticeBar()->text().startsWith(u"No system keyring"_s));

        // The glossary editor, with an import.
        const QString csv = m_files.filePath(u"terms.csv"_s);
        // Writes a one-line CSV file into the test's own folder for the import to read.
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("invoice,x\n");
        file.close();
        Gui::GlossaryDialog *dialog = glossary->openEditor();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPushButton *>(u"GlossaryAdd1"_s)->text(), glossaryAdd);
        // Queued for the file dialog that importFile opens: a list holding the CSV path, and a
        // number. The import's outcome message is the first question of the test; whatever it
        // reports, it must not carry the English word.
        answers.append({{csv}, 1});
        dialog->importFile();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(!messages.constLast().text.contains(u"imported"_s),
                 qPrintable(messages.constLast().text));
        dialog->reject();

        // The pair editor.
        page->rows()->setRows({{u"Japan"_s, u"\u65e5\u672c"_s}});
        page->showResultView();
        page->selectAllRows();
        Gui::PairEditor *editor = m_window->openPairEditor();
        QVERIFY(editor);
        QVERIFY(editor->windowTitle() != u"Edit"_s);
        editor->reject();

        // A question that destroys something defaults to No, in the user's words.
        m_window->findChild<QAction *>(u"ClearMemory1"_s)->trigger();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.constLast().buttonCaptions.constFirst(), yes);
        QCOMPARE(messages.constLast().defaultButton, 1);

        // Saving Japanese as ANSI asks first, in the user's words too.
        answers.append({{m_files.filePath(u"ja.txt"_s)}, 0});
        m_window->saveAction()->trigger();
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.constLast().buttonCaptions.size(), 3);
        QVERIFY(!QFile::exists(m_files.filePath(u"ja.txt"_s)));
        // localisedFilter translates only the label and keeps the pattern. For example, "CSV File
        // (*.csv)" becomes text("CSV File") followed by " (*.csv)".
        QCOMPARE(Gui::localisedFilter(u"CSV File (*.csv)"_s),
                 InterfaceTexts::text(u"CSV File"_s) + u" (*.csv)"_s);

        // Nothing asked for a text the language file lacks.
        QCOMPARE(InterfaceTexts::unmatchedKeys(), QStringList());
    }

private:
    // User data folder for the window; m_files below holds the test's own input and output files.
    QTemporaryDir m_dataDir;
    QTemporaryDir m_files;
    // Owned here so that cleanup can destroy the window between rows, before the hooks and the
    // language are reset.
    std::unique_ptr<Gui::MainWindow> m_window;
};

QTEST_MAIN(TranslatedWindowsTest)
#include "tst_translatedwindows.moc"
