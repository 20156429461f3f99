// The translation memory's store: which entry a line finds, damaged and locked databases.
#include "memory/memorykey.h"
#include "memory/memorystore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using Memory::MemoryKey;
using Memory::MemoryStore;
using Memory::Origin;

namespace {

// Engine name, variant string, source and target language, in that order. OpenAIWarmer and
// OpenAIFrench each differ from this key in one field only (the temperature inside the variant,
// the target language), so the rows that use them isolate one part of the scope.
const MemoryKey OpenAI{u"openai"_s, u"model=gpt-4o-mini;temperature=0.1;prompt=from-to"_s, u"en"_s,
                       u"de"_s};
const MemoryKey OpenAIWarmer{u"openai"_s, u"model=gpt-4o-mini;temperature=0.7;prompt=from-to"_s,
                             u"en"_s, u"de"_s};
const MemoryKey OpenAIFrench{u"openai"_s, u"model=gpt-4o-mini;temperature=0.1;prompt=from-to"_s,
                             u"en"_s, u"fr"_s};
// Azure has an empty variant. It differs from OpenAI in both engine and variant.
const MemoryKey Azure{u"azure"_s, {}, u"en"_s, u"de"_s};
// With no engine and no variant, this key stands for imports. The "any" rows expect such an entry
// to be found through any engine's key for the same en→de pair.
const MemoryKey AnyEngine{{}, {}, u"en"_s, u"de"_s};

// Maps the short names used in the data rows to keys. QHash::value gives a default-constructed
// MemoryKey for an unknown name, so a misspelt name in a row becomes an empty key rather than a
// test failure.
MemoryKey keyNamed(const QString &name) {
    static const QHash<QString, MemoryKey> keys{{u"openai"_s, OpenAI},
                                                {u"openai-warmer"_s, OpenAIWarmer},
                                                {u"openai-french"_s, OpenAIFrench},
                                                {u"azure"_s, Azure},
                                                {u"any"_s, AnyEngine}};
    return keys.value(name);
}

// "key|source|target|origin|mode", origin one of engine, edited, imported; mode keep or replace.
void apply(MemoryStore &store, const QString &write) {
    // Splitting on '|' means no field may contain '|', and every write needs all five fields. Any
    // mode other than "replace" is KeepEdited. A QVERIFY failing here returns only from apply;
    // QTest has already recorded the failure, and the caller keeps going.
    const QStringList f = write.split(u'|');
    QVERIFY(store.store(keyNamed(f.at(0)), f.at(1), f.at(2), *Memory::originNamed(f.at(3)),
                        f.at(4) == u"replace" ? MemoryStore::WriteMode::Replace
                                              : MemoryStore::WriteMode::KeepEdited));
}

// Opens the file with the plain SQLite API, outside MemoryStore, to act as another program. The
// result code is not checked here; the later comparison of sqlite3_exec with SQLITE_OK is what
// shows that the open worked.
sqlite3 *openRaw(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    return db;
}

} // namespace

class TestMemoryStore : public QObject {
    Q_OBJECT
private slots:
    void hitsAndMisses_data();
    void hitsAndMisses();
    void lookupManyFindsOnlyStoredLines();
    void entriesSurviveReopeningAndAreTheUsersAlone();
    void clearRemovesEverything();
    void damagedDatabaseIsSetAsideAndReplaced();
    void lockedDatabaseIsUnavailableAfterAShortWait();
    void variantTellsWhatChangesTheOutput_data();
    void variantTellsWhatChangesTheOutput();
};

