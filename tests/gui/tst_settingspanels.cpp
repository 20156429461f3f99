// The settings panels, the options menu and the language boxes against a real settings.ini:
// every change is in the file before the next event, start-up restores what the file holds
// (falling back to the defaults on values that do not fit), and refused writes are reported.

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

#include "app/credentialstore.h"
#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "batch/rowmodel.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "noticebar.h"
#include "workspacepage.h"

using Engines::EngineId;
using Gui::MainWindow;
using Gui::WorkspacePage;

// Receives the pages the window opens instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in arrival order; the help test checks both how many arrived and
    // which one came last.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by the name given as a string, "open", so
    // renaming it without changing that string means no URL is caught.
    void open(const QUrl &url) { urls.append(url); }
};

// Each test starts its own window against a settings file in a temporary data folder. It then
// reads the file back through a new SettingsStore, so a passing check proves the value reached the
// disk. init and cleanup reset the message hook, the file and the credentials between tests.
class SettingsPanelsTest : public QObject {
    Q_OBJECT

private slots:
    // This runs once, before any window exists, because the data folder and the keyring choice are
    // taken from the environment.
    void initTestCase();
    void init();
    void cleanup();

    void fieldChangeIsInTheFileAtOnce_data();
    void fieldChangeIsInTheFileAtOnce();
    void optionsMenuIsStored_data();
    void optionsMenuIsStored();
    void languageBoxStoresTheUsersChoiceOnly();
    void swapStoresBothSides_data();
    void swapStoresBothSides();
    void swapLeavesAutoDetectAlone();
    void restoresFromTheFile_data();
    void restoresFromTheFile();
    void restoreWritesBackOnlyWhatWasBroughtIntoRange();
    void refusedWriteIsReportedOncePerChange();
    void keyFieldsAreMaskedAndKeptOutOfSettings_data();
    void keyFieldsAreMaskedAndKeptOutOfSettings();
    void storedKeysAreRestored();
    void helpLinksOpenTheMakersPages();

private:
    QString settingsPath() const { return App::DataFolder::settingsFile(); }
    QString stored(const QString &key) const {
        return App::SettingsStore(settingsPath()).readString(key, QStringLiteral("<missing>"));
    }
    void writeSettingsFile(const QByteArray &content);
    void startWindow(bool restore = true);
    template <typename T> T *find(const QString &name) const {
        T *widget = m_window->findChild<T *>(name);
        if (!widget)
            qWarning("no %s", qPrintable(name));
        return widget;
    }

    QTemporaryDir m_dataDir;
    std::unique_ptr<MainWindow> m_window;
    QList<Gui::MessageRequest> m_messages;
};

void SettingsPanelsTest::initTestCase() {
    QVERIFY(m_dataDir.isValid());
    // Points the data folder at the temporary directory so no test touches a real user's settings.
    qputenv("MIRELUND_DATA_DIR", m_dataDir.path().toUtf8());
    // With the keyring off, keys go to credentials.ini in the data folder, which cleanup deletes
    // and the key-field test expects in its notice.
    qputenv("MIRELUND_KEYRING", "off");
    // Cleared so the help links resolve to the fixed URLs that helpLinksOpenTheMakersPages
    // compares against.
    qunsetenv("MIRELUND_HELP_HOST");
    // Unset so no key comes from the environment; storedKeysAreRestored expects the Edit5 key
    // field to stay empty.
    for (const char *name : {"MIRELUND_AZURE_KEY", "MIRELUND_IBM_KEY", "MIRELUND_OPENAI_KEY"})
        qunsetenv(name);
    // Canonical paths are compared so a symbolic link in either path does not fail the check. If
    // the folder were resolved elsewhere, every later test would write outside the temporary
    // directory.
    QCOMPARE(QDir(App::DataFolder::path()).canonicalPath(), QDir(m_dataDir.path()).canonicalPath());
}

void SettingsPanelsTest::init() {
    m_messages.clear();
    // Each message box request is recorded instead of shown and answered with Ok, so nothing modal
    // blocks the test. Tests then assert on how many were raised and what they said.
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return QMessageBox::Ok;
    });
}

