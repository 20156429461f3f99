/*
 * Turns a TermList into a TBX-Basic document through QXmlStreamWriter. write emits the martif root
 * and its fixed header, then one termEntry per entry in list order. Each termEntry holds a source
 * langSet and a target langSet, both built by writeLangSet.
 */
#include "glossary/tbxwriter.h"

#include "xml/xmltext.h"

#include <QXmlStreamWriter>

namespace Glossary {

namespace {

// Builds one langSet holding a single tig with the term. Only the source side can carry the case
// note, because write always passes false for the target.
void writeLangSet(QXmlStreamWriter &xml, const QString &language, const QString &term,
                  bool ignoreCase) {
    xml.writeStartElement(QStringLiteral("langSet"));
    xml.writeAttribute(QStringLiteral("xml:lang"), language);
    xml.writeStartElement(QStringLiteral("tig"));
    xml.writeStartElement(QStringLiteral("term"));
    Xml::writeLineText(xml, term);
    xml.writeEndElement();
    // The termNote goes inside the tig, after the term, so it stays attached to that one term.
    if (ignoreCase) {
        xml.writeStartElement(QStringLiteral("termNote"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("x-mirelund-case"));
        xml.writeCharacters(QStringLiteral("ignore"));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // tig
    xml.writeEndElement(); // langSet
}

} // namespace

void TbxWriter::write(QIODevice *device, const TermList &terms, const QString &fromCode,
                      const QString &toCode) {
    // A language tag may not be empty; "und" is the standard tag for "not determined".
    const QString from = fromCode.isEmpty() ? QStringLiteral("und") : fromCode;
    const QString to = toCode.isEmpty() ? QStringLiteral("und") : toCode;
    QXmlStreamWriter xml(device);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("martif"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("TBX-Basic"));
    // The root's xml:lang is the source language. It is the file's own source language, which
    // TbxReader uses when it is given no fromCode.
    xml.writeAttribute(QStringLiteral("xml:lang"), from);
    xml.writeStartElement(QStringLiteral("martifHeader"));
    xml.writeStartElement(QStringLiteral("fileDesc"));
    xml.writeStartElement(QStringLiteral("sourceDesc"));
    xml.writeTextElement(QStringLiteral("p"), QStringLiteral("Mirelund glossary"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("encodingDesc"));
    xml.writeStartElement(QStringLiteral("p"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("XCSURI"));
    xml.writeCharacters(QStringLiteral("TBXBasicXCSV02.xcs"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement(); // martifHeader
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeStartElement(QStringLiteral("body"));
    // Ids run t1, t2, … in list order and are unique within one file. They start again from t1 on
    // every call.
    int id = 0;
    // entries() compacts the list first, so replaced entries never reach the file.
    for (const Entry &e : terms.entries()) {
        xml.writeStartElement(QStringLiteral("termEntry"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("t%1").arg(++id));
        writeLangSet(xml, from, e.source, e.ignoreCase);
        // The target side is always written. A do-not-translate entry already has its source
        // copied as target by TermList::add, so both langSets carry the same term.
        writeLangSet(xml, to, e.target, false);
        xml.writeEndElement();
    }
    // writeEndDocument closes the body, text and martif elements that are still open.
    xml.writeEndDocument();
}

} // namespace Glossary
