#pragma once

class QLocale;
class QTranslator;

namespace Gui {

/// Loads Qt's own texts (file dialogs, standard buttons, text field menus) in the language of
/// @p locale, from Qt's translations folder, into the application. Returns the installed
/// translator (owned by the application), or null when there is none: Qt's texts stay English.
QTranslator *installQtTranslations(const QLocale &locale);

/// The locale of the interface language: the system's first display language when a language
/// file for it was loaded, else English.
QLocale interfaceLocale();

} // namespace Gui
