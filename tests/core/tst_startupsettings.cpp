/*
 * Checks how StartupSettings::read turns a settings file into the values the program starts with.
 * Each read row writes a [Settings] section through iniWith, reads it with a SettingsStore, and
 * flattens the result with described into text keyed by name. A row therefore lists only the keys
 * it is about, and the rest go unchecked. Language choices are judged by what the engine's
 * LanguageBoxes would show, not by the raw text. Values that read changes from their stored form
 * are collected in writeBack, and writeBackSettles shows that writing them and reading again
 * yields the same values with nothing more to write.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "engines/languageboxes.h"
#include "engines/languagelists.h"

using App::StartupSettings;
using Engines::EngineId;
using Engines::LanguageLists;

namespace {

// The entry the engine's box shows once the stored choice is applied.
QString entry(EngineId engine, bool to, const StartupSettings &s) {
    const Engines::LanguageBoxes boxes = Engines::LanguageBoxes::stored(engine, s);
    const QString shown = to ? boxes.toEntry() : boxes.fromEntry();
    return shown.isEmpty() ? QStringLiteral("<none>") : shown;
}

// Every value of the start-up read as text, so one table row can state just what it is about.
QMap<QString, QString> described(const StartupSettings &s) {
    // The writeBack pairs become key=value texts joined by ';' in their order, so the order of
    // write-back is part of what is compared.
    QStringList writeBack;
    for (const auto &[key, value] : s.writeBack)
        writeBack << key + u'=' + value;
    // Booleans become on or off and numbers become decimal text. The Apertium entries come
    // straight from languageEntries rather than through an engine's boxes.
    return {
        {"preserveEmptyLines", s.preserveEmptyLines ? "on" : "off"},
        {"lineEndings", App::lineEndingSetting(s.lineEnding)},
        {"ibmUrl", s.ibmUrl},
        {"azureRegion", s.azureRegion},
        {"openAIModel", s.openAIModel},
        {"openAITemperature", s.openAITemperature},
        {"tokens", QString::number(s.openAITokens)},
        {"tokensLabel", s.tokensLabel},
        {"delay", QString::number(s.openAIDelay)},
        {"delayLabel", s.delayLabel},
        {"pythonDirectory", s.pythonDirectory},
        {"ibmFrom", entry(EngineId::Ibm, false, s)},
        {"ibmTo", entry(EngineId::Ibm, true, s)},
        {"azureFrom", entry(EngineId::Azure, false, s)},
        {"azureTo", entry(EngineId::Azure, true, s)},
        {"openAIFrom", entry(EngineId::OpenAI, false, s)},
        {"openAITo", entry(EngineId::OpenAI, true, s)},
        {"argosFrom", entry(EngineId::Argos, false, s)},
        {"argosTo", entry(EngineId::Argos, true, s)},
        {"apertiumFrom", s.languageEntries.value("ApertiumFrom")},
        {"apertiumTo", s.languageEntries.value("ApertiumTo")},
        {"apertiumMarkUnknown", s.apertiumMarkUnknown ? "on" : "off"},
        {"azureEndpoint", s.azureEndpoint},
        {"openAIEndpoint", s.openAIEndpoint},
        {"feedbackUrl", s.feedbackUrl},
        {"updateUrl", s.updateUrl},
        {"helpHost", s.helpHost},
        {"writeBack", writeBack.join(u';')},
    };
}

using Expected = QMap<QString, QString>;

} // namespace

class TestStartupSettings : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // A null array leaves no file at all. Any other array, even an empty one, is written after a
    // [Settings] header with CRLF, so the empty-file row still has the section.
    QString iniWith(const QByteArray &lines) {
        const QString path = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile::remove(path);
        if (!lines.isNull()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write("[Settings]\r\n" + lines);
        }
        return path;
    }

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("lines"); // null: no settings file at all
        QTest::addColumn<Expected>("expected");

        // These are the values read gives when nothing is stored. The label defaults are fixed
        // texts: 750 Words has a capital W, unlike wordsLabel's 750 words.
        const Expected defaults{
            {"preserveEmptyLines", "off"},
            {"lineEndings", "1310"},
            {"ibmUrl", "https://"},
            {"azureRegion", "eastus"},
            {"openAIModel", "gpt-4o-mini"},
            {"openAITemperature", "0.1"},
            {"tokens", "1000"},
            {"tokensLabel", "750 Words"},
            {"delay", "100"},
            {"delayLabel", "600 RPM"},
            {"pythonDirectory", ""},
            {"ibmFrom", "English [en]"},
            {"ibmTo", "Japanese [ja]"},
            {"azureFrom", "English [en]"},
            {"azureTo", "Japanese [ja]"},
            {"openAIFrom", "English [en]"},
            {"openAITo", "Japanese [ja]"},
            {"argosFrom", "English [en]"},
            {"argosTo", "Japanese [ja]"},
            {"apertiumFrom", ""},
            {"apertiumTo", ""},
            {"apertiumMarkUnknown", "off"},
            {"azureEndpoint", "https://api.cognitive.microsofttranslator.com"},
            {"openAIEndpoint", "https://api.openai.com"},
            {"feedbackUrl", "https://www.telvaro.com/php/feedback.php"},
            {"updateUrl", "https://www.telvaro.com/mirelund/update.json"},
            {"helpHost", "https://www.telvaro.com"},
            {"writeBack", ""},
        };
        QTest::newRow("no file") << QByteArray() << defaults;
        QTest::newRow("empty file") << QByteArray("") << defaults;
        // A region that is present but empty stays empty rather than becoming eastus, and nothing
        // is written back.
        QTest::newRow("region present but empty")
            << QByteArray("AzureRegion=\r\n") << Expected{{"azureRegion", ""}, {"writeBack", ""}};
        QTest::newRow("line endings 1310")
            << QByteArray("LineEndings=1310\r\n") << Expected{{"lineEndings", "1310"}};
        // Only 1310, 10 and 13 are accepted and other text falls back to 1310; the key matches in
        // any case, as lineendings shows.
        QTest::newRow("line endings xyz")
            << QByteArray("LineEndings=xyz\r\n") << Expected{{"lineEndings", "1310"}};
        QTest::newRow("line endings 10")
            << QByteArray("LineEndings=10\r\n") << Expected{{"lineEndings", "10"}};
        QTest::newRow("line endings 13")
            << QByteArray("lineendings=13\r\n") << Expected{{"lineEndings", "13"}};
        // PreserveEmptyLines is on only for the exact text ON; lower-case on reads as off.
        QTest::newRow("preserve ON")
            << QByteArray("PreserveEmptyLines=ON\r\n") << Expected{{"preserveEmptyLines", "on"}};
        QTest::newRow("preserve on is not ON")
            << QByteArray("PreserveEmptyLines=on\r\n") << Expected{{"preserveEmptyLines", "off"}};
        // A stored language entry must match a list entry exactly, case included; an unknown one
        // leaves the engine's default.
        QTest::newRow("language in other case matches nothing")
            << QByteArray("IBMFrom=english [en]\r\n") << Expected{{"ibmFrom", "English [en]"}};
        // Odd punctuation is no obstacle when the entry is in the list, and setting AzureTo leaves
        // AzureFrom at its default.
        QTest::newRow("entry with odd bracket")
            << QByteArray("AzureTo=Uzbek (Latin [uz]\r\n")
            << Expected{{"azureTo", "Uzbek (Latin [uz]"}, {"azureFrom", "English [en]"}};
        // Each engine reads only its own From and To keys; AzureTo stays at its default when only
        // AzureFrom is set.
        QTest::newRow("each engine its own keys")
            << QByteArray("OpenAIFrom=Auto Detect\r\nArgosTo=German [de]\r\nIBMTo=French "
                          "[fr]\r\nAzureFrom=Turkish [tr]\r\n")
            << Expected{{"openAIFrom", "Auto Detect"},
                        {"argosTo", "German [de]"},
                        {"ibmTo", "French [fr]"},
                        {"azureFrom", "Turkish [tr]"},
                        {"azureTo", "Japanese [ja]"}};
        // Auto Detect is accepted as a source but not as a target, so the target keeps its
        // default.
        QTest::newRow("Auto Detect is no target")
            << QByteArray("OpenAITo=Auto Detect\r\n") << Expected{{"openAITo", "Japanese [ja]"}};
        // Text that is not a number leaves the default tokens and label and writes nothing back.
        QTest::newRow("tokens abc")
            << QByteArray("OpenAITokens=abc\r\n")
            << Expected{{"tokens", "1000"}, {"tokensLabel", "750 Words"}, {"writeBack", ""}};
        // Tokens below 1 are raised to 1, and the corrected value is queued for writing back.
        QTest::newRow("tokens 0 becomes 1 and is written back")
            << QByteArray("OpenAITokens=0\r\n")
            << Expected{
                   {"tokens", "1"}, {"tokensLabel", "1 words"}, {"writeBack", "OpenAITokens=1"}};
        // A hex value in range is still written back, in decimal, because the stored text 0x10
        // differs from the 16 kept.
        QTest::newRow("tokens hex")
            << QByteArray("OpenAITokens=0x10\r\n")
            << Expected{
                   {"tokens", "16"}, {"tokensLabel", "12 words"}, {"writeBack", "OpenAITokens=16"}};
        // The upper limit is 999999999, so 2000000000 is cut down to it.
        QTest::newRow("tokens above range") << QByteArray("OpenAITokens=2000000000\r\n")
                                            << Expected{{"tokens", "999999999"},
                                                        {"tokensLabel", "750000000 words"},
                                                        {"writeBack", "OpenAITokens=999999999"}};
        // An in-range decimal value is kept as stored and not written back; 1001 tokens give 751
        // words.
        QTest::newRow("tokens stored as they stay")
            << QByteArray("OpenAITokens=1001\r\n")
            << Expected{{"tokens", "1001"}, {"tokensLabel", "751 words"}, {"writeBack", ""}};
        QTest::newRow("delay 0") << QByteArray("OpenAIDelay=0\r\n")
                                 << Expected{{"delay", "0"},
                                             {"delayLabel", "No rate limit"},
                                             {"writeBack", ""}};
        // Negative delays become 0 and are written back.
        QTest::newRow("delay negative")
            << QByteArray("OpenAIDelay=-4\r\n")
            << Expected{
                   {"delay", "0"}, {"delayLabel", "No rate limit"}, {"writeBack", "OpenAIDelay=0"}};
        QTest::newRow("delay not a number")
            << QByteArray("OpenAIDelay=fast\r\n")
            << Expected{{"delay", "100"}, {"delayLabel", "600 RPM"}, {"writeBack", ""}};
        // Write-back lists tokens before delay even though the file gives the delay first. -1
        // tokens become 1, and a delay of 0x7 becomes 7, which shows as 8571 RPM.
        QTest::newRow("both spin fields written back in order")
            << QByteArray("OpenAIDelay=0x7\r\nOpenAITokens=-1\r\n")
            << Expected{{"delayLabel", "8571 RPM"}, {"writeBack", "OpenAITokens=1;OpenAIDelay=7"}};
        // These texts are taken as stored with no check: an empty IBMURL stays empty and a
        // temperature that is not a number is kept.
        QTest::newRow("texts taken as stored")
            << QByteArray("IBMURL=\r\nOpenAIModel=my-local-model\r\nOpenAITemperature=hot\r\n"
                          "PythonDirectory=/opt/venv/bin\r\n")
            << Expected{{"ibmUrl", ""},
                        {"openAIModel", "my-local-model"},
                        {"openAITemperature", "hot"},
                        {"pythonDirectory", "/opt/venv/bin"},
                        {"writeBack", ""}};
        // Apertium entries are kept as text. An endpoint of only spaces is trimmed to empty by the
        // file and replaced by the default address, while HelpHost takes any address.
        QTest::newRow("apertium and addresses")
            << QByteArray("ApertiumFrom=English [en]\r\nApertiumTo=Spanish [es]\r\n"
                          "ApertiumMarkUnknown=ON\r\nAzureEndpoint=https://api.cognitive."
                          "microsofttranslator.us\r\nOpenAIEndpoint=  \r\n"
                          "HelpHost=http://127.0.0.1:8080\r\n")
            << Expected{{"apertiumFrom", "English [en]"},
                        {"apertiumTo", "Spanish [es]"},
                        {"apertiumMarkUnknown", "on"},
                        {"azureEndpoint", "https://api.cognitive.microsofttranslator.us"},
                        {"openAIEndpoint", "https://api.openai.com"},
                        {"helpHost", "http://127.0.0.1:8080"}};
    }
    void read() {
        QFETCH(QByteArray, lines);
        QFETCH(Expected, expected);
        const QString path = iniWith(lines);
        App::SettingsStore store(path);
        const QMap<QString, QString> actual = described(StartupSettings::read(store));
        // Only the keys a row lists are compared; QVERIFY2 names any key that described does not
        // produce.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(actual.value(it.key()), it.value());
        }
        if (lines.isNull())
            QVERIFY(!QFile::exists(path)); // reading never creates the file
    }

    // After the write-back the file reads the same and asks for nothing more.
    void writeBackSettles() {
        // OpenAITokens=0 becomes 1 and OpenAIDelay=0x10 becomes 16, so two values need writing
        // back; AzureTo is already valid and does not.
        const QString path =
            iniWith("OpenAITokens=0\r\nOpenAIDelay=0x10\r\nAzureTo=Greek [el]\r\n");
        App::SettingsStore store(path);
        const StartupSettings first = StartupSettings::read(store);
        QCOMPARE(first.writeBack.size(), 2);
        // Each pair is written through the same store before reading again.
        for (const auto &[key, value] : first.writeBack)
            QVERIFY(store.writeString(key, value));
        const StartupSettings second = StartupSettings::read(store);
        QVERIFY(second.writeBack.isEmpty());
        // The second read must match the first except that writeBack is now empty.
        auto expected = described(first);
        expected.insert(QStringLiteral("writeBack"), QString());
        QCOMPARE(described(second), expected);
    }

    void labels_data() {
        QTest::addColumn<int>("tokens");
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("rate");
        // The expected texts fit three quarters of the tokens rounded up, and 60000 divided by the
        // delay with the remainder dropped: 1000 gives 750 words and 100 gives 600 RPM.
        QTest::newRow("defaults") << 1000 << "750 words" << 100 << "600 RPM";
        // 1001 × 3/4 is 750.75, shown as 751; 60000 / 7 is 8571.4, shown as 8571.
        QTest::newRow("rounded up / remainder dropped") << 1001 << "751 words" << 7 << "8571 RPM";
        // One token still shows 1 words, and a delay of 0 has no rate at all.
        QTest::newRow("smallest") << 1 << "1 words" << 0 << "No rate limit";
        QTest::newRow("largest") << 999999999 << "750000000 words" << 999999999 << "0 RPM";
        // 4 tokens give 3 words, and 70000 exceeds 60000, so the rate drops to 0 RPM.
        QTest::newRow("below one per minute") << 4 << "3 words" << 70000 << "0 RPM";
    }
    void labels() {
        QFETCH(int, tokens);
        QFETCH(QString, words);
        QFETCH(int, delay);
        QFETCH(QString, rate);
        QCOMPARE(App::wordsLabel(tokens), words);
        QCOMPARE(App::rateLabel(delay), rate);
    }
};

QTEST_GUILESS_MAIN(TestStartupSettings)
#include "tst_startupsettings.moc"
