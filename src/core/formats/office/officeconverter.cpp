#include "formats/office/officeconverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <signal.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// A new LibreOffice profile runs the program's graphics self-tests on its first start, which
// takes most of a conversion's time (seconds). Recording that a newer version already ran in
// this profile skips them.
void seedProfile(const QString &folder) {
    QDir(folder).mkpath(u"user"_s);
    QFile file(QDir(folder).filePath(u"user/registrymodifications.xcu"_s));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
</oor:items>
)");
}

} // namespace

QString OfficeConverter::findProgram() {
    for (const QString &name : {u"soffice"_s, u"libreoffice"_s}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    // Standard install places that are usually not on the search path.
    const QStringList places = {
#if defined(Q_OS_WIN)
        u"C:/Program Files/LibreOffice/program/soffice.exe"_s,
        u"C:/Program Files (x86)/LibreOffice/program/soffice.exe"_s,
#elif defined(Q_OS_MACOS)
        u"/Applications/LibreOffice.app/Contents/MacOS/soffice"_s,
#else
        u"/usr/lib/libreoffice/program/soffice"_s,
        u"/opt/libreoffice/program/soffice"_s,
#endif
    };
    for (const QString &place : places) {
        if (QFileInfo(place).isExecutable())
            return place;
    }
    return {};
}

OfficeConverter::OfficeConverter(QString program, std::chrono::milliseconds timeout)
    : m_program(std::move(program))
    , m_timeout(timeout) {}

OfficeConverter::Result OfficeConverter::convert(const QString &path, const QString &targetFormat,
                                                 const QString &outputFolder) const {
    QTemporaryDir profile;
    if (!profile.isValid())
        return {{}, u"no temporary folder for LibreOffice: %1"_s.arg(profile.errorString())};
    seedProfile(profile.path());

    const QFileInfo source(path);
    const QStringList arguments = {
        u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.path()).toString(),
        u"--headless"_s,
        u"--invisible"_s,
        u"--norestore"_s,
        u"--nolockcheck"_s,
        u"--nodefault"_s,
        u"--convert-to"_s,
        targetFormat,
        u"--outdir"_s,
        QDir::toNativeSeparators(outputFolder),
        QDir::toNativeSeparators(source.absoluteFilePath()),
    };

    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // LibreOffice's launcher starts the real program as a child: a process group of its own
    // lets a time-out stop both.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process.start();
    if (!process.waitForStarted(int(m_timeout.count())))
        return {{}, u"LibreOffice could not be started (%1)"_s.arg(process.errorString())};

    if (!process.waitForFinished(int(m_timeout.count()))) {
#ifdef Q_OS_UNIX
        ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        process.kill();
        process.waitForFinished(5000);
        return {{},
                u"LibreOffice did not finish converting it within %1 seconds"_s.arg(
                    m_timeout.count() / 1000.0)};
    }

    const QString converted =
        QDir(outputFolder).filePath(source.completeBaseName() + u'.' + targetFormat);
    if (process.exitStatus() != QProcess::NormalExit || !QFileInfo::exists(converted)) {
        // Its complaint without the line about Java, which it prints on every start without
        // a Java runtime.
        QStringList lines = QString::fromLocal8Bit(process.readAll()).split(u'\n');
        lines.removeIf([](const QString &line) { return line.contains(u"javaldx"_s); });
        QString output = lines.join(u'\n').trimmed();
        if (output.size() > 300)
            output = output.left(300) + u"...";
        return {{},
                output.isEmpty() ? u"LibreOffice could not convert it"_s
                                 : u"LibreOffice could not convert it (%1)"_s.arg(output)};
    }
    return {converted, {}};
}

} // namespace Formats