// Each row lists the writes to apply in order, the key and line to look up, and the expected
// translation.
void TestMemoryStore::hitsAndMisses_data() {
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected"); // "-" for no hit

    // A single engine answer that several rows share, so only the lookup side changes between
    // them.
    const QStringList one{u"openai|Hello.|Hallo.|engine|keep"_s};
    QTest::newRow("same key, same line") << one << "openai"
                                         << "Hello."
                                         << "Hallo.";
    QTest::newRow("same line, other variant") << one << "openai-warmer"
                                              << "Hello."
                                              << "-";
    QTest::newRow("same line, other pair") << one << "openai-french"
                                           << "Hello."
                                           << "-";
    QTest::newRow("same line, other engine") << one << "azure"
                                             << "Hello."
                                             << "-";
    // Lookup compares the line exactly: no case folding here and no trimming in the next row.
    QTest::newRow("line is exact: letter case") << one << "openai"
                                                << "hello."
                                                << "-";
    QTest::newRow("line is exact: trailing space") << one << "openai"
                                                   << "Hello. "
                                                   << "-";
    QTest::newRow("empty memory") << QStringList() << "openai"
                                  << "Hello."
                                  << "-";
    // The third write comes in keep mode, so "Hallo!" must not displace the edited "Servus.", even
    // though it is newer.
    QTest::newRow("edited wins over a later engine answer")
        << QStringList{u"openai|Hello.|Hallo.|engine|keep"_s,
                       u"openai|Hello.|Servus.|edited|keep"_s,
                       u"openai|Hello.|Hallo!|engine|keep"_s}
        << "openai"
        << "Hello."
        << "Servus.";
    // Replace mode overrides the KeepEdited protection that the previous row relies on.
    QTest::newRow("list Translate replaces an edited entry")
        << QStringList{u"openai|Hello.|Servus.|edited|keep"_s,
                       u"openai|Hello.|Guten Tag.|engine|replace"_s}
        << "openai"
        << "Hello."
        << "Guten Tag.";
    // Between two engine answers in keep mode, the later one is kept.
    QTest::newRow("a newer engine answer replaces an older one")
        << QStringList{u"openai|Hello.|Hallo.|engine|keep"_s, u"openai|Hello.|Hallo!|engine|keep"_s}
        << "openai"
        << "Hello."
        << "Hallo!";
    // The import is written under AnyEngine and looked up under Azure: both keys have the en→de
    // pair.
    QTest::newRow("an import for any engine holds for every engine of the pair")
        << QStringList{u"any|Hello.|Grüß Gott.|imported|keep"_s} << "azure"
        << "Hello."
        << "Grüß Gott.";
    QTest::newRow("an import for any engine holds for no other pair")
        << QStringList{u"any|Hello.|Grüß Gott.|imported|keep"_s} << "openai-french"
        << "Hello."
        << "-";
    // Both entries match the Azure lookup. The one written under Azure's own key must win over the
    // import written earlier.
    QTest::newRow("the engine's own entry wins over an import")
        << QStringList{u"any|Hello.|Grüß Gott.|imported|keep"_s,
                       u"azure|Hello.|Hallo.|engine|keep"_s}
        << "azure"
        << "Hello."
        << "Hallo.";
    // Markup, entities, quotes, a tab, an emoji and an accented letter must round-trip unchanged
    // as both key line and translation.
    QTest::newRow("awkward text")
        << QStringList{u"openai|<b>&amp;\"x\"\t😀 é|<b>&amp;\"y\"\t😀 é|engine|keep"_s} << "openai"
        << u"<b>&amp;\"x\"\t😀 é"_s << u"<b>&amp;\"y\"\t😀 é"_s;
    // The write has an empty third field after the split, so the stored translation is "". The
    // expected value is "" rather than "-": an empty translation is a hit, not a miss.
    QTest::newRow("empty translation is a translation")
        << QStringList{u"openai|***||engine|keep"_s} << "openai"
        << "***"
        << "";
}

// Each row gets a fresh temporary directory and database, so no row sees another row's entries.
void TestMemoryStore::hitsAndMisses() {
    QFETCH(QStringList, writes);
    QFETCH(QString, key);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    MemoryStore store;
    QVERIFY2(store.open(dir.filePath(u"memory.sqlite"_s)), qPrintable(store.errorMessage()));
    for (const QString &write : std::as_const(writes))
        apply(store, write);
    const std::optional<QString> found = store.lookup(keyNamed(key), line);
    // A miss becomes "-", the marker used in the data. A hit on "" stays "", so the two outcomes
    // stay apart.
    QCOMPARE(found.value_or(u"-"_s), expected);
}

void TestMemoryStore::lookupManyFindsOnlyStoredLines() {
    QTemporaryDir dir;
    MemoryStore store;
    QVERIFY(store.open(dir.filePath(u"memory.sqlite"_s)));
    QList<Memory::Entry> entries;
    for (int i = 0; i < 500; i += 2)
        entries.append({Azure, u"line %1"_s.arg(i), u"Zeile %1"_s.arg(i), Origin::Engine, {}});
    QVERIFY(store.storeMany(entries));
    QStringList lines;
    for (int i = 0; i < 500; ++i)
        lines.append(u"line %1"_s.arg(i));
    const QHash<QString, QString> found = store.lookupMany(Azure, lines);
    // Only the 250 stored lines come back. The odd lines are left out of the hash rather than
    // mapped to an empty string.
    QCOMPARE(found.size(), 250);
    QCOMPARE(found.value(u"line 498"_s), u"Zeile 498"_s);
    QVERIFY(!found.contains(u"line 499"_s));
    QCOMPARE(store.count(), 250);
}

