#pragma once

#include <QUrl>

namespace App {

/// Whether a key or other secret may be sent to @p url: over https always, over plain http
/// only to this machine (127.0.0.0/8, ::1, "localhost"), where local servers and test fakes
/// listen. Every other address, scheme or an invalid URL is refused.
bool isSecretAllowedOver(const QUrl &url);

} // namespace App
