#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace App {

/// The per-user values of the update notice, group `Settings` of the user's native settings
/// store (organisation "TELVARO", application "Mirelund"): the registry on Windows, a .plist
/// on macOS, ~/.config/TELVARO/Mirelund.conf on Linux.
///
/// When MIRELUND_DATA_DIR is set (portable installs, tests), the values are kept in
/// "user-preferences.ini" in that folder instead, so such a run never touches the user's own.
/// A value that cannot be read as its type yields its default.
/// One object per thread.
class UserPreferences {
public:
    UserPreferences();
    /// Keeps the values in the INI file @p iniFile (tests).
    explicit UserPreferences(const QString &iniFile);
    ~UserPreferences();
    UserPreferences(const UserPreferences &) = delete;
    UserPreferences &operator=(const UserPreferences &) = delete;

    /// `ShowUpdate`: 1 update checks and notices on, 0 off; default 1.
    int showUpdate() const;
    void setShowUpdate(int value);
    /// `LastUpdateCheck`: the date of the last check as text; default empty.
    QString lastUpdateCheck() const;
    void setLastUpdateCheck(const QString &date);
    /// `LastUpdateCheckCount`: checks made on that date; default 0.
    int lastUpdateCheckCount() const;
    void setLastUpdateCheckCount(int count);

    /// Writes pending changes out now (they are also written when the object goes).
    void sync();

private:
    int readInt(const char *key, int def) const;
    void write(const char *key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace App
