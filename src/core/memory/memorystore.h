#pragma once

#include "memory/memorykey.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace Memory {

/// Where a stored translation came from.
enum class Origin { Engine = 0, Edited = 1, Imported = 2 };

QString originName(Origin origin); ///< "engine", "edited", "imported"
std::optional<Origin> originNamed(QStringView name);

struct Entry {
    MemoryKey key;
    QString source;
    QString target;
    Origin origin = Origin::Engine;
    QDateTime time; ///< UTC, to the second
};

/// The translation memory: one SQLite database (WAL mode, so the window and mirelund-cli can
/// use it at once), one entry per engine, variant, language pair and exact source line.
///
/// A damaged database is set aside (renamed with the date) and a new one started; a database
/// that another program keeps locked makes the store unavailable after a short wait. Neither
/// is a failure of the caller's work: it goes on without the memory, telling the user.
class MemoryStore {
public:
    MemoryStore();
    ~MemoryStore();
    MemoryStore(const MemoryStore &) = delete;
    MemoryStore &operator=(const MemoryStore &) = delete;

    /// "memory.sqlite" in the data folder.
    static QString defaultPath();

    /// Opens (or creates, readable by the user alone) the database at @p path. False when it
    /// cannot be used now; errorMessage() says why.
    bool open(const QString &path, int busyTimeoutMs = 1500);
    bool isOpen() const { return m_db != nullptr; }
    void close();
    QString path() const { return m_path; }

    /// Why the last operation failed, for the user; empty after a lookup or store that worked.
    QString errorMessage() const { return m_error; }
    /// Set once when open() found a damaged database and set it aside; for the user.
    QString notice() const { return m_notice; }

    /// The stored translation of @p source: the entry of this key, else one imported for any
    /// engine of this pair.
    std::optional<QString> lookup(const MemoryKey &key, const QString &source);
    /// The stored translations of the lines found, in one read.
    QHash<QString, QString> lookupMany(const MemoryKey &key, const QStringList &sources);

    enum class WriteMode {
        KeepEdited, ///< an edited entry stays; anything else is replaced
        Replace,    ///< whatever is stored is replaced
    };
    /// Stores one entry and commits it at once.
    bool store(const MemoryKey &key, const QString &source, const QString &target, Origin origin,
               WriteMode mode = WriteMode::KeepEdited);
    /// Stores many entries in one transaction (imports); all or none.
    bool storeMany(const QList<Entry> &entries, WriteMode mode = WriteMode::KeepEdited);
    /// Adds engine answers to the journal, in one transaction: cheap, since the journal has no
    /// index to update, and as safe from a crash as the entries. Lookups do not see them until
    /// foldJournal() (a run does it at its end; open() does it for a run that was cut off).
    bool journal(const QList<Entry> &entries, WriteMode mode = WriteMode::KeepEdited);
    /// Moves every answer in the journal into the entries, in one transaction: the last
    /// answer for a line wins, subject to the write mode it was journaled with.
    bool foldJournal();
    /// How many answers wait in the journal.
    qint64 journalSize();
    /// A write of many entries in one transaction, for readers that stream them:
    /// beginWrite(), add() for each, then commitWrite() or rollbackWrite().
    bool beginWrite();
    bool add(const Entry &entry, WriteMode mode = WriteMode::KeepEdited);
    bool commitWrite();
    void rollbackWrite();
    /// Removes every entry.
    bool clear();
    /// How many entries there are; -1 on failure.
    qint64 count();
    /// Calls @p visit with every entry (of one pair when both codes are given) in the order
    /// they were stored, one at a time; @p visit returns false to stop. False on failure.
    bool forEachEntry(const std::function<bool(const Entry &)> &visit,
                      const QString &sourceLanguage = {}, const QString &targetLanguage = {});

    /// A stable 64-bit hash of a line, the index of the entries.
    static qint64 lineHash(const QString &line);

private:
    bool openFile(const QString &path, int busyTimeoutMs, bool *damaged);
    bool setUp(bool *damaged);
    bool exec(const char *sql);
    bool step(sqlite3_stmt *statement);
    sqlite3_stmt *prepare(const char *sql);
    std::optional<qint64> scopeId(const MemoryKey &key, bool create);
    bool storeOne(const Entry &entry, WriteMode mode);
    bool writeEntry(qint64 scope, qint64 hash, QByteArrayView source, QByteArrayView target,
                    Origin origin, qint64 time, WriteMode mode);
    std::optional<QString> lookupIn(qint64 scope, qint64 hash, QByteArrayView source);
    bool failed(int code, const QString &doing);
    void setAside();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_error;
    QString m_notice;
    QHash<QString, qint64> m_scopes; // scope ids by key text, as they are found
    sqlite3_stmt *m_lookup = nullptr;
    sqlite3_stmt *m_findScope = nullptr;
    sqlite3_stmt *m_addScope = nullptr;
    sqlite3_stmt *m_findEntry = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_update = nullptr;
    sqlite3_stmt *m_beginRead = nullptr;
    sqlite3_stmt *m_beginWrite = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    sqlite3_stmt *m_journalInsert = nullptr;
    sqlite3_stmt *m_journalCount = nullptr;
};

} // namespace Memory
