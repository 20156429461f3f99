/*
 * Drives ArgosEngine's installation of the argostranslate package, both from the install question
 * and from install(). Each test builds a Python directory with ArgosFixture and points a fresh
 * engine at it and at a data folder. It then waits on installationFinished, whose arguments are
 * read as success flag, Python directory and message. Every logLine is collected so that a failed
 * check can print pip's own output. After a success, readiness() is asked again and one line is
 * translated to show that the installed package is really used.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "argosfixture.h"
#include "engines/argos/argosengine.h"
#include "engines/argos/pythondiscovery.h"

using namespace Qt::StringLiterals;
using Engines::ArgosEngine;
using Engines::LineResult;
using Engines::Readiness;

// Installing the argostranslate package from the install question, with pip stubs and, for a
// Python that refuses packages, a real virtual environment and a real pip working offline.
class TestArgosInstaller : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;

    void configure(ArgosEngine &engine, const QString &directory) {
        ArgosFixture::configure(engine, directory, m_temp.filePath(u"data"_s));
    }

private slots:
    // Runs once before every test. LineResult is registered so that spies can carry it. A missing
    // python3 fails the whole case at once. The home and the en-ja pair are prepared before any
    // engine exists.
    void initTestCase() {
        qRegisterMetaType<LineResult>();
        QVERIFY(m_temp.isValid());
        QVERIFY2(!ArgosFixture::python().isEmpty(), "python3 is needed");
        ArgosFixture::useStandInHome(m_temp.filePath(u"home"_s));
        ArgosFixture::installPair(m_temp.filePath(u"home"_s), u"en"_s, u"ja"_s);
    }

    // The pip column holds an ArgosFixture::Pip as int, which QTest handles without another
    // metatype. The message only has to be contained in the third installationFinished argument.
    void installation_data() {
        QTest::addColumn<int>("pip");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("message");
        QTest::newRow("pip installs")
            << int(ArgosFixture::Pip::Installs) << true << u"Argos Translate was installed."_s;
        QTest::newRow("pip fails")
            << int(ArgosFixture::Pip::Fails) << false << u"pip ended with code 1"_s;
    }
    void installation() {
        QFETCH(int, pip);
        QFETCH(bool, success);
        QFETCH(QString, message);

        // The data tag goes into the folder name with spaces turned into hyphens, e.g. "pip fails"
        // gives install-pip-fails, so the rows never share a Python directory.
        const QString directory = ArgosFixture::makePythonDirectory(
            m_temp.filePath(u"install-"_s +
                            QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')),
            false, ArgosFixture::Pip(pip));
        QVERIFY(!directory.isEmpty());
        ArgosEngine engine;
        configure(engine, directory);
        const Readiness before = engine.readiness();
        QCOMPARE(int(before.state), int(Readiness::State::Question));

        QSignalSpy finished(&engine, &ArgosEngine::installationFinished);
        QSignalSpy log(&engine, &ArgosEngine::logLine);
        engine.answerQuestion(true);
        // The installation runs in the background. Right after the answer the engine is
        // installing, and readiness reads Refused until installationFinished arrives, within 30
        // seconds here.
        QVERIFY(engine.isInstalling());
        QCOMPARE(int(engine.readiness().state), int(Readiness::State::Refused));
        QVERIFY(finished.wait(30000));
        QStringList logLines;
        for (const QList<QVariant> &signal : log)
            logLines << signal.at(0).toString();
        QVERIFY2(finished.first().at(0).toBool() == success, qPrintable(logLines.join(u'\n')));
        QCOMPARE(finished.first().at(1).toString(), directory);
        QVERIFY2(finished.first().at(2).toString().contains(message),
                 qPrintable(finished.first().at(2).toString()));
        QVERIFY(logLines.size() > 1); // pip's own output is shown

        // The next run checks again.
        QCOMPARE(engine.readiness().isReady(), success);
        if (success) {
            const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {u"Hi"_s});
            QCOMPARE(results.size(), 1);
            QCOMPARE(results.first().translation, u"[ja] Hi"_s);
        }
    }

    void noAnswerNoInstallation() {
        const QString directory = ArgosFixture::makePythonDirectory(
            m_temp.filePath(u"install-no"_s), false, ArgosFixture::Pip::Installs);
        ArgosEngine engine;
        configure(engine, directory);
        // Declining starts nothing and leaves the engine at the question.
        engine.answerQuestion(false);
        QVERIFY(!engine.isInstalling());
        QCOMPARE(int(engine.readiness().state), int(Readiness::State::Question));
    }

    // A Python that refuses packages: a virtual environment is made in the data folder, a real
    // pip installs the package there (offline, from a local wheel), and discovery finds it.
    void externallyManagedPythonGetsAVirtualEnvironment() {
        // Pip must work offline: PIP_NO_INDEX turns off the package index and PIP_FIND_LINKS
        // points pip at the wheel built here.
        const QString wheels = m_temp.filePath(u"wheels"_s);
        QVERIFY(ArgosFixture::buildWheel(wheels));
        qputenv("PIP_NO_INDEX", "1");
        qputenv("PIP_FIND_LINKS", QFile::encodeName(wheels));
        const QString directory = ArgosFixture::makePythonDirectory(
            m_temp.filePath(u"managed"_s), false, ArgosFixture::Pip::ExternallyManaged);
        const QString data = m_temp.filePath(u"managed-data"_s);
        QDir().mkpath(data);

        ArgosEngine engine;
        // The engine is configured by hand instead of through configure() so that the data folder
        // is managed-data, where the virtual environment is expected.
        engine.setPythonDirectorySource([directory] { return directory; });
        engine.setLanguagePairSource([] { return ArgosEngine::LanguagePair{u"en"_s, u"ja"_s}; });
        engine.setDataFolder(data);
        QSignalSpy finished(&engine, &ArgosEngine::installationFinished);
        QSignalSpy log(&engine, &ArgosEngine::logLine);
        engine.install();
        // Making a virtual environment and running a real pip take longer, hence two minutes.
        QVERIFY(finished.wait(120000));
        qunsetenv("PIP_NO_INDEX");
        qunsetenv("PIP_FIND_LINKS");
        QStringList logLines;
        for (const QList<QVariant> &signal : log)
            logLines << signal.at(0).toString();
        QVERIFY2(finished.first().at(0).toBool(), qPrintable(logLines.join(u'\n')));
        // The reported directory is the bin folder of argos-venv inside the data folder, not the
        // Python directory the engine was given.
        const QString environment = data + u"/argos-venv/bin"_s;
        QCOMPARE(finished.first().at(1).toString(), environment);
        QVERIFY(!logLines.filter(u"externally-managed-environment"_s).isEmpty());
        QVERIFY(!logLines.filter(u"Successfully installed argostranslate"_s).isEmpty());

        // Discovery must find that folder from the data folder alone. The engine is then pointed
        // at it and must be ready and translate.
        QCOMPARE(Engines::PythonDiscovery::findOutsideWindows(data), environment);
        engine.setPythonDirectorySource([environment] { return environment; });
        QVERIFY(engine.readiness().isReady());
        const QList<LineResult> results = ArgosFixture::translateOneByOne(engine, {u"Hi"_s});
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().translation, u"[ja] Hi"_s);
    }
};

QTEST_GUILESS_MAIN(TestArgosInstaller)
#include "tst_argosinstaller.moc"
