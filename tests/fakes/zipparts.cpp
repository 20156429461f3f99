/*
 * Opens an archive read-only through libzip and puts each entry's stored bytes into a map by name,
 * then discards the archive, since nothing was changed. An entry whose stat fails is left out; an
 * entry that cannot be read maps to "<unreadable>".
 */
#include "zipparts.h"

#include <QFile>

#include <zip.h>

QMap<QString, QByteArray> storedZipEntries(const QString &path) {
    QMap<QString, QByteArray> entries;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0)
            continue;
        QByteArray bytes(qsizetype(stat.comp_size), Qt::Uninitialized);
        // ZIP_FL_COMPRESSED reads the data as stored, which is why the buffer is sized by
        // comp_size.
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), ZIP_FL_COMPRESSED);
        if (!file || zip_fread(file, bytes.data(), stat.comp_size) != zip_int64_t(stat.comp_size))
            bytes = "<unreadable>";
        if (file)
            zip_fclose(file);
        entries.insert(QString::fromUtf8(stat.name), bytes);
    }
    zip_discard(archive);
    return entries;
}
