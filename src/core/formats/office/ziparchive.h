#pragma once

#include "formats/worksizes.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;
struct zip;
struct zip_stat;

namespace Formats {

/// Read-only access to the parts of a zip package (the container of .docx and .xlsx files),
/// guarded against archives that would inflate without bound.
///
/// Every part's declared size is checked before it is opened, and the bytes are counted while
/// they inflate: a part larger than maxPartSize, or parts together larger than maxTotalSize,
/// or a part that inflates past its declared size, is refused with an error.
class ZipArchive {
public:
    /// By default the work sizes in force.
    struct Limits {
        qint64 maxPartSize = WorkSizes::current().partSize;
        qint64 maxTotalSize = WorkSizes::current().packageSize;
    };

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    /// Opens the package; on failure returns false and sets errorString().
    bool open(const QString &path, Limits limits);
    bool open(const QString &path) { return open(path, Limits()); }

    /// Whether a part exists (names compare without letter case, as packages require).
    bool contains(const QString &name) const;

    /// One part as a device: inflated whole when inflatePart() can, else streamed. Reading
    /// past a limit fails with an error on the device; the error is then also in
    /// errorString().
    std::unique_ptr<QIODevice> openPart(const QString &name);

    /// Inflates a part of ordinary size whole, the quickest way to read it. Returns false
    /// with an empty errorString() when the part is to be streamed with openPart instead (a
    /// very large part, an unusual compression), and false with an error when it failed.
    bool inflatePart(const QString &name, QByteArray *bytes);

    /// Why the last operation failed, in words for the user.
    QString errorString() const { return m_error; }
    /// True when the last failure was a size limit (an archive too large to read safely).
    bool limitExceeded() const { return m_limitExceeded; }

private:
    friend class ZipPartDevice;
    bool reserve(qint64 bytes);
    bool locate(const QString &name, std::uint64_t *index, struct zip_stat *stat);
    void setError(const QString &message, bool limit = false);

    QFile m_file;
    QByteArray m_copy;
    zip *m_zip = nullptr;
    Limits m_limits;
    qint64 m_totalRead = 0;
    QString m_error;
    bool m_limitExceeded = false;
};

} // namespace Formats
