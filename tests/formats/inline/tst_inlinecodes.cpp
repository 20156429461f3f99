/*
 * Qt Test checks for the inline-code layer, which keeps formatting pairs, elements, objects, tabs
 * and breaks as marker characters inside segment text. Each case is written in a readable brace
 * notation: `marked` turns it into real markers and `notation` turns the result back, so expected
 * values can be compared as plain strings. The suite exercises the round trips between marked text
 * and other forms: marker encoding, segment building and edge cutting, run tidying, tag markup,
 * answer checking, plain fallbacks, word-bound codes and the nested walk. Data-driven slots read
 * their rows with QFETCH under the column names set in the matching _data function.
 */
#include "formats/inline/answercheck.h"
#include "formats/inline/nestedwalk.h"
#include "formats/inline/plainfallback.h"
#include "formats/inline/runtidier.h"
#include "formats/inline/segment.h"
#include "formats/inline/tagmarkup.h"
#include "formats/inline/wordboundcodes.h"
#include "markednotation.h"

#include <QTest>

using namespace Formats::Inline;

// AnswerCheck::Outcome must be a registered metatype because answers_data uses it as a QTest
// column type and answers fetches it with QFETCH.
Q_DECLARE_METATYPE(AnswerCheck::Outcome)

class TestInlineCodes : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs every private slot as a test; a slot ending in _data supplies the rows for the
    // slot of the same name without that suffix.
    void markersCarryTheirSideTypeAndId();
    void plainTextShowsTabsAndBreaks();
    void builderClosesWhatIsLeftOpenAndKeepsMarkerCharacters();
    void edges_data();
    void edges();
    void tidying_data();
    void tidying();
    void tidyingKeepsPropertiesAndBases();
    void tagsGoOutEscaped();
    void tagsComeBack_data();
    void tagsComeBack();
    void answers_data();
    void answers();
    void fallbackSplitsAtCodesThatMustStay();
    void fallbackPlaceholders_data();
    void fallbackPlaceholders();
    void wordBoundCodesGoOut();
    void wordBoundCodesComeBack_data();
    void wordBoundCodesComeBack();
    void nestedWalk_data();
    void nestedWalk();
};

// Each marker is encoded, decoded and then embedded between letters, so the text alternates
// between plain text and markers. With seven markers this gives "a" plus seven marker-and-"b"
// pairs, which is 15 tokens.
void TestInlineCodes::markersCarryTheirSideTypeAndId() {
    using Side = Marker::Side;
    const QList<Marker> all{
        {Side::Open, CodeType::Formatting, 1},   {Side::Close, CodeType::Formatting, 1},
        {Side::Open, CodeType::Element, 17},     {Side::Close, CodeType::Element, 17},
        {Side::Standalone, CodeType::Object, 2}, {Side::Standalone, CodeType::Tab, MaxCodeId},
        {Side::Standalone, CodeType::Break, 3},
    };
    QString text = QStringLiteral("a");
    for (const Marker &marker : all) {
        const QString one = markerText(marker);
        QCOMPARE(one.size(), MarkerLength);
        QCOMPARE(markerAt(one, 0), std::optional<Marker>(marker));
        text += one + u'b';
    }
    // codeIds lists each id once, in order of first appearance, so the open and close of id 1 and
    // of id 17 give one entry each.
    QCOMPARE(codeIds(text), (QList<int>{1, 17, 2, MaxCodeId, 3}));
    QCOMPARE(tokens(text).size(), all.size() * 2 + 1);
    // What does not fit is no marker.
    QVERIFY(markerText({Side::Open, CodeType::Object, 1}).isEmpty());
    QVERIFY(markerText({Side::Standalone, CodeType::Formatting, 1}).isEmpty());
    QVERIFY(markerText({Side::Open, CodeType::Formatting, MaxCodeId + 1}).isEmpty());
    QVERIFY(markerText({Side::Open, CodeType::Formatting, 0}).isEmpty());
    // Other characters beyond U+FFFF, and half a marker, are text.
    QVERIFY(!hasMarkers(u"\U0001F600 \U0010FFFD"));
    // first(1) keeps a single UTF-16 unit of a marker that is MarkerLength units long.
    QVERIFY(!hasMarkers(markerText(all.first()).first(1)));
    QVERIFY(hasMarkers(marked(QStringLiteral("x{o1}"))));
}