// The first store lives in its own block, so it is destroyed before the file's permissions are
// checked and the file is reopened.
void TestMemoryStore::entriesSurviveReopeningAndAreTheUsersAlone() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"memory.sqlite"_s);
    {
        MemoryStore store;
        QVERIFY(store.open(path));
        QVERIFY(store.store(OpenAI, u"Hello."_s, u"Hallo."_s, Origin::Engine));
    }
    // Masks out the group and other read and write bits and expects none of them set. The owner's
    // bits are not checked.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                         QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    MemoryStore store;
    QVERIFY(store.open(path));
    QCOMPARE(store.lookup(OpenAI, u"Hello."_s).value_or(u"-"_s), u"Hallo."_s);
    // A second user of the same file (the window and the command line) sees it too.
    MemoryStore other;
    QVERIFY(other.open(path));
    QVERIFY(other.store(Azure, u"Bye."_s, u"Tschüss."_s, Origin::Engine));
    // Store opened before the other store wrote, and it must still see the new entry without
    // reopening.
    QCOMPARE(store.lookup(Azure, u"Bye."_s).value_or(u"-"_s), u"Tschüss."_s);
}

// Store's write is an edited entry. It must still be gone after another store clears the file.
void TestMemoryStore::clearRemovesEverything() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"memory.sqlite"_s);
    MemoryStore store;
    QVERIFY(store.open(path));
    QVERIFY(store.store(OpenAI, u"Hello."_s, u"Hallo."_s, Origin::Edited));
    // Another user's cleared memory is seen by one that looked a scope up before.
    MemoryStore other;
    QVERIFY(other.open(path));
    QVERIFY(other.clear());
    // Store wrote this scope before the clear, yet its lookup must not return the old "Hallo.".
    QCOMPARE(store.lookup(OpenAI, u"Hello."_s), std::nullopt);
    QVERIFY(store.store(OpenAI, u"Hello."_s, u"Hallo!"_s, Origin::Engine));
    QCOMPARE(other.lookup(OpenAI, u"Hello."_s).value_or(u"-"_s), u"Hallo!"_s);
    // A count of 1 shows that only the write made after the clear remains.
    QCOMPARE(other.count(), 1);
}

