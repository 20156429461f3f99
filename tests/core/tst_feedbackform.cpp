/*
 * Pins the plain helpers behind the feedback form: the e-mail check, the text built from a like or
 * dislike choice and the body, the ordered form fields, their URL form encoding and the reading of
 * the endpoint's answer. Each helper is a free function taking plain values, so every test is a
 * data table with no network and no GUI. The table rows fix exact outputs, down to line-break
 * characters and percent escapes, so a change to any helper shows up here first.
 */
#include "services/feedbackform.h"

#include <QTest>

using namespace Services;
using namespace Qt::StringLiterals;

// Each _data slot fills a QTest table whose columns its paired slot fetches by name; the paired
// slot then runs once per row.
class TestFeedbackForm : public QObject {
    Q_OBJECT
private slots:
    void emailCheck_data();
    void emailCheck();
    void composedText_data();
    void composedText();
    void fieldsInOrder();
    void formEncoding_data();
    void formEncoding();
    void deliveryConfirmation_data();
    void deliveryConfirmation();
};

void TestFeedbackForm::emailCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"user@example.com"_s << true;
    QTest::newRow("short") << u"a@b.c"_s << true;
    QTest::newRow("dots, plus and dash in the name") << u"first.last+tag-x@example.org"_s << true;
    QTest::newRow("subdomains") << u"user@mail.example.co.uk"_s << true;
    // These rows pin the check as it stands: a dash or a doubled dot inside the host is let
    // through, while the rows below that end in a dot or a dash are refused.
    QTest::newRow("dash in the last part") << u"user@example.-c"_s << true;
    QTest::newRow("double dot after the first") << u"user@example..com"_s << true;
    QTest::newRow("no dot after @") << u"user@example"_s << false;
    QTest::newRow("ends with a dot") << u"user@example.com."_s << false;
    QTest::newRow("ends with a dash") << u"user@example.c-"_s << false;
    QTest::newRow("no name") << u"@example.com"_s << false;
    QTest::newRow("no @") << u"user.example.com"_s << false;
    QTest::newRow("two @") << u"a@b@example.com"_s << false;
    QTest::newRow("space inside") << u"us er@example.com"_s << false;
    QTest::newRow("underscore in the host") << u"user@exa_mple.com"_s << false;
    QTest::newRow("dot right after @") << u"user@.example.com"_s << false;
    QTest::newRow("non-ASCII letter") << u"j\u00fcrgen@example.com"_s << false;
    // The check does no trimming, so whitespace at either end makes an address invalid and the
    // caller must trim before calling.
    QTest::newRow("trailing line break") << u"user@example.com\n"_s << false;
    QTest::newRow("leading space (trimmed by the caller)") << u" user@example.com"_s << false;
    // A null QString is simply invalid; it does not fail the check in any other way.
    QTest::newRow("empty") << QString() << false;
}

void TestFeedbackForm::emailCheck() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(isValidEmail(address), valid);
}

void TestFeedbackForm::composedText_data() {
    QTest::addColumn<FeedbackChoice>("choice");
    QTest::addColumn<QString>("likeCaption");
    QTest::addColumn<QString>("dislikeCaption");
    QTest::addColumn<QString>("expected");
    const QString like = u"I like it!"_s;
    const QString dislike = u"I dislike it!"_s;
    // With no choice the body comes back untouched; otherwise the caption is joined to the body by
    // a lone CR, while the body's own CR LF stays as it is.
    QTest::newRow("no choice") << FeedbackChoice::None << like << dislike << u"Body\r\nline"_s;
    QTest::newRow("like, English")
        << FeedbackChoice::Like << like << dislike << u"I like it!\rBody\r\nline"_s;
    QTest::newRow("dislike, English")
        << FeedbackChoice::Dislike << like << dislike << u"I dislike it!\rBody\r\nline"_s;
    QTest::newRow("like, translated")
        << FeedbackChoice::Like << u"Gef\u00e4llt mir!"_s << u"Gef\u00e4llt mir nicht!"_s
        << u"I like it! (Gef\u00e4llt mir!)\rBody\r\nline"_s;
    QTest::newRow("dislike, translated")
        << FeedbackChoice::Dislike << u"Gef\u00e4llt mir!"_s << u"Gef\u00e4llt mir nicht!"_s
        << u"I dislike it! (Gef\u00e4llt mir nicht!)\rBody\r\nline"_s;
}

