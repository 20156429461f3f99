#include "formats/office/ziparchive.h"

#include "formats/worksizes.h"

#include <QIODevice>

#include <zip.h>

#ifdef MIRELUND_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstring>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// With the limit that was passed, when one was; without it the archive lied about a size.
QString limitMessage(qint64 limit = -1) {
    if (limit < 0)
        return u"it would take more memory to unpack than a document may use "
               u"(damaged or hostile archive)"_s;
    const QString most =
        limit >= (1 << 20) ? u"%L1 MB"_s.arg(limit >> 20) : u"%L1 bytes"_s.arg(limit);
    return u"it would take more memory to unpack than a document may use "
           u"(more than %1; damaged or hostile archive)"_s.arg(most);
}

#ifdef MIRELUND_HAVE_LIBDEFLATE
// Asks the system to back a large buffer with huge pages: on some machines touching fresh
// memory page by page costs more than inflating into it.
void adviseLargePages([[maybe_unused]] char *data, [[maybe_unused]] qsizetype size) {
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t page = 4096;
    if (size < qsizetype(4 << 20))
        return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#endif
}

#endif

/// A part inflated whole; all of it is available at once.
class InflatedPartDevice : public QIODevice {
public:
    explicit InflatedPartDevice(QByteArray bytes)
        : m_bytes(std::move(bytes)) {
        QIODevice::open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return m_bytes.size() - m_pos + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

} // namespace

/// One part of the archive, inflated as it is read, counted against the archive's limits.
class ZipPartDevice : public QIODevice {
public:
    ZipPartDevice(ZipArchive *archive, zip_file_t *file, qint64 declaredSize)
        : m_archive(archive)
        , m_file(file)
        , m_declaredSize(declaredSize) {
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~ZipPartDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const zip_int64_t n = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (n < 0) {
            const QString reason =
                QString::fromUtf8(zip_error_strerror(zip_file_get_error(m_file)));
            m_archive->setError(u"the archive is damaged (%1)"_s.arg(reason));
            setErrorString(m_archive->errorString());
            return -1;
        }
        m_read += n;
        // A part that inflates past the size it declared is damaged or built to exhaust memory.
        if (m_read > m_declaredSize) {
            m_archive->setError(limitMessage(), true);
            setErrorString(m_archive->errorString());
            return -1;
        }
        if (!m_archive->reserve(n)) {
            setErrorString(m_archive->errorString());
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipArchive *m_archive;
    zip_file_t *m_file;
    qint64 m_declaredSize;
    qint64 m_read = 0;
};

ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive() {
    if (m_zip)
        zip_discard(m_zip);
}

void ZipArchive::setError(const QString &message, bool limit) {
    m_error = message;
    m_limitExceeded = limit;
}

bool ZipArchive::reserve(qint64 bytes) {
    m_totalRead += bytes;
    if (m_totalRead > m_limits.maxTotalSize) {
        setError(limitMessage(m_limits.maxTotalSize), true);
        return false;
    }
    return true;
}

bool ZipArchive::open(const QString &path, Limits limits) {
    m_limits = limits;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        setError(m_file.errorString());
        return false;
    }
    // The archive is read from memory: mapped where the system allows it, so that file names
    // in any script work the same on every system.
    const qint64 size = m_file.size();
    const uchar *data = size > 0 ? m_file.map(0, size) : nullptr;
    if (!data && size > 0) {
        m_copy = m_file.readAll();
        data = reinterpret_cast<const uchar *>(m_copy.constData());
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        const int code = zip_error_code_zip(&error);
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF)
            setError(u"it is not a valid document package (zip archive)"_s);
        else
            setError(QString::fromUtf8(zip_error_strerror(&error)));
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    return true;
}

bool ZipArchive::contains(const QString &name) const {
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool ZipArchive::locate(const QString &name, std::uint64_t *index, struct zip_stat *stat) {
    setError(QString());
    if (!m_zip) {
        setError(u"the archive is not open"_s);
        return false;
    }
    const zip_int64_t found = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (found < 0) {
        setError(u"the part \"%1\" is missing"_s.arg(name));
        return false;
    }
    *index = zip_uint64_t(found);
    zip_stat_init(stat);
    if (zip_stat_index(m_zip, *index, 0, stat) != 0) {
        setError(QString::fromUtf8(zip_error_strerror(zip_get_error(m_zip))));
        return false;
    }
    if ((stat->valid & ZIP_STAT_ENCRYPTION_METHOD) && stat->encryption_method != ZIP_EM_NONE) {
        setError(u"it is encrypted"_s);
        return false;
    }
    if (!(stat->valid & ZIP_STAT_SIZE) || stat->size > zip_uint64_t(m_limits.maxPartSize) ||
        stat->size > zip_uint64_t(m_limits.maxTotalSize - m_totalRead)) {
        setError(limitMessage(stat->size > zip_uint64_t(m_limits.maxPartSize)
                                  ? m_limits.maxPartSize
                                  : m_limits.maxTotalSize),
                 true);
        return false;
    }
    return true;
}

std::unique_ptr<QIODevice> ZipArchive::openPart(const QString &name) {
    QByteArray bytes;
    if (inflatePart(name, &bytes))
        return std::make_unique<InflatedPartDevice>(std::move(bytes));
    if (!m_error.isEmpty())
        return nullptr;
    std::uint64_t index = 0;
    zip_stat_t stat;
    if (!locate(name, &index, &stat))
        return nullptr;
    zip_file_t *file = zip_fopen_index(m_zip, index, 0);
    if (!file) {
        setError(u"the archive is damaged (%1)"_s.arg(
            QString::fromUtf8(zip_error_strerror(zip_get_error(m_zip)))));
        return nullptr;
    }
    return std::make_unique<ZipPartDevice>(this, file, qint64(stat.size));
}

bool ZipArchive::inflatePart([[maybe_unused]] const QString &name,
                             [[maybe_unused]] QByteArray *bytes) {
    setError(QString());
#ifdef MIRELUND_HAVE_LIBDEFLATE
    std::uint64_t index = 0;
    zip_stat_t stat;
    if (!locate(name, &index, &stat))
        return false;
    // Parts up to this size are inflated in one go (much faster than streaming); larger
    // ones, which only hostile or enormous documents have, stream through a small buffer.
    // Stored parts are read whole too: streaming a small part costs a read-ahead thread and
    // its buffers, far more than the part itself.
    const bool stored = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE;
    if (stat.size > zip_uint64_t(WorkSizes::current().zipWholePart) ||
        !(stat.valid & ZIP_STAT_COMP_METHOD) || (stat.comp_method != ZIP_CM_DEFLATE && !stored) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_CRC))
        return false; // streamed instead
    const auto damaged = [&](const QString &reason) {
        setError(u"the archive is damaged (%1)"_s.arg(reason));
        return false;
    };
    // The compressed bytes lie inside the archive file, so they cannot be larger than it.
    if (stat.comp_size > zip_uint64_t(m_file.size()))
        return damaged(u"a part is larger than the archive"_s);
    zip_file_t *file = zip_fopen_index(m_zip, index, ZIP_FL_COMPRESSED);
    if (!file)
        return damaged(QString::fromUtf8(zip_error_strerror(zip_get_error(m_zip))));
    QByteArray compressed(qsizetype(stat.comp_size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, compressed.data(), stat.comp_size);
    zip_fclose(file);
    if (got != zip_int64_t(stat.comp_size))
        return damaged(u"a part is cut off"_s);

    if (!reserve(qint64(stat.size)))
        return false;
    if (stored) {
        // The same verdicts as for an inflated part that does not fit its declared size.
        if (stat.comp_size > stat.size) {
            setError(limitMessage(), true);
            return false;
        }
        if (stat.comp_size < stat.size)
            return damaged(u"a part is shorter than it declares"_s);
        if (libdeflate_crc32(0, compressed.constData(), size_t(compressed.size())) != stat.crc)
            return damaged(u"CRC error"_s);
        *bytes = std::move(compressed);
        return true;
    }
    QByteArray inflated(qsizetype(stat.size), Qt::Uninitialized);
    adviseLargePages(inflated.data(), inflated.size());
    struct Decompressor {
        libdeflate_decompressor *d = libdeflate_alloc_decompressor();
        ~Decompressor() { libdeflate_free_decompressor(d); }
    } decompressor;
    if (!decompressor.d) {
        setError(u"out of memory"_s);
        return false;
    }
    size_t size = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor.d, compressed.constData(), compressed.size(),
                                      inflated.data(), size_t(inflated.size()), &size);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
        // More data than the part declared: damaged, or built to exhaust memory.
        setError(limitMessage(), true);
        return false;
    }
    if (result != LIBDEFLATE_SUCCESS)
        return damaged(u"invalid compressed data"_s);
    if (size != size_t(inflated.size()))
        return damaged(u"a part is shorter than it declares"_s);
    if (libdeflate_crc32(0, inflated.constData(), size) != stat.crc)
        return damaged(u"CRC error"_s);
    *bytes = std::move(inflated);
    return true;
#else
    return false;
#endif
}

} // namespace Formats
