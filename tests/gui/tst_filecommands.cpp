// Loading, dropping and saving files through the main window, with the file dialogs answered
// by a test hook.

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "batch/rowmodel.h"
#include "engines/languageentry.h"
#include "filecommands.h"
#include "filedialogs.h"
#include "formats/office/officeconverter.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "platform/locale.h"
#include "testfiles.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Gui::FileDialogAnswer;
using Gui::FileDialogRequest;

// Each test slot builds a fresh main window with file commands installed. Message boxes and file
// dialogs never reach the screen: hooks record every request and answer from the queued m_answers.
// An empty queue answers with a default FileDialogAnswer, which the cancelled-load and "//
// cancelled" steps treat as a cancel.
class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // The data directory variable is set once, before init creates any window, so every window in
    // this process reads and writes its files under the temporary folder.
    void initTestCase() {
        QVERIFY(m_dataDir.isValid());
        qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    }

    // The three lists are cleared before the hooks are installed, so counts such as
    // m_messages.size() only see the current test.
    void init() {
        m_requests.clear();
        m_messages.clear();
        m_answers.clear();
        // Every message box answers Ok, so a report of a failure never blocks the test;
        // ansiSaveWarnsBeforeLosingCharacters installs its own hook to pick other buttons.
        Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::Ok;
        });
        Gui::setFileDialogHook([this](QWidget *, const FileDialogRequest &request) {
            m_requests.append(request);
            // Answers are consumed first in, first out. The second value of an answer is the
            // encoding picked in the dialog: 1 on a save gives UTF-8 with a mark, 0 gives the ANSI
            // output checked below.
            return m_answers.isEmpty() ? FileDialogAnswer{} : m_answers.takeFirst();
        });
        m_window = std::make_unique<Gui::MainWindow>();
        m_commands = Gui::installFileCommands(*m_window);
        m_window->show();
        // The window must be exposed before drag and drop events or action triggers are sent to
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_files.isValid());
    }

    // The window goes first, then both hooks are reset to empty, so no lambda holding this test's
    // lists stays installed into the next test.
    void cleanup() {
        m_window.reset();
        Gui::setMessageHook({});
        Gui::setFileDialogHook({});
    }

    // Azure is made active and switched to its result view. Argos gets text it must keep. Together
    // these show that the load goes only to the active pane and switches it back to text.
    void loadAppendsFilesInOrderIntoTheActivePane() {
        const QString a = write(u"a.txt"_s, "1\n2\n");
        const QString b = write(u"b.txt"_s, "3\n");
        Gui::WorkspacePage *azure = m_window->workspace(EngineId::Azure);
        Gui::WorkspacePage *argos = m_window->workspace(EngineId::Argos);
        m_window->setActiveWorkspace(EngineId::Azure);
        azure->showResultView();
        argos->textPane()->setPlainText(u"untouched"_s);

        // Both files arrive in one answer, a first and b second, and are read in that order.
        m_answers.append({{a, b}, 1});
        m_window->loadAction()->trigger();
        QVERIFY(waitForLoad());

        QCOMPARE(m_requests.size(), 1);
        QCOMPARE(m_requests[0].kind, FileDialogRequest::Kind::Open);
        QCOMPARE(m_requests[0].objectName, u"OpenDialog1"_s);
        // The expected filters depend on whether the office converter program is found on this
        // machine, so the test holds with or without it.
        QCOMPARE(m_requests[0].filters, Gui::FileCommands::loadFilters(
                                            !Formats::OfficeConverter::findProgram().isEmpty()));
        QCOMPARE(m_requests[0].defaultSuffix, u"txt"_s);
        QVERIFY(!azure->isResultView());
        // "1\n2\n" and "3\n" give "1\n2\n3": each file's trailing line break adds no empty line,
        // and the files follow one another with no gap.
        QCOMPARE(azure->textPane()->toPlainText(), u"1\n2\n3"_s);
        QCOMPARE(argos->textPane()->toPlainText(), u"untouched"_s);
        QVERIFY(m_messages.isEmpty());
    }

    // The first filter shows every file the program reads; the LibreOffice formats only
    // where LibreOffice can convert them. The two filters of old follow unchanged.
    void loadFiltersNameEveryReadableExtension_data() {
        QTest::addColumn<bool>("libreOffice");
        QTest::addColumn<QString>("first");
        QTest::newRow("without LibreOffice")
            << false
            << u"All Supported Files (*.txt *.csv *.lang.txt *.docx *.xlsx *.pptx *.odp)"_s;
        QTest::newRow("with LibreOffice")
            << true
            << u"All Supported Files (*.txt *.csv *.lang.txt *.docx *.xlsx *.pptx *.odp *.doc "
               u"*.xls *.odt *.ods *.ppt)"_s;
    }
    // The first filter comes from the data row. The remaining two are fixed and the same whether
    // LibreOffice is present or not.
    void loadFiltersNameEveryReadableExtension() {
        QFETCH(bool, libreOffice);
        QFETCH(QString, first);
        QCOMPARE(Gui::FileCommands::loadFilters(libreOffice),
                 (QStringList{first, u"Text Files (*.txt *.doc *.docx *.xls *.xlsx)"_s,
                              u"Any File (*)"_s}));
    }

    void cancelledLoadKeepsThePane() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->textPane()->setPlainText(u"kept"_s);
        // No answer is queued, so the dialog hook returns the default answer. That ends the
        // command after one request, without starting a load.
        m_window->loadAction()->trigger();
        QCOMPARE(m_requests.size(), 1);
        QVERIFY(!m_commands->isLoading());
        QCOMPARE(page->textPane()->toPlainText(), u"kept"_s);
    }

    // The file holds an empty line and a line of two spaces. Unchecked, both are dropped ("a\nb");
    // checked, both are kept as they were.
    void preserveEmptyLinesDecidesBlankLines() {
        const QString path = write(u"blank.txt"_s, "a\n\n  \nb\n");
        m_window->findChild<QAction *>(u"PreserveEmptyLines1"_s)->setChecked(false);
        m_commands->loadFiles({path});
        QVERIFY(waitForLoad());
        QCOMPARE(m_window->activeWorkspace()->textPane()->toPlainText(), u"a\nb"_s);
        m_window->findChild<QAction *>(u"PreserveEmptyLines1"_s)->setChecked(true);
        m_commands->loadFiles({path});
        QVERIFY(waitForLoad());
        QCOMPARE(m_window->activeWorkspace()->textPane()->toPlainText(), u"a\n\n  \nb"_s);
    }

    void droppedFilesGoToTheActiveWorkspaceInDropOrder() {
        const QString first = write(u"first.txt"_s, "one\n");
        const QString second = write(u"second.txt"_s, "two\n");
        m_window->setActiveWorkspace(EngineId::OpenAI);
        Gui::WorkspacePage *page = m_window->workspace(EngineId::OpenAI);
        page->showResultView();

        QMimeData data;
        // The URLs are given second first. The pane must show "two\none", so files are read in the
        // drop's order, not by name.
        data.setUrls({QUrl::fromLocalFile(second), QUrl::fromLocalFile(first)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // The window must accept the drag enter event; otherwise the drop that follows would not
        // be delivered to it.
        QApplication::sendEvent(m_window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &drop);
        QVERIFY(drop.isAccepted());
        QVERIFY(waitForLoad());
        QVERIFY(!page->isResultView());
        QCOMPARE(page->textPane()->toPlainText(), u"two\none"_s);
    }

    // A failing file is reported by name; the lines before it stay, the files after it are
    // not read.
    void failureKeepsEarlierLines() {
        const QString good = write(u"good.txt"_s, "kept\n");
        const QString missing = m_files.filePath(u"missing.txt"_s);
        const QString later = write(u"later.txt"_s, "never\n");
        m_commands->loadFiles({good, missing, later});
        // The status is read before waitForLoad. Loading continues in the background, and while
        // the first file is read the status names it with native separators.
        QCOMPARE(m_window->statusText(1),
                 u"Loading File \"%1\"..."_s.arg(QDir::toNativeSeparators(good)));
        QVERIFY(waitForLoad());
        // good.txt's "kept" remains. later.txt's "never" is absent because reading stops at the
        // missing file.
        QCOMPARE(m_window->activeWorkspace()->textPane()->toPlainText(), u"kept"_s);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.contains(u"missing.txt"_s), qPrintable(m_messages[0].text));
        // The loading status is cleared once the load ends, even though it ended in failure.
        QCOMPARE(m_window->statusText(1), QString());
    }

    void saveChoosesTheFormatByViewAndMarker() {
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        // The CSV separator follows the platform's list separator, so the expected CSV bytes are
        // built from it rather than written out.
        const QChar separator = Platform::listSeparator();

        // Text view: the pane text, UTF-8 with a byte-order mark.
        page->textPane()->setPlainText(u"Hello.\nGrüße"_s);
        const QString paneFile = m_files.filePath(u"pane.txt"_s);
        m_answers.append({{paneFile}, 1});
        m_window->saveAction()->trigger();
        // The text view offers TXT alone, and encoding index 1, the UTF-8 choice, is what a fresh
        // dialog offers.
        QCOMPARE(m_requests.last().objectName, u"SaveDialog1"_s);
        QCOMPARE(m_requests.last().filters, QStringList{u"TXT File (*.txt)"_s});
        QCOMPARE(m_requests.last().defaultSuffix, u"txt"_s);
        QCOMPARE(m_requests.last().encodingIndex, 1);
        // The expected bytes also end lines with \r\n, even though the pane holds a bare \n.
        QCOMPARE(readTestFile(paneFile), QByteArray("\xEF\xBB\xBFHello.\r\nGr\xC3\xBC\xC3\x9F"
                                                    "e"));

        // Result view: CSV or TXT by the name; the ANSI choice is remembered.
        page->rows()->setRows({{u"a;b"_s, u"x"_s}, {u"c"_s, u"é"_s}});
        page->showResultView();
        // After the Chr10Only1 action, the expected result files below end each line with a bare
        // \n.
        m_window->findChild<QAction *>(u"Chr10Only1"_s)->trigger();
        // The upper-case ".CSV" still selects CSV, so the suffix is matched without regard to
        // case.
        const QString csv = m_files.filePath(u"result.CSV"_s);
        m_answers.append({{csv}, 0});
        m_window->saveAction()->trigger();
        QCOMPARE(m_requests.last().filters,
                 (QStringList{u"CSV File (*.csv)"_s, u"TXT File (*.txt)"_s, u"TMX File (*.tmx)"_s,
                              u"XLIFF File (*.xlf)"_s}));
        QCOMPARE(m_requests.last().defaultSuffix, u"csv"_s);
        const QByteArray sep = QString(separator).toLatin1();
        // "a;b" is quoted only when ';' is also the separator. Example: with ',' as separator the
        // first row is written as a;b,x.
        const QByteArray quoted = separator == u';' ? QByteArray("\"a;b\"") : QByteArray("a;b");
        QCOMPARE(readTestFile(csv), quoted + sep + "x\nc" + sep + "\xE9\n");

        const QString txt = m_files.filePath(u"result.txt"_s);
        m_answers.append({{txt}, 0});
        m_window->saveAction()->trigger();
        QCOMPARE(m_requests.last().encodingIndex, 0);
        // The dialog proposes the last saved name, result.CSV, and encoding 0, the ANSI choice
        // answered on that save.
        QCOMPARE(m_requests.last().fileName, csv);
        // A TXT save from the result view writes only the translation column: "x" and "é", with no
        // source text.
        QCOMPARE(readTestFile(txt), QByteArray("x\n\xE9\n"));

        // After a language file: entries, UTF-8 with mark and CR LF whatever was chosen.
        const QString lang = write(u"German.lang.txt"_s, "{Yes}\n{No}Nein\n");
        m_commands->loadFiles({lang});
        QVERIFY(waitForLoad());
        QCOMPARE(m_commands->languageFileMarker(), u".lang.txt"_s);
        QCOMPARE(page->textPane()->toPlainText(), u"Yes"_s);
        page->rows()->setRows({{u"Yes"_s, u"Ja"_s}});
        page->showResultView();
        const QString out = m_files.filePath(u"out.lang.txt"_s);
        // The answer asks for encoding 0, yet the expected file is UTF-8 with a mark and CR LF,
        // because language files ignore the choice.
        m_answers.append({{out}, 0});
        m_window->saveAction()->trigger();
        QCOMPARE(m_requests.last().filters, QStringList{u"TXT File (*.txt)"_s});
        QCOMPARE(readTestFile(out), QByteArray("\xEF\xBB\xBF{Yes}Ja\r\n"));

        // Plain text again: the results' formats are back.
        m_commands->loadFiles({txt});
        QVERIFY(waitForLoad());
        page->showResultView();
        m_window->saveAction()->trigger(); // cancelled
        QCOMPARE(m_requests.last().filters.size(), 4);
    }

    // File > "Open Document...": the segments become the pane's lines; "Save..." in the
    // result view offers the document's format first and writes the translated document,
    // unless the lines no longer match the document.
    void documentOpenedTranslatedAndSaved() {
        // A .docx fixture from the source tree is used because the test needs a real document
        // whose segments are known.
        const QString input = QStringLiteral(MIRELUND_FIXTURES_DIR "/documents/report.docx");
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        page->showResultView();
        auto *open = m_window->findChild<QAction *>(u"OpenDocument1"_s);
        QVERIFY(open);
        // Opening a document switches the page from result view to text view, with one pane line
        // per segment.
        m_answers.append({{input}, 1});
        open->trigger();
        QVERIFY(waitForLoad());
        QCOMPARE(m_requests.last().objectName, u"OpenDocumentDialog1"_s);
        QVERIFY(!page->isResultView());
        const QStringList lines = page->textPane()->toPlainText().split(u'\n');
        QCOMPARE(lines.first(), u"Plain paragraph"_s);
        QCOMPARE(lines.last(), u"Comment text"_s);
        QVERIFY(m_messages.isEmpty());

        QList<Batch::Row> rows;
        // Each row gets the "ES " prefix, so the saved document's first segment can be checked for
        // it.
        for (const QString &line : lines)
            rows.append({line, u"ES "_s + line});
        page->rows()->setRows(rows);
        page->showResultView();
        const QString output = m_files.filePath(u"report.es.docx"_s);
        // The answer names report.es.docx, which differs from the proposed name, so the proposal
        // and the written file are checked separately.
        m_answers.append({{output}, 1});
        m_window->saveAction()->trigger();
        // Every result format stays on offer; the encoding choice only where it applies.
        QCOMPARE(
            m_requests.last().filters,
            (QStringList{u"Word Document (*.docx)"_s, u"CSV File (*.csv)"_s, u"TXT File (*.txt)"_s,
                         u"TMX File (*.tmx)"_s, u"XLIFF File (*.xlf)"_s}));
        // DOCX is missing from encodingFilters, so the encoding choice is shown only for CSV and
        // TXT.
        QCOMPARE(m_requests.last().encodingFilters,
                 (QStringList{u"CSV File (*.csv)"_s, u"TXT File (*.txt)"_s}));
        QCOMPARE(m_requests.last().defaultSuffix, u"docx"_s);
        // Beside the document, named after it and the target language.
        QCOMPARE(m_requests.last().fileName,
                 QFileInfo(input).absolutePath() + u"/report-"_s +
                     Engines::languageCodeOf(page->toEntry()).toLower() + u".docx"_s);
        // The window title names the opened document, not the file just saved.
        QCOMPARE(m_window->windowTitle(), u"report.docx - TELVARO - Mirelund"_s);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QString error;
        const auto translated = Formats::TranslatableDocument::open(output, &error);
        QVERIFY2(translated, qPrintable(error));
        QCOMPARE(translated->segments().first(), u"ES Plain paragraph"_s);
        QCOMPARE(translated->segments().size(), lines.size());

        // TXT still works after the lines were edited; the document is refused.
        rows.removeAt(1);
        page->rows()->setRows(rows);
        const QString refused = m_files.filePath(u"edited.docx"_s);
        m_answers.append({{refused}, 1});
        m_window->saveAction()->trigger();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.contains(u"no longer match"_s), qPrintable(m_messages[0].text));
        // The refused save reports and writes nothing, not even an empty file.
        QVERIFY(!QFileInfo::exists(refused));
        const QString txt = m_files.filePath(u"edited.txt"_s);
        m_answers.append({{txt}, 1});
        m_window->saveAction()->trigger();
        // The message count stays at 1, showing that the TXT save reported nothing.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(readTestFile(txt).startsWith("ES Plain paragraph"));

        // Another workspace knows nothing of the document.
        const auto own = EngineId(m_window->activePageIndex());
        m_window->setActiveWorkspace(own == EngineId::Azure ? EngineId::Apertium : EngineId::Azure);
        m_window->activeWorkspace()->showResultView();
        m_window->saveAction()->trigger(); // cancelled
        QCOMPARE(m_requests.last().filters,
                 (QStringList{u"CSV File (*.csv)"_s, u"TXT File (*.txt)"_s, u"TMX File (*.tmx)"_s,
                              u"XLIFF File (*.xlf)"_s}));
        // The original workspace is made active again so the damaged-document step works on the
        // page that holds "kept".
        m_window->setActiveWorkspace(own);

        // A damaged document is reported and leaves the pane alone.
        const QString broken = write(u"broken.xlsx"_s, "not a workbook");
        page->textPane()->setPlainText(u"kept"_s);
        m_answers.append({{broken}, 1});
        open->trigger();
        QVERIFY(waitForLoad());
        // There are two messages: the earlier refusal plus this one naming broken.xlsx.
        QCOMPARE(m_messages.size(), 2);
        QVERIFY2(m_messages[1].text.contains(u"broken.xlsx"_s), qPrintable(m_messages[1].text));
        QCOMPARE(page->textPane()->toPlainText(), u"kept"_s);
    }

    // ANSI keeps only what its code page holds: before characters turn into "?", the user is
    // asked, told how many and which, and offered UTF-8.
    void ansiSaveWarnsBeforeLosingCharacters_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encodingNextTime");
        QTest::newRow("UTF-8 instead") << int(QMessageBox::Yes)
                                       << QByteArray("\xE6\x97\xA5\xE6\x9C\xAC\n\xE6\x97\xA5"
                                                     "a\n")
                                       << 1;
        QTest::newRow("ANSI all the same") << int(QMessageBox::No) << QByteArray("??\n?a\n") << 0;
        QTest::newRow("cancelled") << int(QMessageBox::Cancel) << QByteArray() << 0;
    }
    // The data row supplies the answer to the warning: Yes keeps UTF-8, No keeps ANSI, Cancel
    // writes nothing.
    void ansiSaveWarnsBeforeLosingCharacters() {
        QFETCH(int, answer);
        QFETCH(QByteArray, bytes);
        QFETCH(int, encodingNextTime);
        Gui::setMessageHook([this, answer](QWidget *, const Gui::MessageRequest &request) {
            m_messages.append(request);
            return QMessageBox::StandardButton(answer);
        });
        Gui::WorkspacePage *page = m_window->activeWorkspace();
        // The translations hold three characters ANSI cannot store, 日 and 本 in the first row and 日
        // in the second, hence "3 of its characters".
        page->rows()->setRows({{u"Japan"_s, u"日本"_s}, {u"Day"_s, u"日a"_s}});
        page->showResultView();
        m_window->findChild<QAction *>(u"Chr10Only1"_s)->trigger();
        const QString path = m_files.filePath(u"japanese.txt"_s);
        // The file is removed first, so a cancel can be detected by its absence even when data
        // rows share a name.
        QFile::remove(path);
        m_answers.append({{path}, 0});
        m_window->saveAction()->trigger();

        QCOMPARE(m_messages.size(), 1);
        const Gui::MessageRequest &question = m_messages.constFirst();
        QCOMPARE(question.icon, QMessageBox::Warning);
        // Index 0 of encodingNames is the ANSI entry. This matches the answer 0 used throughout as
        // the ANSI choice.
        const QString ansi = Gui::encodingNames().constFirst();
        QVERIFY(ansi.startsWith(u"ANSI (Windows-"));
        QVERIFY2(
            question.text.contains(u"\"japanese.txt\" would be saved in %1, which has no "
                                   u"place for 3 of its characters, such as \"日本\""_s.arg(ansi)),
            qPrintable(question.text));
        QCOMPARE(question.buttonCaptions,
                 (QStringList{u"Save as UTF-8"_s, u"Save as ANSI"_s, u"Cancel"_s}));
        // Only Cancel leaves bytes empty, and only then must the file not exist.
        QCOMPARE(QFileInfo::exists(path), !bytes.isEmpty());
        if (!bytes.isEmpty())
            QCOMPARE(readTestFile(path), bytes);
        // The dialog offers next time what was written this time.
        m_window->saveAction()->trigger(); // cancelled
        // Choosing "Save as UTF-8" makes the next dialog offer index 1; ANSI and Cancel leave it
        // at 0.
        QCOMPARE(m_requests.last().encodingIndex, encodingNextTime);
    }

    // "Save..." starts beside the loaded file, with a name that does not replace it.
    void saveProposesANameBesideTheSource() {
        const QString source = write(u"notes.txt"_s, "Hello.\n");
        // Azure is set explicitly because the proposed name and title depend on the workspace
        // whose pane received the file.
        Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
        m_window->setActiveWorkspace(EngineId::Azure);
        m_commands->loadFiles({source});
        QVERIFY(waitForLoad());
        QCOMPARE(m_window->windowTitle(), u"notes.txt - TELVARO - Mirelund"_s);
        page->rows()->setRows({{u"Hello."_s, u"Hallo."_s}});
        page->showResultView();
        m_window->saveAction()->trigger(); // cancelled
        // The proposal sits next to notes.txt with the target language's code added. It uses .csv
        // because the page is in result view, so notes.txt is never offered for overwriting.
        QCOMPARE(m_requests.last().fileName,
                 QFileInfo(source).absolutePath() + u"/notes-"_s +
                     Engines::languageCodeOf(page->toEntry()).toLower() + u".csv"_s);
        // Another tab has no file: its title is the program's alone.
        m_window->setActiveWorkspace(EngineId::OpenAI);
        QCOMPARE(m_window->windowTitle(), u"TELVARO - Mirelund"_s);
        // After New, returning to Azure also shows the bare program title: the loaded file's name
        // is gone.
        m_window->newAction()->trigger();
        m_window->setActiveWorkspace(EngineId::Azure);
        QCOMPARE(m_window->windowTitle(), u"TELVARO - Mirelund"_s);
    }

    void failedSaveIsReported() {
        m_window->activeWorkspace()->textPane()->setPlainText(u"x"_s);
        // The folder path does not exist, so the write fails, and the report must name the file.
        m_answers.append({{m_files.filePath(u"no/such/folder/x.txt"_s)}, 1});
        m_window->saveAction()->trigger();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].text.contains(u"x.txt"_s), qPrintable(m_messages[0].text));
    }

