/*
 * Tests CredentialStore as it loads keys alongside a SettingsStore, moves them out of the settings
 * file, and keeps them either in a secret-service keyring or in an owner-only fallback file. init
 * gives every test a fresh temporary folder and clears the key environment variables, and fileOnly
 * or withKeyring select the backend. Each test builds its SettingsStore, calls load before value
 * or setValue, and then inspects both files on disk. The cases cover the once-only notice about
 * the fallback file, tightening loose permissions, migration out of settings, a fallback file that
 * cannot be written, environment overrides, an unreachable keyring, and a working keyring.
 */
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/credentialstore.h"
#include "app/settingsstore.h"
#include "testfiles.h"

using App::CredentialStore;
using App::SettingsStore;

namespace {

// The exact permission set the fallback file must end with: owner read and write, nothing for
// group or others.
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Qt reports the current user's rights in the User bits, which repeat the owner bits when the user
// owns the file; masking them leaves owner, group and other bits. A 0644 file yields OwnerOnly
// plus ReadGroup and ReadOther, so it does not compare equal to OwnerOnly.
QFileDevice::Permissions ownerBits(const QString &path) {
    return QFile::permissions(path) &
           ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT
private:
    // Held by pointer so init can replace it before each test; the old folder and its files are
    // deleted when it is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settingsPath;
    QString m_credentialsPath;
    // Each run uses its own keyring service so that a developer's own keys are never touched.
    const QString m_service =
        QStringLiteral("Mirelund-test-%1").arg(QCoreApplication::applicationPid());

    // Keyring disabled, so the store can only use the fallback file in the test folder.
    CredentialStore::Options fileOnly() const {
        CredentialStore::Options options;
        options.fallbackFile = m_credentialsPath;
        options.useKeyring = false;
        return options;
    }

    // Leaves useKeyring as Options sets it, and names this run's service with a five-second
    // timeout for keyring calls.
    CredentialStore::Options withKeyring() const {
        CredentialStore::Options options;
        options.fallbackFile = m_credentialsPath;
        options.service = m_service;
        options.timeoutMs = 5000;
        return options;
    }

    // Skips, or fails where the suite promises a keyring, when no Secret Service answers.
    bool keyringAnswers() {
        // Loading an empty store is the probe: usingFallback stays false only when the keyring
        // answered. The environment variable only adds a warning here; the caller decides whether
        // to skip or fail.
        SettingsStore settings(m_settingsPath);
        CredentialStore probe(withKeyring());
        probe.load(settings);
        if (!probe.usingFallback())
            return true;
        if (qEnvironmentVariable("MIRELUND_EXPECT_KEYRING") == u"1")
            qWarning("a keyring was expected on this session bus but none answered");
        return false;
    }

private slots:
    // QTest calls init before every test function; unsetting the variables keeps values from the
    // developer's shell from overriding stored keys.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_settingsPath = m_dir->filePath(QStringLiteral("settings.ini"));
        m_credentialsPath = m_dir->filePath(QStringLiteral("credentials.ini"));
        for (const char *name : {"MIRELUND_AZURE_KEY", "MIRELUND_IBM_KEY", "MIRELUND_OPENAI_KEY"})
            qunsetenv(name);
    }

    // Steps in order: no file yet and no notice; the first write creates the owner-only file and
    // one notice naming the file but not the secret; a second write gives no notice; settings.ini
    // is never created; a new store reads both values back; an empty value deletes the entry; an
    // unknown key name is refused.
    void fallbackFileIsPrivateAndAnnouncedOnce() {
        SettingsStore settings(m_settingsPath);
        CredentialStore store(fileOnly());
        store.load(settings);
        QVERIFY(store.usingFallback());
        QCOMPARE(store.value(QStringLiteral("AzureKey")), QString());
        QCOMPARE(store.takeNoticeFile(), QString()); // nothing stored yet, nothing to tell

        QVERIFY(store.setValue(QStringLiteral("AzureKey"), QStringLiteral("az-secret")));
        QCOMPARE(ownerBits(m_credentialsPath), OwnerOnly);
        const QString notice = store.takeNoticeFile();
        QVERIFY(notice.contains(QStringLiteral("credentials.ini")));
        QVERIFY(!notice.contains(QStringLiteral("az-secret")));
        QCOMPARE(store.takeNoticeFile(), QString());

        QVERIFY(store.setValue(QStringLiteral("OpenAIKey"), QStringLiteral("oa-secret")));
        QCOMPARE(store.takeNoticeFile(), QString()); // told once
        QCOMPARE(ownerBits(m_credentialsPath), OwnerOnly);
        // Writing keys never creates the settings file, so secrets do not land there.
        QVERIFY(!QFile::exists(m_settingsPath));

        CredentialStore again(fileOnly());
        again.load(settings);
        QCOMPARE(again.value(QStringLiteral("AzureKey")), QStringLiteral("az-secret"));
        QCOMPARE(again.value(QStringLiteral("OpenAIKey")), QStringLiteral("oa-secret"));
        QCOMPARE(again.takeNoticeFile(), QString());

        // Setting an empty value removes the entry from the file instead of writing an empty one.
        QVERIFY(again.setValue(QStringLiteral("AzureKey"), QString()));
        QVERIFY(!readTestFile(m_credentialsPath).contains("AzureKey"));
        // A name outside the store's key list is refused and nothing is written.
        QVERIFY(!again.setValue(QStringLiteral("NotAKey"), QStringLiteral("x")));
    }

