/*
 * Suggests a Python directory when none is set. On Windows it scans fixed places for a folder
 * named Python*. Elsewhere it prefers the program's own virtual environment and falls back to the
 * folder of python3 on the search path. Every result is a directory for PythonInstallation, not an
 * interpreter path.
 */
#include "engines/argos/pythondiscovery.h"

#include "engines/argos/pythoninstallation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Engines {

QString PythonDiscovery::find(const QString &dataFolder) {
#ifdef Q_OS_WIN
    Q_UNUSED(dataFolder)
    return findInPlaces(windowsPlaces());
#else
    return findOutsideWindows(dataFolder);
#endif
}

QString PythonDiscovery::findInPlaces(const QStringList &places) {
    for (const QString &place : places) {
        // Results join place and name directly, so each place must end in a separator, as
        // windowsPlaces() ensures.
        const QDir dir(place);
        // Unsorted: the first match in the file system's own order wins.
        const QFileInfoList entries = dir.entryInfoList(
            {u"Python*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            // Entries named Python* that are files are skipped; only folders count.
            if (entry.isDir())
                return place + entry.fileName();
        }
    }
    return {};
}

QStringList PythonDiscovery::windowsPlaces() {
    QStringList places{u"C:\\"_s};
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    // Adding a missing backslash keeps the joined path in findInPlaces() well formed.
    if (!local.endsWith(u'\\'))
        local += u'\\';
    places << local + u"Programs\\Python\\";
    return places;
}

QString PythonDiscovery::findOutsideWindows(const QString &dataFolder,
                                            const QStringList &searchPaths) {
    if (!dataFolder.isEmpty()) {
        const QString own =
            PythonInstallation::virtualEnvironmentDirectory(virtualEnvironmentFolder(dataFolder));
        // The program's own environment counts only if its interpreter file exists, so an
        // unfinished one falls through to the search path.
        if (QFileInfo(PythonInstallation(own).interpreter()).isFile())
            return own;
    }
    const QString python = QStandardPaths::findExecutable(u"python3"_s, searchPaths);
    if (python.isEmpty())
        return {};
    // absolutePath() gives the folder holding the executable, e.g. /usr/bin for /usr/bin/python3.
    return QFileInfo(python).absolutePath();
}

QString PythonDiscovery::virtualEnvironmentFolder(const QString &dataFolder) {
    return QDir(dataFolder).filePath(u"argos-venv"_s);
}

} // namespace Engines
