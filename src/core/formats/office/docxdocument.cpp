#include "formats/office/docxdocument.h"

#include "formats/office/ooxmlpackage.h"
#include "formats/office/paragraphscanner.h"
#include "formats/office/translatabledocument.h"

using namespace Qt::StringLiterals;

namespace Formats {

bool readDocxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error) {
    QString main = package.mainPart();
    if (main.isEmpty() && package.hasPart(u"word/document.xml"_s))
        main = u"word/document.xml"_s;
    if (main.isEmpty() || !package.hasPart(main)) {
        *error = u"it is not a Word document (no document part)"_s;
        return false;
    }
    // Another kind of package under a Word name has a main part of its own kind.
    QString mainText;
    if (!readPartText(package, main, &mainText)) {
        *error = package.errorString();
        return false;
    }
    if (rootElementOf(mainText) != u"document") {
        *error = u"it is not a Word document (its main part is not a document)"_s;
        return false;
    }
    QStringList parts{main};
    const QList<OoxmlPackage::Relationship> related = package.relationships(main);
    for (const QStringView type : {u"header", u"footer", u"footnotes", u"endnotes", u"comments"}) {
        for (const OoxmlPackage::Relationship &relationship : related) {
            if (relationship.type == type && !parts.contains(relationship.target) &&
                package.hasPart(relationship.target))
                parts.append(relationship.target);
        }
    }
    ParagraphScanner::WordStyles styles;
    if (!styles.read(package, main, error))
        return false;
    for (const QString &part : parts) {
        if (!ParagraphScanner::scan(package, part, ParagraphScanner::Markup::Word, document, error,
                                    &styles))
            return false;
    }
    return true;
}

} // namespace Formats
