// How an installed program finds its shared files from its own folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/installlayout.h"

using App::InstallLayout;

// Checks that sharedFolderFor, given a program's folder, returns share/mirelund beside it only
// when that folder exists, and an empty string otherwise.
class TestInstallLayout : public QObject {
    Q_OBJECT
private slots:
    // The layout is prefix/bin next to prefix/share/mirelund/Languages, and the answer is
    // prefix/share/mirelund.
    void findsShareBesideBin() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/mirelund/Languages")));
        const QString shared = prefix.filePath(QStringLiteral("share/mirelund"));
        QCOMPARE(InstallLayout::sharedFolderFor(prefix.filePath(QStringLiteral("bin"))), shared);
        // A trailing slash or a detour through ".." leads to the same folder.
        QCOMPARE(InstallLayout::sharedFolderFor(prefix.filePath(QStringLiteral("bin/"))), shared);
        QCOMPARE(InstallLayout::sharedFolderFor(prefix.filePath(QStringLiteral("share/../bin"))),
                 shared);
    }

    // Each row lists the paths to create under the prefix, separated by spaces; a path ending in
    // "=file" is made as a file instead of a folder.
    void noInstalledLayout_data() {
        QTest::addColumn<QString>("made");
        QTest::newRow("build tree: Languages beside the program") << "bin/Languages";
        QTest::newRow("share without the program's folder") << "bin share/other";
        QTest::newRow("a file where the folder should be") << "bin share/mirelund=file";
    }
    void noInstalledLayout() {
        QFETCH(QString, made);
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        const QStringList parts = made.split(u' ');
        for (const QString &part : parts) {
            if (part.endsWith(u"=file")) {
                // chopped(5) removes the five characters of "=file" to leave the path.
                const QString path = prefix.filePath(part.chopped(5));
                QVERIFY(QDir().mkpath(QFileInfo(path).path()));
                QFile file(path);
                // Opening for writing creates the empty file that takes the folder's place.
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QDir(prefix.path()).mkpath(part));
            }
        }
        // None of these layouts counts as installed, so the answer is empty.
        QCOMPARE(InstallLayout::sharedFolderFor(prefix.filePath(QStringLiteral("bin"))), QString());
    }

    // An empty program folder gives an empty answer instead of a path built from nothing.
    void emptyFolderIsNoLayout() { QCOMPARE(InstallLayout::sharedFolderFor(QString()), QString()); }
};

QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
