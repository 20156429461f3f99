/*
 * Opens a zip file for reading and hands out its parts by name as read-only streams that inflate
 * as they are read. `open` maps the file, or copies it into `m_copy` when mapping fails, and gives
 * that memory to libzip as a buffer source. `openPart` checks a part's declared size against the
 * per-part limit and the remaining total budget before it opens it. The returned `ZipPartDevice`
 * charges every byte it inflates against its own declared size and, through `reserve`, against the
 * archive's running total. Errors are stored on the archive by `setError` and copied into the
 * device's error string; the archive must outlive every device, which keeps a raw pointer back to
 * it.
 */
#include "batch/ziparchive.h"

#include <QIODevice>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace Batch {

namespace {

QString limitMessage() {
    return u"it would take more memory to unpack than a document may use "
           u"(damaged or hostile archive)"_s;
}

} // namespace

/// One part of the archive, inflated as it is read, counted against the archive's limits.
class ZipPartDevice : public QIODevice {
public:
    ZipPartDevice(ZipArchive *archive, zip_file_t *file, qint64 declaredSize)
        : m_archive(archive)
        , m_file(file)
        , m_declaredSize(declaredSize) {
        // Opened here, so a caller can read as soon as `openPart` returns the device.
        QIODevice::open(QIODevice::ReadOnly);
    }
    ~ZipPartDevice() override { zip_fclose(m_file); }

    // The part can only be inflated forward, so no seeking is offered.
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
        // Charges the bytes to the whole archive, so many parts that are each within the part
        // limit still cannot exceed the total.
        if (!m_archive->reserve(n)) {
            setErrorString(m_archive->errorString());
            return -1;
        }
        return n;
    }
    // The device is read-only; every write is refused.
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
        setError(limitMessage(), true);
        return false;
    }
    return true;
}

// Must succeed before `contains`, `openPart` or `readPart` can find anything.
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
    // An empty file is not mapped; `data` stays null and the size passed on is 0.
    const uchar *data = size > 0 ? m_file.map(0, size) : nullptr;
    if (!data && size > 0) {
        m_copy = m_file.readAll();
        data = reinterpret_cast<const uchar *>(m_copy.constData());
    }
    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the last argument libzip does not take ownership of the buffer, so the mapping or
    // `m_copy` has to stay alive as long as `m_zip`.
    zip_source_t *source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
    if (source)
        m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!m_zip) {
        const int code = zip_error_code_zip(&error);
        // Not-a-zip, inconsistent and truncated archives all get one plain message; any other
        // libzip error keeps libzip's own text.
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF)
            setError(u"it is not a valid document package (zip archive)"_s);
        else
            setError(QString::fromUtf8(zip_error_strerror(&error)));
        // The source is freed here only because opening failed.
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    return true;
}

bool ZipArchive::contains(const QString &name) const {
    // Uses the same case-insensitive lookup as `openPart`; it is false when no archive is open.
    return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<QIODevice> ZipArchive::openPart(const QString &name) {
    // Clears the previous part's message so a later failure is not confused with an earlier one.
    setError(QString());
    if (!m_zip) {
        setError(u"the archive is not open"_s);
        return nullptr;
    }
    const zip_int64_t index = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        setError(u"the part \"%1\" is missing"_s.arg(name));
        return nullptr;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &stat) != 0) {
        setError(QString::fromUtf8(zip_error_strerror(zip_get_error(m_zip))));
        return nullptr;
    }
    // Encryption is refused only when libzip reports the method as known.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        setError(u"it is encrypted"_s);
        return nullptr;
    }
    // A part with no known size counts as over the limit. Example: with a 100 MB total, 80 MB
    // already read and a 30 MB part, the part is refused before anything is inflated.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(m_limits.maxPartSize) ||
        stat.size > zip_uint64_t(m_limits.maxTotalSize - m_totalRead)) {
        setError(limitMessage(), true);
        return nullptr;
    }
    zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        setError(u"the archive is damaged (%1)"_s.arg(
            QString::fromUtf8(zip_error_strerror(zip_get_error(m_zip)))));
        return nullptr;
    }
    return std::make_unique<ZipPartDevice>(this, file, qint64(stat.size));
}

// `bytes` is cleared only once the part opens; if the part is missing, the old contents stay, and
// on a read error it holds what was read so far.
bool ZipArchive::readPart(const QString &name, QByteArray *bytes) {
    std::unique_ptr<QIODevice> device = openPart(name);
    if (!device)
        return false;
    bytes->clear();
    // The part is pulled in 64 KiB chunks until a read returns 0.
    char buffer[65536];
    for (;;) {
        const qint64 n = device->read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        bytes->append(buffer, n);
    }
    return true;
}

} // namespace Batch
