#pragma once

#include "formats/common/inplacefile.h"
#include "formats/common/markedpiece.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Formats::Markup {

/// An HTML page translated in place, read by gumbo (HTML5's parsing rules).
///
/// The text of each block (a paragraph, a heading, a list item, a table cell, the title, the
/// text of a <div> around its blocks) is one segment, with its inline elements as codes: links
/// as Element pairs, <b>, <em>, <span> and the like as Formatting pairs, <br> as a Break, and
/// images, inline <code> and anything else kept whole as objects. The alt and title attributes
/// are segments of their own. <script>, <style>, <code>, <pre>, <textarea>, SVG, MathML and
/// every element marked translate="no" are never translated. The <html> element's lang is set
/// to the target language. Everything else stays byte for byte, and so does a block whose
/// translation is its own text (a translated block is written on one line: the blanks and line
/// breaks between its words collapse, as they do when the page is shown).
///
/// Pages are read in UTF-8. A page that declares another character set is read when its
/// bytes are ASCII, its translations then written with character references; otherwise it is
/// refused, naming the character set.
class HtmlPage : public InPlaceFile {
public:
    /// Reads a page; on failure returns nullptr and sets *reason.
    static std::unique_ptr<HtmlPage> read(const QByteArray &bytes, QString *reason);

    std::optional<QByteArray> write(const QStringList &translations, const QString &language,
                                    QString *reason) const override;
    QStringList pieceLines() const override;

    ~HtmlPage() override;

private:
    HtmlPage() = default;
    class Reader;

    // A piece of the page: a block's text, or an attribute's value (without its quotes; a
    // value written without quotes gets them). Pieces inside another one are written through
    // its codes when it is translated, and on their own when it is not.
    struct Piece {
        MarkedPiece marked;
        int owner = -1;      ///< the piece whose range holds this one, or -1
        QList<int> children; ///< the pieces this one holds
        bool attribute = false;
        char quote = 0; ///< an attribute value's quote, or 0 when it had none
    };

    // The page's text [from, to) with the pieces among @p inside that stand there translated.
    QString renderRange(qsizetype from, qsizetype to, const QList<int> &inside,
                        const QStringList &translations) const;
    // A piece's translated text; nullopt when it keeps its bytes.
    std::optional<QString> pieceText(const Piece &piece, const QStringList &translations) const;
    void writePiece(int index, const QStringList &translations, TextEdits<QByteArray> &edits) const;

    QByteArray m_bytes;
    QList<Piece> m_pieces;
    bool m_asciiOnly = false;     ///< a page in another character set: non-ASCII as references
    qsizetype m_htmlTagFrom = -1; ///< the <html> start tag, for lang
    qsizetype m_htmlTagTo = -1;
};

} // namespace Formats::Markup
