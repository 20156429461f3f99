// The glossary in the window: Options > "Glossary..." edits the pair's glossary (add, edit,
// delete, sort, search, import, export), and a run of that pair honours it.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "batch/rowmodel.h"
#include "fakehttpserver.h"
#include "fakeservices.h"
#include "filedialogs.h"
#include "glossary/glossarystore.h"
#include "glossarycommands.h"
#include "glossarydialog.h"
#include "glossaryterms.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "runcontroller.h"
#include "testfiles.h"
#include "workspacepage.h"

using namespace Qt::StringLiterals;
using Engines::EngineId;
using Gui::FileDialogAnswer;
using Gui::FileDialogRequest;
using Gui::GlossaryDialog;

// Each test gets a new main window with translation runs and glossary commands installed on it.
// Message boxes and file dialogs go through hooks that record what was asked, so nothing waits on
// a user. A local fake HTTP server stands in for the Azure endpoint, and the data folder is
// emptied after each test, so a test sees only the glossaries it saved itself.
class GlossaryCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorAddsEditsDeletesAndStores();
    void sortAndSearch();
    void importMergesAndExportWrites_data();
    void importMergesAndExportWrites();
    void badImportNamesFileAndLine();
    void emptySourceTermIsRefused();
    void runHonoursThePairsGlossary();
    void autoDetectHasNoGlossary();

private:
    // Activates the given engine's workspace and triggers the action named Glossary1, then returns
    // the dialog named GlossaryDialog1, or nullptr when either object is missing. The default
    // Azure page is the one init sets to English to German, the pair whose store keys are "en" and
    // "de".
    GlossaryDialog *openEditor(EngineId engine = EngineId::Azure);
    static void typeInto(QTableWidget *table, int row, int column, const QString &text);
    static QLineEdit *cellEditor(QTableWidget *table);
    static void typeIntoOpenCell(QTableWidget *table, const QString &text);
    // Gives one string per row of the given column: the item text, or "x" and "" for a checked and
    // an unchecked item at or past KeepColumn. With visibleOnly, rows hidden by the search field
    // are skipped.
    static QStringList column(const QTableWidget *table, int column, bool visibleOnly = false);

    // Temporary folder that the data-dir variable points at; cleanup empties and recreates it, so
    // glossaries stored by one test never reach the next.
    QTemporaryDir m_dataDir;
    // Listens once for the whole test case and its URL becomes the Azure endpoint, while init
    // resets its handler and the requests it recorded before each test.
    FakeHttpServer m_server;
    std::unique_ptr<Gui::MainWindow> m_window;
    // Both are set anew in init from the install calls on that test's window.
    Gui::RunController *m_runs = nullptr;
    Gui::GlossaryCommands *m_glossary = nullptr;
    // Every message box request the hook saw, in order; the hook answers Ok to each one.
    QList<Gui::MessageRequest> m_messages;
    // Every file dialog request, in order; tests read the last one to check which dialog the
    // command asked for.
    QList<FileDialogRequest> m_requests;
    // Queue of canned file dialog answers taken from the front; once it runs dry the hook returns
    // a default-constructed answer.
    QList<FileDialogAnswer> m_answers;
};

// These variables are set here, before init builds the first window, and hold for every test in
// the case.
void GlossaryCommandsTest::initTestCase() {
    QVERIFY(m_dataDir.isValid());
    qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    qputenv("MIRELUND_KEYRING", "off");
    // The server must be listening before urlText is read, since that text is what the Azure
    // endpoint variable receives.
    QVERIFY(m_server.listen());
    qputenv("MIRELUND_AZURE_ENDPOINT", m_server.urlText().toUtf8());
}

