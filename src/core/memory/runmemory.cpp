#include "memory/runmemory.h"

#include "batch/rowmodel.h"
#include "glossary/termmatcher.h"

#include <algorithm>

namespace Memory {

namespace {
// Enough answers for one commit to be cheap per answer, few enough that a commit stays short.
constexpr qsizetype MaxPendingAnswers = 20000;
// Answers the journal takes before they move into the entries during a run: a fold of this
// many takes a fraction of a second.
constexpr qint64 FoldAbove = 100000;
} // namespace

RunMemory::RunMemory(QObject *parent)
    : QObject(parent) {
    m_commitTimer.setSingleShot(true);
    connect(&m_commitTimer, &QTimer::timeout, this, &RunMemory::flush);
}

RunMemory::~RunMemory() {
    fold();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

bool RunMemory::open(const MemoryKey &key, const QString &path, int busyTimeoutMs) {
    m_key = key;
    const bool opened =
        m_store.open(path.isEmpty() ? MemoryStore::defaultPath() : path, busyTimeoutMs);
    if (!m_store.notice().isEmpty())
        emit message(m_store.notice());
    if (!opened)
        giveUp();
    return opened;
}

void RunMemory::giveUp() {
    emit message(m_store.errorMessage() +
                 QStringLiteral(" The run goes on without the translation memory."));
    m_store.close();
}

void RunMemory::prepare(Engines::RunDriver &driver, Engines::RunOptions &options) {
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_store.isOpen())
        return;
    m_rows = options.rows;
    m_glossary = options.glossary;
    m_mode =
        options.selectedOnly ? MemoryStore::WriteMode::Replace : MemoryStore::WriteMode::KeepEdited;
    options.knownTranslation = nullptr;
    if (!options.selectedOnly) {
        auto known = std::make_shared<const QHash<QString, QString>>(
            m_store.lookupMany(m_key, options.lines));
        if (!m_store.errorMessage().isEmpty()) {
            giveUp();
            return;
        }
        if (!known->isEmpty()) {
            options.knownTranslation = [known](const QString &line) -> std::optional<QString> {
                if (const auto it = known->constFind(line); it != known->constEnd())
                    return *it;
                return std::nullopt;
            };
        }
    }
    m_connections.append(
        connect(&driver, &Engines::RunDriver::rowTranslated, this, &RunMemory::onRowTranslated));
    m_connections.append(connect(&driver, &Engines::RunDriver::finished, this, [this] {
        fold();
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
    }));
}

void RunMemory::onRowTranslated(int row, const QString &translation) {
    if (!m_store.isOpen() || !m_rows || row < 0 || row >= m_rows->rowCount())
        return;
    const QString source = m_rows->source(row);
    if (m_glossary && m_glossary->matchesAny(source))
        return;
    // A translation that came with a notice (its glossary or its formatting could not be
    // carried through) stays out: a later run tries again.
    if (!m_rows->rowNotice(row).isEmpty())
        return;
    m_pending.append({m_key, source, translation, Origin::Engine, {}});
    if (m_pending.size() >= MaxPendingAnswers) {
        flush();
    } else if (!m_commitTimer.isActive()) {
        // After a quiet spell the answer goes in as soon as the event loop is back; during a
        // stream of answers, once per interval.
        const qint64 since = m_lastCommit.isValid() ? m_lastCommit.elapsed() : Q_INT64_C(1) << 40;
        m_commitTimer.start(int(std::clamp<qint64>(CommitIntervalMs - since, 0, CommitIntervalMs)));
    }
}

void RunMemory::flush() {
    m_commitTimer.stop();
    m_lastCommit.start();
    const QList<Entry> entries = std::exchange(m_pending, {});
    if (entries.isEmpty() || !m_store.isOpen())
        return;
    if (!m_store.journal(entries, m_mode)) {
        giveUp();
        return;
    }
    m_journaled += entries.size();
    if (m_journaled >= FoldAbove)
        fold();
}

void RunMemory::fold() {
    if (!m_pending.isEmpty())
        flush();
    if (m_journaled == 0 || !m_store.isOpen())
        return;
    m_journaled = 0;
    // A fold that cannot be done now (another program writes) leaves the answers safe in the
    // journal, for the next run to fold.
    m_store.foldJournal();
}

} // namespace Memory
