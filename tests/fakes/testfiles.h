#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryDir;

/// Writes a test's input file whole and returns its path. A file that cannot be written ends
/// the test program: a test without its input would prove nothing.
QString writeTestFile(const QString &path, const QByteArray &bytes);
QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

/// A file's bytes, or "<missing>" when it cannot be read (never equal to what a test expects).
QByteArray readTestFile(const QString &path);
