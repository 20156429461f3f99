// Cost per line of the Argos bridge: one worker process for the whole run against one Python
// process per line (a script written for each line and run on its own, the naive way).
//
// Both translate through the stand-in argostranslate package with a real python3, so what is
// measured is the bridge's overhead, not a model's translation time.
//
//   bench_argos [lines]      (default 500)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include "argosfixture.h"
#include "engines/argos/argosengine.h"

#include <cstdio>

using namespace Qt::StringLiterals;
using Engines::ArgosEngine;
using Engines::LineResult;

namespace {

QStringList sampleLines(int count) {
    const QStringList words{u"the"_s,   u"quick"_s, u"brown"_s, u"fox"_s,  u"jumps"_s,
                            u"over"_s,  u"a"_s,     u"lazy"_s,  u"dog"_s,  u"while"_s,
                            u"birds"_s, u"sing"_s,  u"in"_s,    u"tall"_s, u"trees"_s};
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line;
        for (int w = 0; w < 8 + i % 7; ++w)
            line += (w ? u" "_s : QString()) + words.at((i * 7 + w * 3) % words.size());
        lines << line + u'.';
    }
    return lines;
}

// One worker for the whole run, lines sent one at a time as the run driver sends them.
double workerMsPerLine(const QString &pythonDirectory, const QStringList &lines) {
    ArgosEngine engine;
    // The engine asks these sources for its Python directory and its language pair, here fixed to
    // the fixture's directory and English to Japanese.
    engine.setPythonDirectorySource([pythonDirectory] { return pythonDirectory; });
    engine.setLanguagePairSource([] { return ArgosEngine::LanguagePair{u"en"_s, u"ja"_s}; });
    // Records each lineFinished emission; its second argument is the LineResult, registered in
    // main so the spy can hold it.
    QSignalSpy finished(&engine, &ArgosEngine::lineFinished);
    QElapsedTimer timer;
    timer.start();
    // beginRun and endRun fall inside the timed span, so starting and stopping the worker count
    // toward the per-line cost.
    engine.beginRun();
    int failures = 0;
    for (const QString &line : lines) {
        engine.translate({line});
        // The spy may already hold the answer, so wait() is only called when it is empty; 30
        // seconds without one ends the measurement with -1.
        if (finished.isEmpty() && !finished.wait(30000)) {
            std::fprintf(stderr, "worker gave no answer\n");
            return -1;
        }
        // Failed lines are counted and reported but their time stays in the average.
        failures += finished.takeFirst().at(1).value<LineResult>().isTranslated() ? 0 : 1;
    }
    engine.endRun();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (failures)
        std::fprintf(stderr, "worker: %d lines failed\n", failures);
    return ms / lines.size();
}

// The naive bridge: a script with the line pasted in, written and run for every line.
double processPerLineMsPerLine(const QString &pythonDirectory, const QString &folder,
                               const QStringList &lines) {
    // The same two files serve every line; removing them first keeps a result left by the previous
    // line from passing as this line's output.
    const QString script = folder + u"/temp.py"_s;
    const QString result = folder + u"/temp.txt"_s;
    const QString python = pythonDirectory + u"/python3"_s;
    QElapsedTimer timer;
    timer.start();
    int failures = 0;
    for (const QString &line : lines) {
        QFile::remove(script);
        QFile::remove(result);
        QString escaped = line;
        // Only double quotes are escaped, since the line is pasted into a double-quoted Python
        // string.
        escaped.replace(u'"', u"\\\""_s);
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        // Each line's script updates the package index, finds and installs the en to ja package,
        // translates and writes the result file, so every line pays for Python start-up and all
        // the package steps.
        const QString text =
            u"import argostranslate.package\r\n"
            u"import argostranslate.translate\r\n\r\n"
            u"from_code = \"en\"\r\nto_code = \"ja\"\r\n\r\n"
            u"argostranslate.package.update_package_index()\r\n"
            u"available_packages = argostranslate.package.get_available_packages()\r\n"
            u"package_to_install = next(\r\n    filter(\r\n"
            u"        lambda x: x.from_code == from_code and x.to_code == to_code, "
            u"available_packages\r\n    )\r\n)\r\n"
            u"argostranslate.package.install_from_path(package_to_install.download())\r\n\r\n"
            u"translatedText = argostranslate.translate.translate(\""_s +
            escaped + u"\", from_code, to_code)\r\nwith open('"_s + result +
            u"', 'w', encoding='utf-8') as file:\r\n    file.write(translatedText)\r\n"_s;
        file.write(text.toUtf8());
        file.close();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(pythonDirectory);
        process.start(python, {script});
        // The exit is not checked; a line counts as failed only when no result file appears.
        process.waitForFinished(30000);
        QFile output(result);
        // The result is read and discarded, so reading it is part of the measured cost.
        if (!output.open(QIODevice::ReadOnly))
            ++failures;
        else
            output.readAll();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (failures)
        std::fprintf(stderr, "process per line: %d lines failed\n", failures);
    return ms / lines.size();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    qRegisterMetaType<LineResult>();
    // A non-numeric count reads as 0 and is raised to 1.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 500;

    QTemporaryDir temp;
    // An empty directory means the fixture could not build the Python environment.
    const QString pythonDirectory = ArgosFixture::makePythonDirectory(
        temp.filePath(u"venv"_s), true, ArgosFixture::Pip::Installs);
    if (pythonDirectory.isEmpty()) {
        std::fprintf(stderr, "could not make a Python directory\n");
        return 1;
    }
    const QString home = temp.filePath(u"home"_s);
    ArgosFixture::useStandInHome(home);
    ArgosFixture::installPair(home, u"en"_s, u"ja"_s);
    qputenv("ARGOS_STANDIN_INDEX", "en-ja");

    const QStringList lines = sampleLines(count);
    const double worker = workerMsPerLine(pythonDirectory, lines);
    const double naive = processPerLineMsPerLine(pythonDirectory, temp.path(), lines);

    QTextStream out(stdout);
    out << "Argos bridge, " << count << " lines through the stand-in package\n";
    out << "  one worker per run:      " << QString::number(worker, 'f', 3) << " ms per line\n";
    out << "  one process per line:    " << QString::number(naive, 'f', 3) << " ms per line\n";
    out << "  ratio:                   " << QString::number(naive / worker, 'f', 1) << "x\n";
    // Exits 0 only when both timings are positive; a worker that stopped answering gives -1.
    return worker > 0 && naive > 0 ? 0 : 1;
}
