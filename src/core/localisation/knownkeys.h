#pragma once

#include <QStringList>

namespace Localisation {

/// Every key the program looks up, in one place: the shipped language files must translate
/// each of them (a test checks it). Add a key here when a window starts looking it up.
const QStringList &knownKeys();

} // namespace Localisation
