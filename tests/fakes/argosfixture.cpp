#include "argosfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/types.h>
#endif

using namespace Qt::StringLiterals;

namespace {
// Writes the content, then gives the owner read, write and execute and the group read and execute.
// Returns false if the file cannot be opened or the permissions cannot be set.
bool writeExecutable(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(content);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::ExeGroup);
}

// Copies only the *.py files at the top level of `from`, not its subfolders. An existing target is
// removed first because QFile::copy does not overwrite. The function stops with false at the first
// copy that fails.
bool copyPackage(const QString &from, const QString &to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QString &name : source.entryList({u"*.py"_s}, QDir::Files)) {
        QFile::remove(to + u'/' + name);
        if (!QFile::copy(source.filePath(name), to + u'/' + name))
            return false;
    }
    return true;
}

// A venv puts site-packages under lib/<python version>/, and that folder name varies. So the
// search is recursive and takes the first match; the result is empty when there is none.
QString sitePackages(const QString &environment) {
    QDirIterator it(environment + u"/lib"_s, {u"site-packages"_s}, QDir::Dirs,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QByteArray pipStub(ArgosFixture::Pip pip, const QString &python, const QString &site,
                   const QString &bin) {
    switch (pip) {
    case ArgosFixture::Pip::ExternallyManaged:
        return "#!/bin/sh\n"
               "echo 'error: externally-managed-environment' >&2\n"
               "echo '' >&2\n"
               "echo 'x This environment is externally managed' >&2\n"
               "exit 1\n";
    case ArgosFixture::Pip::Fails:
        return "#!/bin/sh\n"
               "echo 'ERROR: Could not find a version that satisfies the requirement "
               "argostranslate' >&2\n"
               "exit 1\n";
    case ArgosFixture::Pip::Installs: {
        const QString source = ArgosFixture::standInSource();
        QString script = uR"(#!%1
import os, shutil, sys
print("Collecting argostranslate")
print("Installing collected packages: argostranslate")
shutil.copytree(r"%2/argostranslate", r"%3/argostranslate", dirs_exist_ok=True,
                ignore=shutil.ignore_patterns("__pycache__"))
target = r"%4/argos-translate"
with open(r"%2/scripts/argos-translate", encoding="utf-8") as f:
    body = f.read().replace("#!python", "#!" + r"%1", 1)
with open(target, "w", encoding="utf-8") as f:
    f.write(body)
os.chmod(target, 0o755)
print("Successfully installed argostranslate-1.0")
)"_s.arg(python, source, site, bin);
        return script.toUtf8();
    }
    case ArgosFixture::Pip::None:
        break;
    }
    return {};
}
} // namespace

// Prefers the distribution's /usr/bin/python3 over the PATH. If neither is found, the result is
// empty, because findExecutable returns an empty string.
QString ArgosFixture::python() {
    if (QFileInfo(u"/usr/bin/python3"_s).isExecutable())
        return u"/usr/bin/python3"_s;
    return QStandardPaths::findExecutable(u"python3"_s);
}

QString ArgosFixture::standInSource() {
    return QStringLiteral(MIRELUND_FAKES_DIR) + u"/argostranslate"_s;
}

void ArgosFixture::configure(Engines::ArgosEngine &engine, const QString &directory,
                             const QString &dataFolder, const QString &from, const QString &to) {
    // The lambdas capture copies of the strings, so the engine can call these sources after the
    // caller's arguments are gone.
    engine.setPythonDirectorySource([directory] { return directory; });
    engine.setLanguagePairSource([from, to] {
        return Engines::ArgosEngine::LanguagePair{from, to};
    });
    engine.setDataFolder(dataFolder);
}

QList<Engines::LineResult> ArgosFixture::translateOneByOne(Engines::ArgosEngine &engine,
                                                           const QStringList &lines) {
    QList<Engines::LineResult> results;
    // A non-empty string from beginRun is a setup error. In that case no line is sent and an empty
    // list is returned.
    if (!engine.beginRun().isEmpty())
        return results;
    QSignalSpy spy(&engine, &Engines::ArgosEngine::lineFinished);
    for (const QString &line : lines) {
        engine.translate({line});
        // The engine may emit lineFinished inside translate itself, so the wait happens only when
        // the spy is still empty. If 15 s pass with no result, the loop stops, so fewer results
        // than lines come back, though endRun still runs.
        if (spy.isEmpty() && !spy.wait(15000))
            break;
        // Argument 1 of lineFinished carries the LineResult; argument 0 is the int that comes
        // before it.
        results << spy.takeFirst().at(1).value<Engines::LineResult>();
    }
    engine.endRun();
    return results;
}

