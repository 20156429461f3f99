/*
 * Keeps a translation memory in one SQLite file. A scopes table gives each engine, variant and
 * language pair an id, entries holds one translation per scope and source line, and journal
 * collects engine answers that are moved into entries later. open() sets up the file, setting a
 * damaged one aside and retrying once, then folds any journal left from an earlier run. Reads go
 * through lookupMany() in one read transaction; writes go through beginWrite(), add() or
 * journal(), ending with commitWrite() or rollbackWrite(). Prepared statements live from setUp()
 * to close(), and m_scopes caches scope ids, emptied at the start of every transaction because
 * another program may change the scopes between them.
 */
#include "memory/memorystore.h"

#include "app/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace Memory {

namespace {

// Entries are found by (scope, hash) through entries_line and then by comparing the source text,
// so the index holds integers, not text. The journal has no index, so adding to it is cheap; its
// replace column is 1 for WriteMode::Replace and 0 for KeepEdited.
constexpr const char *Schema = R"sql(
CREATE TABLE IF NOT EXISTS scopes(
    id INTEGER PRIMARY KEY,
    engine TEXT NOT NULL,
    variant TEXT NOT NULL,
    source_language TEXT NOT NULL,
    target_language TEXT NOT NULL,
    UNIQUE(engine, variant, source_language, target_language));
CREATE TABLE IF NOT EXISTS entries(
    id INTEGER PRIMARY KEY,
    scope INTEGER NOT NULL REFERENCES scopes(id),
    hash INTEGER NOT NULL,
    source TEXT NOT NULL,
    target TEXT NOT NULL,
    origin INTEGER NOT NULL,
    time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS entries_line ON entries(scope, hash);
CREATE TABLE IF NOT EXISTS journal(
    id INTEGER PRIMARY KEY,
    scope INTEGER NOT NULL,
    hash INTEGER NOT NULL,
    source TEXT NOT NULL,
    target TEXT NOT NULL,
    origin INTEGER NOT NULL,
    time INTEGER NOT NULL,
    replace INTEGER NOT NULL);
)sql";

// The length is in bytes, two per UTF-16 code unit. SQLITE_STATIC makes SQLite read @p text's
// buffer in place, so the QString must stay alive and unchanged until the statement has been
// stepped; StatementUse clears the binding afterwards.
void bindText(sqlite3_stmt *statement, int index, const QString &text) {
    sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * 2), SQLITE_STATIC);
}

// The database keeps UTF-8: text handed over as UTF-8 is stored without SQLite converting it.
// @p utf8 must live until the statement has been stepped.
void bindUtf8(sqlite3_stmt *statement, int index, QByteArrayView utf8) {
    sqlite3_bind_text(statement, index, utf8.data(), int(utf8.size()), SQLITE_STATIC);
}

// The view points into SQLite's own buffer and holds only until the statement is stepped again,
// reset or finalized. A NULL column gives a null view of length 0.
QByteArrayView columnUtf8(sqlite3_stmt *statement, int column) {
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return {data, data ? sqlite3_column_bytes(statement, column) : 0};
}

// sqlite3_column_bytes16 counts bytes, so halving gives UTF-16 code units: 10 bytes are 5 units.
QString columnText(sqlite3_stmt *statement, int column) {
    const auto *data = static_cast<const char16_t *>(sqlite3_column_text16(statement, column));
    const int bytes = sqlite3_column_bytes16(statement, column);
    return data ? QString::fromUtf16(data, bytes / 2) : QString();
}

// A NULL column never equals anything, so a row without a source cannot match a line.
bool columnEquals(sqlite3_stmt *statement, int column, QByteArrayView utf8) {
    const QByteArrayView stored = columnUtf8(statement, column);
    return stored.data() && stored == utf8;
}

