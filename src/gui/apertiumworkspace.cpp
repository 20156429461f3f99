#include "apertiumworkspace.h"

#include "app/settingkeys.h"
#include "engines/apertium/apertiuminstallation.h"
#include "engines/languageentry.h"
#include "workspacepage.h"

namespace Gui {

WorkspaceDescription apertiumWorkspace(const Engines::ApertiumInstallation &installation) {
    WorkspaceDescription d;
    d.engine = Engines::EngineId::Apertium;
    d.displayName = QStringLiteral("Apertium");
    d.pageObjectName = QStringLiteral("TabSheetApertium");
    d.tabCaption = QStringLiteral("Apertium (Offline)");
    d.iconName = QStringLiteral("engine-apertium");
    d.fromBoxObjectName = QStringLiteral("ComboBoxApertiumFrom");
    d.toBoxObjectName = QStringLiteral("ComboBoxApertiumTo");
    d.swapButtonObjectName = QStringLiteral("ButtonApertiumSwap");
    d.textPaneObjectName = QStringLiteral("MemoApertium");
    d.resultListObjectName = QStringLiteral("ListViewApertium");
    d.paneMenuObjectName = QStringLiteral("PopupMenuMemoApertium");
    d.paneMenuItemObjectNames = {QStringLiteral("MenuItemApertiumUndo"),
                                 QStringLiteral("MenuItemApertiumCut"),
                                 QStringLiteral("MenuItemApertiumCopy"),
                                 QStringLiteral("MenuItemApertiumPaste"),
                                 QStringLiteral("MenuItemApertiumDelete"),
                                 QStringLiteral("MenuItemApertiumSelectAll"),
                                 QStringLiteral("RighttoleftReadingorderApertium")};
    d.fromKey = QString::fromLatin1(App::Keys::ApertiumFrom);
    d.toKey = QString::fromLatin1(App::Keys::ApertiumTo);
    d.fromEntries = installation.fromEntries();
    d.toEntries = installation.toEntries();
    d.defaultFromIndex = installation.defaultFromIndex();
    d.defaultToIndex = installation.defaultToIndex();

    d.panelObjectName = QStringLiteral("PanelApertium");
    d.panelTitle = QStringLiteral("Apertium (Offline)");
    SettingsFieldDescription markUnknown;
    markUnknown.kind = SettingsFieldDescription::Kind::Check;
    markUnknown.objectName = QStringLiteral("CheckBoxApertiumMarkUnknown");
    markUnknown.caption = QStringLiteral("Mark unknown words with *");
    markUnknown.key = QString::fromLatin1(App::Keys::ApertiumMarkUnknown);
    markUnknown.defaultText = QStringLiteral("OFF");
    markUnknown.hint = QStringLiteral("Words Apertium does not know stay untranslated; this "
                                      "option shows them as *word.");
    d.fields = {markUnknown};
    d.helpButtonObjectName = QStringLiteral("ButtonApertiumHelp");
    d.helpButtonCaption = QStringLiteral("How to configure Apertium");
    d.promptTitleKey = QStringLiteral("WARNING");
    return d;
}

} // namespace Gui