int ArgosFixture::run(const QString &program, const QStringList &arguments, QString *output,
                      int timeoutMs) {
    QProcess process;
    // The channels are merged, so `output` holds stdout and stderr interleaved as the program
    // wrote them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // On a timeout the process is killed and reaped before -1 is returned. A crash also gives -1,
    // at the last line.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString ArgosFixture::makePythonDirectory(const QString &folder, bool package, Pip pip) {
    QString output;
    if (run(python(), {u"-m"_s, u"venv"_s, u"--without-pip"_s, folder}, &output) != 0) {
        qWarning("venv failed: %s", qPrintable(output));
        return {};
    }
    const QString bin = folder + u"/bin"_s;
    const QString site = sitePackages(folder);
    if (site.isEmpty())
        return {};
    // This interpreter is used as the shebang, so argos-translate runs with the venv's Python,
    // which sees the package copied into site-packages.
    const QString interpreter = bin + u"/python3"_s;
    if (package) {
        if (!copyPackage(standInSource() + u"/argostranslate"_s, site + u"/argostranslate"_s))
            return {};
        QFile script(standInSource() + u"/scripts/argos-translate"_s);
        if (!script.open(QIODevice::ReadOnly))
            return {};
        QByteArray body = script.readAll();
        body.replace(QByteArray("#!python"), QByteArray("#!" + interpreter.toUtf8()));
        if (!writeExecutable(bin + u"/argos-translate"_s, body))
            return {};
    }
    if (pip != Pip::None &&
        !writeExecutable(bin + u"/pip3"_s, pipStub(pip, interpreter, site, bin)))
        return {};
    return bin;
}

bool ArgosFixture::buildWheel(const QString &folder) {
    QString output;
    const int code = run(python(), {standInSource() + u"/make_wheel.py"_s, folder}, &output);
    if (code != 0)
        qWarning("wheel failed: %s", qPrintable(output));
    return code == 0;
}

void ArgosFixture::useStandInHome(const QString &home) {
    QDir().mkpath(home + u"/installed"_s);
    qputenv("ARGOS_STANDIN_HOME", QFile::encodeName(home));
    // Clearing the switches keeps a setting made by an earlier test from reaching this one.
    for (const char *name :
         {"ARGOS_STANDIN_FAIL", "ARGOS_STANDIN_CRASH", "ARGOS_STANDIN_HANG",
          "ARGOS_STANDIN_MULTILINE", "ARGOS_STANDIN_INDEX", "ARGOS_STANDIN_BROKEN"})
        qunsetenv(name);
}

// A pair counts as installed when an empty file named from_to exists. Opening it for writing
// creates it: "en" and "ja" give installed/en_ja.
void ArgosFixture::installPair(const QString &home, const QString &from, const QString &to) {
    QDir().mkpath(home + u"/installed"_s);
    QFile file(home + u"/installed/"_s + from + u'_' + to);
    file.open(QIODevice::WriteOnly);
}

QStringList ArgosFixture::calls(const QString &home) {
    QFile file(home + u"/calls.log"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty entry that the final newline would leave.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int ArgosFixture::countCalls(const QString &home, const QString &prefix) {
    int n = 0;
    for (const QString &call : calls(home))
        n += call.startsWith(prefix) ? 1 : 0;
    return n;
}

QList<qint64> ArgosFixture::workerPids(const QString &home) {
    QList<qint64> pids;
    for (const QString &call : calls(home)) {
        // The 7 characters of "import " are skipped, so "import 4242" gives 4242. Text that is not
        // a number gives 0.
        if (call.startsWith(u"import "))
            pids << call.mid(7).toLongLong();
    }
    return pids;
}

bool ArgosFixture::processAlive(qint64 pid) {
#ifdef Q_OS_LINUX
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": a zombie (Z) has ended already.
    const QByteArray line = stat.readAll();
    // The last ')' is used because the process name inside the parentheses may itself contain ')'.
    // The state letter comes two characters later: in "123 (py) S", the ')' is at index 7 and 'S'
    // is at index 9.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
#else
    // Signal 0 sends nothing; kill only checks whether the process can be found.
    return ::kill(pid_t(pid), 0) == 0;
#endif
}