void SettingsPanelsTest::cleanup() {
    // The window goes first, while the hook is still set, so anything it raises while closing is
    // recorded rather than shown.
    m_window.reset();
    Gui::setMessageHook({});
    // The path is removed both as a file and as a folder, because
    // refusedWriteIsReportedOncePerChange puts a folder where the file should be.
    QFile::remove(settingsPath());
    QDir(settingsPath()).removeRecursively();
    // Every credential key is blanked so a key typed or stored in one test is not restored in the
    // next.
    for (const QString &key : App::CredentialStore::keyNames())
        App::CredentialStore::instance().setValue(key, QString());
    QFile::remove(App::DataFolder::path() + QStringLiteral("credentials.ini"));
}

// QVERIFY here returns only from this helper, not from the calling test. The QFile destructor
// closes the file, so the content is on disk before startWindow reads it.
void SettingsPanelsTest::writeSettingsFile(const QByteArray &content) {
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every caller in this file uses the default, so restoreSettings always runs against the shared
// store. Triggering Settings1 then opens the settings panels the way a user would, before any
// field is touched.
void SettingsPanelsTest::startWindow(bool restore) {
    m_window = std::make_unique<MainWindow>();
    if (restore)
        m_window->restoreSettings(App::SettingsStore::instance());
    m_window->show();
    m_window->findChild<QAction *>(QStringLiteral("Settings1"))->trigger();
}

void SettingsPanelsTest::fieldChangeIsInTheFileAtOnce_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed"); // keys to type; "@up" / "@down" press an arrow key
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label"); // objectName=text of a label that follows, or empty

    QTest::newRow("IBM URL") << "Edit1"
                             << "x.example"
                             << "IBMURL"
                             << "https://x.example"
                             << "";
    QTest::newRow("Azure region") << "Edit4"
                                  << "2"
                                  << "AzureRegion"
                                  << "eastus2"
                                  << "";
    // The text field stores whatever is typed after its default "0.1", letters included.
    QTest::newRow("temperature, not checked") << "Edit6"
                                              << "abc"
                                              << "OpenAITemperature"
                                              << "0.1abc"
                                              << "";
    QTest::newRow("Python folder") << "Edit9"
                                   << "/opt/python"
                                   << "PythonDirectory"
                                   << "/opt/python"
                                   << "";
    QTest::newRow("model, typed") << "ComboBox7"
                                  << "x"
                                  << "OpenAIModel"
                                  << "gpt-4o-minix"
                                  << "";
    QTest::newRow("model, chosen") << "ComboBox7"
                                   << "@down"
                                   << "OpenAIModel"
                                   << "gpt-4-turbo"
                                   << "";
    // 1000 tokens shows 750 words by default, so one step up must update the label to 751.
    QTest::newRow("tokens") << "SpinEdit1"
                            << "@up"
                            << "OpenAITokens"
                            << "1001"
                            << "Label18=751 words";
    // The delay starts at 100, shown as 600 RPM. One step down gives 99 and 606 RPM. Both pairs
    // match 60000 divided by the delay, rounded down.
    QTest::newRow("delay") << "SpinEdit2"
                           << "@down"
                           << "OpenAIDelay"
                           << "99"
                           << "Label20=606 RPM";
    QTest::newRow("Azure requests at once") << "SpinEditAzureParallel"
                                            << "@up"
                                            << "AzureParallel"
                                            << "5"
                                            << "";
    // The default of 4 (see restoresFromTheFile_data) becomes 3 with one step down.
    QTest::newRow("IBM requests at once") << "SpinEditIBMParallel"
                                          << "@down"
                                          << "IBMParallel"
                                          << "3"
                                          << "";
    QTest::newRow("OpenAI requests at once") << "SpinEditOpenAIParallel"
                                             << "@up"
                                             << "OpenAIParallel"
                                             << "5"
                                             << "";
}

