#pragma once

#include "formats/inline/wordboundcodes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace Engines {

/// The framing of lines on Apertium's null-flush stream.
///
/// Each line goes to the stage pipeline as one NUL-terminated segment; every stage translates
/// a segment on its own and answers it with one NUL-terminated segment, so words never move
/// from one line to the next. Text is escaped as Apertium's deformatter would. Each segment
/// opens with a format block holding its sequence number, which every stage passes through
/// untouched, so an answer that does not belong to its line is noticed instead of landing on
/// the wrong row; an empty format block "[]" closes it, without which a period right before
/// the NUL is lost.
///
/// A line's inline codes travel as Apertium's format modes carry markup: the words inside a
/// pair each with a word-bound blank "[[ids]]word[[/]]", which follows its word wherever the
/// translation puts it, and other codes as blocks that stay where they stood (see
/// Formats::Inline::WordBoundCodes).
class ApertiumStreamFormat {
public:
    /// The bytes to write for one line (UTF-8: sequence block, escaped text, "[]", NUL). The
    /// line should hold no leading or trailing blanks (they are kept aside, see splitBlanks).
    /// NUL characters inside the line are dropped: they would end the segment early.
    static QByteArray encodeLine(QStringView line, quint64 sequence);

    /// One answer segment taken apart.
    struct Segment {
        QString text;         ///< escapes resolved, format blocks unwrapped
        qint64 sequence = -1; ///< the number of the opening sequence block; -1 when missing
        bool intact = true;   ///< false when a sequence block shows up anywhere else
        /// The same text as words with the pairs their blanks carry, for a line with codes.
        QList<Formats::Inline::WordBoundCodes::Item> items;
    };
    /// Reads one answer segment (the bytes before its NUL).
    static Segment decodeSegment(QByteArrayView segment);

    /// Splits a line into its leading blanks, its text and its trailing blanks (characters of
    /// code 0 to 32). Apertium would lose or shift outer blanks ("I have" gives " Tengo"), so
    /// they are kept aside and put back around the translation.
    struct Parts {
        QStringView leading;
        QStringView text;
        QStringView trailing;
    };
    static Parts splitBlanks(QStringView line);
};

} // namespace Engines
