#pragma once

#include <QString>

namespace App {

/// Facts about the program fixed at build time.
struct ProductInfo {
    static QString companyName();      ///< "TELVARO"
    static QString productName();      ///< "Mirelund"
    static QString versionString();    ///< major.minor, "4.8"
    static QString fullVersion();      ///< "4.8.0.0"
    static QString applicationTitle(); ///< "TELVARO - Mirelund"
    /// "Mirelund/4.8" for HTTP User-Agent headers.
    static QString userAgent();
};

} // namespace App
