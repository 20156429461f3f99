#pragma once

#include <QByteArray>
#include <QIODevice>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace Formats {

/// Reads another sequential device ahead on a thread of its own, so that producing the data
/// (inflating a large zip part) and consuming it (parsing) overlap.
///
/// The source is only touched by the reading thread until it has finished; a read error of
/// the source is reported as this device's read error with the source's error text.
class ReadAheadDevice : public QIODevice {
public:
    /// Takes the source over; at most `chunks` pieces of `chunkSize` bytes wait unread.
    explicit ReadAheadDevice(std::unique_ptr<QIODevice> source, qint64 chunkSize = 1 << 20,
                             int chunks = 4);
    ~ReadAheadDevice() override;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void produce();

    std::unique_ptr<QIODevice> m_source;
    const qint64 m_chunkSize;
    const size_t m_maxChunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks;
    QByteArray m_current;
    qsizetype m_currentPos = 0;
    bool m_finished = false;
    bool m_failed = false;
    bool m_stop = false;
    QString m_sourceError;
    std::thread m_thread;
};

} // namespace Formats