void GlossaryCommandsTest::init() {
    m_messages.clear();
    m_requests.clear();
    m_answers.clear();
    m_server.clearRequests();
    // The Azure fake is put back before each test, so a handler changed in one test cannot carry
    // over into the next.
    m_server.setHandler(FakeServices::azure());
    // Answers Ok without showing anything and keeps the request, so tests can check its icon,
    // title and text afterwards.
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return QMessageBox::Ok;
    });
    // Pops the next canned answer, so a test can script several dialogs in a row, for example an
    // export and then an import of the same file.
    Gui::setFileDialogHook([this](QWidget *, const FileDialogRequest &request) {
        m_requests.append(request);
        return m_answers.isEmpty() ? FileDialogAnswer{} : m_answers.takeFirst();
    });
    // Runs and glossary commands are installed on the window before it is shown; m_runs is what
    // runHonoursThePairsGlossary spies on for runFinished.
    m_window = std::make_unique<Gui::MainWindow>();
    m_runs = Gui::installTranslationRuns(*m_window);
    m_glossary = Gui::installGlossaryCommands(*m_window);
    m_window->show();
    // Mouse clicks and key presses in the tests need a shown, mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // findText looks the entry up by its text; were it missing, setCurrentIndex(-1) would leave
    // the box with no entry and the tests would not find the en to de pair.
    Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
    page->fromBox()->setCurrentIndex(page->fromBox()->findText(u"English [en]"_s));
    page->toBox()->setCurrentIndex(page->toBox()->findText(u"German [de]"_s));
}

// The window is destroyed while the hooks still point at this test's lists; then the hooks are
// cleared and the data folder is emptied and recreated for the next test.
void GlossaryCommandsTest::cleanup() {
    m_window.reset();
    Gui::setMessageHook({});
    Gui::setFileDialogHook({});
    QDir(m_dataDir.path()).removeRecursively();
    QDir().mkpath(m_dataDir.path());
}

GlossaryDialog *GlossaryCommandsTest::openEditor(EngineId engine) {
    m_window->setActiveWorkspace(engine);
    QAction *action = m_window->findChild<QAction *>(u"Glossary1"_s);
    // A missing action gives nullptr, which the callers' QVERIFY(dialog) then reports.
    if (!action)
        return nullptr;
    action->trigger();
    return m_window->findChild<GlossaryDialog *>(u"GlossaryDialog1"_s);
}

// The editor of the cell being edited.
QLineEdit *GlossaryCommandsTest::cellEditor(QTableWidget *table) {
    // The delegate's QLineEdit is a child of the viewport. Only a visible one counts, since an
    // editor closed by Enter can linger until its deferred deletion. Gives nullptr when no cell is
    // open.
    for (QLineEdit *line : table->viewport()->findChildren<QLineEdit *>())
        if (line->isVisible())
            return line;
    return nullptr;
}

// Types into the cell being edited and commits with Enter, as a user does.
void GlossaryCommandsTest::typeIntoOpenCell(QTableWidget *table, const QString &text) {
    QLineEdit *line = cellEditor(table);
    // A QVERIFY failure here returns only from this helper; the calling test goes on running.
    QVERIFY(line);
    // Selecting first makes the typed text replace the cell instead of adding to it: editing
    // "Faktura" and typing "Rechnung" leaves "Rechnung", not "FakturaRechnung".
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop; the closed editor then goes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Makes the cell current, opens its editor and types into it. On an item without ItemIsEditable,
// editItem opens nothing, so typeIntoOpenCell's QVERIFY fails.
void GlossaryCommandsTest::typeInto(QTableWidget *table, int row, int column, const QString &text) {
    table->setCurrentCell(row, column);
    table->editItem(table->item(row, column));
    typeIntoOpenCell(table, text);
}

// Every cell of the column must have an item, since item is dereferenced without a check.
QStringList GlossaryCommandsTest::column(const QTableWidget *table, int column, bool visibleOnly) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (visibleOnly && table->isRowHidden(row))
            continue;
        const QTableWidgetItem *item = table->item(row, column);
        // Check-box columns are told apart from text columns only by index, so any column placed
        // at or past KeepColumn is read as a check box too.
        texts.append(column >= GlossaryDialog::KeepColumn
                         ? (item->checkState() == Qt::Checked ? u"x"_s : u""_s)
                         : item->text());
    }
    return texts;
}

