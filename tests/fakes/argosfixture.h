#pragma once

#include "engines/argos/argosengine.h"

#include <QList>
#include <QString>
#include <QStringList>

/// Python directories for the Argos engine's tests, made with a real python3 and the
/// stand-in argostranslate package of tests/fakes/argostranslate.
class ArgosFixture {
public:
    enum class Pip {
        None,              ///< no pip file at all
        Installs,          ///< a pip stub that installs the stand-in package
        ExternallyManaged, ///< a pip stub that refuses, as Debian's system Python does
        Fails,             ///< a pip stub that fails for another reason
    };

    /// The python3 the tests use (the distribution's, else the first on the PATH).
    static QString python();
    /// The folder of the stand-in package's sources.
    static QString standInSource();

    /// Makes a virtual environment (without pip, which is slow to set up) in `folder` and
    /// returns its bin/ folder. With `package`, the stand-in package and its argos-translate
    /// script are installed. Empty on failure.
    static QString makePythonDirectory(const QString &folder, bool package, Pip pip);
    /// Writes the stand-in as a wheel into `folder`, for a real pip to install offline.
    static bool buildWheel(const QString &folder);

    /// Points the stand-in at a fresh state folder `home` and clears its switches.
    static void useStandInHome(const QString &home);
    /// Marks a language pair as installed in the stand-in's state folder.
    static void installPair(const QString &home, const QString &from, const QString &to);
    /// The stand-in's log of calls (import <pid>, load en_ja, update_package_index, ...).
    static QStringList calls(const QString &home);
    /// How many log entries begin with `prefix`.
    static int countCalls(const QString &home, const QString &prefix);
    /// Process ids of the workers that imported the package, in order.
    static QList<qint64> workerPids(const QString &home);
    /// Whether a process with that id still runs (zombies count as ended).
    static bool processAlive(qint64 pid);

    /// Points an engine at a Python directory, a language pair and a data folder.
    static void configure(Engines::ArgosEngine &engine, const QString &directory,
                          const QString &dataFolder, const QString &from = QStringLiteral("en"),
                          const QString &to = QStringLiteral("ja"));
    /// Sends the lines one at a time, as the run driver does, and collects their results
    /// (fewer when one does not come within 15 s).
    static QList<Engines::LineResult> translateOneByOne(Engines::ArgosEngine &engine,
                                                        const QStringList &lines);

    /// Runs a program to its end; returns its exit code (-1 when it could not run).
    static int run(const QString &program, const QStringList &arguments, QString *output = nullptr,
                   int timeoutMs = 60000);
};
