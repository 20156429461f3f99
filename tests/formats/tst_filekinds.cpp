// The table of kinds is the one list of what the program reads: the loader and the documents
// follow it, and the desktop entry's MIME types, the shell completion, the README and the man
// pages are held to it here.

#include "formats/common/filekinds.h"
#include "formats/filereader.h"
#include "formats/office/translatabledocument.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Formats;

namespace {

// Checks that the table from fileKinds() agrees with the program's own lookups and with text files
// kept next to the sources. The lookups are FileLoader::kindOf and TranslatableDocument's kindOf,
// filterOf and suffixOf. Those text files are a desktop entry, a shell completion script, a README
// and two man pages. sourceFile reads such a file relative to two folders above the fixtures
// folder. It gives an empty string when the file cannot be opened, so the later match or indexOf
// fails inside the test instead of crashing. documentSuffixes gives the expected lists for both
// the completion check and the documentation check.
QString sourceFile(const QString &path) {
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/../../") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The suffixes of the kinds translated in place, grouped by the document kind they are read as.
QMap<int, QStringList> documentSuffixes() {
    // Keyed by the enum's int, so groups come out in enum order; rows without a document kind are
    // skipped, and rows sharing one document kind append to the same list.
    QMap<int, QStringList> groups;
    for (const FileKind &kind : fileKinds())
        if (kind.document)
            groups[int(*kind.document)] += kind.suffixList();
    return groups;
}

} // namespace

// Each slot named X_data fills rows that Qt Test then feeds, one run per row, to the slot X
// through QFETCH.
class FileKindsTest : public QObject {
    Q_OBJECT
private slots:
    void kindsOfNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("document");
        // -1 marks a name with no document kind, the same value kindsOfNames uses for an empty
        // optional; "a.TXT" and "app.POT" show suffixes match in any case, while "German.LANG.TXT"
        // expects PlainText, so the language-file ending only matches as written.
        QTest::newRow("txt") << u"a.TXT"_s << int(LineReader::PlainText) << -1;
        QTest::newRow("unknown suffix") << u"a.log"_s << int(LineReader::PlainText) << -1;
        QTest::newRow("language file")
            << u"German.lang.txt"_s << int(LineReader::LanguageFile) << -1;
        QTest::newRow("language file, other case")
            << u"German.LANG.TXT"_s << int(LineReader::PlainText) << -1;
        QTest::newRow("docx") << u"r.docx"_s << int(LineReader::Word) << int(DocumentKind::Docx);
        // A .doc name goes to the line reader as ConvertedWord yet opens as a Docx document.
        QTest::newRow("doc") << u"r.doc"_s << int(LineReader::ConvertedWord)
                             << int(DocumentKind::Docx);
        QTest::newRow("template") << u"app.POT"_s << int(LineReader::Document)
                                  << int(DocumentKind::Po);
        QTest::newRow("subtitles")
            << u"film.srt"_s << int(LineReader::Document) << int(DocumentKind::Srt);
        QTest::newRow("page") << u"index.htm"_s << int(LineReader::Document)
                              << int(DocumentKind::Html);
        QTest::newRow("Markdown") << u"README.markdown"_s << int(LineReader::Document)
                                  << int(DocumentKind::Markdown);
    }
    void kindsOfNames() {
        QFETCH(QString, name);
        QFETCH(int, lines);
        QFETCH(int, document);
        LoadOptions options;
        options.officeProgram = u"/usr/bin/soffice"_s;
        QCOMPARE(int(FileLoader(options).kindOf(name)), lines);
        const auto kind = TranslatableDocument::kindOf(name);
        // An empty optional becomes -1 so it can be compared with the row's int.
        QCOMPARE(kind ? int(*kind) : -1, document);
    }

