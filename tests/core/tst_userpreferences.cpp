/*
 * Checks that UserPreferences keeps its three update-check values in an INI file under a
 * [Settings] group. It falls back to 1, an empty day and 0 when nothing readable is stored. Built
 * without a path, it writes user-preferences.ini into the folder named by an environment variable.
 * Each test uses its own QTemporaryDir, so no values pass from one test to another.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/userpreferences.h"

using App::UserPreferences;

class TestUserPreferences : public QObject {
    Q_OBJECT
private slots:
    void defaultsWhenNothingStored() {
        QTemporaryDir dir;
        const UserPreferences prefs(dir.filePath(QStringLiteral("user.ini")));
        QCOMPARE(prefs.showUpdate(), 1);
        QCOMPARE(prefs.lastUpdateCheck(), QString());
        QCOMPARE(prefs.lastUpdateCheckCount(), 0);
    }

    void valuesOutliveTheObject() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("user.ini"));
        {
            UserPreferences prefs(file);
            prefs.setShowUpdate(0);
            prefs.setLastUpdateCheck(QStringLiteral("03/02/2025"));
            prefs.setLastUpdateCheckCount(4);
        }
        const UserPreferences again(file);
        QCOMPARE(again.showUpdate(), 0);
        QCOMPARE(again.lastUpdateCheck(), QStringLiteral("03/02/2025"));
        QCOMPARE(again.lastUpdateCheckCount(), 4);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("[Settings]"));
    }

    void unreadableValuesTakeDefaults_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("showUpdate");
        QTest::addColumn<int>("count");
        // Words and empty values fall back to the defaults 1 and 0, while a 0x prefix is read as a
        // hexadecimal number.
        QTest::newRow("text") << QByteArray("ShowUpdate=yes\nLastUpdateCheckCount=many\n") << 1
                              << 0;
        QTest::newRow("empty") << QByteArray("ShowUpdate=\nLastUpdateCheckCount=\n") << 1 << 0;
        QTest::newRow("numbers") << QByteArray("ShowUpdate=0\nLastUpdateCheckCount=7\n") << 0 << 7;
        QTest::newRow("hex") << QByteArray("ShowUpdate=0x0\nLastUpdateCheckCount=0x2\n") << 0 << 2;
    }
    void unreadableValuesTakeDefaults() {
        QFETCH(QByteArray, stored);
        QFETCH(int, showUpdate);
        QFETCH(int, count);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("user.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The values are written under the [Settings] group because that is where UserPreferences
        // reads them.
        f.write("[Settings]\n" + stored);
        f.close();
        const UserPreferences prefs(file);
        QCOMPARE(prefs.showUpdate(), showUpdate);
        QCOMPARE(prefs.lastUpdateCheckCount(), count);
    }

    // A portable or test run keeps its values beside its settings, away from the user's own.
    void dataFolderOverrideKeepsValuesThere() {
        QTemporaryDir dir;
        // The variable is set before construction and unset right after, so no other test picks up
        // this folder.
        qputenv("MIRELUND_DATA_DIR", QFile::encodeName(dir.path()));
        {
            // With no path given, the file location comes from the environment variable set above.
            UserPreferences prefs;
            prefs.setLastUpdateCheckCount(3);
        }
        qunsetenv("MIRELUND_DATA_DIR");
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("user-preferences.ini"))));
        QCOMPARE(UserPreferences(dir.filePath(QStringLiteral("user-preferences.ini")))
                     .lastUpdateCheckCount(),
                 3);
    }
};

QTEST_GUILESS_MAIN(TestUserPreferences)
#include "tst_userpreferences.moc"