// The segment has four codes (f1, t2, b3, o4) because a pair counts as one code. plainText drops
// pairs and objects, writes the tab as \t, and writes the break as a space by default or as \n
// with LineFeed.
void TestInlineCodes::plainTextShowsTabsAndBreaks() {
    const QString text = marked(QStringLiteral("{f1}Name{/f1}:{t2}John{b3}Smith{o4}."));
    QCOMPARE(plainText(text), QStringLiteral("Name:\tJohn Smith."));
    QCOMPARE(plainText(text, PlainBreaks::LineFeed), QStringLiteral("Name:\tJohn\nSmith."));
    QCOMPARE(Segment::fromMarkedText(text).codes().size(), 4);
    QCOMPARE(Segment::fromMarkedText(text).code(2)->type, CodeType::Tab);
}

// The builder hands out ids in the order codes are added, starting at 1. take closes any element
// still open at the end of the text, which is why {/e1} comes after {o3}, and take also leaves the
// builder empty.
void TestInlineCodes::builderClosesWhatIsLeftOpenAndKeepsMarkerCharacters() {
    SegmentBuilder builder;
    builder.addText(u"See ");
    QCOMPARE(
        builder.open(Code::pair(CodeType::Element, QStringLiteral("<a>"), QStringLiteral("</a>"))),
        1);
    builder.addText(u"the page");
    QCOMPARE(builder.addStandalone(Code::standalone(CodeType::Object, QStringLiteral("<field/>"))),
             2);
    // A character of the markers' range in the text itself is a code of its own.
    const QString own = QString::fromUcs4(U"\U00100001");
    // When text contains a character from the markers' own range, the callback wraps that
    // character in a standalone code. Here it gets id 3, and its open string holds the original
    // character.
    builder.addText(QString(QStringLiteral(" now") + own), [](QStringView character) {
        return Code::standalone(CodeType::Object, character.toString());
    });
    const Segment segment = builder.take();
    QCOMPARE(notation(segment.text()), QStringLiteral("See {e1}the page{o2} now{o3}{/e1}"));
    QCOMPARE(segment.code(3)->open, own);
    QCOMPARE(segment.code(1)->close, QStringLiteral("</a>"));
    QVERIFY(builder.isEmpty());

    // Without a way to keep it, the character becomes U+FFFD.
    builder.addText(own);
    QCOMPARE(builder.take().text(), QString(QChar(QChar::ReplacementCharacter)));

    // A segment has room for MaxCodeId codes; then nothing more is added.
    for (int i = 0; i < MaxCodeId; ++i)
        QVERIFY(builder.addStandalone(Code::standalone(CodeType::Tab)) > 0);
    QVERIFY(builder.isFull());
    QCOMPARE(builder.addStandalone(Code::standalone(CodeType::Tab)), 0);
}

// cutEdges splits a segment into its leading, middle and trailing parts. Codes are renumbered so
// the middle's codes come first from 1, followed by those of the leading part and then the
// trailing part. In "codes at both ends", f2 in the middle becomes f1, o1 in the leading part
// becomes o2, and o3 at the end stays o3.
void TestInlineCodes::edges_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("trailing");
    QTest::newRow("plain") << "Hello"
                           << ""
                           << "Hello"
                           << "";
    QTest::newRow("blanks") << "  Hello there "
                            << "  "
                            << "Hello there"
                            << " ";
    // A standalone code and the blank after it belong to the leading edge. A pair counts as an
    // edge only when it encloses the whole middle.
    QTest::newRow("codes at both ends") << "{o1} {f2}Note{/f2}: read{o3}"
                                        << "{o2} "
                                        << "{f1}Note{/f1}: read"
                                        << "{o3}";
    QTest::newRow("a link around it all") << "{e1}Click {f2}here{/f2}{/e1}"
                                          << "{e2}"
                                          << "Click {f1}here{/f1}"
                                          << "{/e2}";
    // Pairs that enclose nothing but blanks and the middle are cut open. Their opens go to the
    // leading part and their closes to the trailing part, and their ids are unchanged because the
    // middle has no codes.
    QTest::newRow("pairs within pairs, blanks between") << "{e1} {f2}Title{/f2} {/e1}"
                                                        << "{e1} {f2}"
                                                        << "Title"
                                                        << "{/f2} {/e1}";
    QTest::newRow("a pair that is not around it all") << "{f1}Bold{/f1} and {f2}bold{/f2}"
                                                      << ""
                                                      << "{f1}Bold{/f1} and {f2}bold{/f2}"
                                                      << "";
    QTest::newRow("a tab inside stays") << "a{t1}b"
                                        << ""
                                        << "a{t1}b"
                                        << "";
    // When a segment holds only codes, all of it goes to the leading part, leaving the middle and
    // trailing parts empty.
    QTest::newRow("nothing but codes") << "{o1}{t2}"
                                       << "{o1}{t2}"
                                       << ""
                                       << "";
    // The f1 pair around blanks at the start moves to the leading part. It is numbered after the
    // middle's f2, which becomes f1, so it turns into f2. The trailing f3 and o4 keep their ids.
    QTest::newRow("pairs around blanks at the edges")
        << "{f1}   {/f1}Title {f2}text{/f2}{f3} {o4}{/f3}"
        << "{f2}   {/f2}"
        << "Title {f1}text{/f1}"
        << "{f3} {o4}{/f3}";
}

