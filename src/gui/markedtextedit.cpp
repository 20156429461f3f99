/*
 * Shows marked text in a plain text field by storing each inline-code marker as one object
 * replacement character whose character format carries the marker's text in a property. A handler
 * registered on the document's layout sizes and paints those characters through CodeMarkers.
 * markedTextOf walks blocks and fragments to rebuild the marked string from any document range,
 * putting each marker's text back. Setting the text and pasting both build the document through
 * insertMarked. Copies carry plain text for other programs and the marked form under a private
 * MIME type for pasting between these fields.
 */
#include "markedtextedit.h"

#include "codemarkers.h"
#include "formats/inline/segment.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>

namespace Gui {

namespace {

using Formats::Inline::Marker;

// A marker in the document: one object replacement character whose format holds the marker.
constexpr int markerObjectType = QTextFormat::UserObject + 1;
// Holds the marker's text form as written by markerText; markerOf parses it back with markerAt at
// offset 0.
constexpr int markerProperty = QTextFormat::UserProperty + 1;
// The clipboard form that keeps markers, for copies from one field to another.
constexpr char markedMimeType[] = "application/x-mirelund-marked-text";

// Gives nullopt for every format that is not a marker object, so ordinary text never reaches the
// marker parser.
std::optional<Marker> markerOf(const QTextFormat &format) {
    if (format.objectType() != markerObjectType)
        return std::nullopt;
    return Formats::Inline::markerAt(format.property(markerProperty).toString(), 0);
}

class MarkerObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit MarkerObject(QObject *parent)
        : QObject(parent) {}

    // Sized from the document's default font, so the boxes follow the field's font; a format
    // without a marker gets an empty size.
    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override {
        const std::optional<Marker> marker = markerOf(format);
        return marker ? QSizeF(CodeMarkers::size(*marker, document->defaultFont())) : QSizeF();
    }

    // Paints nothing when the format yields no marker.
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                    const QTextFormat &format) override {
        if (const std::optional<Marker> marker = markerOf(format))
            CodeMarkers::draw(painter, rect.toRect(), *marker, document->defaultFont());
    }
};

// Rebuilds the marked text of document positions [from, to). For example, with "ab\ncd", from=1
// and to=4: block one (position 0, separator 2) gives "b" and then "\n" since 2 < 4; block two
// (position 3) gives "c", and its separator 5 is not below 4, so the result is "b\nc".
QString markedTextOf(const QTextDocument *document, int from, int to) {
    QString out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A block's last position is its paragraph separator, or the document's end character for
        // the last block.
        const int separator = block.position() + block.length() - 1;
        if (separator < from)
            continue;
        if (block.position() >= to)
            break;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Clips the fragment to the requested range; fragments wholly outside it give start >=
            // end and are skipped.
            const int start = std::max(from, fragment.position());
            const int end = std::min(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            // One fragment shares one format, so identical adjacent markers can merge into a
            // single fragment; the loop below therefore emits the marker text once for each object
            // character.
            const bool markers = fragment.charFormat().objectType() == markerObjectType;
            const QString marker =
                markers ? fragment.charFormat().property(markerProperty).toString() : QString();
            for (const QChar c : text) {
                // An object character without its marker (pasted from elsewhere) is dropped.
                if (c != QChar::ObjectReplacementCharacter)
                    out += c;
                else if (markers)
                    out += marker;
            }
        }
        // The last block's final position is the document's end character rather than a line
        // break, so no newline is added for it.
        if (separator < to && block.next().isValid())
            out += u'\n';
    }
    return out;
}

} // namespace

MarkedTextEdit::MarkedTextEdit(QWidget *parent)
    : QPlainTextEdit(parent) {
    document()->documentLayout()->registerHandler(markerObjectType, new MarkerObject(this));
}

MarkedTextEdit::MarkedTextEdit(const QString &marked, QWidget *parent)
    : MarkedTextEdit(parent) {
    setMarkedText(marked);
}

QString MarkedTextEdit::markedText() const {
    // characterCount() counts the trailing end character, which is not text.
    return markedTextOf(document(), 0, document()->characterCount() - 1);
}

void MarkedTextEdit::setMarkedText(const QString &marked) {
    // Text without markers takes the ordinary path and keeps setPlainText's behaviour.
    if (!Formats::Inline::hasMarkers(marked)) {
        setPlainText(marked);
        return;
    }
    setPlainText(QString());
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    insertMarked(cursor, marked);
    cursor.endEditBlock();
    // Makes the built-up content the starting state, so undo cannot step back to the empty field.
    document()->clearUndoRedoStacks();
    moveCursor(QTextCursor::Start);
}

void MarkedTextEdit::insertMarked(QTextCursor &cursor, const QString &marked) {
    // If the cursor sits on a marker, its format would turn inserted text into object characters,
    // so a default format is used instead.
    const QTextCharFormat plain = cursor.charFormat().objectType() == markerObjectType
                                      ? QTextCharFormat()
                                      : cursor.charFormat();
    for (const Formats::Inline::Token &token : Formats::Inline::tokens(marked)) {
        if (!token.isMarker()) {
            cursor.insertText(token.text.toString(), plain);
            continue;
        }
        QTextCharFormat format;
        format.setObjectType(markerObjectType);
        format.setProperty(markerProperty, Formats::Inline::markerText(*token.marker));
        // Each marker is a single character, so the cursor treats it as one unit.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }
}

QMimeData *MarkedTextEdit::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const QString marked = markedTextOf(document(), cursor.selectionStart(), cursor.selectionEnd());
    auto *data = new QMimeData;
    // Other programs receive the text with markers turned into plain text and line breaks as line
    // feeds.
    data->setText(Formats::Inline::plainText(marked, Formats::Inline::PlainBreaks::LineFeed));
    data->setData(QString::fromLatin1(markedMimeType), marked.toUtf8());
    return data;
}

bool MarkedTextEdit::canInsertFromMimeData(const QMimeData *source) const {
    // The private type is accepted even when the data has no form that the base class takes.
    return source->hasFormat(QString::fromLatin1(markedMimeType)) ||
           QPlainTextEdit::canInsertFromMimeData(source);
}

void MarkedTextEdit::insertFromMimeData(const QMimeData *source) {
    const QString type = QString::fromLatin1(markedMimeType);
    // Foreign data goes through the base class; any object characters in it carry no marker
    // property, and markedTextOf drops them.
    if (!source->hasFormat(type)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    // The removal and the insertion become a single undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertMarked(cursor, QString::fromUtf8(source->data(type)));
    cursor.endEditBlock();
    // Puts the visible cursor after the pasted text.
    setTextCursor(cursor);
}

} // namespace Gui

#include "markedtextedit.moc"
