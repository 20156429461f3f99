#pragma once

#include <QString>

namespace Formats {

/// A language as the files written in place name it, from an engine's language code
/// ("es", "spa", "pt-br", "PT-BR", "zh-Hans", "por_BR"): the two-letter ISO 639-1 code where
/// the language has one, the script and the country.
struct LanguageTag {
    QString language; ///< lower case: "pt"; empty when the code gives none
    QString script;   ///< title case: "Hans"
    QString region;   ///< upper case: "BR"

    static LanguageTag fromCode(const QString &code);

    /// The tag HTML, XLIFF and Markdown's front matter use: "pt-BR", "zh-Hans".
    QString bcp47() const;
    /// The locale gettext catalogues use: "pt_BR"; Chinese scripts as their usual countries
    /// ("zh_CN", "zh_TW").
    QString gettextLocale() const;
    bool isEmpty() const { return language.isEmpty(); }
};

} // namespace Formats