void TestInlineCodes::edges() {
    QFETCH(QString, text);
    // cutEdges also renumbers the segment it is called on. That is why the segment text afterwards
    // equals the three parts joined together, and why its code table holds exactly one entry per
    // id left in the text.
    Segment segment = Segment::fromMarkedText(marked(text));
    const Segment::Edges edges = segment.cutEdges();
    QFETCH(QString, leading);
    QFETCH(QString, middle);
    QFETCH(QString, trailing);
    QCOMPARE(notation(edges.leading), leading);
    QCOMPARE(notation(edges.middle), middle);
    QCOMPARE(notation(edges.trailing), trailing);
    QCOMPARE(segment.text(), edges.leading + edges.middle + edges.trailing);
    // Every code keeps its entry under its new id.
    QCOMPARE(segment.codes().size(), codeIds(segment.text()).size());
}

// Runs as "text|key" separated by ";", elements as "[" and "]", standalone codes as "#".
void TestInlineCodes::tidying_data() {
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("expected");
    // In the rows below, the key that covers the most text becomes the base and adds no code. Each
    // stretch of another key becomes one formatting pair.
    QTest::newRow("one formatting") << "Hello |p;world|p"
                                    << "Hello world";
    QTest::newRow("empty runs and same keys merge") << "He|p;|b;llo|p; world|p"
                                                    << "Hello world";
    QTest::newRow("a bold word") << "Press |p;Save|b; now|p"
                                 << "Press {f1}Save{/f1} now";
    // Most of the text here is bold, so bold is the base, and the shorter plain run is the one
    // wrapped in f1.
    QTest::newRow("the most text is the base") << "All of this is bold|b; but|p"
                                               << "All of this is bold{f1} but{/f1}";
    // A standalone code between two runs of the same key stays inside that key's pair. A code that
    // comes right after a stretch is placed outside it, as the next row shows.
    QTest::newRow("a code between runs of one stretch")
        << "Bold |b;#;still bold|b; plain text goes here|p"
        << "{f1}Bold {o2}still bold{/f1} plain text goes here";
    QTest::newRow("a code at a stretch's end stays out")
        << "plain words |p;bold|b;#; more plain|p"
        << "plain words {f1}bold{/f1}{o2} more plain";
    QTest::newRow("two stretches, two codes") << "a|b; plain text |p;b|b"
                                              << "{f1}a{/f1} plain text {f2}b{/f2}";
    // The text inside an element is tidied on its own, with its own base. Key h covers all of the
    // link, so it needs no pair, and hb inside it becomes f2.
    QTest::newRow("a link with its own base") << "See |p;[;the link|h;];, then go on|p"
                                              << "See {e1}the link{/e1}, then go on";
    QTest::newRow("formatting inside a link") << "Go |p;[;to the |h;page|hb;];.|p"
                                              << "Go {e1}to the {f2}page{/f2}{/e1}.";
    // An element ends a stretch, so the bold text before, inside and after the link becomes three
    // separate pairs.
    QTest::newRow("a stretch ends at an element")
        << "long plain text |p;bold|b;[;bold link|b;];bold|b"
        << "long plain text {f1}bold{/f1}{e2}bold link{/e2}{f3}bold{/f3}";
}

