#include "formats/office/documentpiece.h"

#include "xml/xmltext.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace Formats {

using Inline::Code;
using Inline::CodeType;
using Inline::Marker;

const Code *Piece::code(int id) const {
    for (const Code &c : codes) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

namespace {

QString prefixOf(const QString &qualifiedName) {
    return qualifiedName.left(qualifiedName.indexOf(u':') + 1);
}

// The end tags of a run of start tags ("<a><b x='1'>" gives "</b></a>").
QString endTagsOf(QStringView startTags) {
    QStringList names;
    for (qsizetype i = startTags.indexOf(u'<'); i >= 0; i = startTags.indexOf(u'<', i + 1)) {
        qsizetype end = i + 1;
        while (end < startTags.size() && !startTags[end].isSpace() && startTags[end] != u'>' &&
               startTags[end] != u'/')
            ++end;
        names.prepend(startTags.sliced(i + 1, end - i - 1).toString());
    }
    QString out;
    for (const QString &name : std::as_const(names))
        out += "</"_L1 + name + u'>';
    return out;
}

// OpenDocument text: a tab, a line break and every blank a reader would fold into the one
// before it (or drop at the start) are elements. @p afterSpace says whether what comes
// before ends in a blank; it is updated.
void appendOdfText(QString &out, QStringView text, const QString &prefix, bool *afterSpace) {
    // Other characters go in stretches: a surrogate pair must reach the escaping whole.
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            Xml::appendEscaped(out, text.sliced(start, end - start));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t') {
            flush(i);
            out += u'<' + prefix + "tab/>"_L1;
            *afterSpace = false;
        } else if (c == u'\n') {
            flush(i);
            out += u'<' + prefix + "line-break/>"_L1;
            *afterSpace = true;
        } else if (c == u' ' && *afterSpace) {
            flush(i);
            out += u'<' + prefix + "s/>"_L1;
        } else {
            *afterSpace = c == u' ';
            continue;
        }
        start = i + 1;
    }
    flush(text.size());
}

// Word text: tabs and line breaks are elements of their own in the run.
void appendWordText(QString &out, QStringView text, const QString &prefix) {
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start) {
            out += u'<' + prefix + "t xml:space=\"preserve\">"_L1;
            Xml::appendEscaped(out, text.sliced(start, end - start));
            out += "</"_L1 + prefix + "t>"_L1;
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\t' && text[i] != u'\n')
            continue;
        flush(i);
        out += u'<' + prefix + (text[i] == u'\t' ? "tab/>"_L1 : "br/>"_L1);
        start = i + 1;
    }
    flush(text.size());
}

class RegionWriter {
public:
    RegionWriter(const Piece &piece, const std::function<QString(qsizetype, qsizetype)> &copy)
        : m_piece(piece)
        , m_copy(copy) {
        // A sheet string without formatting stays one plain text element.
        m_plainSheet = piece.style == TextStyle::Sheet && piece.base.isEmpty() &&
                       std::none_of(piece.codes.cbegin(), piece.codes.cend(),
                                    [](const Code &c) { return c.type == CodeType::Formatting; });
    }

