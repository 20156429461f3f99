#pragma once

#include "app/settingsstore.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace QKeychain {
class Job;
}

namespace App {

/// The engines' keys (`AzureKey`, `IBMAPI`, `OpenAIKey`, `DeepLKey`, `LibreTranslateKey`), kept
/// out of settings.ini.
///
/// They live in the system keyring (service "Mirelund", one entry per key name). When no
/// keyring answers, they go to "credentials.ini" in the data folder, readable and writable by
/// the user alone; the first time a key is written there, a notice tells the user so.
/// Keys still found in settings.ini are moved into the store when it loads.
///
/// The environment variables MIRELUND_AZURE_KEY, MIRELUND_IBM_KEY, MIRELUND_OPENAI_KEY,
/// MIRELUND_DEEPL_KEY and MIRELUND_LIBRETRANSLATE_KEY,
/// when set and not empty, win over the stored keys and are never written anywhere.
/// MIRELUND_KEYRING=off keeps the store off the system keyring (tests, headless machines).
///
/// Keys never appear in messages. Calls wait for the keyring with a local event loop and a
/// time-out, so the store needs the application object and runs on the user-interface thread.
class CredentialStore {
public:
    struct Options {
        QString fallbackFile;   ///< the credentials.ini to use without a keyring
        bool useKeyring = true; ///< false: the file only
        int timeoutMs = 5000;   ///< a keyring that does not answer in time counts as absent
        QString service = QStringLiteral("Mirelund");
    };

    explicit CredentialStore(Options options);

    /// The program's store: keyring unless MIRELUND_KEYRING=off, fallback file in the data
    /// folder. Not loaded yet: call load() once at start-up.
    static CredentialStore &instance();

    /// The key names, in the order they load.
    static const QStringList &keyNames();
    /// The environment variable that overrides @p key.
    static QString overrideVariable(const QString &key);

    /// Reads the keys once and moves any found in @p settings (settings.ini) into the
    /// store; a key leaves settings.ini only after the store holds it.
    void load(SettingsStore &settings);

    /// The key's value: its environment override when set, else the stored value.
    QString value(const QString &key) const;
    /// Whether an environment variable currently decides @p key.
    bool isOverridden(const QString &key) const;

    /// Stores (an empty @p value removes) the key. While an environment override is set for the
    /// key, nothing is stored and true is returned. On failure: false and lastError().
    bool setValue(const QString &key, const QString &value);

    /// Whether the keys are kept in the fallback file rather than the keyring.
    bool usingFallback() const { return m_fallback; }
    /// The fallback file that holds the keys, to be told once; empty when no notice is due.
    /// Taking it clears it. The caller words it with noticeText() in the interface language.
    QString takeNoticeFile();
    /// The notice's text, the file's name in place of "%1" (a key of the interface texts).
    static QString noticeText() {
        return QStringLiteral("No system keyring is available, so your API keys are kept in "
                              "\"%1\", readable by you alone.");
    }

    QString lastError() const { return m_lastError; }

private:
    enum class Outcome { Done, NotFound, Refused, Unavailable };
    static Outcome runJob(QKeychain::Job *job, int timeoutMs, QString *text = nullptr);
    bool store(const QString &key, const QString &value);
    Outcome keyringRead(const QString &key, QString &value);
    Outcome keyringWrite(const QString &key, const QString &value);
    void switchToFallback();
    bool fileWrite(const QString &key, const QString &value);

    Options m_options;
    SettingsStore m_file;
    bool m_fallback = false;
    bool m_loaded = false;
    QHash<QString, QString> m_values;
    QString m_noticeFile; // the fallback file, until its notice is taken
    QString m_lastError;
};

} // namespace App