void TestInlineCodes::tidying() {
    QFETCH(QString, runs);
    RunTidier tidier;
    // Each item is "[", "]", "#" or "text|key". For text, the key is passed a second time as the
    // run's properties, so codes carry the key string as their open text.
    for (const QString &item : runs.split(u';')) {
        if (item == u"[")
            tidier.openElement(Code::pair(CodeType::Element, QStringLiteral("<a>")));
        else if (item == u"]")
            tidier.closeElement();
        else if (item == u"#")
            tidier.addStandalone(Code::standalone(CodeType::Object, QStringLiteral("<x/>")));
        else
            tidier.addText(item.section(u'|', 0, 0), item.section(u'|', 1), item.section(u'|', 1));
    }
    const std::optional<Segment> segment = tidier.take();
    QVERIFY(segment);
    QFETCH(QString, expected);
    QCOMPARE(notation(segment->text()), expected);
}

// A formatting code's open text is the properties of the run it wraps. An element keeps its own
// open and close strings, and its inner holds the properties of the base run inside it.
void TestInlineCodes::tidyingKeepsPropertiesAndBases() {
    RunTidier tidier;
    tidier.addText(u"Press ", QStringLiteral("plain"), QStringLiteral("<rPr lang=en/>"));
    tidier.addText(u"Save", QStringLiteral("bold"), QStringLiteral("<rPr><b/></rPr>"));
    tidier.addText(u" or ", QStringLiteral("plain"), QStringLiteral("<rPr lang=fr/>"));
    tidier.openElement(
        Code::pair(CodeType::Element, QStringLiteral("<link>"), QStringLiteral("</link>")));
    tidier.addText(u"read more", QStringLiteral("link"), QStringLiteral("<rPr><u/></rPr>"));
    tidier.closeElement();
    const std::optional<Segment> segment = tidier.take();
    QVERIFY(segment);
    QCOMPARE(notation(segment->text()),
             QStringLiteral("Press {f1}Save{/f1} or {e2}read more{/e2}"));
    // The base is the first run of the base key as it stood.
    QCOMPARE(segment->base(), QStringLiteral("<rPr lang=en/>"));
    QCOMPARE(segment->code(1)->open, QStringLiteral("<rPr><b/></rPr>"));
    QCOMPARE(segment->code(2)->open, QStringLiteral("<link>"));
    QCOMPARE(segment->code(2)->close, QStringLiteral("</link>"));
    QCOMPARE(segment->code(2)->inner, QStringLiteral("<rPr><u/></rPr>"));

    // More codes than a segment holds: no segment.
    for (int i = 0; i <= MaxCodeId; ++i) {
        tidier.addText(u"x", QStringLiteral("plain"), {});
        tidier.addStandalone(Code::standalone(CodeType::Tab));
    }
    QVERIFY(!tidier.take());
}

// toTags escapes <, & and >, writes each pair as a g element and each standalone code as an empty
// x element, using the code's id. unescaped decodes lt, amp and nbsp and both decimal and hex
// numeric references in a single pass, so &amp;amp; becomes &amp;. Unknown entities and a bare &
// are left as they are.
void TestInlineCodes::tagsGoOutEscaped() {
    QCOMPARE(TagMarkup::toTags(marked(QStringLiteral("a < b & {f1}c{/f1} > d{o2}"))),
             QStringLiteral("a &lt; b &amp; <g id=\"1\">c</g> &gt; d<x id=\"2\"/>"));
    QCOMPARE(TagMarkup::unescaped(u"a &lt; b &amp;amp; &nbsp;&#x41;&#66; &unknown; &"),
             QStringLiteral("a < b &amp; \u00A0AB &unknown; &"));
}