    void looseFallbackFileIsTightened() {
        // A secret already in the fallback file, readable by group and others; load must keep the
        // value and strip those bits.
        writeTestFile(m_credentialsPath, "[Settings]\nIBMAPI=ibm-secret\n");
        QFile::setPermissions(m_credentialsPath,
                              OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        SettingsStore settings(m_settingsPath);
        CredentialStore store(fileOnly());
        store.load(settings);
        QCOMPARE(store.value(QStringLiteral("IBMAPI")), QStringLiteral("ibm-secret"));
        QCOMPARE(ownerBits(m_credentialsPath), OwnerOnly);
    }

    void keysMoveOutOfSettings() {
        // The settings file holds a comment, an empty key, the third key in lower case and a
        // second copy under its proper spelling. The expectations show names matched without
        // regard to case, the first match kept, empty values dropped, and the comment and
        // non-secret entries left in place.
        writeTestFile(m_settingsPath,
                      "; kept\n[Settings]\nAzureKey=az-secret\nAzureRegion=westeurope\n"
                      "IBMAPI=\nopenaikey=oa-secret\nOpenAIKey=second copy\n");
        SettingsStore settings(m_settingsPath);
        CredentialStore store(fileOnly());
        store.load(settings);
        QCOMPARE(store.value(QStringLiteral("AzureKey")), QStringLiteral("az-secret"));
        QCOMPARE(store.value(QStringLiteral("OpenAIKey")), QStringLiteral("oa-secret"));
        QCOMPARE(store.value(QStringLiteral("IBMAPI")), QString());
        // The settings file is rewritten byte for byte without any key line, including the ignored
        // second copy.
        QCOMPARE(readTestFile(m_settingsPath),
                 QByteArray("; kept\n[Settings]\nAzureRegion=westeurope\n"));
        const QByteArray kept = readTestFile(m_credentialsPath);
        QVERIFY(kept.contains("AzureKey=az-secret"));
        QVERIFY(kept.contains("OpenAIKey=oa-secret"));
        // An empty value is not copied into the fallback file.
        QVERIFY(!kept.contains("IBMAPI"));
        QCOMPARE(ownerBits(m_credentialsPath), OwnerOnly);
    }

    // Where the store cannot take a key, the key stays in settings.ini rather than being lost,
    // and no message carries it.
    void keyStaysWhenTheStoreRefuses() {
        writeTestFile(m_settingsPath, "[Settings]\nAzureKey=az-secret\n");
        CredentialStore::Options options = fileOnly();
        // The parent folder "missing" does not exist, so the fallback file cannot be written.
        options.fallbackFile = m_dir->filePath(QStringLiteral("missing/credentials.ini"));
        SettingsStore settings(m_settingsPath);
        CredentialStore store(options);
        store.load(settings);
        // With nowhere to move it, the key is still readable and stays in settings.ini.
        QCOMPARE(store.value(QStringLiteral("AzureKey")), QStringLiteral("az-secret"));
        QVERIFY(readTestFile(m_settingsPath).contains("AzureKey=az-secret"));

        // setValue reports failure, lastError names the file but not the secret, and the value is
        // still held for this session.
        QVERIFY(!store.setValue(QStringLiteral("OpenAIKey"), QStringLiteral("oa-secret")));
        QVERIFY(store.lastError().startsWith(QStringLiteral("Unable to write to ")));
        QVERIFY(!store.lastError().contains(QStringLiteral("secret")));
        QCOMPARE(store.value(QStringLiteral("OpenAIKey")), QStringLiteral("oa-secret"));
    }

    // Each key name paired with the environment variable that overrides it.
    void environmentWinsAndIsNeverWritten_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("azure") << "AzureKey" << QByteArray("MIRELUND_AZURE_KEY");
        QTest::newRow("ibm") << "IBMAPI" << QByteArray("MIRELUND_IBM_KEY");
        QTest::newRow("openai") << "OpenAIKey" << QByteArray("MIRELUND_OPENAI_KEY");
    }
    void environmentWinsAndIsNeverWritten() {
        QFETCH(QString, key);
        QFETCH(QByteArray, variable);
        // The fallback file holds "stored" so the test can tell the file value from the
        // environment value.
        writeTestFile(m_credentialsPath, "[Settings]\n" + key.toUtf8() + "=stored\n");
        qputenv(variable.constData(), "from-environment");
        SettingsStore settings(m_settingsPath);
        CredentialStore store(fileOnly());
        store.load(settings);
        QVERIFY(store.isOverridden(key));
        QCOMPARE(store.value(key), QStringLiteral("from-environment"));
        // The window echoes the value into its field; that must not store it.
        QVERIFY(store.setValue(key, store.value(key)));
        // setValue returned true above, yet the file still holds only the stored value.
        QVERIFY(!readTestFile(m_credentialsPath).contains("from-environment"));
        QVERIFY(readTestFile(m_credentialsPath).contains("=stored"));
        qputenv(variable.constData(), "");
        QVERIFY(!store.isOverridden(key)); // an empty variable decides nothing
        QCOMPARE(store.value(key), QStringLiteral("stored"));
        // Unset so later rows start clean, although init also clears it.
        qunsetenv(variable.constData());
    }

