#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <array>

namespace Quality {

/// One quality check run on a translated row. Each has a short name shown to the user.
enum class Check : quint16 {
    Empty = 0x001,        ///< "empty": a non-blank line got an empty translation
    Untranslated = 0x002, ///< "untranslated": the translation is the source again
    Numbers = 0x004,      ///< "numbers": the numbers differ
    Placeholders = 0x008, ///< "placeholders": placeholders, tags or entities differ
    Addresses = 0x010,    ///< "urls": web addresses or e-mail addresses differ
    Length = 0x020,       ///< "length": far shorter or longer than the source
    Repeats = 0x040,      ///< "repeats": a phrase looped that the source does not repeat
    Script = 0x080,       ///< "script": mostly letters of another script than the target's
    Edges = 0x100,        ///< "edges": surrounding white space or final punctuation differs
    Glossary = 0x200,     ///< "glossary": a glossary term's target is missing, or a term to
                          ///< keep was changed
    Tags = 0x400,         ///< "tags": the inline formatting codes differ from the source's
};
Q_DECLARE_FLAGS(Flags, Check)
Q_DECLARE_OPERATORS_FOR_FLAGS(Flags)

/// Every check, in the order their names are listed.
inline constexpr std::array<Check, 11> allChecks{
    Check::Empty,     Check::Untranslated, Check::Numbers, Check::Placeholders,
    Check::Addresses, Check::Length,       Check::Repeats, Check::Script,
    Check::Edges,     Check::Glossary,     Check::Tags,
};

/// The short name of a check ("numbers").
QString checkName(Check check);
/// What a check found, as a user reads it in a tooltip ("the numbers differ from the source").
QString checkDescription(Check check);
/// The short names of the flags set, in the order of allChecks.
QStringList flagNames(Flags flags);
/// One line per flag: its name and what it found; empty for no flags.
QString flagsText(Flags flags);

} // namespace Quality
