/*
 * Tests how DataFolder picks where settings live. init points XDG_CONFIG_HOME at a fresh temporary
 * folder and clears the data-folder override variable, so the fallback location is a known path
 * under that folder. The cases expect the executable's folder when it is writable and not an
 * installed layout; otherwise the company and program subfolders of the configuration folder,
 * created when possible. Each returned path ends in '/'. An environment variable overrides both,
 * and path keeps its first value for the rest of the process.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/datafolder.h"

using App::DataFolder;

class TestDataFolder : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir; // a fresh configuration folder per test
    QString m_configPath;
    // Builds a path directly under the configuration folder used by this test.
    QString configPath(const QString &name) const { return m_configPath + u'/' + name; }

private slots:
    void init() {
        // Cleared first so only the tests that set the override see it.
        qunsetenv("MIRELUND_DATA_DIR");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_configPath = m_dir->path();
        // Points the configuration location at this test's folder, so the fallback path is
        // predictable.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configPath));
    }

    // A writable folder is returned with a trailing '/', its chk.tmp probe file is not left
    // behind, and the fallback folder is not created.
    void writableExecutableFolder() {
        QTemporaryDir exe;
        QCOMPARE(DataFolder::choose(exe.path()), exe.path() + u'/');
        QVERIFY(!QFile::exists(exe.filePath(QStringLiteral("chk.tmp"))));
        QVERIFY(!QDir(configPath(QStringLiteral("TELVARO"))).exists());
    }

    void fallsBackToConfigFolder_data() {
        QTest::addColumn<QString>("situation");
        // Three reasons to fall back: an existing chk.tmp, a folder that does not exist, and a
        // folder without write permission.
        QTest::newRow("leftover chk.tmp") << "leftover";
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("read-only folder") << "readonly";
    }
    void fallsBackToConfigFolder() {
        QFETCH(QString, situation);
        QTemporaryDir exe;
        QString exeDir = exe.path();
        if (situation == u"leftover") {
            // Opening for writing creates an empty chk.tmp; the QFile closes it when this block
            // ends.
            QFile leftover(exe.filePath(QStringLiteral("chk.tmp")));
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        } else if (situation == u"missing") {
            exeDir = exe.filePath(QStringLiteral("gone"));
        } else {
            // Read and execute only; where the folder still counts as writable, as it can for a
            // privileged user, write permission is restored and the row is skipped.
            QFile::setPermissions(exeDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (DataFolder::isFolderWritable(exeDir)) {
                QFile::setPermissions(exeDir, QFile::permissions(exeDir) | QFileDevice::WriteOwner);
                QSKIP("file permissions do not apply to this user");
            }
        }

        const QString expected = m_configPath + QStringLiteral("/TELVARO/Mirelund/");
        QCOMPARE(DataFolder::choose(exeDir), expected);
        QVERIFY(QDir(expected).exists());
        // Falling back must not delete or overwrite the leftover file.
        if (situation == u"leftover") // the user's file is left alone
            QVERIFY(QFile::exists(exe.filePath(QStringLiteral("chk.tmp"))));
        // Gives back write permission so QTemporaryDir can delete the folder afterwards.
        QFile::setPermissions(exe.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }

    void configFolderItselfIsMissing() {
        // A fresh home without ~/.config: the whole path is made, so settings can be saved.
        m_configPath = m_dir->filePath(QStringLiteral("home/.config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configPath));
        const QString chosen = DataFolder::choose(m_dir->filePath(QStringLiteral("gone")));
        QCOMPARE(chosen, m_configPath + QStringLiteral("/TELVARO/Mirelund/"));
        QVERIFY(QDir(chosen).exists());
    }

    void installedProgramKeepsItsFolderClean() {
        // /usr/bin beside /usr/share/mirelund: even a writable program folder is not used.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/mirelund")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        // Confirms the folder is writable, so writability is not what rejects it; the sibling
        // share folder is.
        QVERIFY(DataFolder::isFolderWritable(bin));
        QCOMPARE(DataFolder::choose(bin), m_configPath + QStringLiteral("/TELVARO/Mirelund/"));
        // Nothing, not even a probe file, is left in the program folder.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void configFolderCannotBeCreated() {
        // A file where the company folder should be: creation fails and is ignored.
        QFile blocker(configPath(QStringLiteral("TELVARO")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString chosen = DataFolder::choose(configPath(QStringLiteral("gone")));
        QCOMPARE(chosen, m_configPath + QStringLiteral("/TELVARO/Mirelund/"));
        // The path is still returned even though the folder could not be made.
        QVERIFY(!QDir(chosen).exists());
    }

    void environmentOverrides() {
        QTemporaryDir exe;
        QTemporaryDir data;
        const QString target = data.filePath(QStringLiteral("portable/data"));
        qputenv("MIRELUND_DATA_DIR", QFile::encodeName(target));
        // The override target is created with its missing parents and returned with a trailing
        // '/'.
        QCOMPARE(DataFolder::choose(exe.path()), target + u'/');
        QVERIFY(QDir(target).exists());
        qunsetenv("MIRELUND_DATA_DIR");
    }

    void processValueIsKept() {
        QTemporaryDir data;
        qputenv("MIRELUND_DATA_DIR", QFile::encodeName(data.path()));
        // The first call fixes the value; changing the variable afterwards does not change what
        // path returns.
        const QString first = DataFolder::path();
        QCOMPARE(first, data.path() + u'/');
        // settingsFile is the fixed folder followed by "settings.ini".
        QCOMPARE(DataFolder::settingsFile(), first + QStringLiteral("settings.ini"));
        qputenv("MIRELUND_DATA_DIR", "/elsewhere");
        QCOMPARE(DataFolder::path(), first);
        qunsetenv("MIRELUND_DATA_DIR");
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
