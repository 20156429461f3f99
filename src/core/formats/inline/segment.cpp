/*
 * Encodes inline codes as markers inside a text. Each marker is one supplementary code point,
 * written as two UTF-16 units, whose offset from firstMarker gives its kind and its id.
 * markerText() and markerAt() convert between markers and code points; tokens() cuts a text into
 * text tokens and marker tokens, and the remaining helpers build on it. Segment pairs such a text
 * with its Code list sorted by id, and renumber() and cutEdges() rewrite both together.
 * SegmentBuilder writes a segment from start to end, numbering codes from 1 and closing pairs
 * innermost first.
 */
#include "formats/inline/segment.h"

#include <QStringBuilder>

#include <algorithm>

namespace Formats::Inline {

namespace {

// Each kind owns a block of kindSize code points starting here, so an id must lie between 1 and
// kindSize - 1. markerText() also holds ids to MaxCodeId.
constexpr char32_t firstMarker = 0x100000;
constexpr char32_t kindSize = 0x1000;

// A marker's code point: one block of ids per side and type, in this order.
enum Kind : char32_t {
    FormattingOpen,
    FormattingClose,
    ElementOpen,
    ElementClose,
    ObjectCode,
    TabCode,
    BreakCode,
    KindCount
};

// A side that does not fit the type, such as a standalone Formatting marker or an open Tab, gives
// nullopt, and markerText() then returns an empty string.
std::optional<Kind> kindOf(Marker marker) {
    using Side = Marker::Side;
    switch (marker.type) {
    case CodeType::Formatting:
    case CodeType::Element: {
        const bool formatting = marker.type == CodeType::Formatting;
        if (marker.side == Side::Open)
            return formatting ? FormattingOpen : ElementOpen;
        if (marker.side == Side::Close)
            return formatting ? FormattingClose : ElementClose;
        return std::nullopt;
    }
    case CodeType::Object:
    case CodeType::Tab:
    case CodeType::Break:
        if (marker.side != Side::Standalone)
            return std::nullopt;
        return marker.type == CodeType::Object ? ObjectCode
               : marker.type == CodeType::Tab  ? TabCode
                                               : BreakCode;
    }
    return std::nullopt;
}

// Any kind past TabCode is read as a Break.
Marker markerOfKind(char32_t kind, int id) {
    using Side = Marker::Side;
    switch (kind) {
    case FormattingOpen:
        return {Side::Open, CodeType::Formatting, id};
    case FormattingClose:
        return {Side::Close, CodeType::Formatting, id};
    case ElementOpen:
        return {Side::Open, CodeType::Element, id};
    case ElementClose:
        return {Side::Close, CodeType::Element, id};
    case ObjectCode:
        return {Side::Standalone, CodeType::Object, id};
    case TabCode:
        return {Side::Standalone, CodeType::Tab, id};
    default:
        return {Side::Standalone, CodeType::Break, id};
    }
}

bool isBlank(QChar c) {
    return c.isSpace();
}

} // namespace

QString markerText(Marker marker) {
    const std::optional<Kind> kind = kindOf(marker);
    if (!kind || marker.id < 1 || marker.id > MaxCodeId)
        return {};
    // Example: a Formatting close with id 3 is 0x100000 + 1 * 0x1000 + 3 = 0x101003.
    const char32_t codePoint = firstMarker + *kind * kindSize + char32_t(marker.id);
    return QString::fromUcs4(&codePoint, 1);
}

QString openMarker(CodeType type, int id) {
    return markerText({Marker::Side::Open, type, id});
}

QString closeMarker(CodeType type, int id) {
    return markerText({Marker::Side::Close, type, id});
}

QString standaloneMarker(CodeType type, int id) {
    return markerText({Marker::Side::Standalone, type, id});
}

// Reads the high surrogate at index and the low surrogate after it. A lone surrogate, a code point
// outside the markers' range, or an id of 0 gives nullopt. Example: 0x101003 has offset 0x1003, so
// id 3 and kind 1, which is FormattingClose.
std::optional<Marker> markerAt(QStringView text, qsizetype index) {
    if (index < 0 || index + 1 >= text.size() || !mayBeginMarker(text[index]) ||
        !text[index + 1].isLowSurrogate())
        return std::nullopt;
    const char32_t codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
    if (!isMarkerCodePoint(codePoint))
        return std::nullopt;
    const char32_t offset = codePoint - firstMarker;
    const int id = int(offset % kindSize);
    if (id == 0)
        return std::nullopt;
    return markerOfKind(offset / kindSize, id);
}

bool hasMarkers(QStringView text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (mayBeginMarker(text[i]) && markerAt(text, i))
            return true;
    }
    return false;
}

