#pragma once

#include "engines/rundriver.h"
#include "memory/memorykey.h"
#include "memory/memorystore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace Glossary {
class TermMatcher;
}

namespace Memory {

/// The translation memory around a run: before the run, lines already in the memory for
/// this key get their translations without being sent; during it, every engine answer is
/// stored and committed as it arrives, so a run killed half-way resumes where it stopped.
///
/// Answers go into the memory's journal, committed together at most once per quarter second
/// (or when 20,000 wait), and move into the indexed entries once, at the end of the run (or
/// when 100,000 wait). Every commit into the entries rewrites each index page it touched: a
/// commit per quarter second wrote the same pages many times over, where the journal, which
/// has no index, takes only its new rows.
///
/// A memory that cannot be used (locked, unwritable) never fails the run: it goes on without
/// the memory and message() says so once.
class RunMemory : public QObject {
    Q_OBJECT
public:
    explicit RunMemory(QObject *parent = nullptr);
    ~RunMemory() override;

    /// Opens the memory at @p path (default: the data folder's) for runs under @p key.
    /// False when it cannot be used; message() has been emitted.
    bool open(const MemoryKey &key, const QString &path = {}, int busyTimeoutMs = 1500);
    bool isOpen() const { return m_store.isOpen(); }
    MemoryStore &store() { return m_store; }

    /// Fills options.knownTranslation from the memory for a full run. Selected-rows mode asks
    /// the engine again, so it gets no known translations and its answers replace what is
    /// stored. Call before driver.start() and after options.glossary is set; answers are stored
    /// until the driver finishes, except those of lines that hold a glossary term (they
    /// depend on the glossary of the run) and those that came with a notice (the glossary or
    /// the inline formatting could not be carried through).
    void prepare(Engines::RunDriver &driver, Engines::RunOptions &options);

signals:
    /// Something the user should know about the memory (damaged and replaced, or not used).
    void message(const QString &text);

private:
    void onRowTranslated(int row, const QString &translation);
    void flush();
    /// Flushes, then moves the journal into the entries.
    void fold();
    void giveUp();

    MemoryStore m_store;
    MemoryKey m_key;
    Batch::RowModel *m_rows = nullptr;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    MemoryStore::WriteMode m_mode = MemoryStore::WriteMode::KeepEdited;
    QList<QMetaObject::Connection> m_connections;
    QList<Entry> m_pending;
    qint64 m_journaled = 0; // answers in the journal since the last fold
    QTimer m_commitTimer;
    QElapsedTimer m_lastCommit;
    // The shortest time between two commits while answers stream in.
    static constexpr int CommitIntervalMs = 250;
};

} // namespace Memory