    // Each document kind's dialog filter and usual suffix are its native row's.
    void documentKindsHaveOneNativeRow() {
        // Only rows with a document kind and not read through the conversion program count as
        // native; a second native row for one kind fails, naming that row.
        QSet<int> native;
        for (const FileKind &kind : fileKinds()) {
            if (!kind.document || kind.throughLibreOffice)
                continue;
            QVERIFY2(!native.contains(int(*kind.document)), qPrintable(kind.displayName()));
            native.insert(int(*kind.document));
            QCOMPARE(TranslatableDocument::filterOf(*kind.document), kind.dialogFilter());
        }
        // The Po filter lists both suffixes of its native row.
        QCOMPARE(TranslatableDocument::filterOf(DocumentKind::Po),
                 u"Gettext Catalogue (*.po *.pot)"_s);
        QCOMPARE(TranslatableDocument::suffixOf(DocumentKind::Xliff), u"xlf"_s);
    }

    void desktopEntryOpensEveryKind() {
        const QString desktop = sourceFile(u"packaging/com.telvaro.Mirelund.desktop"_s);
        // MultilineOption lets ^ and $ match at each line, so the MimeType= line is found anywhere
        // in the entry.
        const QRegularExpressionMatch line =
            QRegularExpression(u"^MimeType=(.*)$"_s, QRegularExpression::MultilineOption)
                .match(desktop);
        QVERIFY(line.hasMatch());
        // SkipEmptyParts drops the empty piece after the entry's closing semicolon.
        QStringList entry = line.captured(1).split(u';', Qt::SkipEmptyParts);
        QStringList table;
        for (const FileKind &kind : fileKinds())
            table += QString::fromLatin1(kind.mimeTypes).split(u' ', Qt::SkipEmptyParts);
        // Sorting makes order irrelevant, but counts still matter: a type listed twice on one side
        // and once on the other fails.
        entry.sort();
        table.sort();
        QCOMPARE(entry, table);
    }

    void completionKnowsTheDocumentKinds() {
        const QString completion = sourceFile(u"packaging/completion/mirelund-cli"_s);
        const QRegularExpressionMatch list =
            QRegularExpression(u"_mirelund_cli_document_kinds=\\(([^)]*)\\)"_s).match(completion);
        QVERIFY(list.hasMatch());
        QStringList theirs;
        // Each single-quoted word of the array is one group.
        for (const QRegularExpressionMatch &group :
             QRegularExpression(u"'([^']*)'"_s).globalMatch(list.captured(1)))
            theirs.append(group.captured(1));
        QStringList ours;
        for (const QStringList &group : documentSuffixes())
            ours.append(group.join(u' '));
        theirs.sort();
        ours.sort();
        QCOMPARE(theirs, ours);
    }

    // The README's and the man pages' paragraphs on documents translated in place name every
    // suffix there is.
    void documentationNamesEverySuffix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("paragraph");
        // Each row gives a file and a phrase that opens the paragraph; only its first occurrence
        // is searched.
        QTest::newRow("README") << u"README.md"_s << u"File > \"Open Document...\""_s;
        QTest::newRow("mirelund-cli(1)")
            << u"packaging/man/mirelund-cli.1"_s << u"An input and an output that are documents"_s;
        QTest::newRow("mirelund(1)")
            << u"packaging/man/mirelund.1"_s << u"File > Open Document..."_s;
    }
    void documentationNamesEverySuffix() {
        QFETCH(QString, path);
        QFETCH(QString, paragraph);
        const QString text = sourceFile(path);
        const qsizetype from = text.indexOf(paragraph);
        QVERIFY2(from >= 0, qPrintable(path));
        // To the paragraph's end: a blank line, the README's next item, or the man page's next
        // paragraph.
        const qsizetype to =
            text.indexOf(QRegularExpression(u"\\n\\n|\\n- |\\n\\.(PP|SH|TP)"_s), from);
        // No end found means the paragraph runs to the end of the text.
        const QString part = text.sliced(from, (to < 0 ? text.size() : to) - from);
        for (const QStringList &group : documentSuffixes())
            for (const QString &suffix : group)
                QVERIFY2(part.contains(QRegularExpression(u"\\."_s + suffix + u"\\b"_s)),
                         qPrintable(path + u": ."_s + suffix));
    }
};

QTEST_GUILESS_MAIN(FileKindsTest)
#include "tst_filekinds.moc"
