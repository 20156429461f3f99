/*
 * Tests the Python search in Engines::PythonDiscovery against real folders made inside a
 * QTemporaryDir and against a temporarily replaced LOCALAPPDATA variable. The first group checks
 * findInPlaces, which scans an ordered list of places for a folder named like Python. The second
 * checks how windowsPlaces builds that list. The last checks findOutsideWindows, which prefers the
 * program's own virtual environment over a python3 found on the PATH folders it is given. makeFile
 * creates the empty, optionally owner-executable files each case needs.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "engines/argos/pythondiscovery.h"

using namespace Qt::StringLiterals;
using Engines::PythonDiscovery;

namespace {
// Creates the parent folders first, because QFile::open does not create missing folders. A QVERIFY
// failure here leaves only this helper and records the failure for the running test.
void makeFile(const QString &path, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // setPermissions replaces every permission bit, so only the owner can read, write and run the
    // file; the executable bit is what lets the file count as a program.
    if (executable)
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
} // namespace

class TestPythonDiscovery : public QObject {
    Q_OBJECT
private slots:
    // The Windows search, run here on two temporary folders standing for C:\ and
    // %LOCALAPPDATA%\Programs\Python\. Entries: "d:" folder, "f:" file.
    void searchPlaces_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("found"); // "1:" or "2:" + name, or empty

        // Both places hold a matching folder, and the search keeps the first place in list order
        // rather than the higher version number, so "Python38" wins over "Python311".
        QTest::newRow("folder in the first place wins")
            << QStringList{u"d:Python38"_s} << QStringList{u"d:Python311"_s} << u"1:Python38"_s;
        // A plain file whose name starts with Python is passed over, so the search goes on to the
        // folder in the second place.
        QTest::newRow("a file does not count")
            << QStringList{u"f:Python.txt"_s} << QStringList{u"d:Python312"_s} << u"2:Python312"_s;
        QTest::newRow("case of the name does not matter")
            << QStringList{} << QStringList{u"d:python310"_s} << u"2:python310"_s;
        // "MyPython" is expected not to match, so the name has to begin with Python rather than
        // merely contain it.
        QTest::newRow("other names ignored")
            << QStringList{u"d:Perl"_s, u"d:MyPython"_s} << QStringList{u"d:Ruby"_s} << QString();
        QTest::newRow("nothing anywhere") << QStringList{} << QStringList{} << QString();
    }
    void searchPlaces() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, found);

        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // Each place ends with a separator so that the place plus a bare entry name is a complete
        // path, as with the Windows places "C:\" and "...\Python\".
        const QStringList places{temp.filePath(u"c"_s) + u'/', temp.filePath(u"local"_s) + u'/'};
        const QList<QStringList> entries{first, second};
        for (int p = 0; p < 2; ++p) {
            QDir().mkpath(places.at(p));
            for (const QString &entry : entries.at(p)) {
                // mid(2) drops the two-character kind prefix, for example "d:Python38" becomes
                // "Python38".
                const QString path = places.at(p) + entry.mid(2);
                if (entry.startsWith(u"d:"))
                    QVERIFY(QDir().mkpath(path));
                else
                    makeFile(path);
            }
        }
        // Turns the table's answer into a full path, for example "2:Python312" becomes places[1] +
        // "Python312"; an empty answer stays an empty string.
        const QString expected =
            found.isEmpty() ? QString() : places.at(found.at(0) == u'1' ? 0 : 1) + found.mid(2);
        QCOMPARE(PythonDiscovery::findInPlaces(places), expected);
    }

    void windowsPlacesFollowLocalAppData_data() {
        QTest::addColumn<QString>("localAppData");
        QTest::addColumn<QString>("second");
        // The two rows differ only in the trailing backslash and expect the same result, so
        // windowsPlaces adds a separator only when LOCALAPPDATA lacks one.
        QTest::newRow("no backslash") << uR"(C:\Users\a\AppData\Local)"_s
                                      << uR"(C:\Users\a\AppData\Local\Programs\Python\)"_s;
        QTest::newRow("with backslash") << uR"(C:\Users\a\AppData\Local\)"_s
                                        << uR"(C:\Users\a\AppData\Local\Programs\Python\)"_s;
    }
    void windowsPlacesFollowLocalAppData() {
        QFETCH(QString, localAppData);
        QFETCH(QString, second);
        const QByteArray saved = qgetenv("LOCALAPPDATA");
        // The variable is restored before QCOMPARE, so a failed comparison cannot leave the
        // changed value in place for later tests.
        qputenv("LOCALAPPDATA", localAppData.toUtf8());
        const QStringList places = PythonDiscovery::windowsPlaces();
        qputenv("LOCALAPPDATA", saved);
        QCOMPARE(places, (QStringList{uR"(C:\)"_s, second}));
    }

    // Elsewhere: the program's own virtual environment first, then python3 on the PATH.
    void outsideWindows_data() {
        QTest::addColumn<bool>("ownEnvironment");
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<QString>("found"); // "venv", "path" or empty
        QTest::newRow("own environment first") << true << true << u"venv"_s;
        QTest::newRow("python3 on the path") << false << true << u"path"_s;
        QTest::newRow("nothing") << false << false << QString();
    }
    void outsideWindows() {
        QFETCH(bool, ownEnvironment);
        QFETCH(bool, onPath);
        QFETCH(QString, found);

        QTemporaryDir temp;
        // This folder plays the program's data location; the virtual environment is expected at
        // "argos-venv/bin/python3" beneath it.
        const QString data = temp.filePath(u"data"_s);
        QDir().mkpath(data);
        const QString venvBin = data + u"/argos-venv/bin"_s;
        if (ownEnvironment)
            makeFile(venvBin + u"/python3"_s, true);
        const QString pathDir = temp.filePath(u"usr-bin"_s);
        QDir().mkpath(pathDir);
        if (onPath)
            makeFile(pathDir + u"/python3"_s, true);

        // The PATH is passed as a list of folders. The result is the folder holding python3, not
        // the path of the executable itself.
        const QString result = PythonDiscovery::findOutsideWindows(data, {pathDir});
        if (found == u"venv")
            QCOMPARE(result, venvBin);
        else if (found == u"path")
            QCOMPARE(result, pathDir);
        else
            QCOMPARE(result, QString());
    }
};

QTEST_GUILESS_MAIN(TestPythonDiscovery)
#include "tst_pythondiscovery.moc"
