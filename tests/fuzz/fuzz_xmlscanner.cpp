// The XML scanner of the large office parts: the input is a document. It is scanned from
// memory and from a device read in small chunks; both scans must give the same tokens.

#include "formats/office/xmlscanner.h"
#include "fuzzsupport.h"

#include <QBuffer>

namespace {

QByteArray scan(Formats::XmlScanner &xml) {
    QByteArray trace;
    for (int tokens = 0; tokens < 1'000'000; ++tokens) {
        const Formats::XmlScanner::Token token = xml.next();
        trace += char('0' + int(token));
        switch (token) {
        case Formats::XmlScanner::Token::StartElement:
            trace += xml.name().toByteArray() + '|' + xml.rawAttribute("r").toByteArray() + '|' +
                     xml.attribute("val").toUtf8();
            trace += QByteArray::number(xml.openElements().size());
            break;
        case Formats::XmlScanner::Token::EndElement:
            trace += xml.name().toByteArray();
            break;
        case Formats::XmlScanner::Token::Characters:
            trace += xml.text().toUtf8();
            break;
        case Formats::XmlScanner::Token::EndOfDocument:
        case Formats::XmlScanner::Token::Error:
            return trace;
        }
        trace += '\n';
    }
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray document = Fuzz::bytesOf(data, size).toByteArray();
    Formats::XmlScanner inMemory(document);
    const QByteArray fromMemory = scan(inMemory);
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    Formats::XmlScanner fromDevice(&buffer);
    Fuzz::check(scan(fromDevice) == fromMemory, "memory and device scans agree");
    return 0;
}