// Builds three rows through the Add, Edit and Delete buttons, then checks what accept writes to
// the store and what a newly opened dialog reads back.
void GlossaryCommandsTest::editorAddsEditsDeletesAndStores() {
    GlossaryDialog *dialog = openEditor();
    QVERIFY(dialog);
    // The title ends with the two language names of the pair init set in the From and To boxes.
    QVERIFY(dialog->windowTitle().endsWith(u"English \u2192 German"_s));
    QTableWidget *table = dialog->table();
    // The dialog starts empty because cleanup wiped the data folder after the previous test.
    QCOMPARE(table->rowCount(), 0);

    auto *add = dialog->findChild<QPushButton *>(u"GlossaryAdd1"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    // Add opens an editor on the new row's source cell, so typing goes straight into it.
    typeIntoOpenCell(table, u"invoice"_s);
    typeInto(table, 0, GlossaryDialog::TargetColumn, u"Faktura"_s);
    QCOMPARE(table->item(0, GlossaryDialog::TargetColumn)->text(), u"Faktura"_s);
    QTest::mouseClick(add, Qt::LeftButton);
    typeIntoOpenCell(table, u"Mirelund"_s);
    // The check box is set directly rather than clicked.
    table->item(1, GlossaryDialog::KeepColumn)->setCheckState(Qt::Checked);
    QTest::mouseClick(add, Qt::LeftButton);
    typeIntoOpenCell(table, u"obsolete"_s);

    // Edit changes the current row's term; Delete removes the selected row.
    table->setCurrentCell(0, GlossaryDialog::TargetColumn);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryEdit1"_s), Qt::LeftButton);
    typeIntoOpenCell(table, u"Rechnung"_s);
    // Row 2 holds "obsolete", the third row added.
    table->selectRow(2);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryDelete1"_s), Qt::LeftButton);
    // A kept term shows itself as its target, and cannot be edited there.
    QCOMPARE(table->item(1, GlossaryDialog::TargetColumn)->text(), u"Mirelund"_s);
    QVERIFY(!(table->item(1, GlossaryDialog::TargetColumn)->flags() & Qt::ItemIsEditable));

    // finished is emitted once when accept saves and closes; in emptySourceTermIsRefused the same
    // kind of spy stays at 0.
    QSignalSpy closed(dialog, &QDialog::finished);
    dialog->accept();
    QCOMPARE(closed.size(), 1);
    QVERIFY(m_messages.isEmpty());
    // A separate store reads the en to de glossary from the data folder, so this checks what
    // accept wrote rather than what the table shows; terms come back in row order.
    const auto stored = Glossary::GlossaryStore().load(u"en"_s, u"de"_s);
    QVERIFY(stored.ok());
    QCOMPARE(stored.terms.size(), 2);
    QCOMPARE(stored.terms.at(0), (Glossary::Entry{u"invoice"_s, u"Rechnung"_s, false}));
    // The kept term is stored with its source as its target.
    QCOMPARE(stored.terms.at(1), (Glossary::Entry{u"Mirelund"_s, u"Mirelund"_s, false}));

    // Open again: what was stored comes back.
    dialog = openEditor();
    QCOMPARE(column(dialog->table(), GlossaryDialog::SourceColumn),
             (QStringList{u"invoice"_s, u"Mirelund"_s}));
    QCOMPARE(column(dialog->table(), GlossaryDialog::KeepColumn), (QStringList{u""_s, u"x"_s}));
    dialog->reject();
}

// Seeds four terms through the store, sorts the table by source and then by target, and filters it
// with the search field.
void GlossaryCommandsTest::sortAndSearch() {
    // Each string is "source=target"; "Mirelund=" has an empty target.
    const Glossary::TermList terms = glossaryTerms(
        {u"ticket=Vorgang"_s, u"invoice=Rechnung"_s, u"Mirelund="_s, u"bill=Rechnung"_s});
    QString error;
    QVERIFY(Glossary::GlossaryStore().save(u"en"_s, u"de"_s, terms, &error));
    GlossaryDialog *dialog = openEditor();
    QTableWidget *table = dialog->table();
    table->sortByColumn(GlossaryDialog::SourceColumn, Qt::AscendingOrder);
    // The order ignores case: "Mirelund" sorts between "invoice" and "ticket", where a plain
    // code-point order would put the capital M first.
    QCOMPARE(column(table, GlossaryDialog::SourceColumn),
             (QStringList{u"bill"_s, u"invoice"_s, u"Mirelund"_s, u"ticket"_s}));
    table->sortByColumn(GlossaryDialog::TargetColumn, Qt::DescendingOrder);
    // Only the first row is checked: "Vorgang" is the largest target, and the two rows tied on
    // "Rechnung" follow in an order not checked here.
    QCOMPARE(column(table, GlossaryDialog::TargetColumn).constFirst(), u"Vorgang"_s);

    // "rech" leaves the two rows whose target is "Rechnung", so the match ignores case.
    QTest::keyClicks(dialog->searchField(), u"rech"_s);
    QCOMPARE(column(table, GlossaryDialog::SourceColumn, true).size(), 2);
    dialog->searchField()->clear();
    // Clearing the field shows all four rows again.
    QCOMPARE(column(table, GlossaryDialog::SourceColumn, true).size(), 4);
    dialog->reject();
}

// The same CSV is imported for each row; only the export file's suffix differs.
void GlossaryCommandsTest::importMergesAndExportWrites_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("csv") << u"csv"_s;
    QTest::newRow("tbx") << u"tbx"_s;
}

