/*
 * Drives Jobs::parseBatchSwitches through a data-driven table. parse_data lists argument vectors,
 * whether parsing should succeed, and the BatchArguments expected back; parse checks each row.
 * Valid rows fix the switch order -input, -output, -api, -from, -to, with multi-word values joined
 * by single spaces and outer blanks trimmed. Invalid rows cover empty, missing, blank, reordered,
 * repeated and wrongly cased switches. The expected value is compared only for rows that should
 * succeed, so invalid rows carry a default-constructed value that is never looked at.
 */
#include <QTest>

#include "jobs/batcharguments.h"

using Jobs::BatchArguments;
// Registering the type lets QTest::addColumn<BatchArguments> and QFETCH store and retrieve it
// through QVariant.
Q_DECLARE_METATYPE(Jobs::BatchArguments)

class TestBatchArguments : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<BatchArguments>("expected");

        QTest::newRow("plain") << QStringList{"-input", "a.txt", "-output", "b.csv", "-api",
                                              "azure",  "-from", "English", "-to",   "Japanese"}
                               << true
                               << BatchArguments{"a.txt", "b.csv", "azure", "English", "Japanese"};
        // Tokens after a switch, up to the next switch, are joined with one space: "my" and
        // "notes.txt" become "my notes.txt", and "Portuguese" and "(Brazil)" become "Portuguese
        // (Brazil)".
        QTest::newRow("multi-word values joined by one space")
            << QStringList{"-input", "my",    "notes.txt", "-output", "out file.txt", "-api",
                           "ibm",    "-from", "English",   "-to",     "Portuguese",   "(Brazil)"}
            << true
            << BatchArguments{"my notes.txt", "out file.txt", "ibm", "English",
                              "Portuguese (Brazil)"};
        // Only a whole token equal to a switch counts, so "how-to.txt" and "from-api-to.csv" stay
        // values; the upper-case api value also shows that values keep their case.
        QTest::newRow("switch text inside a value is not a switch")
            << QStringList{"-input", "how-to.txt", "-output", "from-api-to.csv", "-api", "OPENAI",
                           "-from",  "english",    "-to",     "german"}
            << true
            << BatchArguments{"how-to.txt", "from-api-to.csv", "OPENAI", "english", "german"};
        // One argument holding two inner spaces comes back unchanged, because joining adds spaces
        // only between tokens and trimming only touches the ends.
        QTest::newRow("quoted argument keeps its inner spaces")
            << QStringList{"-input", "a  b.txt", "-output", "o",   "-api",
                           "x",      "-from",    "f",       "-to", "t"}
            << true << BatchArguments{"a  b.txt", "o", "x", "f", "t"};
        // Trimming turns " a " into "a" and "o\t" into "o".
        QTest::newRow("values trimmed")
            << QStringList{"-input", " a ", "-output", "o\t", "-api", "x", "-from", "f", "-to", "t"}
            << true << BatchArguments{"a", "o", "x", "f", "t"};
        // Tokens before the first switch are dropped rather than rejected.
        QTest::newRow("leading arguments ignored")
            << QStringList{"--verbose", "-input", "a", "-output", "o", "-api",
                           "x",         "-from",  "f", "-to",     "t"}
            << true << BatchArguments{"a", "o", "x", "f", "t"};

        // Default-constructed; parse never compares it because these rows are invalid.
        const BatchArguments none;
        QTest::newRow("no arguments") << QStringList{} << false << none;
        // "-output" is followed directly by "-api", so the output switch has no value.
        QTest::newRow("missing value")
            << QStringList{"-input", "a", "-output", "-api", "x", "-from", "f", "-to", "t"} << false
            << none;
        QTest::newRow("blank value")
            << QStringList{"-input", "a", "-output", "  ", "-api", "x", "-from", "f", "-to", "t"}
            << false << none;
        QTest::newRow("missing switch")
            << QStringList{"-input", "a", "-output", "o", "-api", "x", "-to", "t"} << false << none;
        // All five switches are present, yet starting with -output fails: the order is part of the
        // rule.
        QTest::newRow("out of order")
            << QStringList{"-output", "o", "-input", "a", "-api", "x", "-from", "f", "-to", "t"}
            << false << none;
        QTest::newRow("repeated switch") << QStringList{"-input", "a", "-output", "o", "-api", "x",
                                                        "-from",  "f", "-to",     "t", "-to",  "u"}
                                         << false << none;
        QTest::newRow("switches are case-sensitive")
            << QStringList{"-Input", "a", "-output", "o", "-api", "x", "-from", "f", "-to", "t"}
            << false << none;
        // -to is the last token with nothing after it.
        QTest::newRow("last value empty")
            << QStringList{"-input", "a", "-output", "o", "-api", "x", "-from", "f", "-to"} << false
            << none;
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(BatchArguments, expected);
        const auto parsed = Jobs::parseBatchSwitches(arguments);
        QCOMPARE(parsed.has_value(), valid);
        // The result is only dereferenced when it holds a value; for invalid rows it is empty.
        if (valid)
            QCOMPARE(*parsed, expected);
    }
};

QTEST_GUILESS_MAIN(TestBatchArguments)
#include "tst_batcharguments.moc"
