// Subtitles translated in place: each cue's text is a segment with its line breaks and tags as
// codes; numbers, timings, settings, notes and styles stay byte for byte, in the file's own
// encoding.

#include "formats/subtitles/subtitlefile.h"
#include "markednotation.h"
#include "segmentlists.h"

#include <QFile>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;
using Formats::Subtitles::SubtitleFile;

namespace {

QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(MIRELUND_FIXTURES_DIR "/subtitles/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SubtitleFile::Format formatOf(const QString &name) {
    return name.endsWith(u".vtt") ? SubtitleFile::Format::WebVtt : SubtitleFile::Format::SubRip;
}

std::unique_ptr<SubtitleFile> readFile(const QByteArray &bytes, SubtitleFile::Format format) {
    QString reason;
    auto file = SubtitleFile::read(bytes, format, 1252, &reason);
    if (!file)
        qWarning("%s", qPrintable(reason));
    return file;
}

QByteArray written(const SubtitleFile &file, const QStringList &translations,
                   const QString &language = {}) {
    QString reason;
    return file.write(translations, language, &reason).value_or("");
}

} // namespace

class SubtitlesTest : public QObject {
    Q_OBJECT
private slots:
    void subRipCues() {
        const QByteArray bytes = fixture(u"sample.srt"_s);
        const auto file = readFile(bytes, SubtitleFile::Format::SubRip);
        QVERIFY(file);
        // A repeated cue is one segment; "..." has nothing to translate; codes at a cue's
        // edges stay with the file.
        QCOMPARE(notations(file->segments()),
                 QStringList({u"Where are you going?"_s,
                              u"{f1}To the market,{/f1}{b2}and then home."_s, u"Wait!"_s}));
        const QByteArray out = written(*file, bracketed(file->segments()));
        QCOMPARE(out,
                 QByteArray("1\r\n00:00:01,000 --> 00:00:04,000\r\n[Where are you going?]\r\n\r\n"
                            "2\r\n00:00:04,500 --> 00:00:07,250 X1:100 X2:600 Y1:50 Y2:90\r\n"
                            "[<i>To the market,</i>\r\nand then home.]\r\n\r\n"
                            "3\r\n00:00:08,000 --> 00:00:09,000\r\n"
                            "{\\an8}<font color=\"#ffff00\">[Wait!]</font>\r\n\r\n"
                            "4\r\n00:00:10,000 --> 00:00:11,000\r\n...\r\n\r\n"
                            "5\r\n00:00:12,000 --> 00:00:13,500\r\n[Where are you going?]\r\n"));
    }

    // Codes moved by the translation take their markup along; a break is the file's own.
    void movedCodesTakeTheirMarkup() {
        const auto file = readFile(fixture(u"sample.srt"_s), SubtitleFile::Format::SubRip);
        QVERIFY(file);
        const QByteArray out = written(
            *file, {u"¿Adónde vas?"_s, marked(u"y luego a casa.{b2}{f1}Al mercado,{/f1}"_s)});
        QVERIFY(out.contains("00:00:07,250 X1:100 X2:600 Y1:50 Y2:90\r\n"
                             "y luego a casa.\r\n<i>Al mercado,</i>\r\n\r\n3\r\n"));
        QVERIFY(out.contains("\r\n¿Adónde vas?\r\n\r\n2\r\n"));
        QVERIFY(out.endsWith("\r\n¿Adónde vas?\r\n"));
        // Untranslated cues keep their text.
        QVERIFY(out.contains("<font color=\"#ffff00\">Wait!</font>"));
    }

    void webVttCues() {
        const auto file = readFile(fixture(u"sample.vtt"_s), SubtitleFile::Format::WebVtt);
        QVERIFY(file);
        QCOMPARE(notations(file->segments()),
                 QStringList({u"Tom & Jerry are {f1}here{/f1}."_s,
                              u"{f1}Two{/f1} lines,{b2}one {o3}cue."_s}));
        const QByteArray out = written(*file, bracketed(file->segments()), u"de"_s);
        QByteArray expected = fixture(u"sample.vtt"_s);
        expected.replace("Language: en", "Language: de");
        expected.replace("<v Anna>Tom &amp; Jerry are <c.yellow>here</c>.</v>",
                         "<v Anna>[Tom &amp; Jerry are <c.yellow>here</c>.]</v>");
        expected.replace("<i>Two</i> lines,\none <00:04.500>cue.",
                         "[<i>Two</i> lines,\none <00:04.500>cue.]");
        QCOMPARE(out, expected);
    }

