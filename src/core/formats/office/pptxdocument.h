#pragma once

#include <QString>

namespace Formats {

class OoxmlPackage;
class TranslatableDocument;

/// Finds the pieces of a presentation: the paragraphs of every slide (shapes, tables, groups) in
/// the order of the slide list, each followed by its notes.
bool readPptxDocument(OoxmlPackage &package, TranslatableDocument &document, QString *error);

} // namespace Formats