void TestInlineCodes::tagsComeBack_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("answer");
    // A row whose expected value is "!" must be rejected with a problem message.
    QTest::addColumn<QString>("expected"); // "!" when it cannot be read
    const QString source = QStringLiteral("Press {f1}Save{/f1} in {e2}the menu{/e2}{o3}.");
    QTest::newRow("as sent") << source
                             << "Appuyez sur <g id=\"1\">Enregistrer</g> dans "
                                "<g id=\"2\">le menu</g><x id=\"3\"/>."
                             << "Appuyez sur {f1}Enregistrer{/f1} dans {e2}le menu{/e2}{o3}.";
    // Reading tags accepts single-quoted, unquoted and upper-case id attributes, as well as codes
    // placed in a different order or nesting than the source.
    QTest::newRow("moved and nested otherwise")
        << source << "<x id='3'/><g id=2>Im Menü <g ID=\"1\">Speichern</g></g> drücken."
        << "{o3}{e2}Im Menü {f1}Speichern{/f1}{/e2} drücken.";
    QTest::newRow("html forms of x and entities")
        << source << "<g id=\"1\">Guardar</g>&nbsp;en <g id=\"2\">el menú</g><x id=\"3\"></x>&#46;"
        << "{f1}Guardar{/f1}\u00A0en {e2}el menú{/e2}{o3}.";
    // Markup that is not a g or x element, such as <b>, is kept as literal text. The x element may
    // also be written with a separate closing tag.
    QTest::newRow("other markup stays text")
        << source << "a <b> c <g id=\"1\">d</g> <g id=\"2\">e</g><x id=\"3\"/> &lt;"
        << "a <b> c {f1}d{/f1} {e2}e{/e2}{o3} <";
    // Pairs the answer leaves open are not closed when tags are read back, so the result ends with
    // opens that have no close.
    QTest::newRow("left open") << source << "<g id=\"1\">x <g id=\"2\">y<x id=\"3\"/>"
                               << "{f1}x {e2}y{o3}";
    // The answer is rejected for an id the source lacks, for a g element on a standalone code's
    // id, and for a closing tag with no matching open.
    QTest::newRow("an invented id") << source << "<g id=\"9\">x</g>"
                                    << "!";
    QTest::newRow("a pair's tag for a standalone code") << source << "<g id=\"3\">x</g>"
                                                        << "!";
    QTest::newRow("a closing tag alone") << source << "x</g>"
                                         << "!";
}

void TestInlineCodes::tagsComeBack() {
    QFETCH(QString, source);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QString problem;
    // problem is filled only when reading fails, and in that case the function returns no value.
    const std::optional<QString> text = TagMarkup::fromTags(answer, marked(source), &problem);
    if (expected == u"!") {
        QVERIFY(!text);
        QVERIFY(!problem.isEmpty());
        return;
    }
    QVERIFY2(text, qPrintable(problem));
    QCOMPARE(notation(*text), expected);
    // A round trip gives what was sent.
    QCOMPARE(*TagMarkup::fromTags(TagMarkup::toTags(marked(expected)), marked(source)),
             marked(expected));
}

// In Exact mode every source code must appear exactly once with its source type, though codes may
// move and nest differently. Valid rows return the translation unchanged, and Invalid rows return
// empty text.
void TestInlineCodes::answers_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("loose");
    QTest::addColumn<AnswerCheck::Outcome>("outcome");
    QTest::addColumn<QString>("result");
    using O = AnswerCheck::Outcome;
    const QString source = QStringLiteral("a {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}{o4}");
    QTest::newRow("same") << source << source << false << O::Valid << source;
    QTest::newRow("moved and nested otherwise")
        << source << "{o4}{f1}{e2}{f3}d{/f3} c{/e2} b{/f1} a" << false << O::Valid
        << "{o4}{f1}{e2}{f3}d{/f3} c{/e2} b{/f1} a";
    // Pairs still open at the end are repaired by appending their closes innermost first, giving
    // {/f3} and then {/e2}.
    QTest::newRow("left open at the end")
        << source << "a {f1}b{/f1} {e2}c {o4}{f3}d" << false << O::Repaired
        << "a {f1}b{/f1} {e2}c {o4}{f3}d{/f3}{/e2}";
    // Pairs that cross each other, such as e2 opening inside f1 and closing outside it, cannot be
    // repaired and make the answer Invalid.
    QTest::newRow("crossed") << source << "{f1}a {e2}b{/f1}{f3}c{/f3}{/e2}{o4}" << false
                             << O::Invalid << "";
    QTest::newRow("a standalone code missing")
        << source << "a {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}" << false << O::Invalid << "";
    QTest::newRow("a formatting pair missing")
        << source << "a b {e2}c {f3}d{/f3}{/e2}{o4}" << false << O::Invalid << "";
    QTest::newRow("a code twice") << source << "a {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}{o4}{o4}" << false
                                  << O::Invalid << "";
    QTest::newRow("a pair twice") << source << "{f1}a{/f1} {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}{o4}"
                                  << false << O::Invalid << "";
    QTest::newRow("invented") << source << "a {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}{o4}{o5}" << false
                              << O::Invalid << "";
    QTest::newRow("another type under the same id")
        << source << "a {f1}b{/f1} {e2}c {f3}d{/f3}{/e2}{t4}" << false << O::Invalid << "";
    QTest::newRow("a close before its open")
        << source << "a {/f1}b{f1} {e2}c {f3}d{/f3}{/e2}{o4}" << false << O::Invalid << "";
    // In Loose mode formatting pairs may repeat or be dropped, as f1 repeats and f3 goes here.
    // Elements and standalone codes are still required exactly once, so losing e2 in the next row
    // makes the answer Invalid.
    QTest::newRow("loose formatting may repeat or go")
        << source << "{f1}a{/f1} {f1}b{/f1} {e2}c d{/e2}{o4}" << true << O::Valid
        << "{f1}a{/f1} {f1}b{/f1} {e2}c d{/e2}{o4}";
    QTest::newRow("loose holds elements exactly")
        << source << "a b c d{o4}" << true << O::Invalid << "";
    QTest::newRow("no codes") << "plain"
                              << "simple" << false << O::Valid << "simple";
}

