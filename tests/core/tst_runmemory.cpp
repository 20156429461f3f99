// A run with the translation memory: what is sent, what is stored, and a memory that cannot
// be used.
#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "engines/rundriver.h"
#include "markednotation.h"
#include "memory/runmemory.h"
#include "runrecorder.h"
#include "scriptedengine.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Engines::RunDriver;
using Engines::RunOptions;
using Engines::RunOutcome;
using Memory::MemoryKey;
using Memory::MemoryStore;
using Memory::Origin;

namespace {

const MemoryKey Key{u"azure"_s, {}, u"en"_s, u"ja"_s};

// Builds options for a whole pane. Batch::splitLines cuts the text into lines. The from and to
// entries carry the same en and ja languages as Key, so stored entries written under Key are the
// ones this run can match.
RunOptions fullRun(Batch::RowModel *rows, const QString &pane) {
    RunOptions o;
    o.rows = rows;
    o.lines = Batch::splitLines(pane);
    o.fromEntry = u"English [en]"_s;
    o.toEntry = u"Japanese [ja]"_s;
    return o;
}

// Collects what one call of run() saw: the recorder's outcome, the lines the engine received, the
// memory's messages and each row's translation afterwards.
struct Run {
    RunOutcome outcome;
    QStringList sent;
    QStringList messages;
    QStringList translations;
};

} // namespace

class TestRunMemory : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_path;

    // Each call builds a fresh engine, driver, recorder and memory, so only the SQLite file at
    // m_path carries over from one run to the next. The message connection is made before open, so
    // a message sent while opening is caught too. If start or wait fails, the Run comes back with
    // a default outcome and empty lists.
    Run run(RunOptions options, int busyTimeoutMs = 1500,
            const std::function<void(ScriptedEngine &)> &configure = {}) {
        ScriptedEngine engine;
        if (configure)
            configure(engine);
        RunDriver driver;
        RunRecorder recorder(driver);
        Memory::RunMemory memory;
        Run result;
        connect(&memory, &Memory::RunMemory::message, this,
                [&result](const QString &text) { result.messages.append(text); });
        // prepare needs a memory that opened. When open fails, the run still starts, only without
        // the memory; the locked-memory test relies on this.
        if (memory.open(Key, m_path, busyTimeoutMs))
            memory.prepare(driver, options);
        if (!driver.start(&engine, options) || !recorder.wait())
            return result;
        result.outcome = recorder.outcome;
        result.sent = engine.sentLines;
        for (int i = 0; i < options.rows->rowCount(); ++i)
            result.translations.append(options.rows->translation(i));
        return result;
    }

