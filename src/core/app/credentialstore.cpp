/*
 * Keeps the engines' API keys in the system keyring through QKeychain, with a fallback file once
 * the keyring fails to answer. load() reads every key once into m_values, moving keys from the
 * fallback file into the keyring and out of the settings file. value() serves from that cache
 * unless an environment variable overrides the key. Writes go through store(), which tries the
 * keyring and falls to fileWrite() when it is unavailable. m_fallback is never cleared once set,
 * so every later read and write uses the file; fileWrite() records the file's path for a one-time
 * notice.
 */
#include "app/credentialstore.h"

#include "app/datafolder.h"
#include "app/settingkeys.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace App {

// Runs one keyring job and waits for it. A job that has not finished in time is left to finish
// (and delete itself) on its own; its answer is then ignored.
CredentialStore::Outcome CredentialStore::runJob(QKeychain::Job *job, int timeoutMs,
                                                 QString *text) {
    // Auto-delete lets a timed-out job free itself later. The connection's context is the local
    // loop, so it is broken when the loop goes out of scope, and a late finish touches none of the
    // captured locals.
    job->setAutoDelete(true);
    // QKeychain's own insecure fallback is off because this class keeps its own file.
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        error = done->error();
        if (text != nullptr && error == QKeychain::NoError)
            *text = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // This check covers a job that finishes inside start(); otherwise the loop runs until the
    // finished signal or the time-out quits it.
    if (!finished)
        loop.exec();
    // A job still unfinished means the time-out fired, which counts as no keyring.
    if (!finished)
        return Outcome::Unavailable;
    // Denials count as Refused, which keeps the keyring in use. A missing backend and other errors
    // count as Unavailable, which makes callers switch to the file.
    switch (error) {
    case QKeychain::NoError:
        return Outcome::Done;
    case QKeychain::EntryNotFound:
        return Outcome::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return Outcome::Refused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        break;
    }
    return Outcome::Unavailable;
}

CredentialStore::CredentialStore(Options options)
    : m_options(std::move(options))
    , m_file(m_options.fallbackFile) {
    m_file.setOwnerOnly(true);
    if (!m_options.useKeyring)
        switchToFallback();
}

CredentialStore &CredentialStore::instance() {
    static CredentialStore store([] {
        Options options;
        options.fallbackFile = DataFolder::path() + QStringLiteral("credentials.ini");
        // Only the exact value "off" disables the keyring; unset or any other value keeps it.
        options.useKeyring = qEnvironmentVariable("MIRELUND_KEYRING") != u"off";
        return options;
    }());
    return store;
}

const QStringList &CredentialStore::keyNames() {
    static const QStringList names{
        QLatin1StringView(Keys::AzureKey), QLatin1StringView(Keys::IBMAPI),
        QLatin1StringView(Keys::OpenAIKey), QLatin1StringView(Keys::DeepLKey),
        QLatin1StringView(Keys::LibreTranslateKey)};
    return names;
}

QString CredentialStore::overrideVariable(const QString &key) {
    if (key == QLatin1StringView(Keys::AzureKey))
        return QStringLiteral("MIRELUND_AZURE_KEY");
    if (key == QLatin1StringView(Keys::IBMAPI))
        return QStringLiteral("MIRELUND_IBM_KEY");
    if (key == QLatin1StringView(Keys::OpenAIKey))
        return QStringLiteral("MIRELUND_OPENAI_KEY");
    if (key == QLatin1StringView(Keys::DeepLKey))
        return QStringLiteral("MIRELUND_DEEPL_KEY");
    if (key == QLatin1StringView(Keys::LibreTranslateKey))
        return QStringLiteral("MIRELUND_LIBRETRANSLATE_KEY");
    return {};
}

bool CredentialStore::isOverridden(const QString &key) const {
    const QString variable = overrideVariable(key);
    // An empty variable counts as unset, so the stored value applies.
    return !variable.isEmpty() && !qEnvironmentVariable(variable.toLatin1().constData()).isEmpty();
}

QString CredentialStore::value(const QString &key) const {
    if (isOverridden(key))
        return qEnvironmentVariable(overrideVariable(key).toLatin1().constData());
    return m_values.value(key);
}

