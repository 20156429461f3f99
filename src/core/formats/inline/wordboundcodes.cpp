/*
 * Prepares marked text for an engine that carries tags bound to words, and rebuilds marked text
 * from what it returns. split first finds which pairs enclose at least one word. It then emits
 * each word inside such pairs with their ids, and every other marker and all other text as Codes
 * and Text items. join splits the returned Text items into words and gaps and takes each pair's
 * type and nesting order from the source. It widens every Element pair over the words from its
 * first to its last, then opens and closes markers so that neighbouring words that share leading
 * pairs share one stretch.
 */
#include "formats/inline/wordboundcodes.h"

#include "formats/inline/segment.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Formats::Inline {

namespace {

// Marks count as word characters, so a combining accent stays with its letter.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

void appendItem(QList<WordBoundCodes::Item> &items, WordBoundCodes::Item::Kind kind,
                QStringView text, const QList<int> &pairs = {}) {
    using Kind = WordBoundCodes::Item::Kind;
    if (text.isEmpty())
        return;
    // Text and codes next to their own kind join it; words stay one each.
    if (kind != Kind::Word && !items.isEmpty() && items.constLast().kind == kind) {
        items.last().text += text;
        return;
    }
    items.append({kind, text.toString(), pairs});
}

} // namespace

QList<WordBoundCodes::Item> WordBoundCodes::split(QStringView marked) {
    const QList<Token> all = tokens(marked);
    // The pairs with a word inside: only they are carried by words.
    QSet<int> withWords;
    QList<int> open;
    // First pass: a stretch holding a letter, digit or mark adds every pair open at that point.
    // removeOne drops a pair by its id, so a close need not match the last open. A pair around
    // blanks only, as in "‹1› ‹/1›", stays out of withWords and travels as Codes.
    for (const Token &token : all) {
        if (!token.isMarker()) {
            if (std::any_of(token.text.begin(), token.text.end(), isWordCharacter))
                withWords.unite(QSet<int>(open.cbegin(), open.cend()));
            continue;
        }
        if (token.marker->side == Marker::Side::Open)
            open.append(token.marker->id);
        else if (token.marker->side == Marker::Side::Close)
            open.removeOne(token.marker->id);
    }
    QList<Item> items;
    QList<int> carried; // the pairs around the words now, outermost first
    for (const Token &token : all) {
        if (token.isMarker()) {
            const Marker &marker = *token.marker;
            // Markers of pairs with words are left out of the items; their ids travel on the words
            // instead.
            if (marker.side != Marker::Side::Standalone && withWords.contains(marker.id)) {
                if (marker.side == Marker::Side::Open)
                    carried.append(marker.id);
                else
                    carried.removeOne(marker.id);
            } else {
                appendItem(items, Item::Kind::Codes, markerText(marker));
            }
            continue;
        }
        const QStringView text = token.text;
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = i;
            const bool word = isWordCharacter(text[i]);
            // Cuts the stretch into runs that are all word characters or all not.
            while (j < text.size() && isWordCharacter(text[j]) == word)
                ++j;
            const QStringView part = text.sliced(i, j - i);
            // A word outside every carried pair goes out as Text and merges with the text around
            // it.
            if (word && !carried.isEmpty())
                appendItem(items, Item::Kind::Word, part, carried);
            else
                appendItem(items, Item::Kind::Text, part);
            i = j;
        }
    }
    return items;
}

QString WordBoundCodes::join(const QList<Item> &answer, QStringView source) {
    // Words that came without a blank are words outside every pair: they end stretches.
    QList<Item> items;
    // Each Text item is cut into Word items with no pairs and Text items of the rest.
    for (const Item &item : answer) {
        if (item.kind != Item::Kind::Text) {
            items.append(item);
            continue;
        }
        qsizetype i = 0;
        while (i < item.text.size()) {
            qsizetype j = i;
            const bool word = isWordCharacter(item.text[i]);
            while (j < item.text.size() && isWordCharacter(item.text[j]) == word)
                ++j;
            items.append(
                {word ? Item::Kind::Word : Item::Kind::Text, item.text.sliced(i, j - i), {}});
            i = j;
        }
    }
    // Each source pair's type, and where it opened: the one opened first is the outer one.
    QHash<int, CodeType> types;
    QHash<int, int> order;
    // order counts opens in the source: with "‹1›a ‹2›b‹/2›‹/1›", id 1 gets 0 and id 2 gets 1, so
    // sorting puts 1 outside 2.
    for (const Token &token : tokens(source)) {
        if (token.isMarker() && token.marker->side == Marker::Side::Open) {
            types.insert(token.marker->id, token.marker->type);
            order.insert(token.marker->id, int(order.size()));
        }
    }
    // The pairs of each word: known ones only, outermost first; an element spans from its
    // first word to its last.
    QList<QList<int>> sets(items.size());
    QHash<int, std::pair<qsizetype, qsizetype>> elementSpan;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind != Item::Kind::Word)
            continue;
        for (int id : items[i].pairs) {
            // Ids the source has no pair for, and repeats, are dropped.
            if (!types.contains(id) || sets[i].contains(id))
                continue;
            sets[i].append(id);
            if (types.value(id) == CodeType::Element) {
                auto span = elementSpan.find(id);
                if (span == elementSpan.end())
                    elementSpan.insert(id, {i, i});
                else
                    span->second = i;
            }
        }
    }
    // An Element pair is added to every word between its first and last, including words the
    // engine returned without it, so the element stays one stretch.
    for (auto it = elementSpan.cbegin(); it != elementSpan.cend(); ++it) {
        for (qsizetype i = it->first; i <= it->second; ++i) {
            if (items[i].kind == Item::Kind::Word && !sets[i].contains(it.key()))
                sets[i].append(it.key());
        }
    }
    QString out;
    QList<int> open;
    QString gap; // text and codes since the last word
    const auto closeTo = [&](qsizetype keep) {
        while (open.size() > keep) {
            const int id = open.takeLast();
            out += closeMarker(types.value(id), id);
        }
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items[i];
        if (item.kind != Item::Kind::Word) {
            gap += item.text;
            continue;
        }
        QList<int> wanted = sets[i];
        std::sort(wanted.begin(), wanted.end(),
                  [&](int a, int b) { return order.value(a) < order.value(b); });
        // common is the length of the prefix open and wanted share. Example: open [1,2] and wanted
        // [1,3] give 1, so 2 closes, 3 opens and 1 stays open.
        qsizetype common = 0;
        while (common < open.size() && common < wanted.size() && open[common] == wanted[common])
            ++common;
        // Pairs that end close after the word before; the blanks between go outside them.
        closeTo(common);
        // The gap is written after the closes and before the opens, so blanks and codes between
        // words fall outside the pairs that change there.
        out += gap;
        gap.clear();
        for (qsizetype k = common; k < wanted.size(); ++k) {
            open.append(wanted[k]);
            out += openMarker(types.value(wanted[k]), wanted[k]);
        }
        out += item.text;
    }
    // Pairs still open close after the last word; text and codes after it stay outside every pair.
    closeTo(0);
    out += gap;
    return out;
}

} // namespace Formats::Inline
