#pragma once

#include <QString>
#include <QStringList>

namespace Formats {

/// What one reader made of one file: its lines, or a message naming the file.
struct ReadResult {
    QStringList lines;
    QString error;

    bool ok() const { return error.isEmpty(); }
    static ReadResult failure(QString message) { return {{}, std::move(message)}; }
};

/// The file's full path as the user knows it, for messages.
QString displayPath(const QString &path);

} // namespace Formats