// Imports three CSV lines, exports them to a file with the row's suffix, then imports that file
// into an emptied table and compares the entries.
void GlossaryCommandsTest::importMergesAndExportWrites() {
    QFETCH(QString, suffix);
    const QString csv = m_dataDir.filePath(u"in.csv"_s);
    writeTestFile(csv, "invoice,Rechnung\nticket,Vorgang,ignore case\nMirelund,\n");
    GlossaryDialog *dialog = openEditor();
    m_answers = {FileDialogAnswer{{csv}, 1}};
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryImport1"_s), Qt::LeftButton);
    // The request records the object name of the dialog that the import asked for.
    QCOMPARE(m_requests.constLast().objectName, u"GlossaryImportDialog1"_s);
    QCOMPARE(m_messages.constLast().text, u"3 entries imported."_s);
    // "Mirelund," with its empty target comes back with its source as target, like a kept term.
    QCOMPARE(column(dialog->table(), GlossaryDialog::TargetColumn),
             (QStringList{u"Rechnung"_s, u"Vorgang"_s, u"Mirelund"_s}));
    // Only the line with the "ignore case" field gets the check.
    QCOMPARE(column(dialog->table(), GlossaryDialog::IgnoreCaseColumn),
             (QStringList{u""_s, u"x"_s, u""_s}));

    // Exported and imported again into an emptied table: the same entries.
    const QString out = m_dataDir.filePath(u"out."_s + suffix);
    m_answers = {FileDialogAnswer{{out}, 1}};
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryExport1"_s), Qt::LeftButton);
    QVERIFY(QFile::exists(out));
    Glossary::TermList before, after;
    QStringList notices;
    QString problem;
    // entries() reads the table into a TermList and gives false with a problem text on bad rows;
    // before holds what was just exported.
    QVERIFY(dialog->entries(&before, &notices, &problem));
    // Emptying the table means the re-imported rows come from the file alone, since import merges
    // into the rows already there.
    dialog->setEntries({});
    m_answers = {FileDialogAnswer{{out}, 1}};
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryImport1"_s), Qt::LeftButton);
    QVERIFY(dialog->entries(&after, &notices, &problem));
    // The round trip through the file must give back the same entries.
    QCOMPARE(after.entries(), before.entries());
    dialog->reject();
}

