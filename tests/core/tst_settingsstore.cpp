/*
 * Checks the settings store against real files in a temporary folder. Each data-driven slot writes
 * raw bytes with writeTestFile, opens a SettingsStore on that path, and compares what contains,
 * readString and readInt report, or what readTestFile finds on disk after writeString, writeInt or
 * remove. Qt Test calls init before every test function, so each one starts with no settings.ini
 * in the shared folder. The cases pin down how sections, key case, quotes, encodings and line
 * endings are read, and show that a write rewrites only its own line. They also show that a
 * refused write reports the path and leaves the file as it was.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/settingsstore.h"
#include "testfiles.h"

using App::SettingsStore;

namespace {

// Whether file permissions stop this process (they do not for a superuser).
bool permissionsEnforced(const QString &dir) {
    // The probe is made read-only and then opened for appending. If that open still succeeds, the
    // permission cases in refusedWrite cannot fail the way they expect, so they are skipped.
    const QString probe = dir + QStringLiteral("/perm-probe");
    writeTestFile(probe, "x");
    QFile::setPermissions(probe, QFileDevice::ReadOwner);
    QFile f(probe);
    const bool enforced = !f.open(QIODevice::WriteOnly | QIODevice::Append);
    // Owner write is given back before the probe is removed.
    QFile::setPermissions(probe, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(probe);
    return enforced;
}

} // namespace

// Each _data slot fills a table, and Qt Test runs the matching slot once per row, with QFETCH
// pulling out the columns.
class TestSettingsStore : public QObject {
    Q_OBJECT
private:
    // One temporary folder serves the whole run and is deleted with the object; every test except
    // refusedWrite uses settings.ini inside it.
    QTemporaryDir m_dir;
    QString m_ini;

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("settings.ini"));
        // The folder is shared, so removing the file keeps one test's writes from leaking into the
        // next.
        QFile::remove(m_ini);
    }

    // Each row holds a whole file, the key asked for, whether contains should find it, and the
    // value readString should return.
    void read_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");

        QTest::newRow("plain") << QByteArray("[Settings]\r\nAzureRegion=westeurope\r\n")
                               << "AzureRegion" << true << "westeurope";
        // Section names and keys match whatever their case.
        QTest::newRow("names ignore case")
            << QByteArray("[sETTINGS]\nazureregion=x\n") << "AzureRegion" << true << "x";
        // A key with nothing after '=' still counts as present, so readString gives an empty text
        // rather than the default.
        QTest::newRow("empty value is present")
            << QByteArray("[Settings]\nAzureRegion=\n") << "AzureRegion" << true << "";
        // Spaces are trimmed around the section name, the key and the value.
        QTest::newRow("spaces around name and value")
            << QByteArray("  [ Settings ]  \n  IBMURL  =  https://x  \n") << "IBMURL" << true
            << "https://x";
        // One pair of enclosing double quotes is dropped and the spaces inside are kept, giving
        // two leading spaces and one trailing.
        QTest::newRow("quotes kept off")
            << QByteArray("[Settings]\nK=\"  a \"\n") << "K" << true << "  a ";
        // A single quote with no partner is not stripped.
        QTest::newRow("lone quote kept") << QByteArray("[Settings]\nK=\"\n") << "K" << true << "\"";
        // A leading UTF-8 byte order mark does not hide the first section header.
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[Settings]\nK=v\n") << "K" << true << "v";
        // A lone CR ends a line just as LF and CRLF do, so K is not glued to its neighbours; the
        // last line needs no ending.
        QTest::newRow("cr only") << QByteArray("[Settings]\rA=1\rK=v\rB=2") << "K" << true << "v";
        QTest::newRow("lf") << QByteArray("[Settings]\nA=1\nK=v\n") << "K" << true << "v";
        QTest::newRow("mixed endings")
            << QByteArray("[Settings]\r\nA=1\rB=2\nK=v") << "K" << true << "v";
        // When a key appears twice, its first value is the one returned.
        QTest::newRow("duplicate: first wins")
            << QByteArray("[Settings]\nK=first\nK=second\n") << "K" << true << "first";
        // Keys only count inside a [Settings] section; the same key in another section, or above
        // any header, is not found.
        QTest::newRow("other section ignored")
            << QByteArray("[Other]\nK=no\n[Settings]\nA=1\n") << "K" << false << "";
        QTest::newRow("before any section ignored")
            << QByteArray("K=no\n[Settings]\nA=1\n") << "K" << false << "";
        // A second [Settings] section, in any case, is read too, so the K found after [X] is
        // returned.
        QTest::newRow("second settings section")
            << QByteArray("[Settings]\nA=1\n[X]\nK=no\n[settings]\nK=yes\n") << "K" << true
            << "yes";
        // Lines starting with ';' are comments.
        QTest::newRow("comment is not a key")
            << QByteArray("[Settings]\n;K=no\n") << "K" << false << "";
        // Lines that are neither headers nor key=value pairs, including the unclosed '[Settings',
        // are skipped. A value is split from its key at the first '=' only, so K gives v=w.
        QTest::newRow("garbage around")
            << QByteArray("\x01\x02garbage\n[Settings\n[Settings]\n====\nno equals\nK=v=w\n") << "K"
            << true << "v=w";
        QTest::newRow("utf-8 text") << QByteArray("[Settings]\nK=Gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\n")
                                    << "K" << true << QStringLiteral(u"Grüß 日");
        // The size is passed because the bytes contain zeros, which would end a plain C string.
        // The file starts with the little-endian UTF-16 byte order mark and must read as the same
        // text.
        QTest::newRow("utf-16 file")
            << QByteArray("\xFF\xFE[\0S\0e\0t\0t\0i\0n\0g\0s\0]\0\n\0K\0=\0v\0\n\0", 30) << "K"
            << true << "v";
        QTest::newRow("empty file") << QByteArray() << "K" << false << "";
        // Bytes that are not valid UTF-8 on one line do not stop later lines from being read.
        QTest::newRow("invalid utf-8 elsewhere")
            << QByteArray("[Settings]\nX=\xFF\xFE\xFD\nK=v\n") << "K" << true << "v";
    }
    void read() {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(QString, value);
        writeTestFile(m_ini, file);
        SettingsStore store(m_ini);
        QCOMPARE(store.contains(key), present);
        // The default comes back only when the key is absent, which is what separates the
        // empty-value row from the missing ones.
        QCOMPARE(store.readString(key, QStringLiteral("<default>")),
                 present ? value : QStringLiteral("<default>"));
    }

    // Each row gives the text stored under N and what readInt returns with -1 as its default, so
    // -1 marks every refused text.
    void readInt_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("plus") << "+5" << 5;
        // A 0x or 0X prefix selects hexadecimal, with digits in any case: 0XfF is 255.
        QTest::newRow("hex") << "0x10" << 16;
        QTest::newRow("hex any case") << "0XfF" << 255;
        // A prefix with no digits, a sign after the prefix, a bad digit or trailing text all send
        // the whole value back to the default.
        QTest::newRow("bare 0x") << "0x" << -1;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letters") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("trailing junk") << "12abc" << -1;
        QTest::newRow("bad hex digit") << "0x1g" << -1;
        QTest::newRow("signed hex") << "0x-1" << -1;
        // Values beyond int fall back too: 99999999999 and 0x100000000, one past 32 bits, are
        // refused, while 2147483647, the int maximum, is kept.
        QTest::newRow("too large") << "99999999999" << -1;
        QTest::newRow("hex too large") << "0x100000000" << -1;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // The spaces are trimmed when the file is read, before the number is parsed.
        QTest::newRow("spaces trimmed by the file") << " 7 " << 7;
    }
    void readInt() {
        QFETCH(QString, stored);
        QFETCH(int, expected);
        writeTestFile(m_ini, "[Settings]\nN=" + stored.toUtf8() + "\n");
        SettingsStore store(m_ini);
        QCOMPARE(store.readInt(QStringLiteral("N"), -1), expected);
        // A missing key gives back whatever default the caller passed.
        QCOMPARE(store.readInt(QStringLiteral("Missing"), 9), 9);
    }

    // A write changes its own key and keeps every other byte of the file.
    void writeKeepsTheRest_data() {
        // Each row gives the file before (empty means no file is written first), the key and value
        // passed to writeString, and the exact bytes expected after.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // With no file, writeString creates one holding a new [Settings] section with LF endings.
        QTest::newRow("no file") << QByteArray() << "K"
                                 << "v" << QByteArray("[Settings]\nK=v\n");
        // The key is found whatever its case and spacing. Its line is rewritten as the caller's
        // spelling, '=' and the value with no spaces, while the CRLF endings, the comment and the
        // junk line stay as they were.
        QTest::newRow("replace, crlf, comments and garbage kept")
            << QByteArray("; mine\r\n[Settings]\r\nA=1\r\n?? junk\r\nk = old \r\nB=2\r\n") << "K"
            << "new" << QByteArray("; mine\r\n[Settings]\r\nA=1\r\n?? junk\r\nk=new\r\nB=2\r\n");
        QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBF[Settings]\nK=a\n") << "K"
                                  << "b" << QByteArray("\xEF\xBB\xBF[Settings]\nK=b\n");
        // Only the first of two matching lines is rewritten; the second stays.
        QTest::newRow("duplicate: first written") << QByteArray("[Settings]\nK=1\nK=2\n") << "K"
                                                  << "3" << QByteArray("[Settings]\nK=3\nK=2\n");
        // A new key goes straight after the last key line of its section, ahead of the blank line
        // and comment that lead into the next section.
        QTest::newRow("new key after the section's last entry")
            << QByteArray("[Settings]\nA=1\n\n; next\n[Other]\nK=x\n") << "K"
            << "v" << QByteArray("[Settings]\nA=1\nK=v\n\n; next\n[Other]\nK=x\n");
        // An empty section gets the new key right after its header.
        QTest::newRow("new key in empty section")
            << QByteArray("[Settings]\n[Other]\n") << "K"
            << "v" << QByteArray("[Settings]\nK=v\n[Other]\n");
        // A last line without an ending gets one, in the file's own style, before the new line is
        // appended.
        QTest::newRow("no final line ending") << QByteArray("[Settings]\r\nA=1") << "K"
                                              << "v" << QByteArray("[Settings]\r\nA=1\r\nK=v\r\n");
        // A CR-only file keeps CR endings for the added line.
        QTest::newRow("cr only file") << QByteArray("[Settings]\rA=1\r") << "K"
                                      << "v" << QByteArray("[Settings]\rA=1\rK=v\r");
        // Without a [Settings] section, one is added at the end, after the missing line ending is
        // supplied.
        QTest::newRow("section added") << QByteArray("[Other]\nX=1") << "K"
                                       << "v" << QByteArray("[Other]\nX=1\n[Settings]\nK=v\n");
        // Invalid UTF-8 on another line is written back byte for byte.
        QTest::newRow("invalid utf-8 line kept")
            << QByteArray("[Settings]\nX=\xFF\xFE\nK=a\n") << "K"
            << "b" << QByteArray("[Settings]\nX=\xFF\xFE\nK=b\n");
        // A line break inside the value becomes a space, so the value stays on K's line and adds
        // no second key.
        QTest::newRow("value that would inject a key")
            << QByteArray("[Settings]\nK=a\n") << "K"
            << "x\nAzureKey=stolen" << QByteArray("[Settings]\nK=x AzureKey=stolen\n");
    }
    void writeKeepsTheRest() {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            writeTestFile(m_ini, before);
        SettingsStore store(m_ini);
        // The file is then read raw, so every byte is compared.
        QVERIFY(store.writeString(key, value));
        QCOMPARE(readTestFile(m_ini), after);
    }

    // Reading trims spaces and strips one pair of quotes, as read_data shows. Even so, values with
    // edge spaces, quotes, '=', ';', brackets, non-Latin letters or a trailing backslash must all
    // come back unchanged.
    void valuesReadBackAsWritten_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("leading space") << "  lead";
        QTest::newRow("trailing tab") << "trail\t";
        QTest::newRow("quoted") << "\"q\"";
        QTest::newRow("equals and semicolon") << "a=b;c";
        QTest::newRow("brackets") << "[Settings]";
        QTest::newRow("non-latin") << QStringLiteral(u"日本語 Ünï ✓ 😀");
        QTest::newRow("windows path") << "C:\\Program Files\\Python38\\";
    }
    void valuesReadBackAsWritten() {
        QFETCH(QString, value);
        SettingsStore store(m_ini);
        // Writing keys before and after K checks that K's value neither spills into nor swallows
        // its neighbours.
        QVERIFY(store.writeString(QStringLiteral("A"), QStringLiteral("before")));
        QVERIFY(store.writeString(QStringLiteral("K"), value));
        QVERIFY(store.writeString(QStringLiteral("B"), QStringLiteral("after")));
        QCOMPARE(store.readString(QStringLiteral("K")), value);
        QCOMPARE(store.readString(QStringLiteral("A")), QStringLiteral("before"));
        QCOMPARE(store.readString(QStringLiteral("B")), QStringLiteral("after"));
        // writeInt and readInt round-trip a negative number.
        QVERIFY(store.writeInt(QStringLiteral("N"), -17));
        QCOMPARE(store.readInt(QStringLiteral("N"), 0), -17);
    }

    // No copy is kept: what another program writes between two calls is seen and kept.
    void otherProgramEditsBetweenWrites() {
        // Edited=yes is appended straight to the file after A=1. B then lands after it, because a
        // new key goes after the section's last entry as it stands on disk at that moment.
        SettingsStore store(m_ini);
        QVERIFY(store.writeString(QStringLiteral("A"), QStringLiteral("1")));
        writeTestFile(m_ini, readTestFile(m_ini) + "Edited=yes\n");
        QCOMPARE(store.readString(QStringLiteral("Edited")), QStringLiteral("yes"));
        QVERIFY(store.writeString(QStringLiteral("B"), QStringLiteral("2")));
        QCOMPARE(readTestFile(m_ini), QByteArray("[Settings]\nA=1\nEdited=yes\nB=2\n"));
    }

    void removeDropsEveryCopy() {
        // The key appears twice in [Settings], in different case, and once in [Other]. Only the
        // [Settings] copies are removed, each with its whole line.
        writeTestFile(m_ini, "[Settings]\nAzureKey=s1\nA=1\nazurekey=s2\n[Other]\nAzureKey=keep\n");
        SettingsStore store(m_ini);
        QVERIFY(store.remove(QStringLiteral("AzureKey")));
        QCOMPARE(readTestFile(m_ini), QByteArray("[Settings]\nA=1\n[Other]\nAzureKey=keep\n"));
        QVERIFY(!store.contains(QStringLiteral("AzureKey")));
        // Removing a key that is not there still reports success.
        QVERIFY(store.remove(QStringLiteral("Missing")));
    }

    // A value of 10 Mi characters and a junk line of 1 MiB with no '=' check three things. Large
    // values are written and read back at full size, and the junk line survives byte for byte
    // while another key is rewritten.
    void hugeValue() {
        const QString big(10 * 1024 * 1024, u'x');
        writeTestFile(m_ini, "[Settings]\nGarbage " + QByteArray(1024 * 1024, 'g') + "\nA=1\n");
        SettingsStore store(m_ini);
        QVERIFY(store.writeString(QStringLiteral("Big"), big));
        QVERIFY(store.writeString(QStringLiteral("A"), QStringLiteral("2")));
        QCOMPARE(store.readString(QStringLiteral("Big")).size(), big.size());
        QCOMPARE(store.readString(QStringLiteral("A")), QStringLiteral("2"));
        // Searching with the surrounding line breaks proves the junk line is still a whole line of
        // its own.
        const QByteArray garbage = "\nGarbage " + QByteArray(1024 * 1024, 'g') + "\n";
        QVERIFY(readTestFile(m_ini).contains(garbage));
    }

    // There are five ways a write can be refused; the permission cases run only where permissions
    // bind this user.
    void refusedWrite_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("folder missing") << "missing-folder";
        QTest::newRow("path is a folder") << "directory";
        QTest::newRow("read-only file") << "readonly-file";
        QTest::newRow("read-only folder") << "readonly-folder";
        QTest::newRow("unreadable file") << "unreadable-file";
    }
    void refusedWrite() {
        QFETCH(QString, situation);
        // The test uses a folder of its own, so locking it cannot disturb m_dir.
        QTemporaryDir dir;
        QString ini = dir.filePath(QStringLiteral("settings.ini"));
        const QByteArray content = "[Settings]\nA=1\n; note\n";
        QString lockedDir;
        QString lockedFile;
        if (situation == u"missing-folder") {
            // The folder named in the path is never made.
            ini = dir.filePath(QStringLiteral("nowhere/settings.ini"));
        } else if (situation == u"directory") {
            // A folder takes the file's name, so there is no file to write.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("settings.ini")));
        } else {
            // Under a superuser the permission cases would succeed, so they are skipped rather
            // than failed.
            if (!permissionsEnforced(dir.path()))
                QSKIP("file permissions do not apply to this user");
            writeTestFile(ini, content);
            if (situation == u"readonly-file") {
                lockedFile = ini;
                QFile::setPermissions(ini, QFileDevice::ReadOwner);
            } else if (situation == u"unreadable-file") {
                lockedFile = ini;
                // The file is write-only, yet the store is still expected to refuse the write.
                QFile::setPermissions(ini, QFileDevice::WriteOwner);
            } else {
                lockedDir = dir.path();
                // The folder loses write permission while the file keeps its own, so the refusal
                // comes from the folder alone.
                QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            }
        }

        SettingsStore store(ini);
        QVERIFY(!store.writeString(QStringLiteral("B"), QStringLiteral("2")));
        // The error names the absolute path with the platform's separators.
        QCOMPARE(store.lastError(),
                 QStringLiteral("Unable to write to ") +
                     QDir::toNativeSeparators(QFileInfo(ini).absoluteFilePath()));
        // writeInt is refused the same way.
        QVERIFY(!store.writeInt(QStringLiteral("A"), 5));

        // Permissions are given back so the file can be read again and the folder cleaned up.
        if (!lockedFile.isEmpty())
            QFile::setPermissions(lockedFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!lockedDir.isEmpty())
            QFile::setPermissions(lockedDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        // All three permission cases, readonly-folder included through its prefix, must have left
        // the file untouched.
        if (situation.startsWith(u"readonly") || situation.startsWith(u"unreadable")) {
            QCOMPARE(readTestFile(ini), content); // nothing lost
            // Once writable again, the next change goes through.
            QVERIFY(store.writeString(QStringLiteral("B"), QStringLiteral("2")));
            // B goes after A=1, the section's last key line, ahead of the comment.
            QCOMPARE(readTestFile(ini), QByteArray("[Settings]\nA=1\nB=2\n; note\n"));
        }
    }

    // With no file, no key is found and the caller's default comes back.
    void missingFile() {
        SettingsStore store(m_ini);
        QVERIFY(!store.contains(QStringLiteral("A")));
        QCOMPARE(store.readString(QStringLiteral("A"), QStringLiteral("d")), QStringLiteral("d"));
        QVERIFY(!QFile::exists(m_ini)); // reading never creates the file
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
