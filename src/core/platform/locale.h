#pragma once

#include <QChar>
#include <QLocale>

namespace Platform {

/// The list separator of a locale: ";" where its decimal separator is ",", else ",".
QChar listSeparatorFor(const QLocale &locale);

/// The list separator of the user's locale, read once per process.
QChar listSeparator();

/// The Windows "ANSI" code page that serves a locale's language: 1252 for most Western
/// languages, 1250, 1251, 1253 to 1258, 874, 932, 936, 949 or 950 for the others.
int legacyCodePageFor(const QLocale &locale);

/// The legacy code page of the user's locale (on Windows the system's ANSI code page).
int legacyCodePage();

} // namespace Platform