void SettingsPanelsTest::fieldChangeIsInTheFileAtOnce() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, label);

    startWindow();
    // Start-up with no file must not create one. Whatever the file holds afterwards therefore
    // comes only from this row's key event.
    QVERIFY(!QFile::exists(settingsPath()));
    auto *widget = find<QWidget>(field);
    QVERIFY(widget);
    QWidget *target = widget;
    // Text for an editable combo box goes into its line edit. "@down" goes to the box itself so
    // that it moves the selection.
    if (auto *box = qobject_cast<QComboBox *>(widget); box && typed != QStringLiteral("@down"))
        target = box->lineEdit();
    // Moves the cursor to the end without selecting, so typed keys append to the default text
    // instead of replacing it.
    if (auto *line = qobject_cast<QLineEdit *>(target))
        line->end(false);
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        target = spin;

    if (typed == QStringLiteral("@up"))
        QTest::keyClick(target, Qt::Key_Up);
    else if (typed == QStringLiteral("@down"))
        QTest::keyClick(target, Qt::Key_Down);
    else
        QTest::keyClicks(target, typed);

    // No event loop runs between the key event and this read, so the value must be written to the
    // file within the handling of that one event.
    QCOMPARE(stored(key), value);
    if (!label.isEmpty()) {
        // The label column has the form name=text, split on '=', so the expected label text must
        // not contain a '=' of its own.
        const QStringList parts = label.split(u'=');
        QCOMPARE(find<QLabel>(parts.at(0))->text(), parts.at(1));
    }
    // An empty list means the write raised no error message.
    QVERIFY(m_messages.isEmpty());
}

// The three line-ending actions behave as one exclusive group: choosing CR only and then CR LF
// stores "1310". The preserve action toggles, so two triggers store "OFF".
void SettingsPanelsTest::optionsMenuIsStored_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF only") << QStringList{"Chr10Only1"} << "LineEndings"
                             << "10";
    QTest::newRow("CR only") << QStringList{"Chr13Only1"} << "LineEndings"
                             << "13";
    QTest::newRow("back to CR LF") << QStringList{"Chr13Only1", "Chr13Chr101"} << "LineEndings"
                                   << "1310";
    QTest::newRow("preserve on") << QStringList{"PreserveEmptyLines1"} << "PreserveEmptyLines"
                                 << "ON";
    QTest::newRow("preserve off") << QStringList{"PreserveEmptyLines1", "PreserveEmptyLines1"}
                                  << "PreserveEmptyLines"
                                  << "OFF";
}

void SettingsPanelsTest::optionsMenuIsStored() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, key);
    QFETCH(QString, value);
    startWindow();
    for (const QString &name : clicks)
        find<QAction>(name)->trigger();
    QCOMPARE(stored(key), value);
}

// Languages set by code must leave both the file and the column captions alone. A user's choice is
// stored at once, and only for the side that changed.
void SettingsPanelsTest::languageBoxStoresTheUsersChoiceOnly() {
    startWindow();
    WorkspacePage *azure = m_window->workspace(EngineId::Azure);
    m_window->setActiveWorkspace(EngineId::Azure);

    // Chosen by code (command line, start-up): not stored, captions untouched.
    azure->selectLanguages(33, 29);
    // Whatever index pair selectLanguages is given, the test only relies on the From box then
    // showing German [de].
    QCOMPARE(azure->fromEntry(), QStringLiteral("German [de]"));
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(azure->rows()->columnCaption(0), QStringLiteral("From"));

    // Chosen by the user: stored at once and the captions follow, in either view.
    auto *from = find<QComboBox>(QStringLiteral("ComboBox3"));
    // One step down from German moves to Greek. Only AzureFrom is stored, yet both captions
    // update, and the To caption shows the current To entry, French, which is still unstored.
    QTest::keyClick(from, Qt::Key_Down);
    QCOMPARE(stored(QStringLiteral("AzureFrom")), QStringLiteral("Greek [el]"));
    QCOMPARE(azure->rows()->columnCaption(0), QStringLiteral("Greek [el]"));
    QCOMPARE(azure->rows()->columnCaption(1), QStringLiteral("French [fr]"));
    QCOMPARE(stored(QStringLiteral("AzureTo")), QStringLiteral("<missing>"));

    auto *to = find<QComboBox>(QStringLiteral("ComboBox4"));
    // One step up from French moves to Finnish, which stores AzureTo and renames the second
    // column.
    QTest::keyClick(to, Qt::Key_Up);
    QCOMPARE(stored(QStringLiteral("AzureTo")), QStringLiteral("Finnish [fi]"));
    QCOMPARE(azure->rows()->columnCaption(1), QStringLiteral("Finnish [fi]"));
}