// The text between markers becomes text tokens, and a surrogate that does not decode to a marker
// stays in the text. For example, "a", a marker, "b" gives three tokens.
QList<Token> tokens(QStringView marked) {
    QList<Token> result;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < marked.size(); ++i) {
        if (!mayBeginMarker(marked[i]))
            continue;
        const std::optional<Marker> marker = markerAt(marked, i);
        if (!marker)
            continue;
        if (i > start)
            result.append({marked.sliced(start, i - start), std::nullopt});
        result.append({{}, marker});
        // Moves past both units of the marker; after the loop's ++i, scanning resumes at start.
        start = i + MarkerLength;
        i = start - 1;
    }
    if (start < marked.size())
        result.append({marked.sliced(start), std::nullopt});
    return result;
}

// Tabs and Breaks become characters, a Break turning into a line feed or a blank depending on
// breaks. Other codes leave nothing.
QString plainText(QStringView marked, PlainBreaks breaks) {
    QString out;
    out.reserve(marked.size());
    for (const Token &token : tokens(marked)) {
        if (!token.isMarker())
            out += token.text;
        else if (token.marker->type == CodeType::Tab)
            out += u'\t';
        else if (token.marker->type == CodeType::Break)
            out += breaks == PlainBreaks::LineFeed ? u'\n' : u' ';
    }
    return out;
}

// Lists ids in order of first appearance, each once, so an open marker and its close count as one
// id.
QList<int> codeIds(QStringView marked) {
    QList<int> ids;
    for (const Token &token : tokens(marked)) {
        if (token.isMarker() && !ids.contains(token.marker->id))
            ids.append(token.marker->id);
    }
    return ids;
}

// Each id found gets a bare Code holding only its id and type. The list is sorted by id, as
// renumber() also keeps it.
Segment Segment::fromMarkedText(QString marked) {
    Segment segment;
    for (const Token &token : tokens(marked)) {
        if (token.isMarker() && !segment.code(token.marker->id)) {
            Code code;
            code.id = token.marker->id;
            code.type = token.marker->type;
            segment.m_codes.append(std::move(code));
        }
    }
    std::sort(segment.m_codes.begin(), segment.m_codes.end(),
              [](const Code &a, const Code &b) { return a.id < b.id; });
    segment.m_text = std::move(marked);
    return segment;
}

const Code *Segment::code(int id) const {
    for (const Code &code : m_codes) {
        if (code.id == id)
            return &code;
    }
    return nullptr;
}

// Ids missing from newIds keep their number. The markers and m_codes are rewritten with the same
// map, so they stay in step.
void Segment::renumber(const QHash<int, int> &newIds) {
    QString text;
    text.reserve(m_text.size());
    for (const Token &token : tokens(m_text)) {
        if (!token.isMarker()) {
            text += token.text;
            continue;
        }
        Marker marker = *token.marker;
        marker.id = newIds.value(marker.id, marker.id);
        text += markerText(marker);
    }
    m_text = std::move(text);
    for (Code &code : m_codes)
        code.id = newIds.value(code.id, code.id);
    std::sort(m_codes.begin(), m_codes.end(),
              [](const Code &a, const Code &b) { return a.id < b.id; });
}

