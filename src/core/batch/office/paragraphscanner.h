#pragma once

#include "batch/office/translatabledocument.h"

namespace Batch {

class OoxmlPackage;

/// Finds the pieces of a part made of paragraphs: a WordprocessingML part (document, header,
/// footer, notes, comments) or a DrawingML text body (slides, notes pages).
///
/// A paragraph is a piece; a manual line break ends one piece and starts the next. Word's
/// hidden runs, deleted and moved-away text, field codes and content-control properties give
/// nothing; DrawingML fields (slide numbers, dates) are left as they are. Paragraphs inside a
/// text box are pieces of their own, and the paragraph around the box continues after it.
class ParagraphScanner {
public:
    enum class Markup { Word, Drawing };

    /// Reads the part and adds its pieces to the document; on failure returns false and sets
    /// *error.
    static bool scan(OoxmlPackage &package, const QString &partName, Markup markup,
                     TranslatableDocument &document, QString *error);
};

} // namespace Batch