// Each row names an engine's swap button and its two settings keys. In the OpenAI row the From
// list has one extra first entry, "Auto Detect", so the same language sits one index lower in the
// To list.
void SettingsPanelsTest::swapStoresBothSides_data() {
    QTest::addColumn<EngineId>("engine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("fromKey");
    QTest::addColumn<QString>("toKey");
    QTest::newRow("argos") << EngineId::Argos << "Button13"
                           << "ArgosFrom"
                           << "ArgosTo";
    QTest::newRow("azure") << EngineId::Azure << "Button12"
                           << "AzureFrom"
                           << "AzureTo";
    QTest::newRow("ibm") << EngineId::Ibm << "Button5"
                         << "IBMFrom"
                         << "IBMTo";
    QTest::newRow("openai, From list one longer") << EngineId::OpenAI << "Button2"
                                                  << "OpenAIFrom"
                                                  << "OpenAITo";
}

void SettingsPanelsTest::swapStoresBothSides() {
    QFETCH(EngineId, engine);
    QFETCH(QString, button);
    QFETCH(QString, fromKey);
    QFETCH(QString, toKey);

    // No file is restored, so each engine starts from its defaults. The expected results after the
    // swap imply From English and To Japanese.
    startWindow();
    WorkspacePage *page = m_window->workspace(engine);
    const int fromBefore = page->fromBox()->currentIndex();
    QTest::mouseClick(find<QWidget>(button), Qt::LeftButton);

    QCOMPARE(page->fromEntry(), QStringLiteral("Japanese [ja]"));
    QCOMPARE(page->toEntry(), QStringLiteral("English [en]"));
    QCOMPARE(stored(fromKey), QStringLiteral("Japanese [ja]"));
    QCOMPARE(stored(toKey), QStringLiteral("English [en]"));
    QCOMPARE(page->rows()->columnCaption(0), QStringLiteral("Japanese [ja]"));
    QCOMPARE(page->rows()->columnCaption(1), QStringLiteral("English [en]"));
    // The position rule: From takes the To position plus the From list's extra entries.
    const int offset = engine == EngineId::OpenAI ? 1 : 0;
    QCOMPARE(page->toBox()->currentIndex(), fromBefore - offset);

    // A second click swaps back and rewrites both keys, so a swap always stores both sides, not
    // only the side that changed.
    QTest::mouseClick(find<QWidget>(button), Qt::LeftButton);
    QCOMPARE(stored(fromKey), QStringLiteral("English [en]"));
    QCOMPARE(stored(toKey), QStringLiteral("Japanese [ja]"));
}

// When From is Auto Detect, swapping leaves From as it is and stores nothing for To. The To list
// never offers Auto Detect.
void SettingsPanelsTest::swapLeavesAutoDetectAlone() {
    startWindow();
    WorkspacePage *openAI = m_window->workspace(EngineId::OpenAI);
    auto *from = find<QComboBox>(QStringLiteral("ComboBox5"));
    QCOMPARE(from->itemText(0), QStringLiteral("Auto Detect"));
    // Home selects entry 0, Auto Detect, which is a user choice and so is stored.
    QTest::keyClick(from, Qt::Key_Home);
    QCOMPARE(stored(QStringLiteral("OpenAIFrom")), QStringLiteral("Auto Detect"));

    QTest::mouseClick(find<QWidget>(QStringLiteral("Button2")), Qt::LeftButton);
    QCOMPARE(openAI->fromEntry(), QStringLiteral("Auto Detect"));
    QCOMPARE(openAI->toEntry(), QStringLiteral("Japanese [ja]"));
    QCOMPARE(stored(QStringLiteral("OpenAITo")), QStringLiteral("<missing>"));
    auto *to = find<QComboBox>(QStringLiteral("ComboBox6"));
    QCOMPARE(to->findText(QStringLiteral("Auto Detect")), -1);
}

// The rows cover three cases. With no file, each control shows its default. A readable value is
// shown as written. Unreadable or unknown values fall back to the default, and numbers outside the
// range are clamped: tokens 0 becomes 1, delay 9999999999 becomes 100, and 99 parallel requests
// become 16. Section and key names match regardless of case, but PreserveEmptyLines turns on only
// for the exact text "ON".
void SettingsPanelsTest::restoresFromTheFile_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("shows");

    QTest::newRow("no file: IBM URL") << QByteArray() << "Edit1"
                                      << "https://";
    QTest::newRow("no file: region") << QByteArray() << "Edit4"
                                     << "eastus";
    QTest::newRow("no file: tokens") << QByteArray() << "SpinEdit1"
                                     << "1000";
    QTest::newRow("no file: words") << QByteArray() << "Label18"
                                    << "750 Words";
    QTest::newRow("no file: rate") << QByteArray() << "Label20"
                                   << "600 RPM";
    QTest::newRow("no file: line endings") << QByteArray() << "Chr13Chr101"
                                           << "checked";
    QTest::newRow("no file: preserve") << QByteArray() << "PreserveEmptyLines1"
                                       << "unchecked";
    QTest::newRow("empty region stays empty") << QByteArray("[Settings]\nAzureRegion=\n") << "Edit4"
                                              << "";
    QTest::newRow("IBM URL") << QByteArray("[Settings]\nIBMURL=https://ibm.example\n") << "Edit1"
                             << "https://ibm.example";
    QTest::newRow("key names ignore case")
        << QByteArray("[settings]\nazureregion=westeurope\n") << "Edit4"
        << "westeurope";
    QTest::newRow("LF only") << QByteArray("[Settings]\nLineEndings=10\n") << "Chr10Only1"
                             << "checked";
    QTest::newRow("unknown line ending")
        << QByteArray("[Settings]\nLineEndings=xyz\n") << "Chr13Chr101"
        << "checked";
    QTest::newRow("preserve needs exact ON")
        << QByteArray("[Settings]\nPreserveEmptyLines=on\n") << "PreserveEmptyLines1"
        << "unchecked";
    QTest::newRow("preserve ON") << QByteArray("[Settings]\nPreserveEmptyLines=ON\n")
                                 << "PreserveEmptyLines1"
                                 << "checked";
    // A model name missing from the list is still shown as the combo box's text rather than being
    // replaced.
    QTest::newRow("model not in the list")
        << QByteArray("[Settings]\nOpenAIModel=my-local-model\n") << "ComboBox7"
        << "my-local-model";
    QTest::newRow("tokens not a number")
        << QByteArray("[Settings]\nOpenAITokens=abc\n") << "SpinEdit1"
        << "1000";
    QTest::newRow("tokens below range") << QByteArray("[Settings]\nOpenAITokens=0\n") << "SpinEdit1"
                                        << "1";
    QTest::newRow("tokens change the words label")
        << QByteArray("[Settings]\nOpenAITokens=2000\n") << "Label18"
        << "1500 words";
    // A delay of 0 shows a fixed text instead of a rate.
    QTest::newRow("delay 0") << QByteArray("[Settings]\nOpenAIDelay=0\n") << "Label20"
                             << "No rate limit";
    QTest::newRow("delay above range")
        << QByteArray("[Settings]\nOpenAIDelay=9999999999\n") << "SpinEdit2"
        << "100";
    QTest::newRow("no file: requests at once") << QByteArray() << "SpinEditAzureParallel"
                                               << "4";
    QTest::newRow("requests at once")
        << QByteArray("[Settings]\nOpenAIParallel=8\n") << "SpinEditOpenAIParallel"
        << "8";
    QTest::newRow("requests at once above range")
        << QByteArray("[Settings]\nIBMParallel=99\n") << "SpinEditIBMParallel"
        << "16";
    // A language must match an entry's text exactly, apart from letter case. The near miss in the
    // next row falls back to the default, Japanese [ja].
    QTest::newRow("language, exact text")
        << QByteArray("[Settings]\nAzureTo=Uzbek (Latin [uz]\n") << "ComboBox4"
        << "Uzbek (Latin [uz]";
    QTest::newRow("language, unmatched text")
        << QByteArray("[Settings]\nAzureTo=Uzbek (Latin) [uz]\n") << "ComboBox4"
        << "Japanese [ja]";
    QTest::newRow("language, letter case differs")
        << QByteArray("[Settings]\nIBMFrom=english [en]\n") << "ComboBox1"
        << "English [en]";
    QTest::newRow("OpenAI Auto Detect")
        << QByteArray("[Settings]\nOpenAIFrom=Auto Detect\n") << "ComboBox5"
        << "Auto Detect";
    QTest::newRow("Argos") << QByteArray("[Settings]\nArgosFrom=Chinese [zh]\n") << "ComboBox8"
                           << "Chinese [zh]";
}

