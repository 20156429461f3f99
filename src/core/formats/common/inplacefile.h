#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace Formats {

/// Whether a text has a word to translate: a letter outside printf's directives ("%s",
/// "%1$d", "%(name)s"), placeholders in braces ("{0}", "{name}") and inline codes.
bool hasWords(QStringView text);

/// The texts to translate of a file, each once, in the order they first appear: text that
/// occurs many times (a repeated subtitle, a menu entry in two contexts) is translated once
/// and written everywhere it stands.
class SegmentList {
public:
    /// The index of @p text, added when it is new.
    int add(const QString &text);
    const QStringList &texts() const { return m_texts; }
    qsizetype size() const { return m_texts.size(); }

private:
    QStringList m_texts;
    QHash<QString, int> m_index;
};

/// A piece of a file's text as it is translated: its segments and the literal text kept
/// around and between them (blanks at the edges, line breaks, text without a letter).
struct TextPiece {
    struct Fragment {
        int segment = -1; ///< the segment's index, or -1 for literal text
        QString literal;
    };
    QList<Fragment> fragments;

    /// Cuts @p text into fragments: with @p splitLines every line is a segment of its own.
    /// The blanks at each segment's edges, and lines without a letter, stay literal.
    static TextPiece make(const QString &text, SegmentList &segments, bool splitLines = false);

    bool hasSegments() const {
        return std::any_of(fragments.cbegin(), fragments.cend(),
                           [](const Fragment &f) { return f.segment >= 0; });
    }
    /// The piece with each segment replaced by its translation; nullopt when a segment has no
    /// translation (missing or empty).
    std::optional<QString> render(const QStringList &translations) const;
};

/// Replacements of stretches [from, to) of a text, applied in one pass; everything between
/// them is copied as it was. Stretches must not overlap.
template <typename Text> class TextEdits {
public:
    void replace(qsizetype from, qsizetype to, Text replacement) {
        m_edits.push_back({from, to, std::move(replacement)});
    }
    void insert(qsizetype at, Text text) { replace(at, at, std::move(text)); }
    bool isEmpty() const { return m_edits.empty(); }

    Text apply(const Text &source) {
        // Stable: insertions at one place keep the order they were made in.
        std::stable_sort(m_edits.begin(), m_edits.end(),
                         [](const Edit &a, const Edit &b) { return a.from < b.from; });
        qsizetype size = source.size();
        for (const Edit &edit : m_edits)
            size += edit.text.size() - (edit.to - edit.from);
        Text out;
        out.reserve(size);
        qsizetype at = 0;
        for (const Edit &edit : m_edits) {
            out.append(source.sliced(at, edit.from - at));
            out.append(edit.text);
            at = edit.to;
        }
        out.append(source.sliced(at));
        return out;
    }

private:
    struct Edit {
        qsizetype from;
        qsizetype to;
        Text text;
    };
    std::vector<Edit> m_edits;
};

/// A text file translated in place: its segments, and its bytes written again with each
/// segment replaced by its translation and everything else as it was, byte for byte.
///
/// A reader of a family (subtitles, catalogues, markup, XLIFF) makes one from a file's bytes;
/// the document around it (TranslatableDocument) writes the bytes whole or not at all.
class InPlaceFile {
public:
    virtual ~InPlaceFile() = default;

    const QStringList &segments() const { return m_segments.texts(); }
    /// The text of every piece in the file's order, text that occurs many times each time it
    /// does: the file read as lines (marked text; a piece's lines are one).
    virtual QStringList pieceLines() const = 0;

    /// Why the file cannot be written for the target language (an engine's code such as "es"
    /// or "pt-br"); empty when it can.
    virtual QString problemFor(const QString &language) const {
        Q_UNUSED(language)
        return {};
    }
    /// The file's bytes with translations[i] in place of segment i; a segment without a
    /// translation keeps its source. @p language is the target language (empty: not known,
    /// so what a file says of its language stays as it is). On failure returns nullopt and
    /// sets *reason.
    virtual std::optional<QByteArray> write(const QStringList &translations,
                                            const QString &language, QString *reason) const = 0;

protected:
    SegmentList m_segments;
};

} // namespace Formats
