/*
 * Tests how an engine's language entries of the form "Name [code]" are split by languageCodeOf and
 * languageNameOf, how findEntryByLanguageName picks an entry from a name given on the command
 * line, and how findExactEntry matches a stored entry by its full text. The lookup rows run
 * against the fixed lists in LanguageLists, chosen through listNamed. Several rows pin irregular
 * entries exactly as the lists spell them, so the rules are checked against real data.
 */
#include "engines/languageentry.h"
#include "engines/languagelists.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Engines::LanguageLists;

namespace {

// Returns one of the static lists by reference, and any name it does not recognise, "azure"
// included, gives azure().
const QStringList &listNamed(const QString &name) {
    if (name == u"argos")
        return LanguageLists::argos();
    if (name == u"ibm")
        return LanguageLists::ibm();
    if (name == u"openai-from")
        return LanguageLists::openAIFrom();
    return LanguageLists::azure();
}

} // namespace

class TestLanguageEntry : public QObject {
    Q_OBJECT
private slots:
    void codeAndName_data();
    void codeAndName();
    void byLanguageName_data();
    void byLanguageName();
    void exactEntry_data();
    void exactEntry();
};

// The code is the text between the first "[" and the next "]", kept untrimmed. The name is the
// trimmed text before that "[". An entry with no "[" gives an empty code and an empty name.
void TestLanguageEntry::codeAndName_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "English [en]"
                           << "en"
                           << "English";
    QTest::newRow("region code") << "Chinese (Traditional) [zh-TW]"
                                 << "zh-TW"
                                 << "Chinese (Traditional)";
    QTest::newRow("two words") << "Chinese Simplified [zh-Hans]"
                               << "zh-Hans"
                               << "Chinese Simplified";
    // A parenthesis left open in the name is kept as written.
    QTest::newRow("unclosed parenthesis") << "Uzbek (Latin [uz]"
                                          << "uz"
                                          << "Uzbek (Latin";
    // "Auto Detect" has no brackets, so both its code and its name are empty.
    QTest::newRow("auto detect") << "Auto Detect"
                                 << ""
                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    // Without a closing "]" the code is empty, but the name before "[" is still returned.
    QTest::newRow("no closing bracket") << "Broken [xx"
                                        << ""
                                        << "Broken";
    QTest::newRow("code untrimmed") << "Odd [ x ]"
                                    << " x "
                                    << "Odd";
    // Only the first pair of brackets counts, so "[c]" is ignored and does not become part of the
    // name.
    QTest::newRow("first brackets count") << "A [b] [c]"
                                          << "b"
                                          << "A";
    // The tab and the control character around "Tab" are both trimmed from the name.
    QTest::newRow("name trimmed of controls") << "\tTab\x01 [t]"
                                              << "t"
                                              << "Tab";
    // A "[" in the first column leaves an empty name in front of a valid code.
    QTest::newRow("bracket first") << "[en]"
                                   << "en"
                                   << "";
}

void TestLanguageEntry::codeAndName() {
    QFETCH(QString, entry);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QCOMPARE(Engines::languageCodeOf(entry), code);
    QCOMPARE(Engines::languageNameOf(entry), name);
}

