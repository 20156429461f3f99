#pragma once

#include <QString>
#include <QStringView>

namespace Engines {

/// Which Debian package brings an Apertium language pair. A small table of the pair packages
/// Debian ships, so that no lookup is needed at run time.
class ApertiumPackages {
public:
    /// The package that provides the pair from -> to ("eng", "cat" give "apertium-eng-cat"),
    /// or empty when none is known. Codes may carry a variant ("por_BR") and may be two- or
    /// three-letter codes; a package is found for either direction of its pair.
    static QString debianPackageFor(QStringView fromCode, QStringView toCode);

    /// The package a fresh machine needs to run Apertium at all, and the pair installed with it
    /// in the instructions: "apertium apertium-eng-spa".
    static QString basicPackages();
};

} // namespace Engines
