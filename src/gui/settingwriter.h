#pragma once

#include <QString>

class QWidget;

namespace Gui {

/// Writes one setting to settings.ini at once. A refused write is reported to the user
/// (once, for this change) and false is returned; the caller's control keeps its value.
bool writeSetting(QWidget *parent, const QString &key, const QString &value);

/// The same for a credential (API keys), which lives in the credential store.
bool writeCredential(QWidget *parent, const QString &key, const QString &value);

} // namespace Gui