void TestInlineCodes::answers() {
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(bool, loose);
    QFETCH(AnswerCheck::Outcome, outcome);
    QFETCH(QString, result);
    const AnswerCheck::Result r =
        AnswerCheck::check(marked(source), marked(translation),
                           loose ? AnswerCheck::Formatting::Loose : AnswerCheck::Formatting::Exact);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(notation(r.text), result);
    // A problem text is set for every outcome except Valid, so a Repaired answer also explains
    // what was changed.
    QCOMPARE(r.problem.isEmpty(), outcome == AnswerCheck::Outcome::Valid);
}

void TestInlineCodes::fallbackSplitsAtCodesThatMustStay() {
    const QString source =
        marked(QStringLiteral("Press {f1}Save{/f1} or see {e2}the manual{/e2}, page{o3} 4."));
    // In Split mode, formatting is removed from the text sent, and the text is cut into pieces at
    // element boundaries and standalone codes. The blanks around each cut stay in the source and
    // come back when the pieces are assembled.
    const PlainFallback fallback(source, PlainFallback::Standalone::Split);
    QCOMPARE(fallback.texts(),
             (QStringList{QStringLiteral("Press Save or see"), QStringLiteral("the manual"),
                          QStringLiteral(", page")}));
    QVERIFY(fallback.dropsFormatting());
    const std::optional<QString> assembled =
        fallback.assemble({QStringLiteral("Appuyez sur Enregistrer ou voir"),
                           QStringLiteral("le manuel"), QStringLiteral(", page")});
    QVERIFY(assembled);
    QCOMPARE(notation(*assembled),
             QStringLiteral("Appuyez sur Enregistrer ou voir {e2}le manuel{/e2}, page{o3} 4."));
    // The assembled text has lost the f1 pair, so an Exact check rejects it. assemble also returns
    // nothing when the number of answers does not match the number of pieces sent.
    QVERIFY(AnswerCheck::check(source, *assembled).outcome == AnswerCheck::Outcome::Invalid);
    QVERIFY(!fallback.assemble({QStringLiteral("one")}));
}

void TestInlineCodes::fallbackPlaceholders_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("expected"); // "!": damaged
    // In Placeholders mode, each standalone code sent inside a piece of text becomes a prefix
    // followed by a number counting from 0. When translating it back, the placeholder is replaced
    // by its code wherever the answer moved it.
    QTest::newRow("a code between words")
        << "See {o1} here, and {e2}there{/e2}."
        << QStringList{QStringLiteral("See ZXQ0 here, and"), QStringLiteral("there")}
        << QStringList{QStringLiteral("Voir ici ZXQ0, et"), QStringLiteral("là")}
        << "Voir ici {o1}, et {e2}là{/e2}.";
    // The placeholder prefix is chosen so it does not occur in the source. Because this source
    // contains ZXQ, QZX is used instead.
    QTest::newRow("the prefix the line holds is not taken")
        << "ZXQ is a word {o1} too" << QStringList{QStringLiteral("ZXQ is a word QZX0 too")}
        << QStringList{QStringLiteral("ZXQ est aussi QZX0 un mot")} << "ZXQ est aussi {o1} un mot";
    // A code attached to a word is not turned into a placeholder. Instead it splits the text, and
    // the code stays in place between the two pieces.
    QTest::newRow("a code glued to a word splits")
        << "word{o1} next" << QStringList{QStringLiteral("word"), QStringLiteral("next")}
        << QStringList{QStringLiteral("mot"), QStringLiteral("suivant")} << "mot{o1} suivant";
    // A placeholder that is missing, altered or repeated in the answer makes assemble return no
    // text.
    QTest::newRow("a placeholder lost")
        << "See {o1} here" << QStringList{QStringLiteral("See ZXQ0 here")}
        << QStringList{QStringLiteral("Voir ici")} << "!";
    QTest::newRow("a placeholder changed")
        << "See {o1} here" << QStringList{QStringLiteral("See ZXQ0 here")}
        << QStringList{QStringLiteral("Voir ZXQ 0 ici")} << "!";
    QTest::newRow("a placeholder twice")
        << "See {o1} here" << QStringList{QStringLiteral("See ZXQ0 here")}
        << QStringList{QStringLiteral("ZXQ0 Voir ZXQ0")} << "!";
}

