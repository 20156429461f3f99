#include "workspacedescription.h"

#include "app/settingstable.h"
#include "app/startupsettings.h"
#include "engines/languagelists.h"

namespace Gui {

namespace {

using Field = SettingsFieldDescription;
using Engines::EngineId;
using Engines::LanguageLists;

QString s(const char16_t *text) {
    return QString::fromUtf16(text);
}

Field textField(const QString &objectName, const QString &caption, const QString &key,
                const QString &defaultText = {}) {
    Field f;
    f.objectName = objectName;
    f.caption = caption;
    f.key = key;
    f.defaultText = defaultText;
    return f;
}

Field secretField(const QString &objectName, const QString &caption, const QString &key) {
    Field f = textField(objectName, caption, key);
    f.kind = Field::Kind::Secret;
    return f;
}

// A spin field's range and start value, from the settings table.
void numberRange(Field &f) {
    const App::SettingDefinition *setting = App::findSetting(f.key);
    f.minimum = setting->minimum;
    f.maximum = setting->maximum;
    f.defaultValue = setting->defaultNumber();
}

void setLanguages(WorkspaceDescription &d) {
    d.fromEntries = LanguageLists::fromEntries(d.engine);
    d.toEntries = LanguageLists::toEntries(d.engine);
    d.defaultFromIndex = LanguageLists::defaultFromIndex(d.engine);
    d.defaultToIndex = LanguageLists::defaultToIndex(d.engine);
}

WorkspaceDescription argos() {
    WorkspaceDescription d;
    d.engine = EngineId::Argos;
    d.displayName = s(u"Argos");
    d.pageObjectName = s(u"TabSheet7");
    d.tabCaption = s(u"Argos Translate (Offline)");
    d.iconName = s(u"engine-argos");
    d.fromBoxObjectName = s(u"ComboBox8");
    d.toBoxObjectName = s(u"ComboBox9");
    d.swapButtonObjectName = s(u"Button13");
    d.textPaneObjectName = s(u"Memo4");
    d.resultListObjectName = s(u"ListView4");
    d.paneMenuObjectName = s(u"PopupMenuMemo4");
    d.paneMenuItemObjectNames = {s(u"MenuItem17"),
                                 s(u"MenuItem19"),
                                 s(u"MenuItem20"),
                                 s(u"MenuItem21"),
                                 s(u"MenuItem22"),
                                 s(u"MenuItem24"),
                                 s(u"RighttoleftReadingorder4")};
    d.fromKey = s(u"ArgosFrom");
    d.toKey = s(u"ArgosTo");
    setLanguages(d);
    d.panelObjectName = s(u"Panel20");
    d.panelTitle = s(u"Argos Translate");
    Field python = textField(s(u"Edit9"), s(u"Python Directory: (Python 3.8.6 is Recommended)"),
                             s(u"PythonDirectory"));
    python.buttonObjectName = s(u"Button14");
    python.buttonCaption = s(u"Change...");
    d.fields = {python};
    d.helpButtonObjectName = s(u"Button9");
    d.helpButtonCaption = s(u"How to configure Argos Translate");
    d.keyFieldObjectName = s(u"Edit9");
    d.promptTitleKey = s(u"Python");
    return d;
}

WorkspaceDescription azure() {
    WorkspaceDescription d;
    d.engine = EngineId::Azure;
    d.displayName = s(u"Azure");
    d.pageObjectName = s(u"TabSheet3");
    d.tabCaption = s(u"Microsoft Azure API");
    d.iconName = s(u"engine-azure");
    d.fromBoxObjectName = s(u"ComboBox3");
    d.toBoxObjectName = s(u"ComboBox4");
    d.swapButtonObjectName = s(u"Button12");
    d.textPaneObjectName = s(u"Memo2");
    d.resultListObjectName = s(u"ListView2");
    d.paneMenuObjectName = s(u"PopupMenuMemo2");
    d.paneMenuItemObjectNames = {s(u"MenuItem1"),
                                 s(u"MenuItem3"),
                                 s(u"MenuItem4"),
                                 s(u"MenuItem5"),
                                 s(u"MenuItem6"),
                                 s(u"MenuItem8"),
                                 s(u"RighttoleftReadingorder2")};
    d.fromKey = s(u"AzureFrom");
    d.toKey = s(u"AzureTo");
    setLanguages(d);
    d.panelObjectName = s(u"Panel9");
    d.panelTitle = s(u"Microsoft Azure Credentials (Cognitive Services - Translator)");
    d.fields = {secretField(s(u"Edit5"), s(u"API Key:"), s(u"AzureKey")),
                textField(s(u"Edit4"), s(u"API Region:"), s(u"AzureRegion"), s(u"eastus"))};
    d.helpButtonObjectName = s(u"Button11");
    d.helpButtonCaption = s(u"How to get Azure API Key");
    d.keyFieldObjectName = s(u"Edit5");
    d.promptTitleKey = s(u"CREDENTIALS");
    return d;
}

WorkspaceDescription ibm() {
    WorkspaceDescription d;
    d.engine = EngineId::Ibm;
    d.displayName = s(u"IBM");
    d.pageObjectName = s(u"TabSheet2");
    d.tabCaption = s(u"IBM Cloud API");
    d.iconName = s(u"engine-ibm");
    d.fromBoxObjectName = s(u"ComboBox1");
    d.toBoxObjectName = s(u"ComboBox2");
    d.swapButtonObjectName = s(u"Button5");
    d.textPaneObjectName = s(u"Memo1");
    d.resultListObjectName = s(u"ListView1");
    d.paneMenuObjectName = s(u"PopupMenuMemo1");
    d.paneMenuItemObjectNames = {
        s(u"U1"), s(u"C1"), s(u"C2"), s(u"P1"), s(u"D1"), s(u"S1"), s(u"RighttoleftReadingorder1")};
    d.fromKey = s(u"IBMFrom");
    d.toKey = s(u"IBMTo");
    setLanguages(d);
    d.panelObjectName = s(u"Panel7");
    d.panelTitle = s(u"IBM Cloud Credentials (Language Translator)");
    d.fields = {secretField(s(u"Edit2"), s(u"API Key:"), s(u"IBMAPI")),
                textField(s(u"Edit1"), s(u"API URL:"), s(u"IBMURL"), s(u"https://"))};
    d.helpButtonObjectName = s(u"Button4");
    d.helpButtonCaption = s(u"How to get IBM Cloud API Key");
    d.keyFieldObjectName = s(u"Edit2");
    d.promptTitleKey = s(u"CREDENTIALS");
    return d;
}

WorkspaceDescription openAI() {
    WorkspaceDescription d;
    d.engine = EngineId::OpenAI;
    d.displayName = s(u"OpenAI");
    d.pageObjectName = s(u"TabSheet5");
    d.tabCaption = s(u"OpenAI API");
    d.iconName = s(u"engine-openai");
    d.fromBoxObjectName = s(u"ComboBox5");
    d.toBoxObjectName = s(u"ComboBox6");
    d.swapButtonObjectName = s(u"Button2");
    d.textPaneObjectName = s(u"Memo3");
    d.resultListObjectName = s(u"ListView3");
    d.paneMenuObjectName = s(u"PopupMenuMemo3");
    d.paneMenuItemObjectNames = {s(u"MenuItem9"),
                                 s(u"MenuItem11"),
                                 s(u"MenuItem12"),
                                 s(u"MenuItem13"),
                                 s(u"MenuItem14"),
                                 s(u"MenuItem16"),
                                 s(u"RighttoleftReadingorder3")};
    d.fromKey = s(u"OpenAIFrom");
    d.toKey = s(u"OpenAITo");
    setLanguages(d);
    d.panelObjectName = s(u"Panel1");
    d.panelTitle = s(u"OpenAI Credentials");
    d.panelLayout = WorkspaceDescription::PanelLayout::Form;

    Field model;
    model.kind = Field::Kind::Choice;
    model.objectName = s(u"ComboBox7");
    model.caption = s(u"Model:");
    model.key = s(u"OpenAIModel");
    model.choices = LanguageLists::openAIModels();
    model.defaultText = LanguageLists::defaultOpenAIModel();

    Field temperature =
        textField(s(u"Edit6"), s(u"Temperature:"), s(u"OpenAITemperature"), s(u"0.1"));
    temperature.hint = s(u"Randomness value must be between 0 and 1");

    Field tokens;
    tokens.kind = Field::Kind::Number;
    tokens.objectName = s(u"SpinEdit1");
    tokens.caption = s(u"Max Tokens:");
    tokens.key = s(u"OpenAITokens");
    numberRange(tokens);
    tokens.sideLabelObjectName = s(u"Label18");
    tokens.sideLabelInitialText = QString::fromLatin1(App::InitialWordsLabel);
    tokens.sideLabelText = [](int value) { return App::wordsLabel(value); };

    Field delay;
    delay.kind = Field::Kind::Number;
    delay.objectName = s(u"SpinEdit2");
    delay.caption = s(u"Delay (ms):");
    delay.key = s(u"OpenAIDelay");
    numberRange(delay);
    delay.sideLabelObjectName = s(u"Label20");
    delay.sideLabelInitialText = QString::fromLatin1(App::InitialRateLabel);
    delay.sideLabelHint = s(u"Requests Per Minute");
    delay.sideLabelText = [](int value) { return App::rateLabel(value); };

    d.fields = {secretField(s(u"Edit7"), s(u"API Key:"), s(u"OpenAIKey")), model, temperature,
                tokens, delay};
    d.helpButtonObjectName = s(u"Button1");
    d.helpButtonCaption = s(u"How to get OpenAI API Key");
    d.keyFieldObjectName = s(u"Edit7");
    d.promptTitleKey = s(u"CREDENTIALS");
    return d;
}

} // namespace

QList<WorkspaceDescription> standardWorkspaces() {
    return {argos(), azure(), ibm(), openAI()};
}

} // namespace Gui
