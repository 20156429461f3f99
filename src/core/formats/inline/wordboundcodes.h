#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Formats::Inline {

/// Codes carried word by word, for an engine that moves words but keeps markup only as blanks
/// between them (Apertium, whose HTML format mode carries tags this way).
///
/// Every word inside a pair goes with the ids of the pairs around it (Apertium's word-bound
/// blanks follow their word wherever the translation puts it); standalone codes, and pairs
/// around no word at all, stay as blanks where they stood. Coming back, words next to each
/// other with the same pairs are one stretch again. A Formatting pair whose words the
/// translation moved apart stands twice (AnswerCheck::Formatting::Loose), and one whose words
/// went away goes with them; an Element pair spans from its first word to its last, so it is
/// never split.
class WordBoundCodes {
public:
    struct Item {
        enum class Kind { Text, Word, Codes };
        Kind kind = Kind::Text;
        /// Text and Word: the text; Codes: the markers, as in the marked text.
        QString text;
        /// Word: the ids of the pairs around it, outermost first.
        QList<int> pairs;
    };

    /// The items a marked text goes out as. A word is a run of letters, digits and marks.
    static QList<Item> split(QStringView marked);
    /// The marked text of the items of an answer, its pairs typed and nested by the source.
    static QString join(const QList<Item> &items, QStringView source);
};

} // namespace Formats::Inline
