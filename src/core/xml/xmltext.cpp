/*
 * Makes text fit XML 1.0. forEachValid walks the UTF-16 code units and splits the text around the
 * characters XML cannot hold; each public function supplies its own visitor, which copies, tests
 * or escapes the valid stretches.
 */
#include "xml/xmltext.h"

namespace Xml {

namespace {

// Calls visit(view) for each stretch XML can hold and visit(U+FFFD) for each character it
// cannot; returns whether there was any.
template <typename Visit> bool forEachValid(QStringView text, Visit &&visit) {
    bool replaced = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // Everything from U+0020 up to the surrogates passes without further checks.
        if (c >= 0x20 && c < 0xD800)
            continue;
        // A high surrogate followed by a low one is a character beyond the BMP and is kept whole;
        // a lone surrogate goes on to isAllowed.
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (isAllowed(c))
            continue;
        // The stretch before a rejected character may be empty, so visitors can receive empty
        // views.
        visit(text.sliced(start, i - start));
        visit(QStringView(u"\uFFFD"));
        replaced = true;
        start = i + 1;
    }
    visit(text.sliced(start));
    return replaced;
}

} // namespace

QString valid(QStringView text) {
    QString out;
    out.reserve(text.size());
    forEachValid(text, [&](QStringView part) { out += part; });
    return out;
}

bool isValid(QStringView text) {
    return !forEachValid(text, [](QStringView) {});
}

void appendEscaped(QString &out, QStringView text) {
    forEachValid(text, [&](QStringView part) {
        for (const QChar c : part) {
            if (c == u'&')
                out += u"&amp;";
            else if (c == u'<')
                out += u"&lt;";
            else if (c == u'>')
                out += u"&gt;";
            else
                out += c;
        }
    });
}

// Tab, line feed and carriage return go out as character references because an XML reader turns
// raw ones in attribute values into spaces. The quote is escaped so the value can sit between
// double quotes.
void appendEscapedAttribute(QString &out, QStringView text) {
    forEachValid(text, [&](QStringView part) {
        for (const QChar c : part) {
            switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\t':
                out += u"&#9;";
                break;
            case u'\n':
                out += u"&#10;";
                break;
            case u'\r':
                out += u"&#13;";
                break;
            default:
                out += c;
            }
        }
    });
}

} // namespace Xml