// Cuts away the edges that hold no words: blanks, standalone codes, pairs around only those, and a
// pair that wraps everything else. It then renumbers so the middle's codes come first, and returns
// the leading, middle and trailing parts of the renumbered text.
Segment::Edges Segment::cutEdges() {
    // The text as atoms, a character or a marker each, so that the edges can be taken one
    // atom at a time.
    struct Atom {
        qsizetype at;
        std::optional<Marker> marker;
    };
    QList<Atom> atoms;
    atoms.reserve(m_text.size());
    QHash<int, qsizetype> closeAt;
    QHash<int, qsizetype> openAt;
    // openAt and closeAt store the atom index of each id's open and close. A marker takes two
    // units, so i skips one extra.
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        std::optional<Marker> marker = markerAt(m_text, i);
        if (marker && marker->side == Marker::Side::Close)
            closeAt.insert(marker->id, atoms.size());
        else if (marker && marker->side == Marker::Side::Open)
            openAt.insert(marker->id, atoms.size());
        atoms.append({i, marker});
        if (marker)
            ++i;
    }
    const auto isLoose = [&](const Atom &atom) {
        return atom.marker ? atom.marker->side == Marker::Side::Standalone
                           : isBlank(m_text.at(atom.at));
    };
    const auto allLoose = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (!isLoose(atoms[i]))
                return false;
        }
        return true;
    };
    qsizetype first = 0;
    qsizetype last = atoms.size();
    // The rounds repeat because removing a wrapping pair can expose new loose edges. For example,
    // in [open1][tab]Hi[close1], round one strips the pair around everything and round two strips
    // the tab, leaving "Hi" as the middle.
    for (bool changed = true; changed;) {
        changed = false;
        // Blanks and standalone codes, and pairs around nothing else.
        while (first < last) {
            const Atom &atom = atoms[first];
            if (isLoose(atom)) {
                ++first;
            } else if (atom.marker && atom.marker->side == Marker::Side::Open &&
                       closeAt.value(atom.marker->id, -1) < last &&
                       closeAt.value(atom.marker->id, -1) > first &&
                       allLoose(first + 1, closeAt.value(atom.marker->id))) {
                // An open marker at the front is skipped together with its whole pair when its
                // close lies inside the range and only loose atoms sit between them.
                first = closeAt.value(atom.marker->id) + 1;
            } else {
                break;
            }
            changed = true;
        }
        while (last > first) {
            const Atom &atom = atoms[last - 1];
            if (isLoose(atom)) {
                --last;
            } else if (atom.marker && atom.marker->side == Marker::Side::Close &&
                       openAt.value(atom.marker->id, -1) >= first &&
                       allLoose(openAt.value(atom.marker->id) + 1, last - 1)) {
                // The mirror case at the back: a close whose open is still in range and holds only
                // loose atoms takes the whole pair off.
                last = openAt.value(atom.marker->id);
            } else {
                break;
            }
            changed = true;
        }
        // A pair around all the rest.
        if (last - first >= 2 && atoms[first].marker &&
            atoms[first].marker->side == Marker::Side::Open &&
            closeAt.value(atoms[first].marker->id, -1) == last - 1) {
            ++first;
            --last;
            changed = true;
        }
    }
    // Converts an atom index to a text offset; last may be one past the final atom.
    const auto offset = [&](qsizetype atom) {
        return atom < atoms.size() ? atoms[atom].at : m_text.size();
    };
    const QString leading = m_text.first(offset(first));
    const QString middle = m_text.sliced(offset(first), offset(last) - offset(first));
    const QString trailing = m_text.sliced(offset(last));
    // The middle's codes first, from 1; the edges' after them.
    QHash<int, int> newIds;
    int next = 1;
    for (const QString *part : {&middle, &leading, &trailing}) {
        for (int id : codeIds(*part)) {
            if (!newIds.contains(id))
                newIds.insert(id, next++);
        }
    }
    renumber(newIds);
    // The lengths taken before renumbering are used to cut the new text, which relies on every
    // marker keeping its two-unit length.
    return {m_text.first(leading.size()), m_text.sliced(leading.size(), middle.size()),
            m_text.sliced(leading.size() + middle.size())};
}

// Characters in the markers' range cannot stay as text, since they would read as codes. Each one
// becomes a standalone code from keep, or the replacement character when there is no keep or
// addStandalone() refuses the code.
void SegmentBuilder::addText(QStringView text,
                             const std::function<Code(QStringView character)> &keep) {
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate() ||
            !isMarkerCodePoint(QChar::surrogateToUcs4(text[i], text[i + 1])))
            continue;
        m_segment.m_text += text.sliced(start, i - start);
        const QStringView character = text.sliced(i, 2);
        if (!keep || addStandalone(keep(character)) == 0)
            m_segment.m_text += QChar(QChar::ReplacementCharacter);
        start = i + 2;
        ++i;
    }
    m_segment.m_text += text.sliced(start);
}

// Returns the new id, or 0 when isFull() or the type is not paired; on 0, nothing is written.
int SegmentBuilder::open(Code code) {
    if (isFull() || !isPaired(code.type))
        return 0;
    code.id = m_nextId++;
    m_open.append({Marker::Side::Open, code.type, code.id});
    m_segment.m_text += markerText(m_open.constLast());
    m_segment.m_codes.append(std::move(code));
    return m_open.constLast().id;
}

// Closes the innermost open pair; with none open, it does nothing.
void SegmentBuilder::close() {
    if (m_open.isEmpty())
        return;
    Marker marker = m_open.takeLast();
    marker.side = Marker::Side::Close;
    m_segment.m_text += markerText(marker);
}

int SegmentBuilder::addStandalone(Code code) {
    if (isFull() || isPaired(code.type))
        return 0;
    code.id = m_nextId++;
    m_segment.m_text += standaloneMarker(code.type, code.id);
    m_segment.m_codes.append(std::move(code));
    return m_nextId - 1;
}

// Closes any pairs left open, innermost first, and resets the ids and the segment so the builder
// can start a new segment.
Segment SegmentBuilder::take() {
    while (!m_open.isEmpty())
        close();
    m_nextId = 1;
    return std::exchange(m_segment, {});
}

} // namespace Formats::Inline
