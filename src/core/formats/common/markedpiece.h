#pragma once

#include "formats/common/inplacefile.h"
#include "formats/inline/segment.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Formats {

/// A piece of a text file with inline codes, as it is translated in place: where it stands in
/// the file, the segment to translate, and the codes and blanks at its edges, which stay with
/// the file.
struct MarkedPiece {
    qsizetype from = 0; ///< where the piece stands in the file's text, [from, to)
    qsizetype to = 0;
    int segment = -1; ///< its text to translate, in the file's SegmentList
    QString leading;  ///< marked text before it
    QString trailing; ///< and after it
    QList<Inline::Code> codes;

    /// Cuts a segment read from [from, to) at its edges and adds what is left between them to
    /// @p segments; nullopt when that has no word to translate (the piece stays as it is).
    static std::optional<MarkedPiece> make(Inline::Segment segment, qsizetype from, qsizetype to,
                                           SegmentList &segments);

    const Inline::Code *code(int id) const;

    /// How a format writes text and codes: @p text escapes text for the file, @p code gives
    /// the markup of one side of a code (by default its open for Open and Standalone, its
    /// close for Close).
    struct Markup {
        std::function<QString(QStringView text)> text;
        std::function<QString(const Inline::Code &code, Inline::Marker::Side side)> code;
    };
    /// The file's text for a marked text of this piece.
    QString render(QStringView marked, const Markup &markup) const;
    /// What a translation that is the same as its source gives.
    enum class Unchanged {
        KeepBytes, ///< nothing: the piece's own bytes stay, byte for byte
        Write,     ///< the piece written as any other (XLIFF's target)
    };
    /// The file's text for the piece with its segment translated: nullopt when the
    /// translation is missing or empty, or, with Unchanged::KeepBytes, the same as the source.
    std::optional<QString> translated(const QStringList &translations, const SegmentList &segments,
                                      const Markup &markup,
                                      Unchanged unchanged = Unchanged::KeepBytes) const;
};

/// Adds text to a segment being read: each line break ("\n", "\r\n" or "\r") as a Break
/// code standing for itself, since a segment is one line, and each character of the markers'
/// range as an Object code standing for itself.
void addTextWithBreaks(Inline::SegmentBuilder &builder, QStringView text);

/// A start tag as written ("<file original=\"a\">") with an attribute set: its value
/// replaced where it stands (in either quotes), else added after the others, in double quotes.
QString withAttribute(const QString &tag, const QString &name, const QString &value);

} // namespace Formats
