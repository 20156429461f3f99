// Speed of the check before an ANSI save: which characters of the rows the code page cannot
// hold, as the window runs it (slices of 65,536 characters), for text the code page holds
// (the usual case, one pass) and for Japanese in Windows-1252 (every distinct character asked
// once).
// Run: build/release/bench/bench_ansicheck [rows, default 1000000]

#include "platform/legacycodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Result {
    double seconds = 0;
    qsizetype lost = 0;
    qsizetype distinct = 0;
};

Result check(const Platform::LegacyCodec &codec, const QStringList &rows) {
    QElapsedTimer timer;
    timer.start();
    Result result;
    QString slice;
    auto flush = [&] {
        qsizetype count = 0;
        result.distinct += codec.unrepresentable(slice, &count).size();
        result.lost += count;
        slice.clear();
    };
    for (const QString &row : rows) {
        slice += row;
        if (slice.size() >= 1 << 16)
            flush();
    }
    flush();
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    const Platform::LegacyCodec windows1252(1252);
    QStringList latin;
    QStringList japanese;
    latin.reserve(count);
    japanese.reserve(count);
    for (int i = 0; i < count; ++i) {
        latin.append(u"Grüße aus München, Zeile %1: ein Satz mit Umlauten."_s.arg(i));
        japanese.append(u"%1 行目：今日は天気が良いので、図書館は九時に開きます。"_s.arg(i));
    }
    std::printf("%d rows\n", count);
    for (const auto &[name, rows] : {std::pair{"kept (German in 1252)", &latin},
                                     std::pair{"lost (Japanese in 1252)", &japanese}}) {
        Result best;
        best.seconds = 1e9;
        for (int run = 0; run < 3; ++run) {
            const Result r = check(windows1252, *rows);
            if (r.seconds < best.seconds)
                best = r;
        }
        std::printf("%-26s %7.3f s  %lld characters lost\n", name, best.seconds,
                    static_cast<long long>(best.lost));
    }
    return 0;
}
