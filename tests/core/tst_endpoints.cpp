/*
 * Tests how the addresses of the translation services and the feedback form are resolved from a
 * settings file and the environment, and which URLs may carry a secret. Each address row writes
 * its stored lines under a [Settings] group in a temporary INI file. It may also set one
 * environment variable given as NAME=value. It then builds a SettingsStore on that file and
 * compares what Endpoints returns. cleanup unsets all five variables after each row, so a variable
 * set by one row cannot change the next.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/endpoints.h"
#include "app/settingsstore.h"
#include "app/transportpolicy.h"

using App::Endpoints;

class TestEndpoints : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        qunsetenv("MIRELUND_AZURE_ENDPOINT");
        qunsetenv("MIRELUND_OPENAI_ENDPOINT");
        qunsetenv("MIRELUND_FEEDBACK_URL");
        qunsetenv("MIRELUND_DEEPL_ENDPOINT");
        qunsetenv("MIRELUND_LIBRETRANSLATE_URL");
    }

    // DeepL has no address of its own until one is set (the key chooses its host);
    // LibreTranslate's default is a server on this machine.
    void deepLAndLibreTranslate_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("deepL");
        QTest::addColumn<QString>("libreTranslate");
        // With nothing stored and no variable, DeepL resolves to an empty string and
        // LibreTranslate to the local server on port 5000.
        QTest::newRow("defaults") << QByteArray() << QByteArray() << QString()
                                  << QStringLiteral("http://127.0.0.1:5000");
        QTest::newRow("stored, trailing slashes dropped")
            << QByteArray("DeepLEndpoint=https://api.deepl.com/\n"
                          "LibreTranslateURL=https://lt.example/base//\n")
            << QByteArray() << QStringLiteral("https://api.deepl.com")
            << QStringLiteral("https://lt.example/base");
        QTest::newRow("environment wins over the file")
            << QByteArray("LibreTranslateURL=http://127.0.0.1:5001\n")
            << QByteArray("MIRELUND_LIBRETRANSLATE_URL=http://10.0.0.2:5000") << QString()
            << QStringLiteral("http://10.0.0.2:5000");
        QTest::newRow("deepl from environment")
            << QByteArray("DeepLEndpoint=https://stored.example\n")
            << QByteArray("MIRELUND_DEEPL_ENDPOINT=http://127.0.0.1:9/")
            << QStringLiteral("http://127.0.0.1:9") << QStringLiteral("http://127.0.0.1:5000");
    }
    void deepLAndLibreTranslate() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, environment);
        QFETCH(QString, deepL);
        QFETCH(QString, libreTranslate);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The group header always goes first, so every stored key falls within [Settings]; an
        // empty row leaves a file holding only the header.
        f.write("[Settings]\n" + stored);
        f.close();
        if (!environment.isEmpty()) {
            const qsizetype eq = environment.indexOf('=');
            qputenv(environment.left(eq).constData(), environment.mid(eq + 1));
        }
        // The variable is already set when the store is built and the lookups run, which is how
        // the environment rows show their precedence over the file.
        const App::SettingsStore store(path);
        QCOMPARE(Endpoints::deepL(store), deepL);
        QCOMPARE(Endpoints::libreTranslate(store), libreTranslate);
    }

    void addresses_data() {
        QTest::addColumn<QByteArray>("stored");      // the Settings lines
        QTest::addColumn<QByteArray>("environment"); // NAME=value or empty
        QTest::addColumn<QString>("azure");
        QTest::addColumn<QString>("openAI");
        QTest::addColumn<QString>("feedback");

        const QString azure = QStringLiteral("https://api.cognitive.microsofttranslator.com");
        const QString openAI = QStringLiteral("https://api.openai.com");
        const QString feedback = QStringLiteral("https://www.telvaro.com/php/feedback.php");
        QTest::newRow("defaults") << QByteArray() << QByteArray() << azure << openAI << feedback;
        QTest::newRow("stored, trailing slash dropped")
            << QByteArray("AzureEndpoint=https://api.cognitive.microsofttranslator.us/\n"
                          "OpenAIEndpoint=http://127.0.0.1:11434//\n")
            << QByteArray() << "https://api.cognitive.microsofttranslator.us"
            << "http://127.0.0.1:11434" << feedback;
        // An empty value and a value of only spaces both count as unset, so the built-in defaults
        // are returned.
        QTest::newRow("blank stored value keeps the default")
            << QByteArray("AzureEndpoint=\nOpenAIEndpoint=   \n") << QByteArray() << azure << openAI
            << feedback;
        QTest::newRow("environment wins over the file")
            << QByteArray("OpenAIEndpoint=https://stored.example\n")
            << QByteArray("MIRELUND_OPENAI_ENDPOINT=http://localhost:9000/") << azure
            << "http://localhost:9000" << feedback;
        QTest::newRow("azure from environment")
            << QByteArray() << QByteArray("MIRELUND_AZURE_ENDPOINT=http://127.0.0.1:1")
            << "http://127.0.0.1:1" << openAI << feedback;
        // Unlike the service endpoints, the feedback address keeps its trailing slash and its
        // path.
        QTest::newRow("full address keeps its path")
            << QByteArray("FeedbackURL=https://example.org/send/\n") << QByteArray() << azure
            << openAI << "https://example.org/send/";
    }
    void addresses() {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, environment);
        QFETCH(QString, azure);
        QFETCH(QString, openAI);
        QFETCH(QString, feedback);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\n" + stored);
        f.close();
        if (!environment.isEmpty()) {
            const qsizetype eq = environment.indexOf('=');
            qputenv(environment.left(eq).constData(), environment.mid(eq + 1));
        }
        const App::SettingsStore store(path);
        QCOMPARE(Endpoints::azure(store), azure);
        QCOMPARE(Endpoints::openAI(store), openAI);
        QCOMPARE(Endpoints::feedback(store), feedback);
    }

    void secretTransport_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.openai.com/v1/completions" << true;
        QTest::newRow("https upper case") << "HTTPS://Example.com" << true;
        QTest::newRow("http remote") << "http://api.openai.com" << false;
        // Plain http passes only for loopback hosts: any 127.x.x.x address, [::1], and localhost
        // in any letter case.
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http loopback range") << "http://127.45.6.7/" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:9000/" << true;
        QTest::newRow("http localhost") << "http://LocalHost:1234" << true;
        QTest::newRow("lookalike host") << "http://localhost.example.com/" << false;
        QTest::newRow("loopback as subdomain") << "http://127.0.0.1.nip.io/" << false;
        // Private and unspecified addresses are refused over http, and ftp is refused even to
        // loopback.
        QTest::newRow("private address") << "http://192.168.1.10/" << false;
        QTest::newRow("any address") << "http://0.0.0.0/" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
        // A URL with no host, an empty string and a scheme-less relative string are all refused.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("relative") << "api.openai.com" << false;
    }
    void secretTransport() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(App::isSecretAllowedOver(QUrl(url)), allowed);
    }
};

// Runs the tests under a non-GUI application object, which is enough for these settings and URL
// checks.
QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
