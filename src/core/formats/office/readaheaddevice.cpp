/*
 * Wraps a QIODevice so a background thread reads it in fixed-size chunks into a bounded queue
 * while the owner consumes them through readData. produce and readData share the queue and the
 * finished, failed and stop flags under one mutex and wake each other through one condition
 * variable. m_current and its position belong to the consuming thread alone.
 */
#include "formats/office/readaheaddevice.h"

#include <cstring>

namespace Formats {

ReadAheadDevice::ReadAheadDevice(std::unique_ptr<QIODevice> source, qint64 chunkSize, int chunks)
    : m_source(std::move(source))
    , m_chunkSize(chunkSize)
    , m_maxChunks(size_t(std::max(chunks, 1))) {
    // Unbuffered sends every read straight to readData, without QIODevice's own buffer.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The thread starts only after every member is initialised.
    m_thread = std::thread([this] { produce(); });
}

ReadAheadDevice::~ReadAheadDevice() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // join also waits for a fill already in progress, since m_stop is checked only between chunks.
    m_thread.join();
}

void ReadAheadDevice::produce() {
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_chunks.size() < m_maxChunks; });
            if (m_stop)
                return;
        }
        // The source is read outside the lock, so the consumer can take queued chunks meanwhile.
        QByteArray chunk(m_chunkSize, Qt::Uninitialized);
        qint64 filled = 0;
        bool failed = false;
        while (filled < m_chunkSize) {
            const qint64 n = m_source->read(chunk.data() + filled, m_chunkSize - filled);
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            filled += n;
        }
        chunk.resize(filled);
        std::lock_guard lock(m_mutex);
        if (!chunk.isEmpty())
            m_chunks.push_back(std::move(chunk));
        if (failed) {
            m_failed = true;
            m_sourceError = m_source->errorString();
        }
        // A short chunk ends the stream: with 1 MiB chunks a 2.5 MiB source gives 1, 1 and 0.5
        // MiB, while a 2 MiB source ends on an empty fill that is not queued.
        if (failed || filled < m_chunkSize) {
            m_finished = true;
            m_changed.notify_all();
            return;
        }
        m_changed.notify_all();
    }
}

qint64 ReadAheadDevice::readData(char *data, qint64 maxSize) {
    qint64 copied = 0;
    while (copied < maxSize) {
        if (m_currentPos >= m_current.size()) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_chunks.empty() || m_finished; });
            if (m_chunks.empty()) {
                // Data already copied is returned first; the error or the end shows on the next
                // call.
                if (copied > 0)
                    return copied;
                if (m_failed) {
                    setErrorString(m_sourceError);
                    return -1;
                }
                return 0;
            }
            m_current = std::move(m_chunks.front());
            m_chunks.pop_front();
            m_currentPos = 0;
            lock.unlock();
            // Taking a chunk frees a queue slot, so the producer is woken to refill it.
            m_changed.notify_all();
        }
        const qint64 n = std::min<qint64>(maxSize - copied, m_current.size() - m_currentPos);
        std::memcpy(data + copied, m_current.constData() + m_currentPos, size_t(n));
        copied += n;
        m_currentPos += n;
    }
    return copied;
}

} // namespace Formats
