// Gettext catalogues translated in place: what is translated, what stays byte for byte, the
// plural forms of the target language, and what gettext's own tools make of the result.

#include "formats/gettext/pluralforms.h"
#include "formats/gettext/pocatalogue.h"
#include "segmentlists.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gettext-po.h>

using namespace Qt::StringLiterals;
using Formats::Gettext::PluralForms;
using Formats::Gettext::PoCatalogue;

namespace {

// On failure the reason is logged as a warning so that a failing test shows why; the caller must
// still check for the null pointer.
std::unique_ptr<PoCatalogue> readCatalogue(const QByteArray &bytes, bool retranslate = false) {
    QString reason;
    auto catalogue = PoCatalogue::read(bytes, retranslate, &reason);
    if (!catalogue)
        qWarning("%s", qPrintable(reason));
    return catalogue;
}

// The whole round trip: read, give every segment back in brackets, then write for the language. A
// failure at reading or writing yields empty bytes, which no expected output equals.
QByteArray translated(const QByteArray &bytes, const QString &language, bool retranslate = false) {
    const auto catalogue = readCatalogue(bytes, retranslate);
    if (!catalogue)
        return {};
    QString reason;
    // write() returns an optional; an absent result becomes empty bytes, and the reason is dropped
    // here.
    return catalogue->write(bracketed(catalogue->segments()), language, &reason).value_or("");
}

// msgfmt --check on the bytes: empty when it accepts them, else what it said.
QString msgfmtCheck(const QByteArray &bytes) {
    // The folder and the file in it are removed on return, after msgfmt has finished with them.
    QTemporaryDir folder;
    QFile file(folder.filePath(u"check.po"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return u"cannot write the file"_s;
    file.close();
    QProcess msgfmt;
    // Compiling to /dev/null keeps only what matters here: msgfmt's complaints and its exit
    // status.
    msgfmt.start(u"msgfmt"_s, {u"--check"_s, u"-o"_s, u"/dev/null"_s, file.fileName()});
    // A program that never started also ends up here, reported as not finished.
    if (!msgfmt.waitForFinished(30'000))
        return u"msgfmt did not finish"_s;
    // A crash or a non-zero exit returns msgfmt's standard error, which then shows in the failing
    // QCOMPARE.
    if (msgfmt.exitStatus() != QProcess::NormalExit || msgfmt.exitCode() != 0)
        return QString::fromUtf8(msgfmt.readAllStandardError());
    return {};
}

// The messages libgettextpo reads from the bytes, as "context|msgid|msgstr[0]|msgstr[1]...",
// fuzzy ones marked with a leading "~".
QStringList messagesOf(const QByteArray &bytes) {
    QTemporaryDir folder;
    QFile file(folder.filePath(u"read.po"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    // The callbacks are captureless lambdas turned into plain function pointers, so they count
    // through a static instead of a capture; it is reset at each call.
    static int errors = 0;
    errors = 0;
    // The handler has two callbacks, one for a problem at one place and one for a problem relating
    // two places; both count only severities above warning.
    const po_xerror_handler handler{
        [](int severity, po_message_t, const char *, size_t, size_t, int, const char *text) {
            if (severity > PO_SEVERITY_WARNING) {
                ++errors;
                qWarning("libgettextpo: %s", text);
            }
        },
        [](int severity, po_message_t, const char *, size_t, size_t, int, const char *text,
           po_message_t, const char *, size_t, size_t, int, const char *) {
            if (severity > PO_SEVERITY_WARNING) {
                ++errors;
                qWarning("libgettextpo: %s", text);
            }
        }};
    // A null result means the file could not be read at all, reported as the single entry
    // "unreadable".
    po_file_t po = po_file_read(QFile::encodeName(file.fileName()).constData(), &handler);
    if (!po)
        return {u"unreadable"_s};
    QStringList messages;
    po_message_iterator_t it = po_message_iterator(po, nullptr);
    while (po_message_t message = po_next_message(it)) {
        // Obsolete entries are skipped, so only live messages are compared.
        if (po_message_is_obsolete(message))
            continue;
        // A fuzzy plural message with no context gives, for example, "~|%d file copied|[%d file
        // copied]|[%d files copied]".
        QString text = po_message_is_fuzzy(message) ? u"~"_s : QString();
        const char *context = po_message_msgctxt(message);
        text += QString::fromUtf8(context ? context : "") + u'|' +
                QString::fromUtf8(po_message_msgid(message));
        // Forms are read until po_message_msgstr_plural returns null, so every form present is
        // listed in index order.
        if (po_message_msgid_plural(message)) {
            for (int i = 0; const char *form = po_message_msgstr_plural(message, i); ++i)
                text += u'|' + QString::fromUtf8(form);
        } else {
            text += u'|' + QString::fromUtf8(po_message_msgstr(message));
        }
        messages.append(text);
    }
    po_message_iterator_free(it);
    po_file_free(po);
    // The marker goes first, so a test can look for it with contains() while the messages still
    // show in its failure text.
    if (errors > 0)
        messages.prepend(u"errors"_s);
    return messages;
}

// A template as xgettext makes them, and what the stand-in engine makes of it in German.
QByteArray fixture(const QString &name) {
    // The macro is a string literal joined to the path at compile time; a fixture that cannot be
    // opened reads as empty bytes.
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/gettext/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Read once during static initialisation, before any test runs; every test that uses it shares
// these bytes.
const QByteArray templateFile = fixture(u"sample.pot"_s);

} // namespace

// Each slot checks one behaviour of PoCatalogue or PluralForms; the slots that use gettext's
// command-line tools skip, or leave out that check, when the tool cannot be found.
class GettextCataloguesTest : public QObject {
    Q_OBJECT
private slots:
    void templateTranslatedWithEverythingElseKept() {
        const auto catalogue = readCatalogue(templateFile);
        QVERIFY(catalogue);
        // The segments follow file order, and the plural message gives two of them, its singular
        // and its plural.
        QCOMPARE(catalogue->segments(),
                 QStringList({u"Sample Program"_s, u"Cannot open \"%s\": %s"_s, u"%d file copied"_s,
                              u"%d files copied"_s, u"Open"_s, u"Usage: sample [OPTION]... FILE"_s,
                              u"-v, --verbose  say more"_s}));

        QString reason;
        const QByteArray out =
            catalogue->write(bracketed(catalogue->segments()), u"de"_s, &reason).value_or("");
        const QByteArray expected = fixture(u"sample.de.po"_s);
        // The output must match the stored German file exactly before msgfmt is asked about it.
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(expected));
        // The skip comes after the comparison, so the comparison runs even without msgfmt.
        if (QStandardPaths::findExecutable(u"msgfmt"_s).isEmpty())
            QSKIP("msgfmt is not installed (apt install gettext)");
        QCOMPARE(msgfmtCheck(out), QString());
    }

    // Each form takes the singular's translation where it is the form of 1, the plural's
    // elsewhere; gettext's library reads back what was written.
    void pluralFormsOfTheTarget_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("pluralForms");
        QTest::addColumn<QStringList>("forms");
        const QString one = u"[%d file copied]"_s;
        const QString many = u"[%d files copied]"_s;
        QTest::newRow("German") << u"de"_s << u"nplurals=2; plural=(n != 1);"_s
                                << QStringList{one, many};
        QTest::newRow("Japanese: one form, the plural's")
            << u"ja"_s << u"nplurals=1; plural=0;"_s << QStringList{many};
        QTest::newRow("Polish: three forms")
            << u"pl"_s
            << u"nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? "
               u"1 : 2);"_s
            << QStringList{one, many, many};
        // Form 1 is the one chosen for n == 1, so only it takes the singular; the other five take
        // the plural.
        QTest::newRow("Arabic: the form of 1 is the second")
            << u"ar"_s
            << u"nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 "
               u": n%100>=11 ? 4 : 5);"_s
            << QStringList{many, one, many, many, many, many};
        // The code por_BR must still find a two-form rule, in which 0 and 1 share form 0 and so
        // take the singular.
        QTest::newRow("Apertium's code, Brazilian Portuguese")
            << u"por_BR"_s << u"nplurals=2; plural=(n > 1);"_s << QStringList{one, many};
    }
    void pluralFormsOfTheTarget() {
        QFETCH(QString, language);
        QFETCH(QString, pluralForms);
        QFETCH(QStringList, forms);
        const QByteArray out = translated(templateFile, language);
        // The header must carry the table's rule for the language as a quoted string that ends in
        // an escaped newline.
        QVERIFY(out.contains(QByteArray("\"Plural-Forms: " + pluralForms.toUtf8() + "\\n\"")));
        const QStringList messages = messagesOf(out);
        QVERIFY2(!messages.contains(u"errors"_s), qPrintable(messages.join(u'\n')));
        // New translations are marked fuzzy, and the message has no context: for German this is
        // "~|%d file copied|[%d file copied]|[%d files copied]".
        QVERIFY(messages.contains(u"~|%d file copied|"_s + forms.join(u'|')));
        // Unlike the first test, this one does not skip without msgfmt; it only leaves out that
        // check.
        if (!QStandardPaths::findExecutable(u"msgfmt"_s).isEmpty())
            QCOMPARE(msgfmtCheck(out), QString());
    }

    // A catalogue that has a rule for its language keeps it; one for another language, or a
    // target the table does not know, does not write plural messages it cannot form.
    void existingRuleAndUnknownLanguages() {
        const QByteArray catalogue =
            "msgid \"\"\n"
            "msgstr \"\"\n"
            "\"Language: cs\\n\"\n"
            "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;\\n\"\n"
            "\n"
            "msgid \"%d day\"\n"
            "msgid_plural \"%d days\"\n"
            "msgstr[0] \"\"\n"
            "msgstr[1] \"\"\n"
            "msgstr[2] \"\"\n";
        // The catalogue's own rule belongs to cs, so its three forms and the rule's text stay as
        // they were.
        QByteArray out = translated(catalogue, u"cs"_s);
        QCOMPARE(out.count("msgstr["), 3);
        QVERIFY(out.contains("\"Plural-Forms: nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? "
                             "1 : 2;\\n\""));
        const auto read = readCatalogue(catalogue);
        // An empty answer from problemFor means the catalogue can be written for that language:
        // its own language and an empty one can, an unknown code cannot.
        QVERIFY(read->problemFor(u"cs"_s).isEmpty());
        QVERIFY(read->problemFor(QString()).isEmpty());
        QVERIFY(!read->problemFor(u"tlh"_s).isEmpty());
        QString reason;
        // Writing for the unknown code still succeeds: the plural message keeps an empty
        // msgstr[0], and the header's Language is changed.
        out = read->write(bracketed(read->segments()), u"tlh"_s, &reason).value_or("");
        QVERIFY(out.contains("msgstr[0] \"\""));
        QVERIFY(out.contains("\"Language: tlh\\n\""));
    }

    // Messages already translated stay, unless they are to be translated again.
    void translatedMessagesKeptOrRetranslated() {
        const QByteArray catalogue = "msgid \"\"\n"
                                     "msgstr \"\"\n"
                                     "\"Language: fr\\n\"\n"
                                     "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                                     "\"Plural-Forms: nplurals=2; plural=(n > 1);\\n\"\n"
                                     "\n"
                                     "msgid \"Save\"\n"
                                     "msgstr \"Enregistrer\"\n"
                                     "\n"
                                     "#, fuzzy\n"
                                     "msgid \"Print\"\n"
                                     "msgstr \"Imprimerie\"\n"
                                     "\n"
                                     "msgid \"Close\"\n"
                                     "msgstr \"\"\n";
        auto kept = readCatalogue(catalogue);
        // Only Close is a segment: Save has a translation, and so does Print, even though it is
        // fuzzy.
        QCOMPARE(kept->segments(), QStringList{u"Close"_s});
        QByteArray out = translated(catalogue, u"fr"_s);
        QVERIFY(out.contains("msgid \"Save\"\nmsgstr \"Enregistrer\"\n"));
        QVERIFY(out.contains("#, fuzzy\nmsgid \"Print\"\nmsgstr \"Imprimerie\"\n"));
        // The new translation is marked fuzzy, while the existing ones, fuzzy or not, are written
        // back unchanged.
        QVERIFY(out.contains("#, fuzzy\nmsgid \"Close\"\nmsgstr \"[Close]\"\n"));
        // An unchanged header is not touched.
        QVERIFY(out.startsWith(catalogue.left(catalogue.indexOf("msgid \"Save\""))));

        // With retranslate set, Save and Print become segments too, and their new translations are
        // marked fuzzy.
        out = translated(catalogue, u"fr"_s, true);
        QVERIFY(out.contains("#, fuzzy\nmsgid \"Save\"\nmsgstr \"[Save]\"\n"));
        QVERIFY(out.contains("#, fuzzy\nmsgid \"Print\"\nmsgstr \"[Print]\"\n"));
    }

    // Windows line ends, a byte-order mark and no header at all.
    void lineEndsAndAMissingHeader() {
        // The mark stays first, the made-up header uses the same CRLF ends as the rest, and the
        // comment stays above its message.
        const QByteArray catalogue = "\xEF\xBB\xBF# note\r\nmsgid \"Yes\"\r\nmsgstr \"\"\r\n";
        const QByteArray out = translated(catalogue, u"es"_s);
        QCOMPARE(out, QByteArray("\xEF\xBB\xBFmsgid \"\"\r\nmsgstr \"\"\r\n"
                                 "\"Language: es\\n\"\r\n"
                                 "\"MIME-Version: 1.0\\n\"\r\n"
                                 "\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n"
                                 "\"Content-Transfer-Encoding: 8bit\\n\"\r\n"
                                 "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\r\n\r\n"
                                 "# note\r\n#, fuzzy\r\nmsgid \"Yes\"\r\nmsgstr \"[Yes]\"\r\n"));
    }

    // Each input must be refused with a reason that names the line where reading stopped.
    void badCatalogues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("string not closed")
            << QByteArray("msgid \"a\"\nmsgstr \"b\n") << u"line 2: a string is not closed"_s;
        QTest::newRow("message twice")
            << QByteArray("msgid \"a\"\nmsgstr \"\"\n\nmsgid \"a\"\nmsgstr \"\"\n")
            << u"line 4: the message \"a\" is there twice (first at line 1)"_s;
        QTest::newRow("no msgstr") << QByteArray("msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"\"\n")
                                   << u"line 3: the message before has no msgstr"_s;
        QTest::newRow("plural with msgstr")
            << QByteArray("msgid \"a\"\nmsgid_plural \"as\"\nmsgstr \"\"\n")
            << u"line 3: a plural message needs msgstr[0], not msgstr"_s;
        QTest::newRow("forms out of order")
            << QByteArray("msgid \"a\"\nmsgid_plural \"as\"\nmsgstr[1] \"\"\n")
            << u"line 3: msgstr[1] is out of order"_s;
        QTest::newRow("not a catalogue")
            << QByteArray("<html>\n") << u"line 1: \"<html>\" is not part of a catalogue"_s;
        QTest::newRow("not UTF-8") << QByteArray("msgid \"a\"\nmsgstr \"\xE9t\xE9\"\n")
                                   << u"line 2: the text is not UTF-8"_s;
        QTest::newRow("another charset")
            << QByteArray("msgid \"\"\nmsgstr \"Content-Type: text/plain; "
                          "charset=ISO-8859-1\\n\"\n")
            << u"line 2: the catalogue is in the character set ISO-8859-1; convert it to UTF-8 "
               u"first (msgconv --to-code=UTF-8)"_s;
        QTest::newRow("unknown plural rule")
            << QByteArray("msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n >> 1;\\n\"\n")
            << u"line 2: its plural rule \"nplurals=2; plural=n >> 1;\" cannot be used: its "
               u"expression \"n >> 1\" cannot be read"_s;
        QTest::newRow("rule giving a form it does not have")
            << QByteArray("msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=n;\\n\"\n")
            << u"line 2: its plural rule \"nplurals=2; plural=n;\" cannot be used: its "
               u"expression gives form 2 for n = 2, but there are only 2"_s;
    }
    void badCatalogues() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString got;
        // read() returns a null pointer on failure and fills in the reason.
        QVERIFY(!PoCatalogue::read(bytes, false, &got));
        QCOMPARE(got, reason);
    }

    // The rules of the table agree with those gettext's msginit writes, where it has one.
    void pluralTableAgreesWithMsginit() {
        if (QStandardPaths::findExecutable(u"msginit"_s).isEmpty())
            QSKIP("msginit is not installed (apt install gettext)");
        QTemporaryDir folder;
        // A template holding only a UTF-8 header is enough for msginit to write a header for each
        // language.
        QFile pot(folder.filePath(u"t.pot"_s));
        QVERIFY(pot.open(QIODevice::WriteOnly));
        pot.write("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n");
        pot.close();
        int compared = 0;
        for (const char16_t *code :
             {u"bg", u"cs", u"da", u"de", u"el", u"en", u"es", u"fi", u"fr", u"ga", u"he",
              u"hr", u"hu", u"it", u"ja", u"ko", u"lt", u"lv", u"nl", u"pl", u"pt", u"pt_BR",
              u"ro", u"ru", u"sk", u"sl", u"sr", u"sv", u"tr", u"uk", u"vi"}) {
            const QString language = QString::fromUtf16(code);
            QProcess msginit;
            // --no-translator keeps msginit from asking for a translator, and "-o -" sends the
            // catalogue to standard output.
            msginit.start(u"msginit"_s, {u"--no-translator"_s, u"-l"_s, language, u"-i"_s,
                                         pot.fileName(), u"-o"_s, u"-"_s});
            QVERIFY(msginit.waitForFinished(30'000));
            const QString out = QString::fromUtf8(msginit.readAllStandardOutput());
            const qsizetype at = out.indexOf(u"Plural-Forms: "_s);
            // Languages for which msginit writes no rule are skipped, as are rules that
            // PluralForms cannot parse.
            if (at < 0)
                continue;
            // Long rules are wrapped over several strings.
            const QString rule =
                out.sliced(at + 14).section(u"\\n\""_s, 0, 0).remove(u"\"\n\""_s).trimmed();
            const auto theirs = PluralForms::parse(rule);
            if (!theirs)
                continue;
            const auto ours = PluralForms::forLanguage(language);
            // Every language for which msginit gives a usable rule must also be in the table.
            QVERIFY2(ours, qPrintable(language));
            QCOMPARE(ours->count(), theirs->count());
            // n from 0 to 299 runs through each remainder modulo 100 three times.
            for (unsigned long n = 0; n < 300; ++n)
                QVERIFY2(ours->formOf(n) == theirs->formOf(n),
                         qPrintable(u"%1, n = %2"_s.arg(language).arg(n)));
            ++compared;
        }
        // More than 20 of the 31 languages must actually have been compared, so that a msginit
        // writing no rules cannot pass by skipping them all.
        QVERIFY(compared > 20);
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(GettextCataloguesTest)
#include "tst_gettextcatalogues.moc"
