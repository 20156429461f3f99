// Times the settings.ini store: a start-up read of every setting and a change of one key in a
// typical file, then the same with a 10 MB value in the file. Every call reads (and a write
// replaces) the whole file, so the cost grows with the file; this shows by how much.

#include "app/settingsstore.h"
#include "app/startupsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000 + double(t.tv_usec) / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template <typename F> void measure(const char *what, int rounds, F &&f) {
    QElapsedTimer wall;
    const double cpuStart = cpuMs();
    wall.start();
    for (int i = 0; i < rounds; ++i)
        f(i);
    std::printf("%-44s %8.2f ms wall %8.2f ms cpu per call\n", what,
                double(wall.nsecsElapsed()) / 1e6 / rounds, (cpuMs() - cpuStart) / rounds);
}

const QByteArray TypicalFile = "[Settings]\r\nPreserveEmptyLines=OFF\r\nLineEndings=1310\r\n"
                               "IBMURL=https://\r\nAzureRegion=eastus\r\nOpenAIModel=gpt-4o\r\n"
                               "OpenAITemperature=0.1\r\nOpenAITokens=1000\r\nOpenAIDelay=100\r\n"
                               "PythonDirectory=/usr/bin\r\nAzureFrom=English [en]\r\n"
                               "AzureTo=German [de]\r\n";

void run(const QString &ini, const char *label) {
    App::SettingsStore store(ini);
    std::printf("== %s (%lld bytes)\n", label, static_cast<long long>(QFile(ini).size()));
    measure("start-up read of every setting", 5,
            [&](int) { (void)App::StartupSettings::read(store); });
    measure("write one key", 20, [&](int i) {
        store.writeString(QStringLiteral("AzureFrom"),
                          i % 2 ? QStringLiteral("English [en]") : QStringLiteral("French [fr]"));
    });
    measure("read one key", 20, [&](int) { (void)store.readString(QStringLiteral("AzureTo")); });
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(TypicalFile);
    }
    run(ini, "typical settings.ini");

    App::SettingsStore(ini).writeString(QStringLiteral("PythonDirectory"),
                                        QString(10 * 1024 * 1024, u'p'));
    run(ini, "with a 10 MB value");
    return 0;
}
