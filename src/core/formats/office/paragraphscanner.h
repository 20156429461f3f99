#pragma once

#include "formats/office/translatabledocument.h"

#include <QHash>

#include <optional>

namespace Formats {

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

    /// Which Word styles hide their text (following basedOn), from the styles part.
    class WordStyles {
    public:
        /// Reads the styles part of a document part; without one no style hides text.
        bool read(OoxmlPackage &package, const QString &documentPart, QString *error);
        /// Whether a style hides its text; nullopt when neither it nor its bases say. An
        /// empty id is the default paragraph style.
        std::optional<bool> vanish(const QString &styleId) const;

    private:
        struct Style {
            QString basedOn;
            std::optional<bool> vanish;
        };
        QHash<QString, Style> m_styles;
        QString m_defaultParagraphStyle;
    };

    /// Reads the part and adds its pieces to the document; on failure returns false and sets
    /// *error.
    static bool scan(OoxmlPackage &package, const QString &partName, Markup markup,
                     TranslatableDocument &document, QString *error,
                     const WordStyles *styles = nullptr);
};

} // namespace Formats
