// Translation memory files: the input is a TMX file. It is read; what it gives is bounded by
// the work sizes (no unit stores more text than a unit may), and the pairs it gave are written
// as TMX again and read back, which must give the same texts (controls XML cannot hold
// excepted).

#include "batch/rowmodel.h"
#include "formats/worksizes.h"
#include "fuzzsupport.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "xmllinetext.h"

#include <QBuffer>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

QList<Batch::Row> pairsIn(QIODevice *device, bool *ok, qint64 *stored = nullptr) {
    QList<Batch::Row> pairs;
    QString error;
    qint64 characters = 0;
    *ok = Memory::TmxReader::read(
        device, u"fuzz.tmx"_s,
        [&](const Memory::Entry &entry) {
            pairs.append({entry.source, entry.target});
            characters += entry.source.size() + entry.target.size();
            return pairs.size() < 10'000;
        },
        &error);
    Fuzz::check(*ok || !error.isEmpty(), "a failed read says why");
    if (stored)
        *stored = characters;
    return pairs;
}

// How many units a file can hold at most: every unit begins with "<tu", in the file's own
// encoding (UTF-16 as well).
qint64 unitsAtMost(const QByteArray &bytes) {
    const auto encoding = QStringConverter::encodingForData(bytes, u'<');
    const QString text = QStringDecoder(encoding.value_or(QStringConverter::Utf8)).decode(bytes);
    qint64 count = 0;
    for (qsizetype at = text.indexOf(u"<tu"); at >= 0; at = text.indexOf(u"<tu", at + 3))
        ++count;
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QByteArray bytes = Fuzz::bytesOf(data, size).toByteArray();
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    bool ok = false;
    qint64 stored = 0;
    const QList<Batch::Row> pairs = pairsIn(&input, &ok, &stored);
    Fuzz::check(stored <= unitsAtMost(bytes) * Formats::WorkSizes::current().memoryUnitText,
                "no unit stores more text than a unit may");
    if (pairs.isEmpty())
        return 0;

    const QString path = Fuzz::folder().filePath(u"copy.tmx"_s);
    QString error;
    Fuzz::check(Memory::TmxWriter::writeRows(pairs, u"en"_s, u"de"_s, path, &error),
                "the pairs read are written");
    QList<Batch::Row> expected;
    for (const Batch::Row &pair : pairs) {
        if (!pair.translation.isEmpty())
            expected.append({Fuzz::asWritten(pair.source), Fuzz::asWritten(pair.translation)});
    }
    QFile copy(path);
    Fuzz::check(copy.open(QIODevice::ReadOnly), "the copy opens");
    const QList<Batch::Row> again = pairsIn(&copy, &ok);
    Fuzz::check(ok, "the copy reads");
    Fuzz::check(again.size() == expected.size(), "the copy holds every translated pair");
    for (qsizetype i = 0; i < expected.size(); ++i) {
        Fuzz::check(again[i].source == expected[i].source, "a source reads back");
        Fuzz::check(again[i].translation == expected[i].translation, "a target reads back");
    }
    return 0;
}