void TestInlineCodes::fallbackPlaceholders() {
    QFETCH(QString, source);
    QFETCH(QStringList, answers);
    QFETCH(QString, expected);
    const PlainFallback fallback(marked(source), PlainFallback::Standalone::Placeholders);
    QFETCH(QStringList, sent);
    QCOMPARE(fallback.texts(), sent);
    const std::optional<QString> assembled = fallback.assemble(answers);
    if (expected == u"!") {
        QVERIFY(!assembled);
        return;
    }
    QVERIFY(assembled);
    QCOMPARE(notation(*assembled), expected);
}

// Items written as "text", "word:ids" (ids by commas) and "#markers" (in notation).
static QString itemsNotation(const QList<WordBoundCodes::Item> &items) {
    QStringList out;
    for (const WordBoundCodes::Item &item : items) {
        if (item.kind == WordBoundCodes::Item::Kind::Codes) {
            out.append(u'#' + notation(item.text));
        } else if (item.kind == WordBoundCodes::Item::Kind::Word) {
            QStringList ids;
            for (int id : item.pairs)
                ids.append(QString::number(id));
            out.append(item.text + u':' + ids.join(u','));
        } else {
            out.append(item.text);
        }
    }
    return out.join(u'|');
}

// Parts starting with '#' are read first as code blocks. Any other part containing ':' is read as
// a word with ids, so a plain text part must not contain a colon. A word written without ids, such
// as "car", is read as Text.
static QList<WordBoundCodes::Item> itemsOf(const QString &written) {
    QList<WordBoundCodes::Item> items;
    for (const QString &part : written.split(u'|')) {
        using Kind = WordBoundCodes::Item::Kind;
        if (part.startsWith(u'#')) {
            items.append({Kind::Codes, marked(part.sliced(1)), {}});
        } else if (part.contains(u':')) {
            QList<int> ids;
            for (const QString &id : part.section(u':', 1).split(u','))
                ids.append(id.toInt());
            items.append({Kind::Word, part.section(u':', 0, 0), ids});
        } else {
            items.append({Kind::Text, part, {}});
        }
    }
    return items;
}

// Each word lists the ids of all the pairs around it, outermost first, as in fast:2,3. The blanks
// and punctuation between words become Text items.
void TestInlineCodes::wordBoundCodesGoOut() {
    // Words inside pairs carry them; pairs around no word, and standalone codes, are blocks.
    QCOMPARE(itemsNotation(WordBoundCodes::split(
                 marked(QStringLiteral("The {f1}red car{/f1}, {e2}very {f3}fast{/f3}{/e2}{o4}. "
                                       "{f5}:{/f5}")))),
             QStringLiteral("The |red:1| |car:1|, |very:2| |fast:2,3|#{o4}|. |#{f5}|:|#{/f5}"));
}