void SettingsPanelsTest::restoresFromTheFile() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, widget);
    QFETCH(QString, shows);

    // An empty ini column means no file at all, not an empty file.
    if (!ini.isEmpty())
        writeSettingsFile(ini);
    startWindow();

    QObject *object = m_window->findChild<QObject *>(widget);
    QVERIFY2(object, qPrintable(widget));
    // The expected value is checked according to the control's type. An action is compared as
    // "checked" or "unchecked".
    if (auto *a = qobject_cast<QAction *>(object))
        QCOMPARE(a->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked"), shows);
    else if (auto *line = qobject_cast<QLineEdit *>(object))
        QCOMPARE(line->text(), shows);
    else if (auto *spin = qobject_cast<QSpinBox *>(object))
        QCOMPARE(QString::number(spin->value()), shows);
    else if (auto *box = qobject_cast<QComboBox *>(object))
        QCOMPARE(box->currentText(), shows);
    else if (auto *label = qobject_cast<QLabel *>(object))
        QCOMPARE(label->text(), shows);
    else
        QFAIL("unexpected control");

    // Nothing restored is stored again, and a missing file is not created.
    if (ini.isEmpty()) {
        // A byte-for-byte comparison proves restoring wrote nothing back. Rows whose value was
        // clamped are skipped, because restore stores the clamped value again (see the next test).
        QVERIFY(!QFile::exists(settingsPath()));
    } else if (!ini.contains("OpenAITokens=0") && !ini.contains("9999999999") &&
               !ini.contains("Parallel=99")) {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini);
    }
    QVERIFY(m_messages.isEmpty());
}

