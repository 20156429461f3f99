#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

/// Every entry of a zip archive by name with its bytes as stored (still compressed), to tell
/// that a rewritten package kept its other parts exactly. Empty when it cannot be read.
QMap<QString, QByteArray> storedZipEntries(const QString &path);
