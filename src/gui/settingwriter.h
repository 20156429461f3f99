#pragma once

#include <QString>

class QWidget;

namespace App {
class CredentialStore;
}

namespace Gui {

/// The one-time notice of where @p store keeps the keys without a keyring, in the interface
/// language; empty when none is due. Taking it clears it.
QString keyringNotice(App::CredentialStore &store);

/// Writes one setting to settings.ini at once. A refused write is reported to the user
/// (once, for this change) and false is returned; the caller's control keeps its value.
bool writeSetting(QWidget *parent, const QString &key, const QString &value);

/// The same for a credential (API keys), which lives in the credential store. The one-time
/// notice of where keys are kept without a keyring goes to @p notice when given (the field's
/// panel shows it without stopping the typing), else into a box.
bool writeCredential(QWidget *parent, const QString &key, const QString &value,
                     QString *notice = nullptr);

} // namespace Gui
