#pragma once

#include <QString>

namespace Formats {

class OoxmlPackage;
class TranslatableDocument;

/// Finds the pieces of an OpenDocument file (.odt, .ods, .odp): the paragraphs and headings
/// of the content (tables, frames, notes and comments included), then of the styles part
/// (headers and footers). A line break splits a paragraph; spreadsheet cells holding a
/// number, date, time, percentage, currency, boolean or formula give nothing; note marks,
/// fields and tracked deletions are left as they are.
bool readOdfDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error);

} // namespace Formats
