#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "engines/engineid.h"
#include "engines/languageboxes.h"

namespace Gui {

/// One field of an engine's settings panel: its control, its caption and the setting it shows.
struct SettingsFieldDescription {
    enum class Kind {
        Text,   ///< a line edit; its text is the value
        Secret, ///< a masked line edit whose value lives in the credential store
        Choice, ///< an editable drop-down box; its text is the value
        List,   ///< a drop-down list of fixed choices; the chosen text is the value
        Number, ///< a spin field
        Check,  ///< a check box stored as "ON" / "OFF"
    };

    Kind kind = Kind::Text;
    QString objectName;
    QString caption;
    QString key;
    QString defaultText;
    QStringList choices;
    /// A List's choices as shown, where they differ from the values stored ("More formal").
    QStringList choiceLabels;
    int minimum = 0;
    int maximum = 0;
    int defaultValue = 0;
    QString hint;

    /// An optional label right of the field that describes the current value.
    QString sideLabelObjectName;
    QString sideLabelInitialText;
    QString sideLabelHint;
    std::function<QString(int)> sideLabelText;

    /// An optional push button right of the field (wired by whoever owns its behaviour).
    QString buttonObjectName;
    QString buttonCaption;
};

/// Everything that makes one engine's workspace page different from another's: the names of
/// its controls, its languages and its settings panel. The page itself is one class for all.
struct WorkspaceDescription {
    enum class PanelLayout {
        Stacked, ///< each caption above its field
        Form,    ///< a caption column with the fields beside it
    };

    Engines::EngineId engine = Engines::EngineId::Argos;
    /// The engine's name as the pair editor and messages show it ("Argos", "Azure", ...).
    QString displayName;
    QString pageObjectName;
    QString tabCaption;
    QString iconName; ///< bundled icon in :/icons/, without extension

    QString fromBoxObjectName;
    QString toBoxObjectName;
    QString swapButtonObjectName;
    QString textPaneObjectName;
    QString resultListObjectName;
    QString paneMenuObjectName;
    /// Undo, Cut, Copy, Paste, Delete, Select All, Right to left Reading order.
    QStringList paneMenuItemObjectNames;

    /// Settings keys of the language boxes.
    QString fromKey;
    QString toKey;
    QStringList fromEntries;
    QStringList toEntries;
    int defaultFromIndex = 0;
    int defaultToIndex = 0;

    QString panelObjectName;
    QString panelTitle;
    PanelLayout panelLayout = PanelLayout::Stacked;
    QList<SettingsFieldDescription> fields;
    QString helpButtonObjectName;
    QString helpButtonCaption;

    /// The field that gets the focus when the engine asks for its credentials.
    QString keyFieldObjectName;
    /// Interface-text key of the credentials prompt's title.
    QString promptTitleKey;
};

/// The workspace of @p engine with these language lists and default choices.
WorkspaceDescription describeWorkspace(Engines::EngineId engine,
                                       const Engines::LanguageBoxes &languages);

/// The four engine workspaces of the window, in page order: Argos, Azure, IBM, OpenAI.
/// (Apertium, DeepL and LibreTranslate follow; their lists are found when the window is made.)
QList<WorkspaceDescription> standardWorkspaces();

} // namespace Gui
