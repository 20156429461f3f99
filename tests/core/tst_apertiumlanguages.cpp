/*
 * Checks the Apertium support code without running a translator. It covers how language codes
 * become display entries, which Debian package is suggested for a requested pair in either
 * direction, and how a line is framed into the NUL-terminated stream with a numbered sequence
 * block and decoded back. It also covers how installed pairs are found from mode file names.
 * Discovery tests build a temporary folder holding an executable shell script named apertium and
 * empty .mode files, then point PATH and APERTIUM_DATADIR at it. init and cleanup save and restore
 * those two variables around every test function.
 */
#include <QTest>

#include "engines/apertium/apertiuminstallation.h"
#include "engines/apertium/apertiumlanguages.h"
#include "engines/apertium/apertiumpackages.h"
#include "engines/apertium/apertiumstreamformat.h"

#include "savedenvironment.h"
#include <QFile>
#include <QTemporaryDir>

using namespace Engines;

// The bytes of one segment on the stream: the text and its closing NUL.
static QByteArray withNul(const char *text) {
    // QByteArray(const char*) stops at the first NUL, so the terminator has to be appended here
    // rather than written inside the literal.
    QByteArray bytes(text);
    bytes.append('\0');
    return bytes;
}

// Language names, Debian packages, the stream framing and the discovery of installed pairs,
// without running Apertium: a stand-in `apertium` on PATH and a data folder of mode files.
class TestApertiumLanguages : public QObject {
    Q_OBJECT
private slots:
    // makeFakeInstallation and missingApertium overwrite PATH and APERTIUM_DATADIR with qputenv.
    // Without this snapshot and the restore in cleanup, a later test would still point at an
    // earlier test's temporary folder, which is removed once its QTemporaryDir goes out of scope.
    void init() { m_saved = SavedEnvironment({"PATH", "APERTIUM_DATADIR"}); }
    void cleanup() { m_saved.restore(); }

