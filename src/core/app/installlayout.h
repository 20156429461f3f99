#pragma once

#include <QString>

namespace App {

/// Where an installed program keeps its shared files: "<prefix>/share/mirelund" for a program
/// in "<prefix>/bin" (the relative layout of `cmake --install` and of the Debian package).
/// It is found from the executable's folder, so an unpacked or moved tree finds its own files.
class InstallLayout {
public:
    /// The shared-files folder of this process (without a trailing '/'), or empty when the
    /// program does not run from an installed layout (a build tree, a portable folder).
    /// Needs the application object.
    static QString sharedFolder();
    /// The same for a program in @p exeDir; computes anew on every call.
    static QString sharedFolderFor(const QString &exeDir);
};

} // namespace App