    // With every cue given its own text back, the file comes back byte for byte, whatever its
    // encoding.
    void unchangedTranslationsKeepTheBytes_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("SubRip, CR LF") << u"sample.srt"_s;
        QTest::newRow("WebVTT") << u"sample.vtt"_s;
        QTest::newRow("legacy code page") << u"legacy.srt"_s;
        QTest::newRow("UTF-16 without a mark") << u"utf16.srt"_s;
    }
    void unchangedTranslationsKeepTheBytes() {
        QFETCH(QString, name);
        const QByteArray bytes = fixture(name);
        const auto file = readFile(bytes, formatOf(name));
        QVERIFY(file);
        QVERIFY(!file->segments().isEmpty());
        QCOMPARE(written(*file, file->segments()), bytes);
    }

    void encodingsWrittenBack() {
        // UTF-16 without a mark stays so.
        auto file = readFile(fixture(u"utf16.srt"_s), SubtitleFile::Format::SubRip);
        QCOMPARE(file->segments(), QStringList{u"Good morning"_s});
        QStringEncoder utf16(QStringConverter::Utf16LE);
        const QByteArray expected =
            utf16.encode(u"1\n00:00:01,000 --> 00:00:02,000\nGuten Morgen\n"_s);
        QCOMPARE(written(*file, {u"Guten Morgen"_s}), expected);
        // UTF-32 with its mark (little and big endian) stays so.
        for (const auto encoding : {QStringConverter::Utf32LE, QStringConverter::Utf32BE}) {
            QStringEncoder utf32(encoding);
            const QString head = u"\uFEFF1\n00:00:01,000 --> 00:00:02,000\n"_s;
            file = readFile(utf32.encode(head + u"Good morning\n"_s), SubtitleFile::Format::SubRip);
            QVERIFY(file);
            QCOMPARE(file->segments(), QStringList{u"Good morning"_s});
            QCOMPARE(written(*file, {u"Guten Morgen"_s}),
                     QByteArray(utf32.encode(head + u"Guten Morgen\n"_s)));
        }
        // The legacy code page where it holds the translation, else UTF-8 with a mark.
        file = readFile(fixture(u"legacy.srt"_s), SubtitleFile::Format::SubRip);
        QCOMPARE(file->segments(), QStringList{u"Café ouvert"_s});
        QCOMPARE(written(*file, {u"Café abierto"_s}),
                 QByteArray("1\n00:00:01,000 --> 00:00:02,000\nCaf\xe9 abierto\n"));
        QCOMPARE(written(*file, {u"カフェ"_s}), QByteArray("\xEF\xBB\xBF"
                                                           "1\n00:00:01,000 --> 00:00:02,000\n") +
                                                    u"カフェ\n"_s.toUtf8());
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("vtt");
        QTest::addColumn<QString>("reason");
        QTest::newRow("SubRip: not a cue")
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nHi\n\nHello there\n") << false
            << u"line 5: a cue starts with its number and its timing (00:00:01,000 --> "
               u"00:00:04,000), not \"Hello there\""_s;
        QTest::newRow("SubRip: timing malformed")
            << QByteArray("1\n00:00:01 --> 00:00:02\nHi\n") << false
            << u"line 2: the timing of cue 1 is missing or malformed (00:00:01,000 --> "
               u"00:00:04,000)"_s;
        QTest::newRow("binary") << QByteArray("1\n\0\0\0\x01\x02", 8) << false
                                << u"it holds binary data, not text"_s;
        QTest::newRow("WebVTT: no header")
            << QByteArray("00:00.000 --> 00:01.000\nHi\n") << true
            << u"line 1: a WebVTT file starts with the line \"WEBVTT\""_s;
        QTest::newRow("WebVTT: timing malformed")
            << QByteArray("WEBVTT\n\n00:00,000 --> 00:01,000\nHi\n") << true
            << u"line 3: the cue timing \"00:00,000 --> 00:01,000\" is malformed"_s;
        QTest::newRow("WebVTT: no timing")
            << QByteArray("WEBVTT\n\nHello\nthere\n") << true
            << u"line 3: a cue needs a timing line (00:00:01.000 --> 00:00:04.000), not "
               u"\"Hello\""_s;
        QTest::newRow("WebVTT: not UTF-8")
            << QByteArray("WEBVTT\n\n00:00.000 --> 00:01.000\nCaf\xe9\n") << true
            << u"the text is not UTF-8, as WebVTT requires"_s;
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, vtt);
        QFETCH(QString, reason);
        QString got;
        QVERIFY(!SubtitleFile::read(
            bytes, vtt ? SubtitleFile::Format::WebVtt : SubtitleFile::Format::SubRip, 1252, &got));
        QCOMPARE(got, reason);
    }
};

QTEST_GUILESS_MAIN(SubtitlesTest)
#include "tst_subtitles.moc"