    // An entry is the English name, an optional parenthesised region or dialect, then the code as
    // given in brackets. An unrecognised suffix is shown raw (spa_xyz gives Spanish (xyz)). An
    // unknown base code repeats the code as the name. An empty suffix after the underscore adds no
    // parentheses.
    void entries_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("entry");
        QTest::newRow("three-letter") << "eng"
                                      << "English [eng]";
        QTest::newRow("two-letter") << "es"
                                    << "Spanish [es]";
        QTest::newRow("region") << "por_BR"
                                << "Portuguese (Brazil) [por_BR]";
        QTest::newRow("region us") << "eng_US"
                                   << "English (United States) [eng_US]";
        QTest::newRow("dialect") << "oci_aran"
                                 << "Occitan (Aranese) [oci_aran]";
        QTest::newRow("non-ascii name") << "nob"
                                        << "Norwegian Bokmål [nob]";
        QTest::newRow("unknown variant") << "spa_xyz"
                                         << "Spanish (xyz) [spa_xyz]";
        QTest::newRow("unknown code") << "qqq"
                                      << "qqq [qqq]";
        QTest::newRow("dangling underscore") << "cat_"
                                             << "Catalan [cat_]";
    }
    void entries() {
        QFETCH(QString, code);
        QFETCH(QString, entry);
        // entryOf depends on the code alone, so these rows need no installation on disk.
        QCOMPARE(ApertiumLanguages::entryOf(code), entry);
    }

    // Package names keep their two codes in one fixed order, so eng to cat and cat to eng both
    // give apertium-eng-cat. Lookup bridges two- and three-letter codes both ways (glg and eng
    // find apertium-en-gl, fr and ca find apertium-fra-cat) and drops a region variant (por_BR
    // matches por). nob maps to the macrolanguage nor unless a package names nob exactly, as
    // nno-nob shows.
    void debianPackages_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("package");
        QTest::newRow("as named") << "eng"
                                  << "cat"
                                  << "apertium-eng-cat";
        QTest::newRow("other direction") << "cat"
                                         << "eng"
                                         << "apertium-eng-cat";
        QTest::newRow("two-letter package") << "glg"
                                            << "eng"
                                            << "apertium-en-gl";
        QTest::newRow("two-letter request") << "fr"
                                            << "ca"
                                            << "apertium-fra-cat";
        QTest::newRow("variant") << "por_BR"
                                 << "cat"
                                 << "apertium-por-cat";
        QTest::newRow("norwegian macrolanguage") << "dan"
                                                 << "nob"
                                                 << "apertium-dan-nor";
        QTest::newRow("exact beats macrolanguage") << "nno"
                                                   << "nob"
                                                   << "apertium-nno-nob";
        // An empty result means no suggestion. That happens with no known package, with two codes
        // of one base language (eng and eng_US), or with an empty side.
        QTest::newRow("none known") << "eng"
                                    << "jpn"
                                    << "";
        QTest::newRow("same language") << "eng"
                                       << "eng_US"
                                       << "";
        QTest::newRow("empty") << ""
                               << "spa"
                               << "";
    }
    void debianPackages() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, package);
        QCOMPARE(ApertiumPackages::debianPackageFor(from, to), package);
    }

    // Every encoded line opens with the sequence block built from encodeLine's second argument
    // ([7] here) and ends with an empty block [] and the NUL. Stream metacharacters get a
    // backslash, a caret becomes [caret], and a tilde and control characters are wrapped in blocks
    // while a tab stays as text. An embedded NUL is removed so it cannot end the segment early,
    // and the text is written as UTF-8.
    void encodeLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("sequence block, text, closing block")
            << "The car." << withNul("[7]The car.[]");
        QTest::newRow("stream characters escaped")
            << "a[b]$/d\\e@f<g>{h}#i" << withNul("[7]a\\[b\\]\\$\\/d\\\\e\\@f\\<g\\>\\{h\\}\\#i[]");
        QTest::newRow("caret as a named format block") << "x ^y" << withNul("[7]x [caret]y[]");
        QTest::newRow("tilde and controls hidden in format blocks")
            << QStringLiteral("o~clock\x01x\ty") << withNul("[7]o[~]clock[\x01]x\ty[]");
        // fromUtf16 with an explicit length of 3 keeps the NUL inside the string; without the
        // length the string would end at it.
        QTest::newRow("nul dropped") << QString::fromUtf16(u"a\0b", 3) << withNul("[7]ab[]");
        QTest::newRow("utf-8") << QStringLiteral("año €")
                               << withNul("[7]a\xc3\xb1o \xe2\x82\xac[]");
    }
    void encodeLine() {
        QFETCH(QString, line);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ApertiumStreamFormat::encodeLine(line, 7), bytes);
    }

    // A leading [n] gives the sequence number. The number is -1 when the segment starts with
    // anything else, including an escaped \[3\], which stays plain text. Escapes are undone and
    // format blocks are unwrapped ([caret] to ^, [\]x] to ]x). Double-bracket blank blocks are
    // dropped while the word between them is kept, and unknown marks such as * pass through. A
    // second sequence block inside one segment is removed from the text and clears intact, while
    // the first number is still reported.
    void decodeSegment_data() {
        QTest::addColumn<QByteArray>("segment");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<bool>("intact");
        QTest::newRow("sequence and closing block")
            << QByteArray("[12]El coche.[]") << "El coche." << 12 << true;
        QTest::newRow("escapes") << QByteArray("[0]a\\[b\\] \\/ \\\\ \\$5") << "a[b] / \\ $5" << 0
                                 << true;
        QTest::newRow("format blocks unwrapped")
            << QByteArray("[3]o[~]reloj [\\]x] [caret]y \\[caret\\]") << "o~reloj ]x ^y [caret]"
            << 3 << true;
        QTest::newRow("word-bound blank dropped")
            << QByteArray("[3][[t:b:x]]casa[[/]]") << "casa" << 3 << true;
        QTest::newRow("unknown mark kept")
            << QByteArray("[3]El *flibber") << "El *flibber" << 3 << true;
        QTest::newRow("utf-8") << QByteArray("[3]a\xc3\xb1o") << QStringLiteral("año") << 3 << true;
        QTest::newRow("no sequence block") << QByteArray("Hola[]") << "Hola" << -1 << true;
        QTest::newRow("escaped number is text")
            << QByteArray("\\[3\\]Hola") << "[3]Hola" << -1 << true;
        QTest::newRow("two lines run together")
            << QByteArray("[3]Tengo un[4]coche rojo.[]") << "Tengo uncoche rojo." << 3 << false;
    }
    void decodeSegment() {
        QFETCH(QByteArray, segment);
        QFETCH(QString, text);
        QFETCH(int, sequence);
        QFETCH(bool, intact);
        // Segment carries text, sequence and intact together, so one decode answers all three
        // checks below.
        const ApertiumStreamFormat::Segment decoded = ApertiumStreamFormat::decodeSegment(segment);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.sequence, sequence);
        QCOMPARE(decoded.intact, intact);
    }

    // Blanks (spaces, tabs, a carriage return) are split off both ends, and leading, text and
    // trailing concatenate back to the input; a line of blanks only gives empty text.
    void splitBlanks() {
        const auto parts = ApertiumStreamFormat::splitBlanks(u"  \tHi there \r");
        QCOMPARE(parts.leading, u"  \t");
        QCOMPARE(parts.text, u"Hi there");
        QCOMPARE(parts.trailing, u" \r");
        QVERIFY(ApertiumStreamFormat::splitBlanks(u"   ").text.isEmpty());
    }

    void parsePairs() {
        // Only names of the form from-to, with an optional .mode suffix, become pairs. Surrounding
        // blanks are trimmed, and a third dash part (eng-spa-anmor), a lone * and README are
        // rejected. The two spellings of eng-spa collapse into one, and the result is ordered by
        // source code whatever the input order.
        const QList<ApertiumPair> pairs = ApertiumInstallation::parsePairs(
            {"spa-eng_US.mode", "  eng-spa", "eng-spa.mode", "*", "eng-spa-anmor", "README",
             "por_BR-cat", "oci_aran-cat"});
        const QList<ApertiumPair> expected{
            {"eng", "spa"}, {"oci_aran", "cat"}, {"por_BR", "cat"}, {"spa", "eng_US"}};
        QCOMPARE(pairs, expected);
    }

    // Seven mode files give six pairs because eng-spa-debug is rejected. Source entries are the
    // distinct from codes and target entries the distinct to codes, each sorted by entry text,
    // which is why English (United States) [eng_US] comes before English [eng] ('(' sorts before
    // '['). With eng and spa present, the defaults are English to Spanish.
    void discovery() {
        QTemporaryDir dir;
        makeFakeInstallation(dir, {"eng-spa", "spa-eng", "spa-eng_US", "por_BR-cat", "cat-por_BR",
                                   "oci_aran-cat", "eng-spa-debug"});
        const ApertiumInstallation installation = ApertiumInstallation::discover();
        QVERIFY(installation.isInstalled());
        // Only where PATH lookup found the program is checked; the script itself is never run
        // here.
        QCOMPARE(installation.executable(), dir.filePath("bin/apertium"));
        QCOMPARE(installation.pairs().size(), 6);
        QCOMPARE(installation.fromEntries(),
                 (QStringList{"Catalan [cat]", "English [eng]", "Occitan (Aranese) [oci_aran]",
                              "Portuguese (Brazil) [por_BR]", "Spanish [spa]"}));
        QCOMPARE(installation.toEntries(),
                 (QStringList{"Catalan [cat]", "English (United States) [eng_US]", "English [eng]",
                              "Portuguese (Brazil) [por_BR]", "Spanish [spa]"}));
        QCOMPARE(installation.fromEntries().at(installation.defaultFromIndex()), "English [eng]");
        QCOMPARE(installation.toEntries().at(installation.defaultToIndex()), "Spanish [spa]");
    }

    // fra-cat and cat-fra give Catalan and French on both sides, each sorted with Catalan first.
    // The source default is Catalan, but the target default is French, not the Catalan that leads
    // the target list.
    void defaultsWithoutEnglishSpanish() {
        QTemporaryDir dir;
        makeFakeInstallation(dir, {"fra-cat", "cat-fra"});
        const ApertiumInstallation installation = ApertiumInstallation::discover();
        QCOMPARE(installation.fromEntries().at(installation.defaultFromIndex()), "Catalan [cat]");
        QCOMPARE(installation.toEntries().at(installation.defaultToIndex()), "French [fra]");

        // A program with no mode files still counts as installed. Its lists are empty and both
        // default indexes are -1, so a caller has to check the index before calling at().
        QTemporaryDir empty;
        makeFakeInstallation(empty, {});
        const ApertiumInstallation nothing = ApertiumInstallation::discover();
        QVERIFY(nothing.isInstalled());
        QVERIFY(nothing.fromEntries().isEmpty());
        QCOMPARE(nothing.defaultFromIndex(), -1);
        QCOMPARE(nothing.defaultToIndex(), -1);
    }

    // refusal returns an empty string when the exact pair is installed, including a variant pair
    // such as spa-eng_US. Otherwise it explains why the pair cannot be used: a missing pair with
    // its apt command and the installed pairs listed, only the reverse direction existing, no
    // package known, one language given twice, or a side left unchosen.
    void refusal_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("mustContain");
        QTest::newRow("installed") << "English [eng]"
                                   << "Spanish [spa]" << QStringList();
        QTest::newRow("variant installed") << "Spanish [spa]"
                                           << "English (United States) [eng_US]" << QStringList();
        QTest::newRow("package known")
            << "English [eng]"
            << "Catalan [cat]"
            << QStringList{"English to Catalan (eng-cat) is not installed",
                           "sudo apt install apertium-eng-cat",
                           "Installed pairs: eng-spa, spa-eng, spa-eng_US"};
        // eng_US to spa is refused even though eng-spa exists, so a region variant does not fall
        // back to its base language here; the message points at the reverse pair spa-eng_US
        // instead.
        QTest::newRow("only the other way")
            << "English (United States) [eng_US]"
            << "Spanish [spa]"
            << QStringList{"translates only from Spanish to English (United States)"};
        QTest::newRow("no package known")
            << "English [eng]"
            << "Japanese [jpn]" << QStringList{"No Debian package is known to provide it."};
        QTest::newRow("same language") << "English [eng]"
                                       << "English [eng]" << QStringList{"is not a language pair"};
        QTest::newRow("no language chosen")
            << ""
            << "Spanish [spa]" << QStringList{"choose the languages"};
    }
    void refusal() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, mustContain);
        QTemporaryDir dir;
        makeFakeInstallation(dir, {"eng-spa", "spa-eng", "spa-eng_US"});
        const QString message = ApertiumInstallation::discover().refusal(from, to);
        // An empty list marks a row that must not be refused, and comparing with QString() fails
        // on any message at all.
        if (mustContain.isEmpty())
            QCOMPARE(message, QString());
        for (const QString &part : mustContain)
            QVERIFY2(message.contains(part), qPrintable(message));
    }

    // PATH holds only an empty folder, so no apertium is found. The lists stay empty, and the
    // refusal's apt command installs the apertium program along with the pair's package.
    void missingApertium() {
        QTemporaryDir emptyBin;
        qputenv("PATH", QFile::encodeName(emptyBin.path()));
        const ApertiumInstallation installation = ApertiumInstallation::discover();
        QVERIFY(!installation.isInstalled());
        QVERIFY(installation.fromEntries().isEmpty());
        const QString message = installation.refusal("English [eng]", "Spanish [spa]");
        QVERIFY2(message.contains("sudo apt install apertium apertium-eng-spa"),
                 qPrintable(message));
    }