// Restore writes back the clamped token count, 0 becoming 1. It keeps keys it did not change, such
// as the region. A delay that is not a number shows the default 100, and its stored value is not
// checked here.
void SettingsPanelsTest::restoreWritesBackOnlyWhatWasBroughtIntoRange() {
    writeSettingsFile("[Settings]\nOpenAITokens=0\nOpenAIDelay=abc\nAzureRegion=westus\n");
    startWindow();
    QCOMPARE(stored(QStringLiteral("OpenAITokens")), QStringLiteral("1"));
    QCOMPARE(find<QSpinBox>(QStringLiteral("SpinEdit2"))->value(), 100);
    QCOMPARE(stored(QStringLiteral("AzureRegion")), QStringLiteral("westus"));
}

// Each change tries to write the file, raises one Critical message naming the path, and still
// keeps the new value in its control.
void SettingsPanelsTest::refusedWriteIsReportedOncePerChange() {
    startWindow();
    // A folder where the file should be: every write of the file fails, even for root.
    QVERIFY(QDir().mkpath(settingsPath()));
    const QString expected = QStringLiteral("Unable to write to ") + settingsPath();

    auto *region = find<QLineEdit>(QStringLiteral("Edit4"));
    region->end(false);
    QTest::keyClick(region, Qt::Key_A);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.at(0).icon, QMessageBox::Critical);
    QCOMPARE(m_messages.at(0).text, expected);
    QCOMPARE(region->text(), QStringLiteral("eastusa"));

    QTest::keyClick(region, Qt::Key_B);
    QCOMPARE(m_messages.size(), 2);
    QCOMPARE(region->text(), QStringLiteral("eastusab"));

    // The combo box still moves to the next entry even though storing it fails.
    QTest::keyClick(find<QComboBox>(QStringLiteral("ComboBox9")), Qt::Key_Down);
    QCOMPARE(m_messages.size(), 3);
    QCOMPARE(find<QComboBox>(QStringLiteral("ComboBox9"))->currentIndex(), 38);

    find<QAction>(QStringLiteral("Chr10Only1"))->trigger();
    QCOMPARE(m_messages.size(), 4);
    QVERIFY(find<QAction>(QStringLiteral("Chr10Only1"))->isChecked());
    QCOMPARE(m_messages.at(3).text, expected);

    // Once the file can be written again, the next change goes through.
    QVERIFY(QDir(settingsPath()).removeRecursively());
    QTest::keyClick(region, Qt::Key_C);
    QCOMPARE(m_messages.size(), 4);
    QCOMPARE(stored(QStringLiteral("AzureRegion")), QStringLiteral("eastusabc"));
}

