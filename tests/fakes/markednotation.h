/*
 * Converts between the brace notation tests write and the marker text of Formats::Inline. marked()
 * finds each code with one regular expression and replaces it with the marker that openMarker,
 * closeMarker or standaloneMarker builds, copying the text between codes unchanged. notation()
 * goes the other way over the tokens that tokens() yields, so test messages can show markers
 * readably.
 */
#pragma once

#include "formats/inline/segment.h"

#include <QRegularExpression>
#include <QString>

/// Marked text written the way tests read it: {f1} {/f1} a Formatting pair, {e2} {/e2} an
/// Element pair, {o3} an Object, {t4} a tab, {b5} a break.
inline QString marked(const QString &notation) {
    using namespace Formats::Inline;
    // Group 1 is the optional slash, group 2 the kind letter and group 3 the id: "{/e12}" gives a
    // closing Element marker with id 12. Braces that do not fit this pattern stay plain text.
    static const QRegularExpression code(QStringLiteral("\\{(/?)([feotb])(\\d+)\\}"));
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = code.globalMatch(notation);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(notation).sliced(at, m.capturedStart() - at);
        const int id = m.captured(3).toInt();
        const QChar kind = m.captured(2).at(0);
        // The slash only matters for f and e; "{/t4}" still yields a standalone Tab marker.
        const bool closing = !m.captured(1).isEmpty();
        if (kind == u'f' || kind == u'e') {
            const CodeType type = kind == u'f' ? CodeType::Formatting : CodeType::Element;
            out += closing ? closeMarker(type, id) : openMarker(type, id);
        } else {
            out += standaloneMarker(kind == u'o'   ? CodeType::Object
                                    : kind == u't' ? CodeType::Tab
                                                   : CodeType::Break,
                                    id);
        }
        at = m.capturedEnd();
    }
    // The text after the last code, or all of the notation when it has no code.
    out += QStringView(notation).sliced(at);
    return out;
}

/// The notation of a marked text, for messages.
inline QString notation(QStringView text) {
    using namespace Formats::Inline;
    QString out;
    for (const Token &token : tokens(text)) {
        if (!token.isMarker()) {
            out += token.text;
            continue;
        }
        const Marker &m = *token.marker;
        const QString id = QString::number(m.id);
        switch (m.type) {
        case CodeType::Formatting:
        case CodeType::Element: {
            const QString kind =
                m.type == CodeType::Formatting ? QStringLiteral("f") : QStringLiteral("e");
            out += (m.side == Marker::Side::Open ? QStringLiteral("{") : QStringLiteral("{/")) +
                   kind + id + u'}';
            break;
        }
        case CodeType::Object:
            out += QStringLiteral("{o") + id + u'}';
            break;
        case CodeType::Tab:
            out += QStringLiteral("{t") + id + u'}';
            break;
        case CodeType::Break:
            out += QStringLiteral("{b") + id + u'}';
            break;
        }
    }
    return out;
}
