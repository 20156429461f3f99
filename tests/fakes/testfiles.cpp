
/*
 * Writes test inputs whole, ending the program through qFatal when open, write or flush falls
 * short, and reads files back with a marker in place of a failure.
 */
#include "testfiles.h"
#include <QFile>
#include <QTemporaryDir>

QString writeTestFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        qFatal("cannot write the test file %s", qPrintable(path));
    return path;
}

QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    return writeTestFile(dir.filePath(name), bytes);
}

QByteArray readTestFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