// The file holds 22 bytes × 300 = 6600 bytes of text that is not a SQLite file, so opening it must
// take the damaged path.
void TestMemoryStore::damagedDatabaseIsSetAsideAndReplaced() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"memory.sqlite"_s);
    const QByteArray garbage = QByteArray("not a database at all ").repeated(300);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    MemoryStore store;
    QVERIFY2(store.open(path), qPrintable(store.errorMessage()));
    // The notice has to name the damage, the original path and, a few lines below, the name of the
    // set-aside file.
    QVERIFY(store.notice().contains(u"damaged"_s));
    QVERIFY(store.notice().contains(path));
    // Exactly one file must match memory.sqlite.damaged-*, and it must hold the garbage byte for
    // byte.
    const QStringList aside =
        QDir(dir.path()).entryList({u"memory.sqlite.damaged-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(store.notice().contains(aside.constFirst()));
    QFile kept(dir.filePath(aside.constFirst()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), garbage);
    // A fresh database replaces the damaged one at the same path and takes writes at once.
    QVERIFY(store.store(Azure, u"Hello."_s, u"Hallo."_s, Origin::Engine));
    QCOMPARE(store.count(), 1);

    // Told once: the new database opens without a notice.
    MemoryStore again;
    QVERIFY(again.open(path));
    QCOMPARE(again.notice(), QString());
    QCOMPARE(again.count(), 1);
}

// Open takes 100 as its second argument here, and the second store below gets the same value. This
// is the short wait that the test's name refers to.
void TestMemoryStore::lockedDatabaseIsUnavailableAfterAShortWait() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"memory.sqlite"_s);
    MemoryStore store;
    QVERIFY(store.open(path, 100));
    QVERIFY(store.store(Azure, u"Hello."_s, u"Hallo."_s, Origin::Engine));

    // Another program holds the write lock: a write waits briefly, then gives up, saying so.
    sqlite3 *other = openRaw(path);
    // BEGIN EXCLUSIVE on the raw connection takes SQLite's write lock and keeps it until COMMIT.
    // Meanwhile the store's next write must fail with a message naming the path.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(!store.store(Azure, u"Bye."_s, u"Tschüss."_s, Origin::Engine));
    QVERIFY(store.errorMessage().contains(u"in use by another program"_s));
    QVERIFY(store.errorMessage().contains(path));
    // COMMIT releases the write lock before the second part of the test.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);

    // One that keeps even readers out (it can take that only while nobody has the file
    // open): opening gives up too.
    store.close();
    // In EXCLUSIVE locking mode a connection keeps its locks after COMMIT until it closes. The
    // no-op UPDATE forces a write, so the exclusive lock is actually taken and then held.
    QCOMPARE(sqlite3_exec(other,
                          "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                          "UPDATE entries SET time = time; COMMIT;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    MemoryStore second;
    QVERIFY(!second.open(path, 100));
    QVERIFY(second.errorMessage().contains(u"in use by another program"_s));
    QCOMPARE(second.notice(), QString()); // a locked file is not a damaged one
    // Closing the raw connection drops the lock. The same object whose open failed must then open
    // the file.
    sqlite3_close(other);
    QVERIFY(second.open(path, 100));
    // The "Bye." write failed earlier, so only "Hello." is in the file.
    QCOMPARE(second.count(), 1);
}

// Each row changes one setting between two otherwise equal settings and says whether
// MemoryKey::forRun must still give equal keys.
void TestMemoryStore::variantTellsWhatChangesTheOutput_data() {
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("changed"); // which setting differs between the two keys
    QTest::addColumn<bool>("sameKey");
    using Engines::EngineId;
    QTest::newRow("openai model") << int(EngineId::OpenAI) << "model" << false;
    QTest::newRow("openai temperature") << int(EngineId::OpenAI) << "temperature" << false;
    // "autodetect" is not a settings field. The test passes it as forRun's extra argument for the
    // second key only.
    QTest::newRow("openai prompt form") << int(EngineId::OpenAI) << "autodetect" << false;
    // The token limit is expected to leave the key unchanged.
    QTest::newRow("openai token limit") << int(EngineId::OpenAI) << "tokens" << true;
    QTest::newRow("apertium unknown-word marks") << int(EngineId::Apertium) << "mark" << false;
    // The Azure credential must not split the memory.
    QTest::newRow("azure key") << int(EngineId::Azure) << "key" << true;
    // openAIModel is changed, but the engine is Azure, so the key must stay equal.
    QTest::newRow("azure model setting means nothing") << int(EngineId::Azure) << "model" << true;
}

void TestMemoryStore::variantTellsWhatChangesTheOutput() {
    QFETCH(int, engine);
    QFETCH(QString, changed);
    QFETCH(bool, sameKey);
    Engines::EngineSettings a;
    a.openAIModel = u"gpt-4o-mini"_s;
    a.openAITemperature = u"0.1"_s;
    a.openAITokens = 1000;
    a.azureKey = u"one"_s;
    Engines::EngineSettings b = a;
    bool autoDetect = false;
    if (changed == u"model")
        b.openAIModel = u"gpt-4o"_s;
    else if (changed == u"temperature")
        b.openAITemperature = u"0.7"_s;
    else if (changed == u"tokens")
        b.openAITokens = 2000;
    else if (changed == u"mark")
        b.apertiumMarkUnknown = true;
    else if (changed == u"key")
        b.azureKey = u"two"_s;
    else if (changed == u"autodetect")
        autoDetect = true;
    // The data column holds an int, so it is converted back to EngineId here.
    const auto id = Engines::EngineId(engine);
    // The first key takes forRun's default for the extra argument. The second passes autoDetect,
    // which is true only in the "autodetect" row.
    const MemoryKey first = MemoryKey::forRun(id, a, u"English [en]"_s, u"German [de]"_s);
    const MemoryKey second =
        MemoryKey::forRun(id, b, u"English [en]"_s, u"German [de]"_s, autoDetect);
    QCOMPARE(first == second, sameKey);
}

QTEST_GUILESS_MAIN(TestMemoryStore)
#include "tst_memorystore.moc"
