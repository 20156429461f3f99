// Glossary files: the input is read as CSV and as TBX (for the pair en -> de). Whatever a
// reader accepts must build a matcher, carry the terms of a line through placeholders and
// back, and (for CSV) come out of the writer as a file that reads back the same.

#include "fuzzsupport.h"
#include "glossary/csvglossary.h"
#include "glossary/placeholders.h"
#include "glossary/tbxreader.h"
#include "glossary/termmatcher.h"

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
    if (csv.ok()) {
        exercise(csv.terms);
        const Glossary::GlossaryFile::Result again =
            readWith(false, Glossary::CsvGlossary::bytes(csv.terms));
        if (!again.ok() || again.terms.entries() != csv.terms.entries())
            std::abort();
    }
    const Glossary::GlossaryFile::Result tbx = readWith(true, bytes);
    if (tbx.ok())
        exercise(tbx.terms);
    return 0;
}
