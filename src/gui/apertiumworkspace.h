#pragma once

#include "workspacedescription.h"

namespace Engines {
class ApertiumInstallation;
}

namespace Gui {

class WorkspacePage;

/// The Apertium workspace: its language boxes list what is installed here, so they are built
/// from a discovery rather than from a fixed list.
WorkspaceDescription apertiumWorkspace(const Engines::ApertiumInstallation &installation);

/// Selects the stored entries where the boxes hold exactly those texts, as the other engines'
/// boxes are restored; a pair that is no longer installed leaves the default in place. Nothing
/// is written back.
void restoreApertiumLanguages(WorkspacePage &page, const QString &storedFrom,
                              const QString &storedTo);

} // namespace Gui
