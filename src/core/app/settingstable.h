#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace App {

/// One setting of section `Settings`: its key as stored, what kind of value it holds and the
/// value it has while settings.ini does not say otherwise.
struct SettingDefinition {
    enum class Type {
        Text,     ///< stored as typed
        Number,   ///< a decimal integer (or "0x" hexadecimal), brought into [minimum, maximum]
        Switch,   ///< "ON" or "OFF"
        Address,  ///< a service address; a blank stored value keeps the default
        Secret,   ///< an API key: lives in the credential store, never in settings.ini
        Language, ///< a From or To box's entry ("English [en]")
        Choice,   ///< one of a few stored codes (line endings: "1310", "10", "13")
    };

    const char *key = nullptr;
    Type type = Type::Text;
    const char *defaultText = "";
    int minimum = 0;
    int maximum = 0;

    QString keyName() const { return QString::fromLatin1(key); }
    QString defaultValue() const { return QString::fromUtf8(defaultText); }
    int defaultNumber() const { return QString::fromLatin1(defaultText).toInt(); }
};

/// Every setting the program stores, in one table: the window's fields, the command line and
/// the engines all take keys, types and defaults from here.
const QList<SettingDefinition> &settingsTable();

/// The definition of @p key (letter case ignored, as settings.ini does); null when unknown.
const SettingDefinition *findSetting(QStringView key);

/// The default text of a known key; empty for unknown keys.
QString defaultSettingText(QStringView key);

/// A stored text read as the setting's type: a number parsed and brought into range (the
/// default when not a number), a switch "ON" or "OFF", a blank address replaced by its
/// default. Other types come back as they are.
QString normalisedSettingText(const SettingDefinition &setting, const QString &stored);

} // namespace App