private slots:
    // Runs before each test. The file name carries the test function's name, so every test gets
    // its own database inside the shared temporary directory.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"memory-%1.sqlite"_s.arg(QTest::currentTestFunction()));
    }

    void secondRunSendsNothing() {
        Batch::RowModel rows;
        // Five pane lines, one of them empty and one a repeat of "Hello.", lead to four lines sent
        // on the first run. The second run then finds all four rows in the memory.
        const QString pane = u"Hello.\nGood morning!\nHello.\n\nBye."_s;
        const Run first = run(fullRun(&rows, pane));
        QCOMPARE(first.outcome.kind, RunOutcome::Kind::Completed);
        QCOMPARE(first.outcome.rowsKnown, 0);
        QCOMPARE(first.sent.size(), 4);

        Batch::RowModel again;
        const Run second = run(fullRun(&again, pane));
        QCOMPARE(second.outcome.kind, RunOutcome::Kind::Completed);
        // Nothing sent, zero characters, the same translations and no messages: the second run is
        // served wholly from the file the first run filled.
        QCOMPARE(second.sent, QStringList());
        QCOMPARE(second.outcome.rowsKnown, 4);
        QCOMPARE(second.outcome.rowsTranslated, 4);
        QCOMPARE(second.outcome.sentCharacters, 0);
        QCOMPARE(second.translations, first.translations);
        QCOMPARE(second.messages, QStringList());
    }

    // A line's inline codes go into the memory with it, so a second run keeps the formatting
    // too; a translation that lost its codes (translated again in pieces, with a notice) is
    // not kept, and goes to the engine again.
    void codesAreRemembered() {
        // marked turns the brace form into a line with inline codes, and notation turns a
        // translation back, so the expectations can be written in brace form.
        const QString kept = marked(u"Press {f1}Save{/f1} now"_s);
        const QString lost = marked(u"Open {f1}the{/f1} menu"_s);
        const auto engine = [](ScriptedEngine &e) {
            e.setInlineForm(Engines::InlineForm::Tags);
            // A tagged line containing "menu" gets an answer with its tags stripped, so its codes
            // are lost. Every other line is echoed with '!', which gives "Open the menu!" when the
            // plain retry is sent.
            e.setScript([](const QString &line) {
                if (line.contains(u"menu"_s) && line.contains(u"<g"_s))
                    return Engines::LineResult::translated(u"Ouvrir le menu"_s);
                return Engines::LineResult::translated(line + u'!');
            });
        };
        Batch::RowModel rows;
        RunOptions options = fullRun(&rows, QString());
        options.lines = {kept, lost};
        const Run first = run(options, 1500, engine);
        QCOMPARE(notation(first.translations.at(0)), u"Press {f1}Save{/f1} now!"_s);
        QCOMPARE(notation(first.translations.at(1)), u"Open the menu!"_s);
        QVERIFY(!rows.rowNotice(1).isEmpty());

        Batch::RowModel again;
        options.rows = &again;
        const Run second = run(options, 1500, engine);
        // Only the kept line comes from the memory. The lost line repeats both sends: first with
        // its <g> tags, then as plain text.
        QCOMPARE(second.outcome.rowsKnown, 1);
        QCOMPARE(second.sent,
                 (QStringList{u"Open <g id=\"1\">the</g> menu"_s, u"Open the menu"_s}));
        QCOMPARE(second.translations.at(0), first.translations.at(0));
    }

    void onlyLinesNotInTheMemoryAreSent() {
        {
            MemoryStore store;
            QVERIFY(store.open(m_path));
            QVERIFY(store.store(Key, u"Good morning!"_s, u"おはよう"_s, Origin::Edited));
            // Same line for another variant of the engine: no help for this run.
            QVERIFY(store.store({u"azure"_s, u"other"_s, u"en"_s, u"ja"_s}, u"Hello."_s, u"x"_s,
                                Origin::Engine));
        }
        Batch::RowModel rows;
        const Run r = run(fullRun(&rows, u"Hello.\nGood morning!\nBye."_s));
        // "Hello." is stored only under the "other" variant, so it is still sent. sentCharacters
        // counts the two sent lines: 6 for "Hello." plus 4 for "Bye." gives 10.
        QCOMPARE(r.sent, (QStringList{u"Hello."_s, u"Bye."_s}));
        QCOMPARE(r.translations, (QStringList{u"Hello.!"_s, u"おはよう"_s, u"Bye.!"_s}));
        QCOMPARE(r.outcome.rowsKnown, 1);
        QCOMPARE(r.outcome.sentCharacters, 10);
    }

    void listTranslateAsksAgainAndReplaces() {
        {
            MemoryStore store;
            QVERIFY(store.open(m_path));
            QVERIFY(store.store(Key, u"Hello."_s, u"edited"_s, Origin::Edited));
        }
        Batch::RowModel rows;
        // Rows arrive already filled and the options carry no lines. Only row 0 is selected, so
        // "Bye." is not sent.
        rows.appendRow({u"Hello."_s, u"edited"_s});
        rows.appendRow({u"Bye."_s, u"old"_s});
        QItemSelectionModel selection(&rows);
        selection.select(rows.index(0, 0), QItemSelectionModel::Select);
        RunOptions options;
        options.rows = &rows;
        options.selectedOnly = RunDriver::prepareSelectedRows(&rows, &selection);
        options.selection = &selection;
        QVERIFY(options.selectedOnly);
        const Run r = run(options);
        QCOMPARE(r.sent, QStringList{u"Hello."_s});
        QCOMPARE(r.translations.constFirst(), u"Hello.!"_s);

        MemoryStore store;
        QVERIFY(store.open(m_path));
        // The selected line is sent again even though its stored entry is Edited, and the engine's
        // answer replaces that entry. value_or("-") turns a missing entry into a failing
        // comparison instead of an empty optional.
        QCOMPARE(store.lookup(Key, u"Hello."_s).value_or(u"-"_s), u"Hello.!"_s);
    }

    void lockedMemoryLetsTheRunGoOnWithoutIt() {
        {
            MemoryStore store;
            QVERIFY(store.open(m_path));
            QVERIFY(store.store(Key, u"Hello."_s, u"こんにちは"_s, Origin::Engine));
        }
        sqlite3 *other = nullptr;
        sqlite3_open(QFile::encodeName(m_path).constData(), &other);
        // In EXCLUSIVE locking mode, SQLite keeps the lock after COMMIT once the connection has
        // written. The no-op UPDATE takes that lock, so the file stays locked until sqlite3_close.
        QCOMPARE(sqlite3_exec(other,
                              "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                              "UPDATE entries SET time = time; COMMIT;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        Batch::RowModel rows;
        // A 100 ms busy timeout lets open give up quickly. Both lines are then sent, including the
        // stored "Hello.", and exactly one message explains why.
        const Run r = run(fullRun(&rows, u"Hello.\nBye."_s), 100);
        sqlite3_close(other);
        QCOMPARE(r.outcome.kind, RunOutcome::Kind::Completed);
        QCOMPARE(r.sent, (QStringList{u"Hello."_s, u"Bye."_s}));
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(r.messages.constFirst().contains(u"in use by another program"_s));
        QVERIFY(r.messages.constFirst().contains(u"goes on without"_s));
    }

    void memoryLockedDuringTheRunStopsBeingFilledOnce() {
        sqlite3 *other = nullptr;
        ScriptedEngine engine;
        engine.setAnswerDelay(5);
        // The second answer finds the memory locked by another program.
        engine.setBeforeAnswer([&](ScriptedEngine &, const QString &line) {
            if (line == u"two" && !other) {
                sqlite3_open(QFile::encodeName(m_path).constData(), &other);
                sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            }
        });
        RunDriver driver;
        RunRecorder recorder(driver);
        Memory::RunMemory memory;
        QSignalSpy messages(&memory, &Memory::RunMemory::message);
        Batch::RowModel rows;
        RunOptions options = fullRun(&rows, u"one\ntwo\nthree\nfour"_s);
        QVERIFY(memory.open(Key, m_path, 50));
        memory.prepare(driver, options);
        QVERIFY(driver.start(&engine, options));
        QVERIFY(recorder.wait());
        QCOMPARE(recorder.outcome.kind, RunOutcome::Kind::Completed);
        QCOMPARE(recorder.outcome.rowsTranslated, 4);
        // Stores for "two", "three" and "four" all fail against the lock, yet only one message is
        // sent. All four rows are still translated.
        QCOMPARE(messages.size(), 1);
        // The rollback and close release the lock so the store below can open and read the file;
        // count 1 shows that only "one" was written.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);

        MemoryStore store;
        QVERIFY(store.open(m_path));
        QCOMPARE(store.lookup(Key, u"one"_s).value_or(u"-"_s), u"one!"_s);
        QCOMPARE(store.count(), 1);
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestRunMemory)
#include "tst_runmemory.moc"