// With extended result codes turned on in openFile(), the primary code sits in the low byte, so
// SQLITE_CORRUPT and its extended forms all match here.
bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLITE_BUSY_SNAPSHOT, for example, keeps SQLITE_BUSY in its low byte and counts as a lock.
bool isLock(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// The separator keeps the fields apart in the cache key, so engine "ab" with variant "c" and
// engine "a" with variant "bc" give different texts.
QString scopeText(const MemoryKey &key) {
    return key.engine + u'\x1f' + key.variant + u'\x1f' + key.sourceLanguage + u'\x1f' +
           key.targetLanguage;
}

// Resets a statement when the scope ends, so the next use starts clean.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt *statement)
        : m_statement(statement) {}
    // Resetting ends the statement's current run, and clearing the bindings drops the pointers
    // that SQLITE_STATIC bindings keep into buffers that die with the caller's scope.
    ~StatementUse() {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace

// The names round-trip through originNamed(); a value outside the three enumerators gives an empty
// name.
QString originName(Origin origin) {
    switch (origin) {
    case Origin::Engine:
        return QStringLiteral("engine");
    case Origin::Edited:
        return QStringLiteral("edited");
    case Origin::Imported:
        return QStringLiteral("imported");
    }
    return {};
}

// Matching is exact and case-sensitive: "Edited" gives nullopt.
std::optional<Origin> originNamed(QStringView name) {
    for (Origin o : {Origin::Engine, Origin::Edited, Origin::Imported}) {
        if (name == originName(o))
            return o;
    }
    return std::nullopt;
}

MemoryStore::MemoryStore() = default;

// close() finalizes the statements and closes the connection, so the store owns both.
MemoryStore::~MemoryStore() {
    close();
}

QString MemoryStore::defaultPath() {
    return App::DataFolder::path() + QStringLiteral("memory.sqlite");
}

// The signed cast keeps all 64 bits, since SQLite stores INTEGER as signed 64-bit. Different lines
// can share a hash; lookupIn() and writeEntry() compare the source text as well.
qint64 MemoryStore::lineHash(const QString &line) {
    // FNV-1a over the UTF-16 code units: the same in every process and on every platform.
    quint64 hash = 14695981039346656037ULL;
    for (const QChar c : line) {
        hash ^= c.unicode();
        hash *= 1099511628211ULL;
    }
    return qint64(hash);
}

// Every statement is finalized before sqlite3_close, which refuses to close a connection with live
// statements. Finalizing a null pointer does nothing, so this also works on a store never opened
// or only half set up. The cached scope ids belong to this database and go with it.
void MemoryStore::close() {
    for (sqlite3_stmt **statement :
         {&m_lookup, &m_findScope, &m_addScope, &m_findEntry, &m_insert, &m_update, &m_beginRead,
          &m_beginWrite, &m_commit, &m_journalInsert, &m_journalCount}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    m_scopes.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Only a damaged file gets a second try: it is set aside and a new one is opened in its place. A
// lock or any other failure returns false at once with m_error set, and a failure on the second
// try is not retried.
bool MemoryStore::open(const QString &path, int busyTimeoutMs) {
    close();
    m_path = path;
    m_error.clear();
    m_notice.clear();
    bool damaged = false;
    if (openFile(path, busyTimeoutMs, &damaged))
        return true;
    if (!damaged)
        return false;
    close();
    setAside();
    return openFile(path, busyTimeoutMs, &damaged);
}

bool MemoryStore::openFile(const QString &path, int busyTimeoutMs, bool *damaged) {
    // The folder may not exist yet on first use.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)) {
        // Created here first so it is the user's alone; SQLite gives its -wal and -shm files
        // the same permissions.
        QFile file(path);
        // NewOnly refuses to open a file that another program created in the meantime, so such a
        // file is not truncated.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QByteArray name = QFile::encodeName(path);
    const int code = sqlite3_open_v2(name.constData(), &m_db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (code != SQLITE_OK) {
        failed(code, QStringLiteral("opening"));
        close();
        return false;
    }
    // From here on, result codes come in extended form; isDamage() and isLock() mask them down.
    sqlite3_extended_result_codes(m_db, 1);
    // A locked database is retried for up to busyTimeoutMs before a call gives SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    if (!setUp(damaged)) {
        close();
        return false;
    }
    // Answers of a run that was cut off (killed, or its machine went down) are still in the
    // journal: they join the entries now. A memory busy with another program's write keeps
    // them for later; that is no reason not to use it.
    if (journalSize() > 0 && !foldJournal())
        m_error.clear();
    return true;
}

bool MemoryStore::setUp(bool *damaged) {
    *damaged = false;
    // WAL lets the window and the command line read and write at once; NORMAL keeps every
    // commit safe from a crash of the program without an fsync per answer.
    // A memory of a million lines has an index of tens of megabytes: kept in the page cache,
    // a lookup or store seldom waits for a read. Fewer, larger
    // checkpoints write an index page rewritten by many commits once.
    const char *steps[] = {"PRAGMA journal_mode=WAL",     "PRAGMA synchronous=NORMAL",
                           "PRAGMA cache_size=-65536",    "PRAGMA wal_autocheckpoint=10000",
                           "PRAGMA mmap_size=1073741824", Schema};
    // Each step runs on its own, and the first failure stops setup; only a corrupt or
    // not-a-database code marks the file damaged for open() to set aside. cache_size=-65536 asks
    // for 65536 KiB (64 MiB) of cache, and mmap_size maps up to 1 GiB of the file.
    for (const char *sql : steps) {
        char *message = nullptr;
        const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
        // The message is not used: failed() builds its own text from the code.
        sqlite3_free(message);
        if (code != SQLITE_OK) {
            *damaged = isDamage(code);
            return failed(code, QStringLiteral("opening"));
        }
    }
    // PERSISTENT preparation suits these statements, which live until close(). A statement that
    // fails to prepare is null with m_error set, and the final check turns any null into failure
    // without marking the file damaged.
    m_lookup = prepare("SELECT source, target FROM entries WHERE scope = ?1 AND hash = ?2");
    m_findScope = prepare("SELECT id FROM scopes WHERE engine = ?1 AND variant = ?2 AND "
                          "source_language = ?3 AND target_language = ?4");
    m_addScope = prepare("INSERT INTO scopes(engine, variant, source_language, target_language) "
                         "VALUES (?1, ?2, ?3, ?4)");
    m_findEntry =
        prepare("SELECT id, origin FROM entries WHERE scope = ?1 AND hash = ?2 AND source = ?3");
    m_insert = prepare("INSERT INTO entries(scope, hash, source, target, origin, time) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    m_update = prepare("UPDATE entries SET target = ?2, origin = ?3, time = ?4 WHERE id = ?1");
    m_beginRead = prepare("BEGIN");
    m_beginWrite = prepare("BEGIN IMMEDIATE");
    m_commit = prepare("COMMIT");
    m_journalInsert =
        prepare("INSERT INTO journal(scope, hash, source, target, origin, time, replace) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    m_journalCount = prepare("SELECT count(*) FROM journal");
    return m_lookup && m_findScope && m_addScope && m_findEntry && m_insert && m_update &&
           m_beginRead && m_beginWrite && m_commit && m_journalInsert && m_journalCount;
}

// The new name adds the local date and time, to the second, to the old one.
void MemoryStore::setAside() {
    const QString aside =
        m_path + QStringLiteral(".damaged-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QFile::rename(m_path, aside);
    // The log and index of the damaged file belong to it, not to the new one.
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString part = m_path + QLatin1StringView(suffix);
        if (QFileInfo::exists(part))
            QFile::rename(part, aside + QLatin1StringView(suffix));
    }
    m_notice = QStringLiteral("The translation memory \"%1\" was damaged. It was set aside as "
                              "\"%2\" and a new one was started.")
                   .arg(QDir::toNativeSeparators(m_path), QDir::toNativeSeparators(aside));
}

// Always returns false, so callers can write "return ok || failed(...)". Locks and damage get
// their own messages; other codes are described by sqlite3_errstr, with @p doing naming the
// operation.
bool MemoryStore::failed(int code, const QString &doing) {
    const QString file = QDir::toNativeSeparators(m_path);
    if (isLock(code))
        m_error =
            QStringLiteral("The translation memory \"%1\" is in use by another program.").arg(file);
    else if (isDamage(code))
        m_error = QStringLiteral("The translation memory \"%1\" is damaged.").arg(file);
    else
        m_error = QStringLiteral("The translation memory \"%1\" failed while %2: %3")
                      .arg(file, doing, QString::fromUtf8(sqlite3_errstr(code)));
    return false;
}

// The statement is reset at once, so this suits only statements that yield no rows, such as BEGIN
// and COMMIT; SQLITE_ROW counts as a failure.
bool MemoryStore::step(sqlite3_stmt *statement) {
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    return code == SQLITE_DONE || failed(code, QStringLiteral("writing"));
}

// Runs SQL without parameters, such as the DELETEs, and reports failure through failed().
bool MemoryStore::exec(const char *sql) {
    if (!m_db)
        return false;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || failed(code, QStringLiteral("writing"));
}

sqlite3_stmt *MemoryStore::prepare(const char *sql) {
    sqlite3_stmt *statement = nullptr;
    const int code =
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        failed(code, QStringLiteral("opening"));
        return nullptr;
    }
    return statement;
}

// Tries the cache, then the scopes table, then, if @p create, adds a row. Not found with create
// false gives nullopt with m_error unchanged, whereas a read failure sets it, so callers tell the
// two apart only by the message.
std::optional<qint64> MemoryStore::scopeId(const MemoryKey &key, bool create) {
    const QString text = scopeText(key);
    if (const auto found = m_scopes.constFind(text); found != m_scopes.constEnd())
        return *found;
    {
        // The find statement is reset when this block closes, before the insert runs.
        StatementUse use(m_findScope);
        bindText(m_findScope, 1, key.engine);
        bindText(m_findScope, 2, key.variant);
        bindText(m_findScope, 3, key.sourceLanguage);
        bindText(m_findScope, 4, key.targetLanguage);
        const int code = sqlite3_step(m_findScope);
        if (code == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(m_findScope, 0);
            m_scopes.insert(text, id);
            return id;
        }
        if (code != SQLITE_DONE) {
            failed(code, QStringLiteral("reading"));
            return std::nullopt;
        }
    }
    if (!create)
        return std::nullopt;
    StatementUse use(m_addScope);
    bindText(m_addScope, 1, key.engine);
    bindText(m_addScope, 2, key.variant);
    bindText(m_addScope, 3, key.sourceLanguage);
    bindText(m_addScope, 4, key.targetLanguage);
    const int code = sqlite3_step(m_addScope);
    if (code != SQLITE_DONE) {
        failed(code, QStringLiteral("writing"));
        return std::nullopt;
    }
    // The id comes from the last insert on this connection, which is the scope row just stepped.
    const qint64 id = sqlite3_last_insert_rowid(m_db);
    m_scopes.insert(text, id);
    return id;
}

// Rows sharing a hash are checked one by one against the stored UTF-8 source, and the first exact
// match wins, so different lines that share a hash never mix. A read error is recorded but still
// yields nullopt.
std::optional<QString> MemoryStore::lookupIn(qint64 scope, qint64 hash, QByteArrayView source) {
    StatementUse use(m_lookup);
    sqlite3_bind_int64(m_lookup, 1, scope);
    sqlite3_bind_int64(m_lookup, 2, hash);
    int code;
    while ((code = sqlite3_step(m_lookup)) == SQLITE_ROW) {
        if (columnEquals(m_lookup, 0, source))
            return columnText(m_lookup, 1);
    }
    if (code != SQLITE_DONE)
        failed(code, QStringLiteral("reading"));
    return std::nullopt;
}

// Goes through lookupMany(), so a single line is also read in one transaction; the result is keyed
// by the line itself.
std::optional<QString> MemoryStore::lookup(const MemoryKey &key, const QString &source) {
    const QHash<QString, QString> found = lookupMany(key, {source});
    if (const auto it = found.constFind(source); it != found.constEnd())
        return *it;
    return std::nullopt;
}

// An empty result means either that nothing was found or that something failed; only
// errorMessage() tells them apart.
QHash<QString, QString> MemoryStore::lookupMany(const MemoryKey &key, const QStringList &sources) {
    QHash<QString, QString> found;
    m_error.clear();
    if (!m_db)
        return found;
    // One read transaction: one snapshot and one lock for all the lines.
    if (!step(m_beginRead))
        return found;
    // Scope ids are read inside the transaction: another program may have cleared them.
    m_scopes.clear();
    // Without create, a scope lookup never writes inside the read transaction.
    const std::optional<qint64> own = scopeId(key, false);
    // The fallback is the scope with empty engine and variant; a key whose engine is already empty
    // gets no second lookup.
    const std::optional<qint64> anyEngine =
        key.engine.isEmpty()
            ? std::nullopt
            : scopeId(MemoryKey{{}, {}, key.sourceLanguage, key.targetLanguage}, false);
    if (own || anyEngine) {
        found.reserve(sources.size());
        // In the index's order: each index page is read once, while it is at hand.
        QList<std::pair<qint64, qsizetype>> order;
        order.reserve(sources.size());
        // Sorting the (hash, index) pairs orders them by hash, and by position for equal hashes:
        // sources hashing to 7, 3, 7 are read as 3 (index 1), 7 (index 0), 7 (index 2).
        for (qsizetype i = 0; i < sources.size(); ++i)
            order.append({lineHash(sources.at(i)), i});
        std::sort(order.begin(), order.end());
        for (const auto &[hash, i] : std::as_const(order)) {
            const QString &source = sources.at(i);
            // The line is converted once and kept alive in utf8 while lookupIn() compares against
            // it.
            const QByteArray utf8 = source.toUtf8();
            std::optional<QString> target;
            // The key's own scope is tried first; the any-engine scope only fills the lines it
            // lacks.
            if (own)
                target = lookupIn(*own, hash, utf8);
            if (!target && anyEngine)
                target = lookupIn(*anyEngine, hash, utf8);
            // Duplicate sources land on the same key with the same answer.
            if (target)
                found.insert(source, *target);
        }
    }
    // The read transaction ends whether or not the reads worked.
    step(m_commit);
    return found;
}

// Scopes are created as needed inside the caller's write transaction. An invalid time means now.
// The hash is taken over the UTF-16 text while the source is stored as UTF-8, the same split
// lookupMany() uses.
bool MemoryStore::storeOne(const Entry &entry, WriteMode mode) {
    const std::optional<qint64> scope = scopeId(entry.key, true);
    if (!scope)
        return false;
    const qint64 time =
        entry.time.isValid() ? entry.time.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    // The temporary byte arrays live until writeEntry() returns, as the STATIC bindings need.
    return writeEntry(*scope, lineHash(entry.source), entry.source.toUtf8(), entry.target.toUtf8(),
                      entry.origin, time, mode);
}

// Finds the row for this exact line and either updates it or inserts one. With KeepEdited, a
// stored Edited entry stays unless the new one is Edited too: stored Edited plus incoming Engine
// writes nothing, while Replace, or an incoming Edited, overwrites it. A skipped write still
// returns true, so a batch is not rolled back for it.
bool MemoryStore::writeEntry(qint64 scope, qint64 hash, QByteArrayView source,
                             QByteArrayView target, Origin origin, qint64 time, WriteMode mode) {
    qint64 existing = -1;
    {
        StatementUse use(m_findEntry);
        sqlite3_bind_int64(m_findEntry, 1, scope);
        sqlite3_bind_int64(m_findEntry, 2, hash);
        bindUtf8(m_findEntry, 3, source);
        const int code = sqlite3_step(m_findEntry);
        if (code == SQLITE_ROW) {
            existing = sqlite3_column_int64(m_findEntry, 0);
            const auto stored = Origin(sqlite3_column_int(m_findEntry, 1));
            // A user's correction wins over engine output and imports.
            if (mode == WriteMode::KeepEdited && stored == Origin::Edited &&
                origin != Origin::Edited)
                return true;
        } else if (code != SQLITE_DONE) {
            return failed(code, QStringLiteral("reading"));
        }
    }
    // An update keeps the row's id and scope; only target, origin and time change.
    sqlite3_stmt *write = existing >= 0 ? m_update : m_insert;
    StatementUse use(write);
    if (existing >= 0) {
        sqlite3_bind_int64(write, 1, existing);
        bindUtf8(write, 2, target);
        sqlite3_bind_int(write, 3, int(origin));
        sqlite3_bind_int64(write, 4, time);
    } else {
        sqlite3_bind_int64(write, 1, scope);
        sqlite3_bind_int64(write, 2, hash);
        bindUtf8(write, 3, source);
        bindUtf8(write, 4, target);
        sqlite3_bind_int(write, 5, int(origin));
        sqlite3_bind_int64(write, 6, time);
    }
    const int code = sqlite3_step(write);
    return code == SQLITE_DONE || failed(code, QStringLiteral("writing"));
}

// The Entry has an invalid time, so storeOne() stamps it with the current time.
bool MemoryStore::store(const MemoryKey &key, const QString &source, const QString &target,
                        Origin origin, WriteMode mode) {
    return storeMany({Entry{key, source, target, origin, {}}}, mode);
}

// All or none: the first failure rolls back every entry of the call, and a failing commit is
// rolled back too.
bool MemoryStore::storeMany(const QList<Entry> &entries, WriteMode mode) {
    if (!beginWrite())
        return false;
    for (const Entry &entry : entries) {
        if (!add(entry, mode)) {
            rollbackWrite();
            return false;
        }
    }
    return commitWrite();
}

// Answers are appended without looking for existing rows, so a line may be journaled many times;
// foldJournal() applies them in order. The write mode is kept per row for the fold to honour, and
// entries without a time share one timestamp for the batch.
bool MemoryStore::journal(const QList<Entry> &entries, WriteMode mode) {
    if (!beginWrite())
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const Entry &entry : entries) {
        const std::optional<qint64> scope = scopeId(entry.key, true);
        if (!scope) {
            rollbackWrite();
            return false;
        }
        // Both arrays outlive the step below, as the STATIC bindings need. StatementUse is
        // declared after them, so it resets the statement before they are destroyed.
        const QByteArray source = entry.source.toUtf8();
        const QByteArray target = entry.target.toUtf8();
        StatementUse use(m_journalInsert);
        sqlite3_bind_int64(m_journalInsert, 1, *scope);
        sqlite3_bind_int64(m_journalInsert, 2, lineHash(entry.source));
        bindUtf8(m_journalInsert, 3, source);
        bindUtf8(m_journalInsert, 4, target);
        sqlite3_bind_int(m_journalInsert, 5, int(entry.origin));
        sqlite3_bind_int64(m_journalInsert, 6,
                           entry.time.isValid() ? entry.time.toSecsSinceEpoch() : now);
        sqlite3_bind_int(m_journalInsert, 7, mode == WriteMode::Replace ? 1 : 0);
        if (const int code = sqlite3_step(m_journalInsert); code != SQLITE_DONE) {
            failed(code, QStringLiteral("writing"));
            rollbackWrite();
            return false;
        }
    }
    return commitWrite();
}

// Also zero when reading fails, with m_error set; openFile() then skips folding.
qint64 MemoryStore::journalSize() {
    if (!m_db)
        return 0;
    StatementUse use(m_journalCount);
    const int code = sqlite3_step(m_journalCount);
    if (code != SQLITE_ROW) {
        failed(code, QStringLiteral("reading"));
        return 0;
    }
    return sqlite3_column_int64(m_journalCount, 0);
}

// Everything happens in one write transaction. The journal is emptied only after every answer was
// written, and any failure rolls back both, leaving the journal whole for a later fold.
bool MemoryStore::foldJournal() {
    if (!beginWrite())
        return false;
    // In the index's order, so every index page the answers touch is written once; a line
    // answered twice is written twice, the later answer last.
    sqlite3_stmt *answers = prepare("SELECT scope, hash, source, target, origin, time, replace "
                                    "FROM journal ORDER BY scope, hash, id");
    // This statement is prepared for each fold and finalized below, unlike the persistent ones.
    if (!answers) {
        rollbackWrite();
        return false;
    }
    int code;
    while ((code = sqlite3_step(answers)) == SQLITE_ROW) {
        // Origins outside 0 to 2, the enum's values, fall back to Engine.
        const int origin = sqlite3_column_int(answers, 4);
        if (!writeEntry(sqlite3_column_int64(answers, 0), sqlite3_column_int64(answers, 1),
                        columnUtf8(answers, 2), columnUtf8(answers, 3),
                        origin >= 0 && origin <= 2 ? Origin(origin) : Origin::Engine,
                        sqlite3_column_int64(answers, 5),
                        sqlite3_column_int(answers, 6) != 0 ? WriteMode::Replace
                                                            : WriteMode::KeepEdited)) {
            // SQLITE_ABORT marks a write failure whose message writeEntry() has already set, so it
            // is not overwritten below.
            code = SQLITE_ABORT;
            break;
        }
    }
    // The statement is finalized on every path, before the journal rows are deleted.
    sqlite3_finalize(answers);
    const bool read = code == SQLITE_DONE;
    if (!read && code != SQLITE_ABORT)
        failed(code, QStringLiteral("reading"));
    if (!read || !exec("DELETE FROM journal")) {
        rollbackWrite();
        return false;
    }
    return commitWrite();
}

// Clears m_error and takes the write lock; the caller must end with commitWrite() or
// rollbackWrite(). Scope ids are dropped because another program may have cleared the scopes since
// the last transaction.
bool MemoryStore::beginWrite() {
    m_error.clear();
    if (!m_db)
        return false;
    // IMMEDIATE takes the write lock first, so a busy database waits here, not half-way.
    if (!step(m_beginWrite))
        return false;
    m_scopes.clear();
    return true;
}

// Belongs between beginWrite() and commitWrite() or rollbackWrite(), so that the whole batch
// shares one transaction.
bool MemoryStore::add(const Entry &entry, WriteMode mode) {
    return m_db && storeOne(entry, mode);
}

// A commit can fail, for example on a lock; the transaction is then rolled back so the connection
// is not left inside it.
bool MemoryStore::commitWrite() {
    if (step(m_commit))
        return true;
    rollbackWrite();
    return false;
}

// sqlite3_get_autocommit() is zero only while a transaction is open, so ROLLBACK is sent only
// then, and a second call sends nothing.
void MemoryStore::rollbackWrite() {
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Scopes made in the transaction are gone with it.
    m_scopes.clear();
}

// Scopes go last, after the entries and journal rows that refer to their ids; all three are
// removed in one transaction.
bool MemoryStore::clear() {
    if (!beginWrite())
        return false;
    if (!exec("DELETE FROM journal") || !exec("DELETE FROM entries") ||
        !exec("DELETE FROM scopes")) {
        rollbackWrite();
        return false;
    }
    return commitWrite();
}

// Prepared for each call and finalized before returning; -1 covers a closed store, a failed
// prepare and a failed read.
qint64 MemoryStore::count() {
    if (!m_db)
        return -1;
    sqlite3_stmt *statement = prepare("SELECT count(*) FROM entries");
    if (!statement)
        return -1;
    qint64 result = -1;
    const int code = sqlite3_step(statement);
    if (code == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    else
        failed(code, QStringLiteral("reading"));
    sqlite3_finalize(statement);
    return result;
}

// Rows come in e.id order, the order of insertion; an update keeps its row's place.
bool MemoryStore::forEachEntry(const std::function<bool(const Entry &)> &visit,
                               const QString &sourceLanguage, const QString &targetLanguage) {
    if (!m_db)
        return false;
    // Either code being non-empty turns on the filter, and both codes are then bound as given.
    const bool onePair = !sourceLanguage.isEmpty() || !targetLanguage.isEmpty();
    sqlite3_stmt *statement = prepare(
        onePair ? "SELECT s.engine, s.variant, s.source_language, s.target_language, e.source, "
                  "e.target, e.origin, e.time FROM entries e JOIN scopes s ON s.id = e.scope "
                  "WHERE s.source_language = ?1 AND s.target_language = ?2 ORDER BY e.id"
                : "SELECT s.engine, s.variant, s.source_language, s.target_language, e.source, "
                  "e.target, e.origin, e.time FROM entries e JOIN scopes s ON s.id = e.scope "
                  "ORDER BY e.id");
    if (!statement)
        return false;
    if (onePair) {
        bindText(statement, 1, sourceLanguage);
        bindText(statement, 2, targetLanguage);
    }
    int code;
    // One Entry is reused for every row, so @p visit must copy whatever it keeps past the call.
    Entry entry;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        entry.key = {columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                     columnText(statement, 3)};
        entry.source = columnText(statement, 4);
        entry.target = columnText(statement, 5);
        const int origin = sqlite3_column_int(statement, 6);
        // Origins outside 0 to 2 fall back to Engine, as in foldJournal().
        entry.origin = origin >= 0 && origin <= 2 ? Origin(origin) : Origin::Engine;
        // Stored seconds are read back as UTC.
        entry.time = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement, 7), Qt::UTC);
        if (!visit(entry)) {
            // Stopping early counts as success.
            code = SQLITE_DONE;
            break;
        }
    }
    sqlite3_finalize(statement);
    return code == SQLITE_DONE || failed(code, QStringLiteral("reading"));
}

} // namespace Memory
