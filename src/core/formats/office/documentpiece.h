#pragma once

#include "formats/inline/segment.h"

#include <QList>
#include <QString>

#include <functional>

namespace Formats {

/// The markup a piece's text is written in.
enum class TextStyle {
    Word,  ///< WordprocessingML runs (w:r, w:t, w:tab)
    Sheet, ///< SpreadsheetML shared or inline strings and comments (r, t); line breaks kept
    Slide, ///< DrawingML runs (a:r, a:t)
    Odf,   ///< OpenDocument character data with text:span, text:s, text:tab
};

/// A stretch of a part's text [from, to).
struct TextRange {
    qsizetype from = 0;
    qsizetype to = 0;
    bool removable = false; ///< removed when its piece is written (a tab), else emptied
};

/// One piece of a part's text as a reader found it, and what it takes to write its
/// translation back; the contract between the readers of the document formats and
/// PartWriter.
///
/// A piece is written in one of two ways. A piece in one formatting, with no code, keeps its
/// elements: the translation goes into the first of its text elements and the others are
/// emptied or removed, so that everything around them stays as it was. A piece with inline
/// codes replaces a region of its part, from its first run to its last, by content made anew:
/// each stretch of the translation in a run of its own formatting (a Formatting code's
/// properties, an Element's inner properties or the base), Element codes' markup around their
/// stretches, standalone codes where the translation puts them, with what stood in the region
/// without being a code (bookmarks, comment ranges) before and after it. A code whose markup
/// holds other pieces (a text box, a note) is copied from its range with those pieces
/// written too. Nothing but formatting is ever lost: a standalone code or an element that a
/// translation leaves out is written after its text, and one it holds twice is written once.
struct Piece {
    TextStyle style = TextStyle::Word;
    /// The marked text to translate: the piece without the blanks and codes at its edges.
    QString text;
    /// Blanks (and, with codes, codes) before and after text, written back as they are.
    QString leading;
    QString trailing;

    // One formatting, no codes: the text elements.
    QList<TextRange> elements;
    /// The qualified name of the element the text is written into (the tab element for
    /// OpenDocument text).
    QString textElement;

    // With codes: the region and what each code stands for.
    bool hasCodes = false;
    TextRange region;
    QList<Inline::Code> codes;
    /// What text outside every code takes: run properties (Word, DrawingML, spreadsheet
    /// runs), or the span start tags around it (OpenDocument).
    QString base;
    /// Markup of the region that is no code, kept at its start and end.
    QString before;
    QString after;
    /// The prefix (with its colon, or empty for the default namespace) of the elements made
    /// anew, one that is declared where the region stands.
    QString prefix;

    /// The document's segment for text (set by the document that holds the piece).
    int segment = -1;

    const Inline::Code *code(int id) const;
};

/// Text put in place of a stretch of a part as it is, beside the pieces.
struct Replacement {
    TextRange range;
    QString text;
};

/// Writes a part with its pieces' translations.
class PartWriter {
public:
    /// @p translationOf gives the marked translation of a piece's text (by its index in
    /// @p pieces); an empty one keeps the piece's own text.
    static QString rewrite(const QString &partText, const QList<Piece> &pieces,
                           const std::function<QString(qsizetype piece)> &translationOf,
                           const QList<Replacement> &replacements = {});

    /// The content a piece with codes writes into its region for a marked translation of its
    /// text, with @p copy giving the markup of a code's range. A standalone code is written
    /// as its open, its range's markup (when it has one) and its close.
    static QString renderRegion(const Piece &piece, QStringView translation,
                                const std::function<QString(qsizetype from, qsizetype to)> &copy);
    /// The text elements' content of a piece without codes (the first element's).
    static QString renderText(const Piece &piece, QStringView translation);
};

} // namespace Formats
