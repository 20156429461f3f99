// Text files as documents translated in place, the way the window, mirelund-cli and folder
// jobs reach them: by the table of kinds, with messages that name the file and the line,
// written whole or not at all, and loaded as lines for TXT and CSV results.

#include "formats/filereader.h"
#include "formats/office/translatabledocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Formats::TranslatableDocument;

namespace {

QString fixture(const QString &name) {
    return QStringLiteral(MIRELUND_FIXTURES_DIR "/") + name;
}

QByteArray readBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TextDocumentsTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Every kind opens by its name and writes back translated; a translation kept empty keeps
    // its source.
    void everyKindOpensAndSaves_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("SubRip") << u"subtitles/sample.srt"_s << QByteArray("[Wait!]");
        QTest::newRow("WebVTT") << u"subtitles/sample.vtt"_s << QByteArray("[Tom &amp; Jerry");
        QTest::newRow("template") << u"gettext/sample.pot"_s
                                  << QByteArray("msgstr \"[Sample Program]\"");
        QTest::newRow("XLIFF") << u"xliff/sample-2.0.xlf"_s
                               << QByteArray("<target>[Press <pc id=\"1\"");
        QTest::newRow("HTML") << u"markup/page.html"_s << QByteArray("<li>[First step]</li>");
        QTest::newRow("Markdown") << u"markup/guide.md"_s << QByteArray("1. \\[Nested item\\]");
    }
    void everyKindOpensAndSaves() {
        QFETCH(QString, file);
        QFETCH(QByteArray, written);
        QString error;
        const auto document = TranslatableDocument::open(fixture(file), &error);
        QVERIFY2(document, qPrintable(error));
        QVERIFY(!document->segments().isEmpty());
        QStringList translations;
        for (const QString &segment : document->segments())
            translations.append(u'[' + segment + u']');
        const QString output =
            m_dir.filePath(u"out."_s + file.section(u'.', -1).replace(u"pot"_s, u"po"_s));
        QVERIFY2(document->save(output, translations, u"es"_s, &error), qPrintable(error));
        QVERIFY2(readBytes(output).contains(written), readBytes(output).constData());
        QVERIFY(document->problemFor(u"es"_s).isEmpty());
    }

    // A bad file is refused with a message naming it and its line; nothing is written half,
    // and the file being translated is never the output.
    void refusalsNameTheFile() {
        const QString bad = write(u"bad.po"_s, "msgid \"a\"\nmsgstr \"b\n");
        QString error;
        QVERIFY(!TranslatableDocument::open(bad, &error));
        QCOMPARE(error, u"Unable to read the gettext catalogue \"%1\": line 2: a string is not "
                        u"closed."_s.arg(QDir::toNativeSeparators(bad)));

        const QString page = write(u"page.html"_s, "<p>Hello</p>");
        const auto document = TranslatableDocument::open(page, &error);
        QVERIFY(document);
        QVERIFY(!document->save(page, {u"Hola"_s}, u"es"_s, &error));
        QVERIFY(error.contains(u"it is the document being translated"_s));
        QCOMPARE(readBytes(page), QByteArray("<p>Hello</p>"));
        const QString nowhere = m_dir.filePath(u"missing/folder/page.html"_s);
        QVERIFY(!document->save(nowhere, {u"Hola"_s}, u"es"_s, &error));
        QVERIFY(!QFile::exists(nowhere));
    }

    // A catalogue with plural messages says before a run that a language whose plural forms
    // are not known cannot be written.
    void pluralFormsAskedBeforeARun() {
        QString error;
        const auto document = TranslatableDocument::open(fixture(u"gettext/sample.pot"_s), &error);
        QVERIFY(document);
        QCOMPARE(document->problemFor(u"tlh-Latn"_s),
                 u"The gettext catalogue \"%1\" cannot be translated: it has plural messages, and "
                 u"the plural forms of the language \"tlh-Latn\" are not known: add its "
                 u"Plural-Forms line to the catalogue's header."_s.arg(
                     QDir::toNativeSeparators(fixture(u"gettext/sample.pot"_s))));
        QVERIFY(document->problemFor(u"pt-br"_s).isEmpty());
    }

    // Loaded as lines (for TXT and CSV results), a document gives its pieces in order, a
    // repeated one each time, without codes; translated units come too.
    void loadedAsLines_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("SubRip") << u"subtitles/sample.srt"_s
                                << QStringList{u"Where are you going?"_s,
                                               u"To the market, and then home."_s, u"Wait!"_s,
                                               u"Where are you going?"_s};
        QTest::newRow("XLIFF") << u"xliff/sample-2.0.xlf"_s
                               << QStringList{u"Press Start now."_s, u"Done."_s};
    }
    void loadedAsLines() {
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        const Formats::LoadResult loaded = Formats::FileLoader().load(fixture(file));
        QVERIFY2(loaded.ok(), qPrintable(loaded.error));
        QCOMPARE(loaded.lines, lines);
    }
};

QTEST_GUILESS_MAIN(TextDocumentsTest)
#include "tst_textdocuments.moc"
