#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// A stand-in translator from English into Japanese that answers some lines badly: unchanged,
/// a number changed, a tag dropped, a looped phrase, the wrong script. Runs against it must flag
/// exactly the bad rows, with these flags.
struct BadTranslation {
    QString source;
    QString answer;
    QString flags; ///< the short names expected, separated by spaces; empty for a good answer
};

inline const QList<BadTranslation> &badTranslations() {
    static const QList<BadTranslation> rows{
        {QStringLiteral("Good morning, everyone."),
         QStringLiteral("皆さん、おはようございます。"),
         {}},
        {QStringLiteral("Open the settings window."), QStringLiteral("Open the settings window."),
         QStringLiteral("untranslated")},
        {QStringLiteral("You have 3 new messages."),
         QStringLiteral("新しいメッセージが5件あります。"), QStringLiteral("numbers")},
        {QStringLiteral("Click <b>Save</b> to continue."),
         QStringLiteral("続行するには「保存」をクリックします。"), QStringLiteral("placeholders")},
        {QStringLiteral("Thank you very much."),
         QStringLiteral("どうもありがとう。どうもありがとう。どうもありがとう。"),
         QStringLiteral("repeats")},
        {QStringLiteral("The file was saved."), QStringLiteral("The file has been saved."),
         QStringLiteral("script")},
        {QStringLiteral("Please wait a moment."), QStringLiteral("少々お待ちください。"), {}},
    };
    return rows;
}

/// The stand-in's answer to a line; nothing for a line it does not know.
inline std::optional<QString> badTranslationOf(const QString &source) {
    for (const BadTranslation &row : badTranslations())
        if (row.source == source)
            return row.answer;
    return std::nullopt;
}
