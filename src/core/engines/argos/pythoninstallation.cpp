/*
 * Builds the paths of the interpreter, pip and the argos-translate script inside one Python
 * directory, using the platform's separator. Outside Windows, firstExisting() prefers the name
 * ending in 3 and takes the plain name only when that file exists.
 */
#include "engines/argos/pythoninstallation.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Engines {

namespace {
#ifdef Q_OS_WIN
constexpr QChar separator = u'\\';
#else
constexpr QChar separator = u'/';
#endif

bool isSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}
} // namespace

PythonInstallation::PythonInstallation(QString directory)
    : m_directory(std::move(directory)) {}

QString PythonInstallation::folderPath() const {
    // A trailing separator is kept as it is, so "/opt/py/bin" and "/opt/py/bin/" both give
    // "/opt/py/bin/"; on Windows a forward slash also counts.
    if (!m_directory.isEmpty() && isSeparator(m_directory.back()))
        return m_directory;
    return m_directory + separator;
}

QString PythonInstallation::firstExisting(const QString &preferred,
                                          const QString &alternative) const {
    const QString first = folderPath() + preferred;
    if (QFileInfo(first).isFile())
        return first;
    const QString second = folderPath() + alternative;
    // When neither file exists the preferred path is returned, so callers still get a path to
    // check or report.
    return QFileInfo(second).isFile() ? second : first;
}

QString PythonInstallation::interpreter() const {
#ifdef Q_OS_WIN
    return folderPath() + u"python.exe";
#else
    return firstExisting(u"python3"_s, u"python"_s);
#endif
}

QString PythonInstallation::pip() const {
#ifdef Q_OS_WIN
    return folderPath() + u"Scripts\\pip.exe";
#else
    return firstExisting(u"pip3"_s, u"pip"_s);
#endif
}

QString PythonInstallation::argosScript() const {
#ifdef Q_OS_WIN
    return folderPath() + u"Scripts\\argos-translate";
#else
    return folderPath() + u"argos-translate";
#endif
}

QString PythonInstallation::virtualEnvironmentDirectory(const QString &folder) {
    // A Windows virtual environment keeps python.exe in Scripts\ beside pip.exe.
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir(folder).filePath(u"Scripts"_s));
#else
    // Outside Windows a virtual environment keeps its interpreter and pip in bin/.
    return QDir(folder).filePath(u"bin"_s);
#endif
}

} // namespace Engines
