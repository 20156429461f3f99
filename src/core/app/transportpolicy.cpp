/*
 * Decides whether a secret may travel to a URL: https to any named host, and plain http only to
 * "localhost" or a loopback IP literal.
 */
#include "app/transportpolicy.h"

#include <QHostAddress>

namespace App {

bool isSecretAllowedOver(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost" || host == u"localhost.")
        return true;
    // QHostAddress parses only IPv4 or IPv6 literals; for any other host name it is null, so the
    // name is refused.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace App
