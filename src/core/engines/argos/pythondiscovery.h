#pragma once

#include <QString>
#include <QStringList>

namespace Engines {

/// Finds a Python directory to offer when none is set.
class PythonDiscovery {
public:
    /// The directory for this platform, or empty. On Windows: the first folder named
    /// Python* in C:\, else in %LOCALAPPDATA%\Programs\Python\. Elsewhere: the virtual
    /// environment the program made in its data folder, else the folder of python3 on the
    /// PATH.
    static QString find(const QString &dataFolder);

    /// The Windows search: in each place in turn, the first entry named Python* that is a
    /// folder, in the order the file system lists them; the result is place + name. Later
    /// places are searched only when earlier ones yield nothing.
    static QString findInPlaces(const QStringList &places);
    /// C:\ and %LOCALAPPDATA%\Programs\Python\.
    static QStringList windowsPlaces();

    /// The search outside Windows. `searchPaths` replaces the PATH when not empty.
    static QString findOutsideWindows(const QString &dataFolder,
                                      const QStringList &searchPaths = {});

    /// Where the program makes its own virtual environment for Argos Translate.
    static QString virtualEnvironmentFolder(const QString &dataFolder);
};

} // namespace Engines
