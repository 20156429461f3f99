/*
 * Maps each quality check to a short name shown to the user and a description for tooltips. It
 * also turns a set of flags into either the list of names or one "name: description" line per
 * flag. Both list functions walk allChecks, so their output follows that array's order, whatever
 * the bit values or the order the flags were set in.
 */
#include "quality/check.h"

namespace Quality {

QString checkName(Check check) {
    switch (check) {
    case Check::Empty:
        return QStringLiteral("empty");
    case Check::Untranslated:
        return QStringLiteral("untranslated");
    case Check::Numbers:
        return QStringLiteral("numbers");
    case Check::Placeholders:
        return QStringLiteral("placeholders");
    case Check::Addresses:
        // The user-facing name of Addresses is "urls", not the enumerator's name.
        return QStringLiteral("urls");
    case Check::Length:
        return QStringLiteral("length");
    case Check::Repeats:
        return QStringLiteral("repeats");
    case Check::Script:
        return QStringLiteral("script");
    case Check::Edges:
        return QStringLiteral("edges");
    case Check::Glossary:
        return QStringLiteral("glossary");
    case Check::Tags:
        return QStringLiteral("tags");
    }
    // Reached only for a value that is none of the enumerators, such as one cast from a raw
    // quint16; it gives an empty string.
    return {};
}

QString checkDescription(Check check) {
    switch (check) {
    case Check::Empty:
        return QStringLiteral("the translation is empty");
    case Check::Untranslated:
        return QStringLiteral("the translation is the source line unchanged");
    case Check::Numbers:
        return QStringLiteral("the numbers differ from the source");
    case Check::Placeholders:
        return QStringLiteral("placeholders, tags or entities differ from the source");
    case Check::Addresses:
        return QStringLiteral("web or e-mail addresses differ from the source");
    case Check::Length:
        return QStringLiteral("far shorter or longer than the source");
    case Check::Repeats:
        return QStringLiteral("a phrase repeats that the source does not repeat");
    case Check::Script:
        return QStringLiteral("most letters are not in the target language's script");
    case Check::Edges:
        return QStringLiteral("surrounding spaces or final punctuation differ from the source");
    case Check::Glossary:
        return QStringLiteral("a glossary term is not translated as the glossary says");
    case Check::Tags:
        return QStringLiteral("the formatting, links or fields inside the line differ from the "
                              "source's");
    }
    return {};
}

QStringList flagNames(Flags flags) {
    QStringList names;
    // A bit that matches no entry of allChecks is skipped, so Flags(0x800) gives an empty list.
    for (Check check : allChecks) {
        if (flags.testFlag(check))
            names.append(checkName(check));
    }
    return names;
}

QString flagsText(Flags flags) {
    QStringList lines;
    for (Check check : allChecks) {
        if (flags.testFlag(check))
            lines.append(checkName(check) + QStringLiteral(": ") + checkDescription(check));
    }
    // The lines are joined with no trailing newline; with no flags set the result is an empty
    // string.
    return lines.join(u'\n');
}

} // namespace Quality
