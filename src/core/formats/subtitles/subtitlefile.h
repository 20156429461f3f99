#pragma once

#include "formats/common/inplacefile.h"
#include "formats/common/markedpiece.h"
#include "formats/common/textencoding.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Formats::Subtitles {

/// A subtitle file translated in place: SubRip (.srt) or WebVTT (.vtt).
///
/// Each cue's text is one segment: its lines with their line breaks as Break codes, and its
/// inline markup as codes (<i>, <b>, <u>, <font> and {\an8} in SubRip; <i>, <b>, <u>, <c>,
/// <v>, <lang>, <ruby>, <rt> and timestamps in WebVTT, whose &amp;, &lt; and &gt; are read as
/// the characters they stand for). Cue numbers and identifiers, timings, cue settings,
/// WebVTT's header, notes, styles and regions are never translated, and every byte of them
/// stays as it was; so does a cue whose translation is its own text.
///
/// The file is written in the encoding it was read in (UTF-8 or UTF-16, with or without a
/// byte-order mark, or for SubRip the legacy code page; a translation the code page cannot
/// hold is written in UTF-8 with a byte-order mark).
class SubtitleFile : public InPlaceFile {
public:
    enum class Format { SubRip, WebVtt };

    /// Reads a file; on failure returns nullptr and sets *reason to why, naming the line.
    /// @p legacyCodePage is the code page of SubRip text that is not Unicode (0: refused).
    static std::unique_ptr<SubtitleFile> read(const QByteArray &bytes, Format format,
                                              int legacyCodePage, QString *reason);

    std::optional<QByteArray> write(const QStringList &translations, const QString &language,
                                    QString *reason) const override;
    QStringList pieceLines() const override;

private:
    SubtitleFile() = default;

    Format m_format = Format::SubRip;
    QByteArray m_bytes;
    QString m_text;
    TextEncoding m_encoding;
    QList<MarkedPiece> m_pieces;
    // WebVTT's header line "Language: en", where its value stands: [from, to).
    qsizetype m_languageFrom = -1;
    qsizetype m_languageTo = -1;
};

} // namespace Formats::Subtitles