// The https handler catches the pages instead of a browser. F1 reaches the window only once it is
// active, hence the wait.
void SettingsPanelsTest::helpLinksOpenTheMakersPages() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    startWindow();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    QTest::keyClick(m_window.get(), Qt::Key_F1);
    // F1 opens the help page. Each of the four buttons then opens the same page, giving five URLs
    // in total.
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.at(0), QUrl(QStringLiteral("https://www.telvaro.com/help/mirelund/")));

    const QStringList helpButtons{QStringLiteral("Button9"), QStringLiteral("Button11"),
                                  QStringLiteral("Button4"), QStringLiteral("Button1")};
    for (const QString &name : helpButtons) {
        m_window->findChild<QPushButton *>(name)->click();
        QCOMPARE(catcher.urls.last(),
                 QUrl(QStringLiteral("https://www.telvaro.com/blog/how-to-use-mirelund/")));
    }
    QCOMPARE(catcher.urls.size(), 5);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void SettingsPanelsTest::keyFieldsAreMaskedAndKeptOutOfSettings_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::newRow("Azure") << "Edit5"
                           << "AzureKey";
    QTest::newRow("IBM") << "Edit2"
                         << "IBMAPI";
    QTest::newRow("OpenAI") << "Edit7"
                            << "OpenAIKey";
}

// A typed key goes to the credential store and never into the settings file, which is not even
// created. Without a keyring there is no message box; the notice bar on the field's own page names
// credentials.ini and never shows the key.
void SettingsPanelsTest::keyFieldsAreMaskedAndKeptOutOfSettings() {
    QFETCH(QString, field);
    QFETCH(QString, key);

    startWindow();
    auto *edit = find<QLineEdit>(field);
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QTest::keyClicks(edit, QStringLiteral("k3y"));

    QCOMPARE(App::CredentialStore::instance().value(key), QStringLiteral("k3y"));
    QCOMPARE(stored(key), QStringLiteral("<missing>"));
    QVERIFY(!QFile::exists(settingsPath()));
    // Without a keyring the user is told once where the keys are kept: above the tab's
    // languages, with no box to stop the typing after its first key.
    QVERIFY(m_messages.isEmpty());
    Gui::NoticeBar *notice = nullptr;
    // The notice is looked up on whichever page contains the field, because each engine's page has
    // its own bar.
    for (Gui::WorkspacePage *page : m_window->workspaces())
        if (page->isAncestorOf(edit))
            notice = page->noticeBar();
    QVERIFY(notice);
    QVERIFY(!notice->isHidden());
    QVERIFY(notice->text().contains(QStringLiteral("credentials.ini")));
    QVERIFY(!notice->text().contains(QStringLiteral("k3y")));

    // The reveal action belongs to the field and is named after it. Triggering it switches between
    // plain and masked text.
    auto *reveal = edit->findChild<QAction *>(field + QStringLiteral("Reveal"));
    QVERIFY(reveal);
    reveal->trigger();
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    reveal->trigger();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
}

// The key is stored before the window starts, and restoreCredentials is called explicitly after
// startWindow. Only the OpenAI field should be filled, and the page must report the same value
// through fieldValue.
void SettingsPanelsTest::storedKeysAreRestored() {
    QVERIFY(App::CredentialStore::instance().setValue(QStringLiteral("OpenAIKey"),
                                                      QStringLiteral("sk-stored")));
    App::CredentialStore::instance().takeNoticeFile();
    startWindow();
    m_window->restoreCredentials(App::CredentialStore::instance());
    QCOMPARE(find<QLineEdit>(QStringLiteral("Edit7"))->text(), QStringLiteral("sk-stored"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("Edit5"))->text(), QString());
    QCOMPARE(m_window->workspace(EngineId::OpenAI)->fieldValue(QStringLiteral("OpenAIKey")),
             QStringLiteral("sk-stored"));
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(SettingsPanelsTest)
#include "tst_settingspanels.moc"
