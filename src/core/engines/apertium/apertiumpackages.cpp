#include "engines/apertium/apertiumpackages.h"

#include "engines/apertium/apertiumlanguages.h"

#include <QList>

namespace Engines {

namespace {

// Debian's Apertium pair packages (transitional packages left out). The package name holds
// the two codes of its pair; most packages bring both directions.
constexpr const char16_t *debianPairPackages[] = {
    u"apertium-afr-nld", u"apertium-arg-cat", u"apertium-bel-rus", u"apertium-br-fr",
    u"apertium-cat-ita", u"apertium-cat-srd", u"apertium-dan-nor", u"apertium-en-gl",
    u"apertium-eng-cat", u"apertium-eng-spa", u"apertium-eo-ca",   u"apertium-eo-en",
    u"apertium-eo-es",   u"apertium-eo-fr",   u"apertium-es-gl",   u"apertium-es-pt",
    u"apertium-es-ro",   u"apertium-eu-en",   u"apertium-eu-es",   u"apertium-fr-es",
    u"apertium-fra-cat", u"apertium-fra-frp", u"apertium-hbs-eng", u"apertium-hbs-mkd",
    u"apertium-hbs-slv", u"apertium-ind-zlm", u"apertium-isl-eng", u"apertium-isl-swe",
    u"apertium-mkd-bul", u"apertium-mkd-eng", u"apertium-nno-nob", u"apertium-oc-ca",
    u"apertium-oc-es",   u"apertium-oci-fra", u"apertium-pol-szl", u"apertium-por-cat",
    u"apertium-pt-gl",   u"apertium-rus-ukr", u"apertium-spa-arg", u"apertium-spa-ast",
    u"apertium-spa-cat", u"apertium-spa-ita", u"apertium-srd-ita", u"apertium-swe-dan",
    u"apertium-swe-nor", u"apertium-urd-hin",
};

// A code as the package table compares it: without variant, in its three-letter form.
QString comparable(QStringView code) {
    return ApertiumLanguages::threeLetterCode(ApertiumLanguages::baseCode(code));
}

// The broader code a package may use for a language: Norwegian pairs are packaged as "nor",
// Bosnian, Croatian and Serbian as Serbo-Croatian.
QString macrolanguageOf(const QString &code) {
    if (code == u"nob" || code == u"nno")
        return QStringLiteral("nor");
    if (code == u"hrv" || code == u"srp" || code == u"bos")
        return QStringLiteral("hbs");
    if (code == u"msa")
        return QStringLiteral("zlm");
    return code;
}

QString findPackage(const QString &first, const QString &second) {
    for (const char16_t *package : debianPairPackages) {
        const QStringView name(package);
        const auto parts = name.sliced(name.indexOf(u'-') + 1).split(u'-');
        if (parts.size() != 2)
            continue;
        const QString a = comparable(parts[0]);
        const QString b = comparable(parts[1]);
        if ((a == first && b == second) || (a == second && b == first))
            return name.toString();
    }
    return {};
}

} // namespace

QString ApertiumPackages::debianPackageFor(QStringView fromCode, QStringView toCode) {
    const QString from = comparable(fromCode);
    const QString to = comparable(toCode);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return {};
    QString package = findPackage(from, to);
    if (package.isEmpty())
        package = findPackage(macrolanguageOf(from), macrolanguageOf(to));
    return package;
}

QString ApertiumPackages::basicPackages() {
    return QStringLiteral("apertium apertium-eng-spa");
}

} // namespace Engines