private:
    // bin/apertium (a stand-in: discovery only looks it up) and share/modes/<pair>.mode,
    // with PATH and APERTIUM_DATADIR pointing there.
    static void makeFakeInstallation(const QTemporaryDir &dir, const QStringList &modes) {
        // QVERIFY in a helper returns from the helper only; the test is still marked failed, but
        // the caller carries on, so a broken setup shows up as further failures.
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath("bin"));
        QVERIFY(QDir(dir.path()).mkpath("share/modes"));
        QFile program(dir.filePath("bin/apertium"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        // A shell script that exits with 0; with the owner-execute permission set below, the PATH
        // lookup accepts it as the apertium program.
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString &mode : modes) {
            QFile file(dir.filePath("share/modes/" + mode + ".mode"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // A README in the modes folder shows that discovery skips files without the .mode form;
        // none of the expected counts include it.
        QVERIFY(QFile(dir.filePath("share/modes/README")).open(QIODevice::WriteOnly));
        // PATH is replaced, not extended, so an apertium installed elsewhere on the machine cannot
        // be found instead.
        qputenv("PATH", QFile::encodeName(dir.filePath("bin")));
        qputenv("APERTIUM_DATADIR", QFile::encodeName(dir.filePath("share")));
    }

    SavedEnvironment m_saved;
};

QTEST_GUILESS_MAIN(TestApertiumLanguages)
#include "tst_apertiumlanguages.moc"
