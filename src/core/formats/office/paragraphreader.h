#pragma once

#include "formats/office/documentpiece.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace Formats {

/// Finds the pieces of a part made of paragraphs: a WordprocessingML part (document, header,
/// footer, notes, comments) or DrawingML text bodies (slides, notes pages).
///
/// A paragraph is a piece. Its runs are tidied into one segment (Inline::RunTidier): runs
/// whose formatting differs only in language, spelling marks or revision ids are one
/// stretch; a hyperlink, a tracked insertion, a content control, a smart tag or a hyperlink
/// field is an Element pair; a tab and a line break are Tab and Break codes; a field with its
/// result, a note, comment or footnote reference, a picture, a symbol, hidden or deleted text,
/// math and anything not known are Object codes kept as they stand. A field that begins or
/// ends in another paragraph keeps its parts here as codes and its result here is text.
/// Bookmarks, comment ranges and permission ranges are no codes: they move to the paragraph's
/// start (starts) and end (ends); spelling marks and rendered page breaks are left out.
/// Paragraphs inside a text box or a note are pieces of their own, written with the code
/// that holds them.
class ParagraphReader {
public:
    enum class Markup { Word, Drawing };

    /// Which Word styles hide their text (following basedOn), read from a styles part.
    class WordStyles {
    public:
        /// Reads a styles part's text; an empty one hides nothing. False when it is not XML.
        bool read(const QString &stylesPart);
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

    /// A content control whose text a document property holds (w:dataBinding): the property
    /// must say what the control says, or Word puts the property's text back.
    struct Binding {
        QString storeItemId;
        QString xpath;
        QString prefixMappings;
        qsizetype piece = -1; ///< the piece of the control's text
        int codeId = 0;       ///< the control's pair in that piece's marked text (0: all of it)
    };

    /// Reads the part; on failure returns false with *error set (a reason, not naming the
    /// file). Pieces are added to @p pieces, content controls bound to properties to
    /// @p bindings.
    /// @p utf8, when given, is the same part in UTF-8, read instead of the text (faster).
    static bool read(const QString &partText, Markup markup, QList<Piece> &pieces, QString *error,
                     const WordStyles *styles = nullptr, QList<Binding> *bindings = nullptr,
                     const QByteArray &utf8 = {});
};

} // namespace Formats
