/*
 * Supplies the OpenAI engine's choices: the From languages (the Azure list behind an "Auto Detect"
 * entry), the model names offered, and the default model from the settings table.
 */
#include "engines/languagelists.h"

#include "app/settingkeys.h"
#include "app/settingstable.h"

namespace Engines {

namespace {

QStringList makeOpenAIFromList() {
    // Kept first, since the From box shows its first entry when auto-detecting.
    QStringList list{QStringLiteral("Auto Detect")};
    list.append(LanguageLists::azure());
    return list;
}

} // namespace

const QStringList &LanguageLists::openAIFrom() {
    // Built once, on the first call; every caller gets the same list.
    static const QStringList list = makeOpenAIFromList();
    return list;
}

QStringList LanguageLists::openAIModels() {
    return {QStringLiteral("o1-preview"),   QStringLiteral("o1-mini"),     QStringLiteral("gpt-4o"),
            QStringLiteral("gpt-4o-mini"),  QStringLiteral("gpt-4-turbo"), QStringLiteral("gpt-4"),
            QStringLiteral("gpt-3.5-turbo")};
}

QString LanguageLists::defaultOpenAIModel() {
    return App::defaultSettingText(QString::fromLatin1(App::Keys::OpenAIModel));
}

} // namespace Engines
