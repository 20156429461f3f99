#pragma once

#include <QString>

namespace Formats {

class OoxmlPackage;
class TranslatableDocument;

/// Finds the pieces of an OpenDocument file (.odt, .ods, .odp): the paragraphs and headings
/// of the content (tables, frames, notes and comments included, each a piece of its own),
/// then of the styles part (headers and footers), with their spans, links, tabs, line breaks,
/// fields and notes as inline codes. Spreadsheet cells holding a number, date, time,
/// percentage, currency, boolean or formula give nothing; tracked deletions are left as they
/// are.
bool readOdfDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error);

} // namespace Formats
