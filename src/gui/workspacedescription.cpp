/*
 * Builds, from two constant tables, the description of one engine's workspace page. It covers the
 * object names of the tab page, language boxes, swap button, text pane, result list, pane menu and
 * credentials panel, plus the panel's settings fields. describeWorkspace copies the engine's
 * PageRow, adds the language setting keys and box entries from Engines, and turns each of the
 * engine's FieldRows into a field. Each field's default and range come from the settings table,
 * and addExtras attaches buttons, side labels and choices by object name. standardWorkspaces does
 * this for four engines with their default language boxes.
 */
#include "workspacedescription.h"

#include "app/settingkeys.h"
#include "app/settingstable.h"
#include "app/startupsettings.h"
#include "engines/languageboxes.h"
#include "engines/languagelists.h"

#include <array>

namespace Gui {

namespace {

using Field = SettingsFieldDescription;
using Layout = WorkspaceDescription::PanelLayout;
using Engines::EngineId;

// Everything that names a workspace's controls, one row per engine in page order. Settings
// keys, defaults and ranges come from the settings table; language lists from the engines.
struct PageRow {
    // The key describeWorkspace matches on. The table has one row per engine; were there two, the
    // later one would win, as the loop does not stop.
    EngineId engine;
    const char16_t *displayName;
    // Object name of the page itself; the captions and icon name below describe its tab.
    const char16_t *page;
    const char16_t *tabCaption;
    const char16_t *icon;
    const char16_t *fromBox;
    const char16_t *toBox;
    const char16_t *swapButton;
    const char16_t *textPane;
    const char16_t *resultList;
    const char16_t *paneMenu;
    // Undo, Cut, Copy, Paste, Delete, Select All, Right to left Reading order.
    std::array<const char16_t *, 7> paneMenuItems;
    // The credentials panel whose title, layout, help button and fields follow.
    const char16_t *panel;
    const char16_t *panelTitle;
    // Every row is Stacked except OpenAI, which uses Form.
    Layout layout;
    const char16_t *helpButton;
    const char16_t *helpCaption;
    // Apertium has nullptr here, which s() turns into a null QString.
    const char16_t *keyField; ///< focused when the engine asks for its credentials
    // Key of the prompt's title, looked up later; the rows use "CREDENTIALS", "WARNING" or
    // "Python".
    const char16_t *promptTitleKey;
};

// UTF-16 literals so that s() can build QStrings without an encoding step.
constexpr PageRow pageRows[] = {
    {EngineId::Argos,
     u"Argos",
     u"TabSheet7",
     u"Argos Translate (Offline)",
     u"engine-argos",
     u"ComboBox8",
     u"ComboBox9",
     u"Button13",
     u"Memo4",
     u"ListView4",
     u"PopupMenuMemo4",
     {u"MenuItem17", u"MenuItem19", u"MenuItem20", u"MenuItem21", u"MenuItem22", u"MenuItem24",
      u"RighttoleftReadingorder4"},
     u"Panel20",
     u"Argos Translate",
     Layout::Stacked,
     u"Button9",
     u"How to configure Argos Translate",
     u"Edit9",
     u"Python"},
    {EngineId::Azure,
     u"Azure",
     u"TabSheet3",
     u"Microsoft Azure API",
     u"engine-azure",
     u"ComboBox3",
     u"ComboBox4",
     u"Button12",
     u"Memo2",
     u"ListView2",
     u"PopupMenuMemo2",
     {u"MenuItem1", u"MenuItem3", u"MenuItem4", u"MenuItem5", u"MenuItem6", u"MenuItem8",
      u"RighttoleftReadingorder2"},
     u"Panel9",
     u"Microsoft Azure Credentials (Cognitive Services - Translator)",
     Layout::Stacked,
     u"Button11",
     u"How to get Azure API Key",
     u"Edit5",
     u"CREDENTIALS"},
    {EngineId::Ibm,
     u"IBM",
     u"TabSheet2",
     u"IBM Cloud API",
     u"engine-ibm",
     u"ComboBox1",
     u"ComboBox2",
     u"Button5",
     u"Memo1",
     u"ListView1",
     u"PopupMenuMemo1",
     {u"U1", u"C1", u"C2", u"P1", u"D1", u"S1", u"RighttoleftReadingorder1"},
     u"Panel7",
     u"IBM Cloud Credentials (Language Translator)",
     Layout::Stacked,
     u"Button4",
     u"How to get IBM Cloud API Key",
     u"Edit2",
     u"CREDENTIALS"},
    {EngineId::OpenAI,
     u"OpenAI",
     u"TabSheet5",
     u"OpenAI API",
     u"engine-openai",
     u"ComboBox5",
     u"ComboBox6",
     u"Button2",
     u"Memo3",
     u"ListView3",
     u"PopupMenuMemo3",
     {u"MenuItem9", u"MenuItem11", u"MenuItem12", u"MenuItem13", u"MenuItem14", u"MenuItem16",
      u"RighttoleftReadingorder3"},
     u"Panel1",
     u"OpenAI Credentials",
     Layout::Form,
     u"Button1",
     u"How to get OpenAI API Key",
     u"Edit7",
     u"CREDENTIALS"},
    {EngineId::Apertium,
     u"Apertium",
     u"TabSheetApertium",
     u"Apertium (Offline)",
     u"engine-apertium",
     u"ComboBoxApertiumFrom",
     u"ComboBoxApertiumTo",
     u"ButtonApertiumSwap",
     u"MemoApertium",
     u"ListViewApertium",
     u"PopupMenuMemoApertium",
     {u"MenuItemApertiumUndo", u"MenuItemApertiumCut", u"MenuItemApertiumCopy",
      u"MenuItemApertiumPaste", u"MenuItemApertiumDelete", u"MenuItemApertiumSelectAll",
      u"RighttoleftReadingorderApertium"},
     u"PanelApertium",
     u"Apertium (Offline)",
     Layout::Stacked,
     u"ButtonApertiumHelp",
     u"How to configure Apertium",
     nullptr,
     u"WARNING"},
    {EngineId::DeepL,
     u"DeepL",
     u"TabSheetDeepL",
     u"DeepL API",
     u"engine-deepl",
     u"ComboBoxDeepLFrom",
     u"ComboBoxDeepLTo",
     u"ButtonDeepLSwap",
     u"MemoDeepL",
     u"ListViewDeepL",
     u"PopupMenuMemoDeepL",
     {u"MenuItemDeepLUndo", u"MenuItemDeepLCut", u"MenuItemDeepLCopy", u"MenuItemDeepLPaste",
      u"MenuItemDeepLDelete", u"MenuItemDeepLSelectAll", u"RighttoleftReadingorderDeepL"},
     u"PanelDeepL",
     u"DeepL API Credentials",
     Layout::Stacked,
     u"ButtonDeepLHelp",
     u"How to get DeepL API Key",
     u"EditDeepLKey",
     u"CREDENTIALS"},
    {EngineId::LibreTranslate,
     u"LibreTranslate",
     u"TabSheetLibreTranslate",
     u"LibreTranslate",
     u"engine-libretranslate",
     u"ComboBoxLibreTranslateFrom",
     u"ComboBoxLibreTranslateTo",
     u"ButtonLibreTranslateSwap",
     u"MemoLibreTranslate",
     u"ListViewLibreTranslate",
     u"PopupMenuMemoLibreTranslate",
     {u"MenuItemLibreTranslateUndo", u"MenuItemLibreTranslateCut", u"MenuItemLibreTranslateCopy",
      u"MenuItemLibreTranslatePaste", u"MenuItemLibreTranslateDelete",
      u"MenuItemLibreTranslateSelectAll", u"RighttoleftReadingorderLibreTranslate"},
     u"PanelLibreTranslate",
     u"LibreTranslate Server",
     Layout::Stacked,
     u"ButtonLibreTranslateHelp",
     u"How to set up LibreTranslate",
     u"EditLibreTranslateURL",
     u"WARNING"},
};

// One settings field of a panel, in the panel's order.
struct FieldRow {
    // Rows are picked by this engine; rows of one engine keep their table order.
    EngineId engine;
    Field::Kind kind;
    const char16_t *objectName;
    const char16_t *caption;
    // Latin-1 settings key. fieldFrom dereferences its entry in the settings table, so each key
    // listed here needs one there.
    const char *key;
    // Rows that leave it out get nullptr, and so a null hint.
    const char16_t *hint = nullptr;
};

// The order within one engine is the field order of its panel, since describeWorkspace appends in
// this order.
constexpr FieldRow fieldRows[] = {
    {EngineId::Argos, Field::Kind::Text, u"Edit9",
     u"Python Directory: (Python 3.8.6 is Recommended)", App::Keys::PythonDirectory},
    {EngineId::Azure, Field::Kind::Secret, u"Edit5", u"API Key:", App::Keys::AzureKey},
    {EngineId::Azure, Field::Kind::Text, u"Edit4", u"API Region:", App::Keys::AzureRegion},
    {EngineId::Azure, Field::Kind::Number, u"SpinEditAzureParallel", u"Requests at Once:",
     App::Keys::AzureParallel, u"How many requests are sent at the same time (1 to 16)"},
    {EngineId::Ibm, Field::Kind::Secret, u"Edit2", u"API Key:", App::Keys::IBMAPI},
    {EngineId::Ibm, Field::Kind::Text, u"Edit1", u"API URL:", App::Keys::IBMURL},
    {EngineId::Ibm, Field::Kind::Number, u"SpinEditIBMParallel", u"Requests at Once:",
     App::Keys::IBMParallel, u"How many requests are sent at the same time (1 to 16)"},
    {EngineId::OpenAI, Field::Kind::Secret, u"Edit7", u"API Key:", App::Keys::OpenAIKey},
    {EngineId::OpenAI, Field::Kind::Choice, u"ComboBox7", u"Model:", App::Keys::OpenAIModel},
    {EngineId::OpenAI, Field::Kind::Text, u"Edit6", u"Temperature:", App::Keys::OpenAITemperature,
     u"Randomness value must be between 0 and 1"},
    {EngineId::OpenAI, Field::Kind::Number, u"SpinEdit1", u"Max Tokens:", App::Keys::OpenAITokens},
    {EngineId::OpenAI, Field::Kind::Number, u"SpinEdit2", u"Delay (ms):", App::Keys::OpenAIDelay},
    {EngineId::OpenAI, Field::Kind::Number, u"SpinEditOpenAIParallel", u"Requests at Once:",
     App::Keys::OpenAIParallel,
     u"How many requests are sent at the same time; the delay still spaces their starts"},
    {EngineId::Apertium, Field::Kind::Check, u"CheckBoxApertiumMarkUnknown",
     u"Mark Unknown Words with *", App::Keys::ApertiumMarkUnknown,
     u"Words Apertium does not know stay untranslated; this option shows them as *word."},
    {EngineId::DeepL, Field::Kind::Secret, u"EditDeepLKey", u"API Key:", App::Keys::DeepLKey},
    {EngineId::DeepL, Field::Kind::List, u"ComboBoxDeepLFormality", u"Formality:",
     App::Keys::DeepLFormality,
     u"More or less formal language, where the target language has the choice (German, French, "
     "Italian, Spanish, Dutch, Polish, Portuguese, Japanese, Russian)"},
    {EngineId::DeepL, Field::Kind::Number, u"SpinEditDeepLParallel", u"Requests at Once:",
     App::Keys::DeepLParallel, u"How many requests are sent at the same time (1 to 16)"},
    {EngineId::LibreTranslate, Field::Kind::Text, u"EditLibreTranslateURL", u"Server Address:",
     App::Keys::LibreTranslateURL,
     u"The address of the LibreTranslate server; plain http:// only for this computer"},
    {EngineId::LibreTranslate, Field::Kind::Secret, u"EditLibreTranslateKey",
     u"API Key (Optional):", App::Keys::LibreTranslateKey},
    {EngineId::LibreTranslate, Field::Kind::Number, u"SpinEditLibreTranslateParallel",
     u"Requests at Once:", App::Keys::LibreTranslateParallel,
     u"How many requests are sent at the same time (1 to 16)"},
};

// nullptr gives a null QString, so optional columns such as keyField and hint may stay empty;
// otherwise the text is read up to its terminator.
QString s(const char16_t *text) {
    return text ? QString::fromUtf16(text) : QString();
}

// Combines the table's names and captions with the setting's stored default, range and numeric
// default.
Field fieldFrom(const FieldRow &row) {
    Field f;
    f.kind = row.kind;
    f.objectName = s(row.objectName);
    f.caption = s(row.caption);
    f.key = QString::fromLatin1(row.key);
    f.hint = s(row.hint);
    const App::SettingDefinition *setting = App::findSetting(f.key);
    // Both the text and the numeric form of the default are copied, whatever the field's kind.
    f.defaultText = setting->defaultValue();
    f.minimum = setting->minimum;
    f.maximum = setting->maximum;
    f.defaultValue = setting->defaultNumber();
    return f;
}

// What some fields have beyond the table: a button, a label describing the value, choices.
void addExtras(Field &f) {
    // Extras are matched by object name, so a name changed in fieldRows must be changed here as
    // well, or the field loses its extras.
    if (f.objectName == u"Edit9") {
        f.buttonObjectName = s(u"Button14");
        f.buttonCaption = s(u"Change...");
    } else if (f.objectName == u"ComboBoxDeepLFormality") {
        // choices are the stored values and choiceLabels the shown texts, paired by position.
        f.choices = {s(u"default"), s(u"more"), s(u"less")};
        f.choiceLabels = {s(u"Default"), s(u"More Formal"), s(u"Less Formal")};
    } else if (f.objectName == u"ComboBox7") {
        // The model choices come from the engine lists, with no separate labels.
        f.choices = Engines::LanguageLists::openAIModels();
    } else if (f.objectName == u"SpinEdit1") {
        f.sideLabelObjectName = s(u"Label18");
        f.sideLabelInitialText = QString::fromLatin1(App::InitialWordsLabel);
        // The label text follows the spin value through App::wordsLabel; the initial text is a
        // separate constant.
        f.sideLabelText = [](int value) { return App::wordsLabel(value); };
    } else if (f.objectName == u"SpinEdit2") {
        f.sideLabelObjectName = s(u"Label20");
        f.sideLabelInitialText = QString::fromLatin1(App::InitialRateLabel);
        f.sideLabelHint = s(u"Requests Per Minute");
        // The same pattern for the delay, with App::rateLabel and a tooltip-style hint for the
        // label.
        f.sideLabelText = [](int value) { return App::rateLabel(value); };
    }
}

} // namespace

WorkspaceDescription describeWorkspace(Engines::EngineId engine,
                                       const Engines::LanguageBoxes &languages) {
    WorkspaceDescription d;
    // Scans every row without stopping. For an engine with no row, the page fields, engine
    // included, keep their defaults.
    for (const PageRow &row : pageRows) {
        if (row.engine != engine)
            continue;
        d.engine = engine;
        d.displayName = s(row.displayName);
        d.pageObjectName = s(row.page);
        d.tabCaption = s(row.tabCaption);
        d.iconName = s(row.icon);
        d.fromBoxObjectName = s(row.fromBox);
        d.toBoxObjectName = s(row.toBox);
        d.swapButtonObjectName = s(row.swapButton);
        d.textPaneObjectName = s(row.textPane);
        d.resultListObjectName = s(row.resultList);
        d.paneMenuObjectName = s(row.paneMenu);
        for (const char16_t *item : row.paneMenuItems)
            d.paneMenuItemObjectNames.append(s(item));
        d.panelObjectName = s(row.panel);
        d.panelTitle = s(row.panelTitle);
        d.panelLayout = row.layout;
        d.helpButtonObjectName = s(row.helpButton);
        d.helpButtonCaption = s(row.helpCaption);
        d.keyFieldObjectName = s(row.keyField);
        d.promptTitleKey = s(row.promptTitleKey);
    }
    // Language keys and entries are filled in whether or not a page row matched.
    d.fromKey = QString::fromLatin1(Engines::fromSettingKey(engine));
    d.toKey = QString::fromLatin1(Engines::toSettingKey(engine));
    d.fromEntries = languages.fromEntries;
    d.toEntries = languages.toEntries;
    d.defaultFromIndex = languages.fromIndex;
    d.defaultToIndex = languages.toIndex;
    for (const FieldRow &row : fieldRows) {
        if (row.engine != engine)
            continue;
        // Each field gets its table data first, then its extras, before being appended in row
        // order.
        Field f = fieldFrom(row);
        addExtras(f);
        d.fields.append(f);
    }
    return d;
}

QList<WorkspaceDescription> standardWorkspaces() {
    QList<WorkspaceDescription> pages;
    // Only these four engines are built here. The other page rows are reached only by calling
    // describeWorkspace directly.
    for (EngineId engine : {EngineId::Argos, EngineId::Azure, EngineId::Ibm, EngineId::OpenAI})
        pages.append(describeWorkspace(engine, Engines::LanguageBoxes::defaults(engine)));
    return pages;
}

} // namespace Gui
