#pragma once

#include <QString>

#include <optional>

namespace App {

/// The settings.ini store: one INI file, section `Settings`.
///
/// Keeps no copy of the file: every read opens the file and every write replaces it whole
/// (written beside it, then renamed), so another program may edit it between two calls and a
/// crash never leaves half a file. Key and section names are matched without regard to letter
/// case. A write changes only its own key: other keys, sections, comments, unreadable lines,
/// a byte-order mark and each line's ending are kept byte for byte. Where a key appears more
/// than once, the first occurrence is read and written.
///
/// Values are read whole (no length limit). A value with spaces at either end, or one that is
/// itself enclosed in double quotes, is written in double quotes so it reads back unchanged;
/// line breaks inside a value are written as spaces, since an INI line cannot hold them.
class SettingsStore {
public:
    explicit SettingsStore(const QString &iniPath);

    /// The program's store: settings.ini in the data folder.
    static SettingsStore &instance();

    QString filePath() const { return m_path; }

    /// The key's value, or @p def when the file or the key is missing.
    QString readString(const QString &key, const QString &def = {}) const;
    /// The key's value as a decimal integer, or hexadecimal after "0x" (any case, with at
    /// least one digit); @p def when missing or not an integer that fits.
    int readInt(const QString &key, int def) const;
    bool contains(const QString &key) const;
    /// The key's value, or nothing when the file or the key is missing (one read of the file).
    std::optional<QString> value(const QString &key) const;

    /// Writes one key. On failure returns false, changes nothing, and lastError() is
    /// "Unable to write to <full path>".
    bool writeString(const QString &key, const QString &value);
    bool writeInt(const QString &key, int value);
    /// Removes every line of the key from section `Settings` (a no-op when absent).
    bool remove(const QString &key);

    QString lastError() const { return m_lastError; }

    /// Makes every write leave the file readable and writable by its owner alone (set on the
    /// new file before it replaces the old one), for files that hold secrets.
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    /// Integer reading as the store does it, for values that come from elsewhere.
    static int parseInt(const QString &text, int def);

private:
    bool fail();

    QString m_path;
    QString m_lastError;
    bool m_ownerOnly = false;
};

} // namespace App
