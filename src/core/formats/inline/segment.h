#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

/// Inline codes: formatting, links, fields and other markup inside a piece of text, carried
/// through translation.
///
/// A reader of a file with inline markup (a Word paragraph, an HTML block, a subtitle cue)
/// turns each translatable piece into a Segment: its text with one marker character at every
/// place where markup stands, and, on the side, what each marker stands for (a Code). The
/// marked text is what travels: it is the line of the text pane and of the result list, the
/// key of the translation memory and what an engine is given (in the form it keeps, see
/// TagMarkup, PlainFallback and the engines). A translation comes back as marked text with the
/// same codes, perhaps moved; the reader's writer puts the markup each code stands for where
/// the translation puts its marker, and copies every byte around the segments as it was.
///
/// The markers: paired codes open and close around a stretch of text (XLIFF's <g id>), and
/// standalone codes stand alone (XLIFF's <x id/>). A code is known by its id, counted from 1 in
/// each segment in the order codes first appear, so that two pieces with the same text and the
/// same shape of markup have the same marked text whatever the markup is (the translation of
/// one serves the other, and the memory finds it). Each marker is one character of the
/// Supplementary Private Use Area-B (U+100000 and up: two UTF-16 code units), which carries its
/// side, its type and its id, so that a marked text needs nothing else to be checked, shown or
/// sent. Text from outside with such characters of its own is read by the formats as a
/// standalone code holding that character, so it comes back as it was.
///
/// The types of code:
/// - Formatting: a pair around a stretch whose formatting differs from the piece's base (bold,
///   a colour, a character style). Where a translation cannot keep it (an engine without
///   markup, a plain fallback) it is dropped and its text takes the base formatting; where word
///   order splits its stretch it may stand twice (each stretch takes its formatting).
/// - Element: a pair around a stretch that belongs to an element of its own (a hyperlink, a
///   content control, a tracked insertion). It keeps its text: never dropped, never repeated.
/// - Object, Tab, Break: standalone codes. Object is anything kept whole (a field with its
///   result, a note reference, a picture); Tab and Break are a tab and a line break inside
///   the piece, which plain text shows as such.
namespace Formats::Inline {

enum class CodeType : quint8 { Formatting, Element, Object, Tab, Break };

constexpr bool isPaired(CodeType type) {
    return type == CodeType::Formatting || type == CodeType::Element;
}

/// One marker of a marked text.
struct Marker {
    enum class Side : quint8 { Open, Close, Standalone };
    Side side = Side::Standalone;
    CodeType type = CodeType::Object;
    int id = 0;

    friend bool operator==(const Marker &, const Marker &) = default;
};

/// Ids go from 1 to this in one segment; a reader with more markup in one piece must keep the
/// rest as it is (see SegmentBuilder::isFull).
inline constexpr int MaxCodeId = 4095;
/// Every marker is this many UTF-16 code units long.
inline constexpr qsizetype MarkerLength = 2;

/// The text of one marker; empty for an id out of range or a side that does not fit the type.
QString markerText(Marker marker);
QString openMarker(CodeType type, int id);
QString closeMarker(CodeType type, int id);
QString standaloneMarker(CodeType type, int id);

/// The marker that starts at @p index, if one does.
std::optional<Marker> markerAt(QStringView text, qsizetype index);
/// Whether a character (a high surrogate) may begin a marker; a quick test for loops.
constexpr bool mayBeginMarker(QChar c) {
    return c.unicode() >= 0xDBC0 && c.unicode() <= 0xDBDB;
}
/// Whether the text holds any marker.
bool hasMarkers(QStringView text);
/// Whether a character (one code point) is in the range markers use, so that text read from a
/// file must keep it as a code of its own (see Segment's contract).
constexpr bool isMarkerCodePoint(char32_t c) {
    return c >= 0x100000 && c < 0x107000;
}

/// A marked text taken apart: stretches of text and markers, in order. The views point into
/// the text walked, which must outlive them (not a temporary in a range-for).
struct Token {
    QStringView text;             ///< empty for a marker
    std::optional<Marker> marker; ///< set for a marker
    bool isMarker() const { return marker.has_value(); }
};
QList<Token> tokens(QStringView marked);

/// How plain text shows what codes stood for.
enum class PlainBreaks {
    Space,    ///< a line break becomes a space (one line of a text file)
    LineFeed, ///< a line break stays one
};
/// The text without markers: a Tab code is a tab, a Break code a space or a line feed,
/// every other code nothing.
QString plainText(QStringView marked, PlainBreaks breaks = PlainBreaks::Space);

/// The ids of the codes of a marked text, each once, in the order they first appear.
QList<int> codeIds(QStringView marked);

/// What a code stands for in its file, kept on the side by the reader that made it. Only
/// that format's writer reads open, close and inner; the rest of the program sees markers.
struct Code {
    int id = 0;
    CodeType type = CodeType::Object;
    /// The markup the code stands for: a standalone code's whole markup, or what opens a pair
    /// (an element's start tag, run properties).
    QString open;
    /// What closes a pair (an element's end tag); may be empty where the format derives it.
    QString close;
    /// What text directly inside an Element pair takes (the base run properties inside a
    /// hyperlink), for formats that need it.
    QString inner;
    /// Where the code's markup stands in the file it was read from, [from, to), for a writer
    /// that copies it from there (with any segments inside it translated); -1 when open holds
    /// it.
    qsizetype from = -1;
    qsizetype to = -1;
    /// A short name for people ("b", "link", "field"); may be empty.
    QString label;

