/*
 * Installs Qt's own translation catalogue for a locale and picks the locale of the interface
 * language, falling back to English when no language file was loaded.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "localisation/interfacetexts.h"

namespace Gui {

QTranslator *installQtTranslations(const QLocale &locale) {
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt" names the catalogue that gathers qtbase and the other modules' texts.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The combined "qt" catalogue is tried first, then "qtbase" alone; when both fail the
    // translator is deleted and null returned.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
        !translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

QLocale interfaceLocale() {
    // No interface language file loaded: Qt's texts stay in English too, matching the interface.
    if (Localisation::InterfaceTexts::loadedFile().isEmpty())
        return QLocale(QLocale::English, QLocale::UnitedStates);
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
}

} // namespace Gui
