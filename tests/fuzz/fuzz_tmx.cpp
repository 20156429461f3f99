// Translation memory files: the input is a TMX file. It is read; the pairs it gave are written
// as TMX again and read back, which must give the same texts (controls XML cannot hold
// excepted) with as many inline codes, numbered anew.

#include "batch/rowmodel.h"
#include "formats/inline/segment.h"
#include "fuzzsupport.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "xmllinetext.h"

#include <QBuffer>

using namespace Qt::StringLiterals;

namespace {

QList<Batch::Row> pairsIn(QIODevice *device, bool *ok) {
    QList<Batch::Row> pairs;
    QString error;
    *ok = Memory::TmxReader::read(
        device, u"fuzz.tmx"_s,
        [&](const Memory::Entry &entry) {
            pairs.append({entry.source, entry.target});
            return pairs.size() < 10'000;
        },
        &error);
    Fuzz::check(*ok || !error.isEmpty(), "a failed read says why");
    return pairs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    QByteArray bytes = Fuzz::bytesOf(data, size).toByteArray();
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    bool ok = false;
    const QList<Batch::Row> pairs = pairsIn(&input, &ok);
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
    const QList<Batch::Row> read = pairsIn(&copy, &ok);
    Fuzz::check(ok, "the copy reads");
    // A unit with codes also gives its text without them, right after it.
    using Formats::Inline::codeIds;
    using Formats::Inline::plainText;
    QList<Batch::Row> again;
    for (qsizetype i = 0; i < read.size(); ++i) {
        again.append(read[i]);
        const bool codes =
            !codeIds(read[i].source).isEmpty() || !codeIds(read[i].translation).isEmpty();
        if (codes && i + 1 < read.size() && read[i + 1].source == plainText(read[i].source) &&
            read[i + 1].translation == plainText(read[i].translation))
            ++i;
    }
    Fuzz::check(again.size() == expected.size(), "the copy holds every translated pair");
    for (qsizetype i = 0; i < expected.size(); ++i) {
        Fuzz::check(plainText(again[i].source) == plainText(expected[i].source) &&
                        codeIds(again[i].source).size() == codeIds(expected[i].source).size(),
                    "a source reads back");
        Fuzz::check(plainText(again[i].translation) == plainText(expected[i].translation) &&
                        codeIds(again[i].translation).size() ==
                            codeIds(expected[i].translation).size(),
                    "a target reads back");
    }
    return 0;
}
