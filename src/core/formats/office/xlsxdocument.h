#pragma once

#include <QString>

namespace Formats {

class OoxmlPackage;
class TranslatableDocument;

/// Finds the pieces of a workbook: its shared strings (plain and rich), then the inline strings
/// and the comments of every sheet. Cells holding numbers, dates, booleans, formulas or errors give
/// nothing; a text with line breaks gives a segment for each line.
bool readXlsxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error);

} // namespace Formats