void GlossaryCommandsTest::badImportNamesFileAndLine() {
    const QString csv = m_dataDir.filePath(u"bad.csv"_s);
    writeTestFile(csv, "invoice,Rechnung\nticket,Vorgang,sometimes\n");
    GlossaryDialog *dialog = openEditor();
    m_answers = {FileDialogAnswer{{csv}, 1}};
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryImport1"_s), Qt::LeftButton);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.constFirst().icon, QMessageBox::Warning);
    // The path is compared in native form, so the check holds whichever separator the platform
    // uses.
    QVERIFY2(
        m_messages.constFirst().text.startsWith(QDir::toNativeSeparators(csv) + u", line 2:"_s),
        qPrintable(m_messages.constFirst().text));
    QCOMPARE(dialog->table()->rowCount(), 0); // all or nothing
    dialog->reject();
}

// A source made only of spaces counts as empty: accept keeps the dialog open, reports the row
// counted from 1 and writes no file.
void GlossaryCommandsTest::emptySourceTermIsRefused() {
    GlossaryDialog *dialog = openEditor();
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"GlossaryAdd1"_s), Qt::LeftButton);
    typeIntoOpenCell(dialog->table(), u"   "_s);
    typeInto(dialog->table(), 0, GlossaryDialog::TargetColumn, u"Rechnung"_s);
    QSignalSpy closed(dialog, &QDialog::finished);
    dialog->accept();
    QCOMPARE(closed.size(), 0); // stays open with the row selected
    QCOMPARE(m_messages.constLast().text, u"Row 1 has a target term but no source term."_s);
    // pathFor gives the file the store would use for en to de; it must not exist after the refused
    // accept.
    QVERIFY(!QFile::exists(Glossary::GlossaryStore().pathFor(u"en"_s, u"de"_s)));
    dialog->reject();
}

// Saves one glossary term for en to de, fills the Azure credentials and two lines, runs a
// translation and checks each row's result.
void GlossaryCommandsTest::runHonoursThePairsGlossary() {
    Glossary::TermList terms;
    terms.add({u"invoice"_s, u"Rechnung"_s});
    QString error;
    QVERIFY(Glossary::GlossaryStore().save(u"en"_s, u"de"_s, terms, &error));
    m_window->setActiveWorkspace(EngineId::Azure);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::Azure);
    page->setFieldValue(u"AzureKey"_s, u"azure-test-key"_s);
    page->setFieldValue(u"AzureRegion"_s, u"westeurope"_s);
    // Only the first line contains a glossary term; the second shows what an unlisted word does.
    page->textPane()->setPlainText(u"The invoice.\nThe bill."_s);
    QSignalSpy finished(m_runs, &Gui::RunController::runFinished);
    m_window->translateAction()->trigger();
    // The signal may already have fired before wait is reached, so the spy is checked first;
    // otherwise it waits up to 10 s.
    QVERIFY(!finished.isEmpty() || finished.wait(10000));
    // The fake service puts the target code and a colon before the text, so "invoice" arriving as
    // "Rechnung" shows the glossary was applied, while "bill", not in the glossary, passes
    // unchanged.
    QCOMPARE(page->rows()->translation(0), u"de:The Rechnung."_s);
    QCOMPARE(page->rows()->translation(1), u"de:The bill."_s);
}

// With the source box on Auto Detect there is no pair to key a glossary on, so the command opens
// no dialog and shows one message naming Auto Detect.
void GlossaryCommandsTest::autoDetectHasNoGlossary() {
    m_window->setActiveWorkspace(EngineId::OpenAI);
    Gui::WorkspacePage *page = m_window->workspace(EngineId::OpenAI);
    page->fromBox()->setCurrentIndex(0); // "Auto Detect"
    QAction *action = m_window->findChild<QAction *>(u"Glossary1"_s);
    action->trigger();
    // findChild without a name finds a GlossaryDialog of any object name.
    QVERIFY(!m_window->findChild<GlossaryDialog *>());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.constFirst().text.contains(u"Auto Detect"_s));
}

QTEST_MAIN(GlossaryCommandsTest)
#include "tst_glossarycommands.moc"
