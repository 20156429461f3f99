#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Formats::Inline {

/// Marked text as tags, for engines that keep markup in their text (Azure with textType=html,
/// DeepL with tag_handling=xml, LibreTranslate with format=html, OpenAI when asked to): a pair
/// as <g id="1">…</g>, a standalone code as <x id="2"/>, after XLIFF 1.2's inline elements.
/// The text's "&", "<" and ">" go as entities, so that the tags are the only markup, and the
/// same text is well-formed XML and HTML both.
class TagMarkup {
public:
    /// The tags of a marked text.
    static QString toTags(QStringView marked);

    /// An engine's answer as marked text. Each tag's id takes its type from the source's code
    /// of that id; a closing </g> closes the innermost <g> open. Lenient where engines are:
    /// either quote or none around the id, any letter case, white space in tags, <x> written
    /// as <x ...></x> or left open, HTML's named entities for spaces and marks. The result is
    /// not checked beyond what reading needs: see AnswerCheck. Nullopt, with *problem set,
    /// when a tag names a code the source does not have, a pair's tag stands for a standalone
    /// code or the other way round, or </g> closes nothing.
    static std::optional<QString> fromTags(QStringView answer, QStringView source,
                                           QString *problem = nullptr);

    /// The text of a tag-free answer with its entities resolved ("a &lt; b" -> "a < b"): a
    /// line without codes sent in the same markup as lines with them.
    static QString unescaped(QStringView answer);
    /// The text with "&", "<" and ">" as entities.
    static QString escaped(QStringView text);
};

} // namespace Formats::Inline
