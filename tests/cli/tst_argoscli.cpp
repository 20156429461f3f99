// mirelund-cli with the Argos engine: a real Python running the stand-in package.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "argosfixture.h"
#include "clirun.h"

using namespace Qt::StringLiterals;

// Each test runs the command-line program with the argos engine, English to Japanese, against a
// Python directory built once in initTestCase(); init() gives every test row a new home with the
// en to ja pair installed.
class TestArgosCli : public QObject {
    Q_OBJECT

private:
    // Holds the data folder, the input and output files, the Python directory and every per-row
    // home; all of it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_pythonDirectory;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Writes a settings file that points at @p pythonDirectory and an input file, then runs the
    // program on them. It returns an empty CliRun when either file cannot be opened. The
    // environment names only the data folder and turns the keyring off; 30000 is passed on to
    // runCli().
    CliRun runArgos(const QString &pythonDirectory, const QByteArray &input) {
        QFile settings(path(u"data/settings.ini"_s));
        if (!settings.open(QIODevice::WriteOnly))
            return {};
        settings.write("[Settings]\r\nPythonDirectory=" + pythonDirectory.toUtf8() + "\r\n");
        settings.close();
        QFile in(path(u"in.txt"_s));
        if (!in.open(QIODevice::WriteOnly))
            return {};
        in.write(input);
        in.close();
        // Removes the previous row's output, so a run that writes nothing shows up as "<missing>"
        // and not as an earlier result.
        QFile::remove(path(u"out.txt"_s));

        QProcessEnvironment env;
        env.insert(u"MIRELUND_DATA_DIR"_s, path(u"data"_s));
        env.insert(u"MIRELUND_KEYRING"_s, u"off"_s);
        return runCli({u"-input"_s, path(u"in.txt"_s), u"-output"_s, path(u"out.txt"_s), u"-api"_s,
                       u"argos"_s, u"-from"_s, u"English"_s, u"-to"_s, u"Japanese"_s},
                      env, {}, 30000);
    }

    // "<missing>" marks a run that wrote no output file.
    QByteArray output() const {
        QFile f(path(u"out.txt"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(u"data"_s)));
        m_pythonDirectory =
            ArgosFixture::makePythonDirectory(path(u"venv"_s), true, ArgosFixture::Pip::Installs);
        // An empty path means the Python directory could not be made, and then every test would
        // fail for that reason alone.
        QVERIFY(!m_pythonDirectory.isEmpty());
    }

    void init() {
        // The counter lives across calls, so each init() makes a new home (home1, home2, ...), and
        // nothing installed or written in one row reaches the next.
        static int n = 0;
        const QString home = path(u"home%1"_s.arg(++n));
        ArgosFixture::useStandInHome(home);
        ArgosFixture::installPair(home, u"en"_s, u"ja"_s);
    }

    void runs_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("complete") << QByteArray("Hello.\r\n\r\nBye.\r\n") << 0
                                  << QByteArray("[ja] Hello.\r\n[ja] Bye.\r\n") << QByteArray();
        // Quotes, a semicolon and a trailing backslash come back as text with exit code 0, so the
        // line is passed as data and is not run as Python.
        QTest::newRow("line that would be code elsewhere")
            << QByteArray("\"); import os; os._exit(3) #\r\nend\\\r\n") << 0
            << QByteArray("[ja] \"); import os; os._exit(3) #\r\n[ja] end\\\r\n") << QByteArray();
        // A failed line: partial result, its row saved without a translation.
        QTest::newRow("failed line")
            << QByteArray("Hello.\r\nbad line\r\nBye.\r\n") << 1
            << QByteArray("[ja] Hello.\r\n\r\n[ja] Bye.\r\n")
            << QByteArray("Row 2 (input line 2): RuntimeError: stand-in failure");
        // The message names the row and the line of the input it came from.
        QTest::newRow("failed line after blank lines")
            << QByteArray("Hello.\r\n\r\n\r\nbad line\r\n") << 1
            << QByteArray("[ja] Hello.\r\n\r\n")
            << QByteArray("Row 2 (input line 4): RuntimeError: stand-in failure");
    }
    void runs() {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, message);
        // Set before every row; the rows whose input has no bad line expect exit code 0
        // regardless.
        qputenv("ARGOS_STANDIN_FAIL", "bad");
        const CliRun r = runArgos(m_pythonDirectory, input);
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        QCOMPARE(output(), expected);
        // An empty expected message is contained in any error text, so the rows without a message
        // pass on any output.
        QVERIFY2(r.err.contains(message), r.err.constData());
    }

    void notReady_data() {
        QTest::addColumn<bool>("python"); // a Python directory without the package
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("package missing") << true << QByteArray("Install Argos Translate?");
        QTest::newRow("no Python there") << false << QByteArray("File not found!");
    }
    void notReady() {
        QFETCH(bool, python);
        QFETCH(QByteArray, message);
        // A path that was never created stands for a missing Python; otherwise a Python directory
        // is built without the package, under its own folder.
        const QString directory =
            !python ? path(u"nowhere"_s)
                    : ArgosFixture::makePythonDirectory(path(u"bare"_s), false,
                                                        ArgosFixture::Pip::Installs);
        const CliRun r = runArgos(directory, "Hello.\r\n");
        // Exit code 4 marks an engine that is not ready. No output file may exist afterwards,
        // which output() shows as "<missing>".
        QVERIFY2(r.exitCode == 4, r.err.constData());
        QVERIFY2(r.err.contains(message), r.err.constData());
        QCOMPARE(output(), QByteArray("<missing>"));
    }
};

QTEST_GUILESS_MAIN(TestArgosCli)
#include "tst_argoscli.moc"
