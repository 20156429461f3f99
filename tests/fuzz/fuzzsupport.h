#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Helpers shared by the fuzz targets.
namespace Fuzz {

inline QByteArrayView bytesOf(const std::uint8_t *data, std::size_t size) {
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of this process for readers that take a path; removed at exit. In memory where
// the system has such a folder: writing files to a disk would be most of each run.
inline const QTemporaryDir &folder() {
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/mirelund-fuzz-XXXXXX")
                                       : QDir::tempPath() +
                                             QStringLiteral("/mirelund-fuzz-XXXXXX"));
    return dir;
}

// Writes bytes to a file in the folder and gives its path.
inline QString writeFile(const QString &name, QByteArrayView bytes) {
    const QString path = folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return path;
}

// Parts of an input separated by "\n--PART--\n"; at most `count`, the last taking the rest.
inline QList<QByteArray> parts(QByteArrayView input, qsizetype count) {
    QList<QByteArray> result;
    const QByteArrayView separator = "\n--PART--\n";
    for (qsizetype at; result.size() + 1 < count && (at = input.indexOf(separator)) >= 0;) {
        result.append(input.first(at).toByteArray());
        input = input.sliced(at + separator.size());
    }
    result.append(input.toByteArray());
    while (result.size() < count)
        result.append(QByteArray());
    return result;
}

// A broken promise of the reader under test: abort, so that the fuzzer keeps the input.
inline void check(bool condition, const char *what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz
