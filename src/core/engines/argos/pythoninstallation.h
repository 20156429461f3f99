#pragma once

#include <QString>

namespace Engines {

/// Where the files the Argos engine needs lie in a Python directory, by platform.
///
/// The Python directory is the folder that holds the interpreter: on Windows the
/// installation folder (python.exe, Scripts\pip.exe, Scripts\argos-translate), elsewhere a
/// folder such as a virtual environment's bin/ (python3, pip3, argos-translate).
class PythonInstallation {
public:
    explicit PythonInstallation(QString directory);

    /// The directory as typed, with a separator appended when it has none.
    QString folderPath() const;
    /// The interpreter: python.exe on Windows; elsewhere python3, or python when only that
    /// exists.
    QString interpreter() const;
    /// pip: Scripts\pip.exe on Windows; elsewhere pip3, or pip when only that exists.
    QString pip() const;
    /// The console script the Argos Translate package installs.
    QString argosScript() const;

    /// The Python directory of a virtual environment made in `folder`.
    static QString virtualEnvironmentDirectory(const QString &folder);

private:
    QString firstExisting(const QString &preferred, const QString &alternative) const;

    QString m_directory;
};

} // namespace Engines
