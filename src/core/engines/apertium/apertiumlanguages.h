#pragma once

#include <QString>
#include <QStringView>

namespace Engines {

/// English names for the language codes Apertium uses in its pair names. Apertium mixes
/// ISO 639-3 codes ("eng", "spa") with older ISO 639-1 ones ("en", "es") and adds variants
/// after an underscore ("por_BR", "oci_aran", "eng_US").
class ApertiumLanguages {
public:
    /// "English" for "eng" or "en"; "Portuguese (Brazil)" for "por_BR"; "Occitan (Aranese)"
    /// for "oci_aran". A code without a known name keeps the code as its name, and an unknown
    /// variant shows as it stands: "Spanish (xyz)".
    static QString nameOf(QStringView code);

    /// The language entry for the box: "Portuguese (Brazil) [por_BR]".
    static QString entryOf(QStringView code);

    /// The code without its variant: "por_BR" gives "por", "eng" stays "eng".
    static QString baseCode(QStringView code);

    /// The ISO 639-3 code of a base code, so that "en" and "eng" compare equal; codes
    /// without a known two-letter form come back as they are.
    static QString threeLetterCode(QStringView baseCode);
};

} // namespace Engines
