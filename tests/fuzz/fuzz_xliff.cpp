// Result lists written as XLIFF (and TMX): the input is the rows, in UTF-8, separated by
// U+001E, each a source and a translation separated by U+001F. The XLIFF file must read back
// with every row as it was (controls XML cannot hold excepted), and so must the TMX file.

#include "batch/rowmodel.h"
#include "formats/xliff/xliffwriter.h"
#include "fuzzsupport.h"
#include "memory/tmxreader.h"
#include "memory/tmxwriter.h"
#include "xmllinetext.h"

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The sources and targets of an XLIFF file, in order.
bool readXliff(const QString &path, QStringList *sources, QStringList *targets) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start elements matter here; readElementText reads through to the matching end
        // element, so the next pass of the loop starts after it.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source")
            sources->append(xml.readElementText());
        else if (xml.name() == u"target")
            targets->append(xml.readElementText());
    }
    // A parse error fails the whole read, even when some sources and targets were already
    // collected.
    return !xml.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString text = QString::fromUtf8(Fuzz::bytesOf(data, size));
    QList<Batch::Row> rows;
    // QString::split keeps empty parts, so an empty input still gives one row with an empty source
    // and an empty translation.
    for (const QString &record : text.split(QChar(0x1E))) {
        // Only the first U+001F splits the record: "a\x1Fb\x1Fc" gives source "a" and translation
        // "b\x1Fc", and a record with no U+001F gets an empty translation.
        const qsizetype separator = record.indexOf(QChar(0x1F));
        rows.append(separator < 0
                        ? Batch::Row{record, QString()}
                        : Batch::Row{record.first(separator), record.sliced(separator + 1)});
    }

    QString error;
    const QString xliff = Fuzz::folder().filePath(u"rows.xlf"_s);
    Fuzz::check(Formats::XliffWriter::write(rows, u"en"_s, QString(), xliff, &error),
                "the rows are written as XLIFF");
    QStringList sources, targets;
    Fuzz::check(readXliff(xliff, &sources, &targets), "the XLIFF file reads");
    // Every row must have a target element, even a row whose translation is empty.
    Fuzz::check(sources.size() == rows.size() && targets.size() == rows.size(),
                "the XLIFF file holds every row");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Each text is compared with its asWritten form, which is how it reads back after passing
        // through XML.
        Fuzz::check(sources[i] == Fuzz::asWritten(rows[i].source), "a source reads back");
        Fuzz::check(targets[i] == Fuzz::asWritten(rows[i].translation), "a target reads back");
    }

    const QString tmx = Fuzz::folder().filePath(u"rows.tmx"_s);
    Fuzz::check(Memory::TmxWriter::writeRows(rows, u"en"_s, u"de"_s, tmx, &error),
                "the rows are written as TMX");
    QFile file(tmx);
    Fuzz::check(file.open(QIODevice::ReadOnly), "the TMX file opens");
    // next walks through the rows in step with the TMX entries, skipping each row that has no
    // translation, because the TMX file is expected to hold only translated rows.
    qsizetype next = 0;
    const bool read = Memory::TmxReader::read(
        &file, tmx,
        [&](const Memory::Entry &entry) {
            while (next < rows.size() && rows[next].translation.isEmpty())
                ++next;
            Fuzz::check(next < rows.size(), "the TMX file holds only the rows");
            Fuzz::check(entry.source == Fuzz::asWritten(rows[next].source) &&
                            entry.target == Fuzz::asWritten(rows[next].translation),
                        "a TMX pair reads back");
            ++next;
            // Returning true keeps the reader going to the end of the file.
            return true;
        },
        &error);
    Fuzz::check(read, "the TMX file reads");
    // Untranslated rows after the last entry are skipped. If next still stops short of the end, a
    // translated row never came back.
    while (next < rows.size() && rows[next].translation.isEmpty())
        ++next;
    Fuzz::check(next == rows.size(), "the TMX file holds every translated row");
    return 0;
}
