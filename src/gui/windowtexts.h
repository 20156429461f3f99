#pragma once

#include <QString>

namespace Gui {

/// An interface text in the user's language; the key itself when none is loaded.
QString lookUpText(const QString &key);

/// The maker's web site (scheme and host, no trailing slash) for the help pages.
QString helpHost();

/// The words label beside "Max Tokens:" and the rate label beside "Delay (ms):".
QString wordsLabelText(int tokens);
QString rateLabelText(int delayMs);

} // namespace Gui