    /// A pair standing for @p open and @p close.
    static Code pair(CodeType type, QString open, QString close = {}) {
        Code code;
        code.type = type;
        code.open = std::move(open);
        code.close = std::move(close);
        return code;
    }
    /// A standalone code standing for @p markup.
    static Code standalone(CodeType type, QString markup = {}) {
        Code code;
        code.type = type;
        code.open = std::move(markup);
        return code;
    }

    friend bool operator==(const Code &, const Code &) = default;
};

/// A piece of text with its inline codes: the marked text and what each code stands for.
class Segment {
public:
    Segment() = default;
    /// A segment of a marked text alone (a translation, a line of a file), without the
    /// codes' markup: each code's type is taken from its markers.
    static Segment fromMarkedText(QString marked);

    /// The text with one marker per code boundary.
    const QString &text() const { return m_text; }
    /// The codes by id order (ids need not be contiguous after edits).
    const QList<Code> &codes() const { return m_codes; }
    const Code *code(int id) const;
    bool hasCodes() const { return !m_codes.isEmpty(); }
    QString plainText(PlainBreaks breaks = PlainBreaks::Space) const {
        return Inline::plainText(m_text, breaks);
    }
    /// What text outside every code takes (a paragraph's base run properties); the format's.
    const QString &base() const { return m_base; }
    void setBase(QString base) { m_base = std::move(base); }

    /// The segment cut at its edges: blanks, standalone codes and pairs around everything
    /// else at its start and end stay with the file, and what is left in between is the text
    /// to translate, its codes numbered from 1 again. Every code keeps its entry; the edges'
    /// codes get the ids after the middle's.
    struct Edges {
        QString leading;
        QString middle;
        QString trailing;
    };
    Edges cutEdges();

    /// Gives every code a new id: newIds[old] (codes without one keep theirs).
    void renumber(const QHash<int, int> &newIds);

    bool operator==(const Segment &other) const = default;

private:
    friend class SegmentBuilder;
    QString m_text;
    QList<Code> m_codes;
    QString m_base;
};

/// Builds a segment as a reader walks a piece: text, pairs opened and closed, standalone
/// codes. Pairs close in the reverse order they opened.
class SegmentBuilder {
public:
    /// Adds text. A character of the range markers use becomes the standalone code
    /// @p keep makes of it (the markup that writes it back); without @p keep, U+FFFD.
    void addText(QStringView text, const std::function<Code(QStringView character)> &keep = {});
    /// Opens a pair; returns its id (0 when the segment is full: nothing was added, and the
    /// caller keeps the markup some other way).
    int open(Code code);
    /// Closes the innermost open pair.
    void close();
    /// Adds a standalone code; returns its id (0 when the segment is full).
    int addStandalone(Code code);
    /// How many pairs are open now.
    qsizetype openCount() const { return m_open.size(); }
    /// Whether no further code fits in the segment.
    bool isFull() const { return m_nextId > MaxCodeId; }
    /// Whether anything was added.
    bool isEmpty() const { return m_segment.m_text.isEmpty(); }
    const QString &text() const { return m_segment.m_text; }
    void setBase(QString base) { m_segment.m_base = std::move(base); }

    /// The segment; pairs still open are closed at its end.
    Segment take();

private:
    Segment m_segment;
    QList<Marker> m_open;
    int m_nextId = 1;
};

} // namespace Formats::Inline
