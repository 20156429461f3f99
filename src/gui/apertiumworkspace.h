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

} // namespace Gui