void TestInlineCodes::wordBoundCodesComeBack_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("expected");
    const QString source =
        QStringLiteral("The {f1}red car{/f1} is {e2}very {f3}fast{/f3}{/e2}{o4}.");
    QTest::newRow("in place") << source << "The |red:1| |car:1| is |very:2| |fast:2,3|#{o4}|."
                              << "The {f1}red car{/f1} is {e2}very {f3}fast{/f3}{/e2}{o4}.";
    // When the words of one pair are separated, the pair splits into one pair per word and the
    // blanks between them stay outside. The order of a word's ids does not decide the nesting:
    // rápido:3,2 still gives e2 outside f3.
    QTest::newRow("reordered: formatting splits, blanks between stay out")
        << source << "El |coche:1| |es| |rojo:1| |muy:2| |rápido:3,2|#{o4}|."
        << "El {f1}coche{/f1} es {f1}rojo{/f1} {e2}muy {f3}rápido{/f3}{/e2}{o4}.";
    // An element covers everything from its first word to its last, so "car" ends up inside e2
    // even though it has no ids. f3 is dropped here because no word carries it any more.
    QTest::newRow("an element spans from its first word to its last")
        << source << "The |red:1| |very:2| |car| |fast:2| |is|#{o4}|."
        << "The {f1}red{/f1} {e2}very car fast{/e2} is{o4}.";
    QTest::newRow("a word gone with its formatting")
        << source << "|car| is |very:2| |fast:2,3|#{o4}|."
        << "car is {e2}very {f3}fast{/f3}{/e2}{o4}.";
    // The unknown id 9 on "red" is ignored when joining, so the result matches the source.
    QTest::newRow("ids the source does not have are dropped")
        << source << "The |red:1,9| |car:1| is |very:2| |fast:2,3|#{o4}|."
        << "The {f1}red car{/f1} is {e2}very {f3}fast{/f3}{/e2}{o4}.";
}

void TestInlineCodes::wordBoundCodesComeBack() {
    QFETCH(QString, source);
    QFETCH(QString, items);
    QFETCH(QString, expected);
    const QString joined = WordBoundCodes::join(itemsOf(items), marked(source));
    QCOMPARE(notation(joined), expected);
    // Each joined result must pass a Loose check against the source. Formatting pairs may split or
    // vanish, but elements and standalone codes are kept.
    QVERIFY(AnswerCheck::check(marked(source), joined, AnswerCheck::Formatting::Loose).usable());
}

// What the TMX and XLIFF writers are given: pairs that always nest, whatever the marked text.
void TestInlineCodes::nestedWalk_data() {
    QTest::addColumn<QString>("notation");
    QTest::addColumn<QString>("walked");
    QTest::newRow("nested pairs and a standalone code")
        << QStringLiteral("{f1}a{e2}b{o3}{/e2}{/f1}c") << QStringLiteral("<f1>a<e2>b[3]</2></1>c");
    // When pairs overlap, the walk leaves out the outer close {/f1} and closes f1 only at the end,
    // after e2 has been closed.
    QTest::newRow("overlapping pairs: the outer close is left out, closed at the end")
        << QStringLiteral("{f1}a{e2}b{/f1}c{/e2}d") << QStringLiteral("<f1>a<e2>bc</2>d</1>");
    // A close with no open before it is dropped. Opens that are never closed get their closes at
    // the end, innermost first.
    QTest::newRow("half a pair: a close without its open")
        << QStringLiteral("a{/f1}b") << QStringLiteral("ab");
    QTest::newRow("half a pair: an open without its close")
        << QStringLiteral("{f1}a{e2}b") << QStringLiteral("<f1>a<e2>b</2></1>");
}

// walkNested calls the four callbacks in text order. Each callback appends a short form to out:
// opens show the type and id, closes show only the id, and standalone codes show the id in
// brackets.
void TestInlineCodes::nestedWalk() {
    QFETCH(QString, notation);
    QFETCH(QString, walked);
    QString out;
    NestedMarkup markup;
    markup.text = [&out](QStringView text) { out += text; };
    markup.open = [&out](const Marker &m) {
        out += (m.type == CodeType::Element ? QStringLiteral("<e") : QStringLiteral("<f")) +
               QString::number(m.id) + u'>';
    };
    markup.close = [&out](const Marker &m) {
        out += QStringLiteral("</") + QString::number(m.id) + u'>';
    };
    markup.standalone = [&out](const Marker &m) { out += u'[' + QString::number(m.id) + u']'; };
    walkNested(marked(notation), markup);
    QCOMPARE(out, walked);
}

// QTEST_GUILESS_MAIN provides a main function that runs the test object under a QCoreApplication,
// without a GUI application.
QTEST_GUILESS_MAIN(TestInlineCodes)
#include "tst_inlinecodes.moc"
