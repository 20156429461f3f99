#pragma once

#include <QString>
#include <QtGlobal>

namespace Localisation {

/// The Windows language identifier (LANGID) of a BCP 47 language tag such as "de-DE",
/// "pt-BR" or "zh-Hans-CN" ("_" separators are accepted). A tag without a listed region falls
/// back to the language's main variant ("de" gives 1031); an unknown language gives 0.
quint16 windowsLangId(const QString &bcp47);

/// The LANGID of the user's interface language: the first UI language of the system locale,
/// 1033 (English, United States) when it is not a known language (as in the "C" locale).
quint16 systemLangId();

/// The legacy Windows ("ANSI") code page of a LANGID: 1252 for most Western languages, 1250,
/// 1251, 1253-1258, 874, 932, 936, 949 or 950 for the others.
int ansiCodePage(quint16 langId);

} // namespace Localisation
