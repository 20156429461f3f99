// The XML scanner of the large office parts: the input is a document. It is scanned from
// memory and from a device read in small chunks; both scans must give the same tokens.

#include "batch/office/xmlscanner.h"
#include "fuzzsupport.h"

#include <QBuffer>

namespace {

QByteArray scan(Batch::XmlScanner &xml) {
    QByteArray trace;
    for (int tokens = 0; tokens < 1'000'000; ++tokens) {
        const Batch::XmlScanner::Token token = xml.next();
        trace += char('0' + int(token));
        switch (token) {
        case Batch::XmlScanner::Token::StartElement:
            trace += xml.name().toByteArray() + '|' + xml.rawAttribute("r").toByteArray() + '|' +
                     xml.attribute("val").toUtf8();
            trace += QByteArray::number(xml.openElements().size());
            break;
        case Batch::XmlScanner::Token::EndElement:
            trace += xml.name().toByteArray();
            break;
        case Batch::XmlScanner::Token::Characters:
            trace += xml.text().toUtf8();
            break;
        case Batch::XmlScanner::Token::EndOfDocument:
        case Batch::XmlScanner::Token::Error:
            return trace;
        }
        trace += '\n';
    }
    return trace;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray document = Fuzz::bytesOf(data, size).toByteArray();
    Batch::XmlScanner inMemory(document);
    const QByteArray fromMemory = scan(inMemory);
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    Batch::XmlScanner fromDevice(&buffer);
    Fuzz::check(scan(fromDevice) == fromMemory, "memory and device scans agree");
    return 0;
}