void CredentialStore::load(SettingsStore &settings) {
    // Later calls return at once, so each store reads the keyring only once.
    if (m_loaded)
        return;
    m_loaded = true;
    m_lastError.clear();

    for (const QString &key : keyNames()) {
        QString stored;
        if (!m_fallback) {
            switch (keyringRead(key, stored)) {
            case Outcome::Done:
                break;
            case Outcome::NotFound:
                // A key the fallback file kept while no keyring answered moves into the keyring.
                if (const std::optional<QString> kept = m_file.value(key)) {
                    stored = *kept;
                    // The file copy is removed only after the keyring accepts it; if the write
                    // fails, the key stays in the file and is still used from m_values.
                    if (keyringWrite(key, stored) == Outcome::Done)
                        m_file.remove(key);
                }
                break;
            case Outcome::Refused:
                // A refused read leaves the key empty without switching to the file.
                break;
            case Outcome::Unavailable:
                switchToFallback();
                break;
            }
        }
        // This also runs for the key whose read just timed out, and for every key after it.
        if (m_fallback)
            stored = m_file.readString(key);
        // Every key name gets an entry, empty when nothing was found.
        m_values.insert(key, stored);
    }

    // Keys written by older versions into settings.ini: into the store, then out of the file.
    for (const QString &key : keyNames()) {
        const std::optional<QString> found = settings.value(key);
        if (!found)
            continue;
        const QString &plain = *found;
        // An empty value in the settings file is removed from it but not stored.
        if (!plain.isEmpty()) {
            m_values.insert(key, plain);
            if (!store(key, plain))
                continue; // keep it where it is rather than lose it
        }
        // A failed removal is recorded in m_lastError, and loading goes on with the next key.
        if (!settings.remove(key))
            m_lastError = settings.lastError();
    }
}

bool CredentialStore::setValue(const QString &key, const QString &value) {
    m_lastError.clear();
    // Unknown key names return false without setting any error text.
    if (!keyNames().contains(key))
        return false;
    if (isOverridden(key))
        return true; // the environment decides; its key is never written anywhere
    m_values.insert(key, value);
    return store(key, value);
}

bool CredentialStore::store(const QString &key, const QString &value) {
    if (!m_fallback) {
        switch (keyringWrite(key, value)) {
        case Outcome::Done:
        // NotFound, as when removing an entry that does not exist, still counts as success.
        case Outcome::NotFound:
            if (m_file.contains(key)) // no stale copy left behind
                m_file.remove(key);
            return true;
        case Outcome::Refused:
            m_lastError = QStringLiteral("The system keyring refused to store %1.").arg(key);
            return false;
        case Outcome::Unavailable:
            // After the switch, the write falls through to the file below.
            switchToFallback();
            break;
        }
    }
    return fileWrite(key, value);
}

QString CredentialStore::takeNoticeFile() {
    // std::exchange returns the path and leaves it empty, so the notice is handed out once.
    return std::exchange(m_noticeFile, QString());
}

CredentialStore::Outcome CredentialStore::keyringRead(const QString &key, QString &value) {
    auto *job = new QKeychain::ReadPasswordJob(m_options.service);
    job->setKey(key);
    return runJob(job, m_options.timeoutMs, &value);
}

CredentialStore::Outcome CredentialStore::keyringWrite(const QString &key, const QString &value) {
    // An empty value deletes the keyring entry instead of storing an empty secret.
    if (value.isEmpty()) {
        auto *job = new QKeychain::DeletePasswordJob(m_options.service);
        job->setKey(key);
        return runJob(job, m_options.timeoutMs);
    }
    auto *job = new QKeychain::WritePasswordJob(m_options.service);
    job->setKey(key);
    job->setTextData(value);
    return runJob(job, m_options.timeoutMs);
}

void CredentialStore::switchToFallback() {
    // Once the keyring has failed to answer, later jobs would only queue behind the stuck one.
    m_fallback = true;
    // An existing fallback file is set to owner read and write before keys go into it.
    if (QFile::exists(m_file.filePath()))
        QFile::setPermissions(m_file.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool CredentialStore::fileWrite(const QString &key, const QString &value) {
    const bool existed = QFile::exists(m_file.filePath());
    const bool ok = value.isEmpty() ? m_file.remove(key) : m_file.writeString(key, value);
    if (!ok) {
        m_lastError = m_file.lastError();
        return false;
    }
    // A notice is due only when this write created the file with a value; removing a key or
    // writing into an existing file sets none.
    if (!existed && !value.isEmpty()) {
        m_noticeFile = QDir::toNativeSeparators(QFileInfo(m_file.filePath()).absoluteFilePath());
    }
    return true;
}

} // namespace App
