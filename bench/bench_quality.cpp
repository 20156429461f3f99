// Runs every quality check on a million rows of about 80 characters (English to German and
// English to Japanese, with numbers, placeholders, tags and addresses, some rows bad) and
// reports the time per row, alone and through the result list's rows as a run stores them, and
// how many rows each check flagged.

#include "batch/rowmodel.h"
#include "quality/checker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <cstdio>
#include <random>

#include <sys/resource.h>

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec) * 1000 + double(usage.ru_utime.tv_usec) / 1000;
}

struct Pair {
    QString source;
    QString translation;
};

// Sentences built from word pairs, with the extras a real document has; about one row in eight
// is bad in some way (a number changed, a tag dropped, an unchanged line, a loop).
QList<Pair> makePairs(int count, bool japanese) {
    static const std::array<std::pair<const char *, const char *>, 16> german{{
        {"the", "die"},
        {"translation", "Übersetzung"},
        {"of", "von"},
        {"every", "jeder"},
        {"line", "Zeile"},
        {"is", "ist"},
        {"sent", "gesendet"},
        {"to", "an"},
        {"engine", "Maschine"},
        {"with", "mit"},
        {"results", "Ergebnisse"},
        {"window", "Fenster"},
        {"settings", "Einstellungen"},
        {"between", "zwischen"},
        {"file", "Datei"},
        {"saved", "gespeichert"},
    }};
    static const std::array<const char *, 16> japaneseWords{
        "その",     "翻訳", "の",   "すべて",     "行",   "です", "送信",     "へ",
        "エンジン", "と",   "結果", "ウィンドウ", "設定", "間",   "ファイル", "保存"};
    std::mt19937 random(japanese ? 7 : 3);
    std::uniform_int_distribution<int> word(0, int(german.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    QList<Pair> pairs;
    pairs.reserve(count);
    for (int i = 0; i < count; ++i) {
        Pair p;
        const int extra = percent(random);
        if (extra < 20) {
            p.source = QStringLiteral("Copied %1 of {0} files (1,024.5 MB): ").arg(i % 1000);
            p.translation =
                japanese ? QStringLiteral("{0}件中%1件をコピー（1,024.5 MB）：").arg(i % 1000)
                         : QStringLiteral("%1 von {0} Dateien (1.024,5 MB): ").arg(i % 1000);
        } else if (extra < 30) {
            p.source = QStringLiteral("See <b>https://example.com/help</b> and ");
            p.translation = japanese ? QStringLiteral("<b>https://example.com/help</b>と")
                                     : QStringLiteral("Siehe <b>https://example.com/help</b> und ");
        }
        while (p.source.size() < 78) {
            const size_t k = size_t(word(random));
            p.source += QLatin1StringView(german[k].first) + u' ';
            p.translation += japanese ? QString::fromUtf8(japaneseWords[k])
                                      : QString::fromUtf8(german[k].second) + u' ';
        }
        p.source += u'.';
        p.translation += japanese ? QStringLiteral("。") : QStringLiteral(".");
        switch (percent(random) % 40) {
        case 0:
            p.translation.replace(u'1', u'7');
            break;
        case 1:
            p.translation = p.source;
            break;
        case 2:
            p.translation.remove(QStringLiteral("<b>"));
            break;
        case 3:
            p.translation += p.translation.right(12).repeated(3);
            break;
        default:
            break;
        }
        pairs.append(std::move(p));
    }
    return pairs;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rowCount = 1'000'000;
    const QList<Pair> german = makePairs(rowCount * 3 / 4, false);
    const QList<Pair> japanese = makePairs(rowCount / 4, true);
    qsizetype units = 0;
    for (const Pair &p : german)
        units += p.source.size();
    for (const Pair &p : japanese)
        units += p.source.size();
    std::printf("%d rows, source %.1f UTF-16 code units a row on average\n", rowCount,
                double(units) / rowCount);

    const Quality::Checker toGerman(u"en", u"de");
    const Quality::Checker toJapanese(u"en", u"ja");
    for (int round = 0; round < 3; ++round) {
        int flagged = 0;
        const double cpuBefore = cpuMs();
        QElapsedTimer timer;
        timer.start();
        for (const Pair &p : german)
            flagged += toGerman.check(p.source, p.translation) ? 1 : 0;
        const qint64 germanNs = timer.nsecsElapsed();
        const double germanCpu = cpuMs() - cpuBefore;
        for (const Pair &p : japanese)
            flagged += toJapanese.check(p.source, p.translation) ? 1 : 0;
        const qint64 ns = timer.nsecsElapsed();
        const double cpu = cpuMs() - cpuBefore;
        std::printf("checks alone, round %d:        %6.0f ms (cpu %6.0f ms), %5.0f ns a row, "
                    "%d rows flagged; en-de %4.0f ns, en-ja %4.0f ns a row (cpu)\n",
                    round + 1, double(ns) / 1e6, cpu, double(ns) / rowCount, flagged,
                    germanCpu * 1e6 / double(german.size()),
                    (cpu - germanCpu) * 1e6 / double(japanese.size()));
        Q_UNUSED(germanNs);
    }

    // What was found, untimed: 3 % of the rows each got a changed "1", a dropped "<b>", the
    // source unchanged or a loop; the "1" and "<b>" are only in some rows.
    std::array<int, Quality::allChecks.size()> found{};
    const auto tally = [&found](Quality::Flags flags) {
        for (size_t k = 0; k < Quality::allChecks.size(); ++k)
            found[k] += flags.testFlag(Quality::allChecks[k]) ? 1 : 0;
    };
    for (const Pair &p : german)
        tally(toGerman.check(p.source, p.translation));
    for (const Pair &p : japanese)
        tally(toJapanese.check(p.source, p.translation));
    std::printf("flags:");
    for (size_t k = 0; k < Quality::allChecks.size(); ++k)
        std::printf(" %s %d", qPrintable(Quality::checkName(Quality::allChecks[k])), found[k]);
    std::printf("\n");

    // As a run stores them: setTranslation checks each row and keeps its flags.
    QList<Batch::Row> rows;
    rows.reserve(rowCount);
    for (const Pair &p : german)
        rows.append({p.source, {}});
    Batch::RowModel model;
    model.setRows(std::move(rows));
    model.setColumnCaptions(QStringLiteral("English [en]"), QStringLiteral("German [de]"),
                            QStringLiteral("en"), QStringLiteral("de"));
    model.setQualityChecks(true);
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < german.size(); ++i)
        model.setTranslation(i, german.at(i).translation);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("stored through the row model:  %6.0f ms (cpu %6.0f ms), %5.0f ns a row, "
                "%d rows flagged\n",
                double(ns) / 1e6, cpuMs() - cpuBefore, double(ns) / double(german.size()),
                model.flaggedRowCount());
    return 0;
}
