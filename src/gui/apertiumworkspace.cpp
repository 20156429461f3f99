/*
 * Fills the Apertium language boxes from an ApertiumInstallation, taking both lists and the
 * preselected indices from it, and passes them to describeWorkspace for the Apertium engine.
 */
#include "apertiumworkspace.h"

#include "app/settingkeys.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/languageentry.h"
#include "workspacepage.h"

namespace Gui {

WorkspaceDescription apertiumWorkspace(const Engines::ApertiumInstallation &installation) {
    Engines::LanguageBoxes languages;
    languages.fromEntries = installation.fromEntries();
    languages.toEntries = installation.toEntries();
    languages.fromIndex = installation.defaultFromIndex();
    languages.toIndex = installation.defaultToIndex();
    return describeWorkspace(Engines::EngineId::Apertium, languages);
}

} // namespace Gui