// A query matches an entry when the trimmed query equals the entry's name part, with only A to Z
// folded for letter case. Codes, whole entries and prefixes never match, and lists differ in which
// names they hold.
void TestLanguageEntry::byLanguageName_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // empty: nothing selected

    QTest::newRow("lower case") << "azure"
                                << "english"
                                << "English [en]";
    QTest::newRow("any case, padded") << "ibm"
                                      << "  JaPaNeSe \t"
                                      << "Japanese [ja]";
    QTest::newRow("code is not a name") << "azure"
                                        << "en"
                                        << "";
    QTest::newRow("code is not a name, ibm") << "ibm"
                                             << "ja"
                                             << "";
    QTest::newRow("chinese in argos") << "argos"
                                      << "chinese"
                                      << "Chinese [zh]";
    QTest::newRow("chinese not in azure") << "azure"
                                          << "chinese"
                                          << "";
    QTest::newRow("chinese simplified in azure") << "azure"
                                                 << "Chinese Simplified"
                                                 << "Chinese Simplified [zh-Hans]";
    // The name includes its parentheses, and its code stays "pt".
    QTest::newRow("name with parentheses") << "azure"
                                           << "portuguese (brazil)"
                                           << "Portuguese (Brazil) [pt]";
    QTest::newRow("ibm parentheses") << "ibm"
                                     << "Chinese (Traditional)"
                                     << "Chinese (Traditional) [zh-TW]";
    // The azure() Uzbek entry's name lacks the closing parenthesis, so a query must be spelled the
    // same way, and the corrected spelling in the next row finds nothing.
    QTest::newRow("uzbek as written") << "azure"
                                      << "uzbek (latin"
                                      << "Uzbek (Latin [uz]";
    QTest::newRow("uzbek closed does not match") << "azure"
                                                 << "uzbek (latin)"
                                                 << "";
    QTest::newRow("prefix of a name") << "azure"
                                      << "engl"
                                      << "";
    // The row expects the earlier of the candidate entries to be returned.
    QTest::newRow("first of two") << "azure"
                                  << "french"
                                  << "French [fr]";
    // ibm() spells this language "Bengali", so "bangla" finds nothing there; the same split
    // applies to "Slovak" and "Slovakian" below.
    QTest::newRow("bangla only azure") << "ibm"
                                       << "bangla"
                                       << "";
    QTest::newRow("bengali only ibm") << "ibm"
                                      << "bengali"
                                      << "Bengali [bn]";
    QTest::newRow("slovak only azure") << "ibm"
                                       << "slovak"
                                       << "";
    QTest::newRow("slovakian ibm") << "ibm"
                                   << "slovakian"
                                   << "Slovakian [sk]";
    // "Auto Detect" has an empty name, as the codeAndName rows show, so no query can select it.
    QTest::newRow("auto detect never") << "openai-from"
                                       << "auto detect"
                                       << "";
    QTest::newRow("english after auto") << "openai-from"
                                        << "English"
                                        << "English [en]";
    // Empty and blank queries must fail, because any entry whose name parses as empty would
    // otherwise match them.
    QTest::newRow("empty") << "azure"
                           << ""
                           << "";
    QTest::newRow("blank") << "azure"
                           << "   "
                           << "";
    QTest::newRow("whole entry") << "azure"
                                 << "english [en]"
                                 << "";
    // Only A-Z are lower-cased: a dotted capital I is not an i.
    QTest::newRow("non-ascii capital") << "azure" << u"\u0130rish"_s << "";
}

// entries.value returns an empty string for an index of -1, so an unexpected miss fails the
// comparison instead of reading out of range.
void TestLanguageEntry::byLanguageName() {
    QFETCH(QString, list);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QStringList &entries = listNamed(list);
    const int index = Engines::findEntryByLanguageName(entries, name);
    if (expected.isEmpty())
        QCOMPARE(index, -1);
    else
        QCOMPARE(entries.value(index), expected);
}

// Matching is on the full text, letter case and spaces included; 48 and 106 are the positions of
// those entries in azure().
void TestLanguageEntry::exactEntry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << "Japanese [ja]" << 48;
    QTest::newRow("uzbek as written") << "Uzbek (Latin [uz]" << 106;
    QTest::newRow("uzbek corrected") << "Uzbek (Latin) [uz]" << -1;
    QTest::newRow("letter case counts") << "japanese [ja]" << -1;
    // azure() writes this code as "fr-ca", so the upper-case form does not match.
    QTest::newRow("code case counts") << "French (Canada) [fr-CA]" << -1;
    QTest::newRow("trailing space") << "Japanese [ja] " << -1;
    QTest::newRow("empty") << "" << -1;
}

// All rows search azure(), which holds both the irregular Uzbek entry and the lower-case "fr-ca"
// entry.
void TestLanguageEntry::exactEntry() {
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(Engines::findExactEntry(LanguageLists::azure(), text), expected);
}

QTEST_GUILESS_MAIN(TestLanguageEntry)
#include "tst_languageentry.moc"
