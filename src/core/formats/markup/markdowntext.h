#pragma once

#include "formats/common/inplacefile.h"
#include "formats/common/markedpiece.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Formats::Markup {

/// A Markdown text (CommonMark with GitHub's tables, strikethrough and task lists) translated
/// in place, read by md4c.
///
/// Paragraphs, headings, list items and table cells are segments: emphasis, strong,
/// strikethrough and links (their text translated, their address kept) are codes, an image's
/// alt text is translated in its pair, a hard line break is a Break, and code spans, URLs,
/// e-mail addresses and inline HTML are kept whole as objects. Code blocks, HTML blocks, link
/// reference definitions and front matter (YAML's "---" or TOML's "+++" at the start) are
/// never translated; neither is anything outside a block's text (list markers, quote marks,
/// table pipes, heading marks). Every byte that is not translated stays as it was; a
/// translated paragraph is written on one line (its soft line breaks are spaces), with the
/// characters Markdown would read as markup escaped.
class MarkdownText : public InPlaceFile {
public:
    /// Reads a text; on failure returns nullptr and sets *reason.
    static std::unique_ptr<MarkdownText> read(const QByteArray &bytes, QString *reason);

    std::optional<QByteArray> write(const QStringList &translations, const QString &language,
                                    QString *reason) const override;
    QStringList pieceLines() const override;

private:
    MarkdownText() = default;
    class Reader;

    struct Piece {
        MarkedPiece marked;
        bool tableCell = false;
    };

    QByteArray m_bytes;
    QList<Piece> m_pieces;
};

} // namespace Formats::Markup
