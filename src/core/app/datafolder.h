#pragma once

#include <QString>

namespace App {

/// The folder that holds settings.ini and the program's working files.
///
/// The executable's folder when files can be created there and it is not an installed layout
/// (see InstallLayout), otherwise the user's configuration
/// folder + "TELVARO/Mirelund/". The environment variable MIRELUND_DATA_DIR overrides both
/// (portable installs, tests). Paths use '/' and always end with one.
class DataFolder {
public:
    /// The data folder of this process, chosen on first use and kept for the process's life.
    /// Needs the application object (for the executable's folder).
    static QString path();
    /// path() + "settings.ini".
    static QString settingsFile();

    /// The choice itself, for a given executable folder; computes anew on every call.
    static QString choose(const QString &exeDir);

    /// Whether a file can be created in @p folder: creates "chk.tmp" exclusively and removes it
    /// again. A leftover "chk.tmp" makes the test fail.
    static bool isFolderWritable(const QString &folder);
};

} // namespace App