private:
    // Writes the bytes into m_files and returns the full path, through the shared test helper.
    QString write(const QString &name, const QByteArray &bytes) {
        return writeTestFile(m_files, name, bytes);
    }
    bool waitForLoad() {
        // If no load is running, whether it finished synchronously or never started, there is no
        // signal left to wait for, so this returns at once.
        if (!m_commands->isLoading())
            return true;
        QSignalSpy spy(m_commands, &Gui::FileCommands::loadFinished);
        // Returns false if loadFinished does not arrive within ten seconds; callers wrap the call
        // in QVERIFY.
        return spy.wait(10000);
    }

    // A separate folder for program data, so written settings cannot mix with the test files in
    // m_files.
    QTemporaryDir m_dataDir;
    QTemporaryDir m_files;
    std::unique_ptr<Gui::MainWindow> m_window;
    // Returned by installFileCommands for the current window and replaced in each init.
    Gui::FileCommands *m_commands = nullptr;
    // Every file dialog request in the order it was made; tests read the latest with last().
    QList<FileDialogRequest> m_requests;
    // Queued answers for the dialog hook, consumed from the front.
    QList<FileDialogAnswer> m_answers;
    // Every message box request, kept so tests can count reports and read their text.
    QList<Gui::MessageRequest> m_messages;
};

QTEST_MAIN(FileCommandsTest)
#include "tst_filecommands.moc"