    QString write(QStringView marked) {
        m_out = m_piece.before;
        for (const Inline::Token &token : Inline::tokens(marked)) {
            if (!token.isMarker()) {
                text(token.text);
                continue;
            }
            const Marker &marker = *token.marker;
            const Code *code = m_piece.code(marker.id);
            if (!code)
                continue;
            switch (marker.side) {
            case Marker::Side::Open:
                // An element is written once: one its translation holds twice is text there.
                if (code->type == CodeType::Element && !m_written.insert(code->id).second)
                    break;
                m_open.append(code);
                if (code->type == CodeType::Element)
                    markup(code->open);
                break;
            case Marker::Side::Close: {
                // The check of every answer keeps pairs nested; a code closed out of turn
                // closes only itself.
                const qsizetype at = m_open.lastIndexOf(code);
                if (at < 0)
                    break;
                m_open.remove(at);
                if (code->type == CodeType::Element)
                    markup(code->close);
                break;
            }
            case Marker::Side::Standalone:
                if (m_written.insert(code->id).second)
                    standalone(*code);
                break;
            }
        }
        while (!m_open.isEmpty()) {
            const Code *code = m_open.takeLast();
            if (code->type == CodeType::Element)
                markup(code->close);
        }
        // Nothing is lost: a field, a note, a picture or a link the translation left out
        // (an edit, a memory hit made without it) still goes, after the text.
        for (const Code &code : m_piece.codes) {
            if (code.type == CodeType::Formatting || m_written.count(code.id) > 0)
                continue;
            if (code.type == CodeType::Element) {
                markup(code.open);
                markup(code.close);
            } else {
                standalone(code);
            }
        }
        flushSheet();
        m_out += m_piece.after;
        return m_out;
    }

private:
    // What text takes where it stands: the innermost formatting around it.
    QString properties() const {
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const Code *code = m_open.at(i);
            if (code->type == CodeType::Formatting)
                return code->open;
            if (code->type == CodeType::Element)
                return code->inner;
        }
        return m_piece.base;
    }

    void markup(const QString &text) {
        flushSheet();
        m_out += text;
        m_afterSpace = false;
    }

    void standalone(const Code &code) {
        if (m_piece.style == TextStyle::Sheet && code.type == CodeType::Break) {
            text(u"\n");
            return;
        }
        flushSheet();
        m_out += code.open;
        if (code.from >= 0)
            m_out += m_copy(code.from, code.to);
        m_out += code.close;
        m_afterSpace = code.type == CodeType::Break;
    }

    void flushSheet() {
        if (m_sheetText.isNull())
            return;
        const QString &prefix = m_piece.prefix;
        m_out += u'<' + prefix + "t xml:space=\"preserve\">"_L1;
        Xml::appendEscaped(m_out, m_sheetText);
        m_out += "</"_L1 + prefix + "t>"_L1;
        m_sheetText = QString();
    }

    void text(QStringView text) {
        if (text.isEmpty())
            return;
        const QString &prefix = m_piece.prefix;
        if (m_plainSheet) {
            if (m_sheetText.isNull())
                m_sheetText = QLatin1String("");
            m_sheetText += text;
            return;
        }
        const QString props = properties();
        switch (m_piece.style) {
        case TextStyle::Word:
            m_out += u'<' + prefix + "r>"_L1 + props;
            appendWordText(m_out, text, prefix);
            m_out += "</"_L1 + prefix + "r>"_L1;
            break;
        case TextStyle::Slide: {
            // DrawingML text keeps its blanks without being told; a line break is no text.
            QString line = text.toString();
            line.replace(u'\n', u' ');
            m_out += u'<' + prefix + "r>"_L1 + props + u'<' + prefix + "t>"_L1;
            Xml::appendEscaped(m_out, line);
            m_out += "</"_L1 + prefix + "t></"_L1 + prefix + "r>"_L1;
            break;
        }
        case TextStyle::Sheet:
            m_out +=
                u'<' + prefix + "r>"_L1 + props + u'<' + prefix + "t xml:space=\"preserve\">"_L1;
            Xml::appendEscaped(m_out, text);
            m_out += "</"_L1 + prefix + "t></"_L1 + prefix + "r>"_L1;
            break;
        case TextStyle::Odf:
            m_out += props;
            appendOdfText(m_out, text, prefix, &m_afterSpace);
            m_out += endTagsOf(props);
            break;
        }
    }

    const Piece &m_piece;
    const std::function<QString(qsizetype, qsizetype)> &m_copy;
    QString m_out;
    QList<const Code *> m_open;
    std::set<int> m_written; // standalone codes and elements written
    bool m_plainSheet = false;
    QString m_sheetText;      // a plain sheet string's text, written as one element
    bool m_afterSpace = true; // OpenDocument: a blank at a paragraph's start is dropped
};

} // namespace

QString PartWriter::renderRegion(const Piece &piece, QStringView translation,
                                 const std::function<QString(qsizetype, qsizetype)> &copy) {
    const QString marked = piece.leading +
                           (translation.isEmpty() ? QStringView(piece.text) : translation) +
                           piece.trailing;
    return RegionWriter(piece, copy).write(marked);
}