    // A session bus address that leads nowhere: the keyring cannot answer and the file takes over.
    void unreachableKeyringFallsBack() {
        // Saved so the real bus address can be restored for the tests that follow.
        const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // A socket path inside the temporary folder that does not exist, so no bus can be reached.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(m_dir->filePath(QStringLiteral("no-bus"))));
        writeTestFile(m_settingsPath, "[Settings]\nOpenAIKey=oa-secret\n");
        SettingsStore settings(m_settingsPath);
        CredentialStore::Options options = withKeyring();
        // Limits how long load may wait for the keyring before falling back.
        options.timeoutMs = 2000;
        CredentialStore store(options);
        store.load(settings);
        // Restored straight after load, before any check can end the test early and leave the bad
        // address set.
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        QVERIFY(store.usingFallback());
        QCOMPARE(store.value(QStringLiteral("OpenAIKey")), QStringLiteral("oa-secret"));
        QVERIFY(readTestFile(m_credentialsPath).contains("OpenAIKey=oa-secret"));
        QVERIFY(!readTestFile(m_settingsPath).contains("OpenAIKey"));
        // Moving the key into the fallback file produces the notice.
        QVERIFY(!store.takeNoticeFile().isEmpty());
    }

    void keyringHoldsTheKeys() {
        // Skips on machines without a keyring, but fails when the environment says one is
        // expected.
        if (!keyringAnswers()) {
            if (qEnvironmentVariable("MIRELUND_EXPECT_KEYRING") == u"1")
                QFAIL("no Secret Service answered");
            QSKIP("no Secret Service on the session bus");
        }
        // One key starts in settings.ini and another in the fallback file; both must move into the
        // keyring.
        writeTestFile(m_settingsPath, "[Settings]\nAzureKey=az-secret\nAzureRegion=eastus\n");
        writeTestFile(m_credentialsPath, "[Settings]\nIBMAPI=ibm-from-file\n");
        {
            SettingsStore settings(m_settingsPath);
            CredentialStore store(withKeyring());
            store.load(settings);
            QVERIFY(!store.usingFallback());
            QCOMPARE(store.value(QStringLiteral("AzureKey")), QStringLiteral("az-secret"));
            QCOMPARE(store.value(QStringLiteral("IBMAPI")), QStringLiteral("ibm-from-file"));
            QVERIFY(store.setValue(QStringLiteral("OpenAIKey"), QStringLiteral("oa-secret")));
            // No fallback file is used, so there is nothing to announce.
            QCOMPARE(store.takeNoticeFile(), QString());
        }
        // Out of both files, into the keyring.
        QCOMPARE(readTestFile(m_settingsPath), QByteArray("[Settings]\nAzureRegion=eastus\n"));
        // The key taken from the fallback file is gone from it.
        QVERIFY(!readTestFile(m_credentialsPath).contains("IBMAPI"));

        // A new store finds all three keys with both files now empty of them, so they can only
        // come from the keyring.
        SettingsStore settings(m_settingsPath);
        CredentialStore again(withKeyring());
        again.load(settings);
        QCOMPARE(again.value(QStringLiteral("AzureKey")), QStringLiteral("az-secret"));
        QCOMPARE(again.value(QStringLiteral("IBMAPI")), QStringLiteral("ibm-from-file"));
        QCOMPARE(again.value(QStringLiteral("OpenAIKey")), QStringLiteral("oa-secret"));

        // Clearing every key leaves this run's keyring service empty.
        for (const QString &key : CredentialStore::keyNames())
            QVERIFY(again.setValue(key, QString()));
        // A fresh store confirms that the deletions reached the keyring.
        CredentialStore emptied(withKeyring());
        emptied.load(settings);
        for (const QString &key : CredentialStore::keyNames())
            QCOMPARE(emptied.value(key), QString());
    }
};

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
