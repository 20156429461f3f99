// Glossary files: the input is read as CSV and as TBX (for the pair en -> de). Whatever a
// reader accepts must build a matcher, carry the terms of a line through placeholders and
// back, and come out of either writer as a file that reads back the same: one entry per term,
// so nothing is lost on the way.

#include "fuzzsupport.h"
#include "glossary/csvglossary.h"
#include "glossary/placeholders.h"
#include "glossary/tbxreader.h"
#include "glossary/tbxwriter.h"
#include "glossary/termmatcher.h"
#include "xmllinetext.h"

#include <QBuffer>

namespace {

Glossary::GlossaryFile::Result readWith(bool tbx, const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return tbx ? Glossary::TbxReader::read(&buffer, QStringLiteral("fuzz.tbx"),
                                           QStringLiteral("en"), QStringLiteral("de"))
               : Glossary::CsvGlossary::read(&buffer, QStringLiteral("fuzz.csv"));
}

void exercise(const Glossary::TermList &terms) {
    const Glossary::TermMatcher matcher(terms);
    QString line;
    for (const Glossary::Entry &e : terms.entries().mid(0, 8))
        line += e.source + QStringLiteral(", ");
    const Glossary::Placeholders placeholders = Glossary::Placeholders::protect(line, matcher);
    // An engine that changes nothing gives back every placeholder once.
    if (!placeholders.isEmpty() && !placeholders.restore(placeholders.text()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray bytes = Fuzz::bytesOf(data, size).toByteArray();
    const Glossary::GlossaryFile::Result csv = readWith(false, bytes);
    for (const bool tbx : {false, true}) {
        const Glossary::GlossaryFile::Result read = readWith(tbx, bytes);
        if (!read.ok())
            continue;
        exercise(read.terms);
        for (const bool asTbx : {false, true}) {
            QByteArray written;
            if (asTbx) {
                QBuffer out(&written);
                out.open(QIODevice::WriteOnly);
                Glossary::TbxWriter::write(&out, read.terms, QStringLiteral("en"),
                                           QStringLiteral("de"));
            } else {
                written = Glossary::CsvGlossary::bytes(read.terms);
            }
            // TBX is XML: the controls it cannot hold come back as U+FFFD, which may make two
            // terms one.
            Glossary::TermList expected;
            for (Glossary::Entry e : read.terms.entries()) {
                if (asTbx) {
                    e.source = Fuzz::asWritten(e.source);
                    e.target = Fuzz::asWritten(e.target);
                }
                expected.add(e);
            }
            const Glossary::GlossaryFile::Result again = readWith(asTbx, written);
            Fuzz::check(again.ok() && again.terms.entries() == expected.entries(),
                        "a glossary written reads back the same");
        }
    }
    return 0;
}
