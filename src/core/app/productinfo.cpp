/*
 * Builds the program's names and version strings from build-time macros. The title and the user
 * agent are composed from the other getters, so changing a name or version macro changes them as
 * well.
 */
#include "app/productinfo.h"

#include "buildinfo.h"

namespace App {

QString ProductInfo::companyName() {
    return QStringLiteral(MIRELUND_COMPANY_NAME);
}

QString ProductInfo::productName() {
    return QStringLiteral(MIRELUND_PRODUCT_NAME);
}

QString ProductInfo::versionString() {
    return QStringLiteral("%1.%2").arg(MIRELUND_VERSION_MAJOR).arg(MIRELUND_VERSION_MINOR);
}

QString ProductInfo::fullVersion() {
    return QStringLiteral(MIRELUND_VERSION_FULL);
}

QString ProductInfo::applicationTitle() {
    return companyName() + QStringLiteral(" - ") + productName();
}

QString ProductInfo::userAgent() {
    return productName() + u'/' + versionString();
}

} // namespace App