void TestFeedbackForm::composedText() {
    QFETCH(FeedbackChoice, choice);
    QFETCH(QString, likeCaption);
    QFETCH(QString, dislikeCaption);
    QFETCH(QString, expected);
    QCOMPARE(composeFeedbackText(choice, likeCaption, dislikeCaption, u"Body\r\nline"_s), expected);
}

void TestFeedbackForm::fieldsInOrder() {
    // The first three pairs come from the function itself, and the comparison follows list order,
    // so feedback and then email must come last.
    const FormFields withEmail = feedbackFields(u"text"_s, u"me@example.com"_s);
    const FormFields expected{{u"cmd"_s, u"feedback"_s},
                              {u"appname"_s, u"TELVARO - Mirelund"_s},
                              {u"version"_s, u"4.8"_s},
                              {u"feedback"_s, u"text"_s},
                              {u"email"_s, u"me@example.com"_s}};
    QCOMPARE(withEmail, expected);

    // An empty address leaves the field out altogether.
    const FormFields withoutEmail = feedbackFields(u"text"_s, QString());
    // first(4) is the same list without the trailing email pair.
    QCOMPARE(withoutEmail, expected.first(4));
}

// The rows fix exact bytes: a space becomes '+'; a literal '+' and the separators '=', '&' and ';'
// are percent-encoded so a value can't split into extra pairs; '!', '@', control characters and
// non-ASCII text are percent-encoded as UTF-8; letters, digits, '.' and '-' stay literal.
void TestFeedbackForm::formEncoding_data() {
    QTest::addColumn<FormFields>("fields");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain pairs") << FormFields{{u"cmd"_s, u"feedback"_s}, {u"a"_s, u"b"_s}}
                                 << QByteArray("cmd=feedback&a=b");
    QTest::newRow("space becomes plus, plus is encoded")
        << FormFields{{u"appname"_s, u"TELVARO - Mirelund"_s}, {u"x"_s, u"1+1"_s}}
        << QByteArray("appname=TELVARO+-+Mirelund&x=1%2B1");
    QTest::newRow("separators in values")
        << FormFields{{u"feedback"_s, u"a=b&c=d;e"_s}} << QByteArray("feedback=a%3Db%26c%3Dd%3Be");
    QTest::newRow("line breaks and tabs")
        << FormFields{{u"feedback"_s, u"I like it!\rline\r\nnext\tend"_s}}
        << QByteArray("feedback=I+like+it%21%0Dline%0D%0Anext%09end");
    QTest::newRow("UTF-8") << FormFields{{u"feedback"_s, u"Gr\u00fc\u00df \u65e5\u672c"_s}}
                           << QByteArray("feedback=Gr%C3%BC%C3%9F+%E6%97%A5%E6%9C%AC");
    QTest::newRow("e-mail address") << FormFields{{u"email"_s, u"a.b+c@example.com"_s}}
                                    << QByteArray("email=a.b%2Bc%40example.com");
    // An empty value still yields its name followed by '='.
    QTest::newRow("empty value") << FormFields{{u"feedback"_s, QString()}}
                                 << QByteArray("feedback=");
}

void TestFeedbackForm::formEncoding() {
    QFETCH(FormFields, fields);
    QFETCH(QByteArray, encoded);
    QCOMPARE(encodeForm(fields), encoded);
}

void TestFeedbackForm::deliveryConfirmation_data() {
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("arrived");
    QTest::newRow("OK") << u"OK"_s << true;
    QTest::newRow("OK and CR LF") << u"OK\r\n"_s << true;
    QTest::newRow("OK and LF") << u"OK\n"_s << true;
    // Whitespace around the word is trimmed, but the word must be exactly "OK" in upper case with
    // nothing else around it, so an HTML page that contains OK does not count.
    QTest::newRow("spaces and tabs around") << u" \tOK  "_s << true;
    QTest::newRow("lower case") << u"ok"_s << false;
    QTest::newRow("mixed case") << u"Ok"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("more words") << u"OK, thanks"_s << false;
    QTest::newRow("error page") << u"<html><body>OK</body></html>"_s << false;
}

void TestFeedbackForm::deliveryConfirmation() {
    QFETCH(QString, response);
    QFETCH(bool, arrived);
    QCOMPARE(isDeliveryConfirmed(response), arrived);
}

// QTEST_GUILESS_MAIN builds a main() on QCoreApplication; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFeedbackForm)
#include "tst_feedbackform.moc"