QString PartWriter::renderText(const Piece &piece, QStringView translation) {
    QString text =
        piece.leading +
        Inline::plainText(translation.isEmpty() ? QStringView(piece.text) : translation) +
        piece.trailing;
    const QString &name = piece.textElement;
    const QString prefix = prefixOf(name);
    QString out;
    switch (piece.style) {
    case TextStyle::Slide:
        // DrawingML text keeps its blanks without being told.
        text.replace(u'\n', u' ');
        out += u'<' + name + u'>';
        Xml::appendEscaped(out, text);
        out += "</"_L1 + name + u'>';
        return out;
    case TextStyle::Odf: {
        // Blanks after the first of a row, and tabs, are elements in OpenDocument text.
        text.replace(u'\n', u' ');
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool tab = text.at(i) == u'\t';
            if (!tab && !(text.at(i) == u' ' && i > 0 && text.at(i - 1) == u' '))
                continue;
            // Other characters in stretches, so a surrogate pair stays whole.
            Xml::appendEscaped(out, QStringView(text).sliced(start, i - start));
            if (tab)
                out += u'<' + name + "/>"_L1;
            else
                out += u'<' + prefix + "s/>"_L1;
            start = i + 1;
        }
        Xml::appendEscaped(out, QStringView(text).sliced(start));
        return out;
    }
    case TextStyle::Sheet:
        out += u'<' + name + " xml:space=\"preserve\">"_L1;
        Xml::appendEscaped(out, text);
        out += "</"_L1 + name + u'>';
        return out;
    case TextStyle::Word:
        break;
    }
    // A text run cannot hold a line break; a tab is an element of its own.
    text.replace(u'\n', u' ');
    const QStringList stretches = text.split(u'\t');
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        if (i > 0)
            out += u'<' + prefix + "tab/>"_L1;
        if (!stretches.at(i).isEmpty()) {
            out += u'<' + name + " xml:space=\"preserve\">"_L1;
            Xml::appendEscaped(out, stretches.at(i));
            out += "</"_L1 + name + u'>';
        }
    }
    if (out.isEmpty())
        out = u'<' + name + "/>"_L1;
    return out;
}

QString PartWriter::rewrite(const QString &partText, const QList<Piece> &pieces,
                            const std::function<QString(qsizetype piece)> &translationOf,
                            const QList<Replacement> &replacements) {
    struct Edit {
        qsizetype from;
        qsizetype to;
        qsizetype piece;   // -1: a replacement
        qsizetype element; // -1: the region; a replacement's index
    };
    std::vector<Edit> edits;
    for (qsizetype i = 0; i < replacements.size(); ++i)
        edits.push_back({replacements.at(i).range.from, replacements.at(i).range.to, -1, i});
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece &piece = pieces.at(i);
        if (piece.hasCodes) {
            edits.push_back({piece.region.from, piece.region.to, i, -1});
            continue;
        }
        for (qsizetype e = 0; e < piece.elements.size(); ++e)
            edits.push_back({piece.elements.at(e).from, piece.elements.at(e).to, i, e});
    }
    // Text boxes end before the paragraph around them, so order by where edits begin; an edit
    // inside another's region is written with the code that holds it.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.from < b.from; });
    std::function<QString(qsizetype, qsizetype)> copy = [&](qsizetype from, qsizetype to) {
        QString out;
        qsizetype at = from;
        auto it = std::lower_bound(edits.cbegin(), edits.cend(), from,
                                   [](const Edit &e, qsizetype value) { return e.from < value; });
        for (; it != edits.cend() && it->from < to; ++it) {
            if (it->from < at || it->to > to)
                continue; // inside an edit written already, or reaching out of the range
            out += QStringView(partText).sliced(at, it->from - at);
            at = it->to;
            if (it->piece < 0) {
                out += replacements.at(it->element).text;
                continue;
            }
            const Piece &piece = pieces.at(it->piece);
            const QString translation = translationOf(it->piece);
            if (it->element < 0) {
                out += renderRegion(piece, translation, copy);
            } else if (it->element == 0) {
                out += renderText(piece, translation);
            } else if (!piece.elements.at(it->element).removable && piece.style != TextStyle::Odf) {
                out += u'<' + piece.textElement + "/>"_L1;
            }
        }
        out += QStringView(partText).sliced(at, to - at);
        return out;
    };
    return copy(0, partText.size());
}

} // namespace Formats
