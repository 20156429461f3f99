/*
 * Keeps the per-user update-notice values in a QSettings object, made once in the constructor.
 * That object is either an INI file in the folder named by the data-folder environment variable
 * (or a given file) or the platform's native per-user store. Every key lives under the Settings
 * group. Each write is synced to storage at once. Reads fall back to a default when a value is
 * missing or cannot be read as a number.
 */
#include "app/userpreferences.h"

#include "app/productinfo.h"
#include "app/settingkeys.h"
#include "app/settingsstore.h"

#include <QDir>
#include <QSettings>

namespace App {

namespace {

// Builds the "Section/key" path QSettings uses to address a key inside a group.
QString group(const char *key) {
    return QLatin1StringView(Keys::Section) + u'/' + QLatin1StringView(key);
}

} // namespace

UserPreferences::UserPreferences() {
    // An empty variable counts as unset, so the native store is used.
    const QString portable = qEnvironmentVariable("MIRELUND_DATA_DIR");
    if (!portable.isEmpty()) {
        m_settings = std::make_unique<QSettings>(
            QDir(portable).absoluteFilePath(QStringLiteral("user-preferences.ini")),
            QSettings::IniFormat);
    } else {
        m_settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        ProductInfo::companyName(), ProductInfo::productName());
    }
}

UserPreferences::UserPreferences(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

UserPreferences::~UserPreferences() = default;

int UserPreferences::readInt(const char *key, int def) const {
    const QVariant value = m_settings->value(group(key));
    if (!value.isValid())
        return def;
    // INI files and the registry hand values back as text, so text is parsed with the store's own
    // integer rules, as settings.ini values are. Other variant types go through toInt, and the
    // default is used when that fails.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        return SettingsStore::parseInt(value.toString(), def);
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : def;
}

void UserPreferences::write(const char *key, const QVariant &value) {
    m_settings->setValue(group(key), value);
    // Syncing after every setValue puts the value into storage even if the process ends without
    // destroying this object.
    m_settings->sync();
}

int UserPreferences::showUpdate() const {
    return readInt(Keys::ShowUpdate, 1);
}

void UserPreferences::setShowUpdate(int value) {
    write(Keys::ShowUpdate, value);
}

QString UserPreferences::lastUpdateCheck() const {
    const QVariant value = m_settings->value(group(Keys::LastUpdateCheck));
    // A missing key gives an invalid variant; the check turns that into an empty string.
    return value.canConvert<QString>() ? value.toString() : QString();
}

void UserPreferences::setLastUpdateCheck(const QString &date) {
    write(Keys::LastUpdateCheck, date);
}

int UserPreferences::lastUpdateCheckCount() const {
    return readInt(Keys::LastUpdateCheckCount, 0);
}

void UserPreferences::setLastUpdateCheckCount(int count) {
    write(Keys::LastUpdateCheckCount, count);
}

void UserPreferences::sync() {
    m_settings->sync();
}

} // namespace App
