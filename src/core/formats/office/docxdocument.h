#pragma once

#include <QString>

namespace Formats {

class OoxmlPackage;
class TranslatableDocument;

/// Finds the pieces of a Word document: the paragraphs of the body (tables and text boxes
/// included), then of the headers, footers, footnotes, endnotes and comments.
bool readDocxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error);

} // namespace Formats
