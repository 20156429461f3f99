/*
 * Tests cover the feedback dialog's layout and captions, its like and dislike choice panels, when
 * a send happens and which message follows, how the window behaves while a send is under way, and
 * its keyboard handling. Each test opens a fresh dialog through openDialog, which points it at the
 * local server's feedback path and gives it a RecordingNetwork, so a test can tell at once whether
 * anything was sent. The hook installed in initTestCase records each message box; init clears the
 * records and resets the server's answer to "OK". cleanup fails any test that leaves an override
 * cursor behind. GermanTexts loads a small translation for the tests that read looked-up texts.
 */
#include "choicepanel.h"
#include "feedbackdialog.h"
#include "messagebox.h"
#include "services/feedbacksender.h"

#include "fakehttpserver.h"
#include "localisation/interfacetexts.h"
#include "recordingnetwork.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;
using Gui::ChoicePanel;
using Gui::FeedbackDialog;

namespace {

// A German interface for the tests that check the looked-up texts.
class GermanTexts {
public:
    // The number in the table row and the one passed to loadFrom are the same, which links the
    // table to the translation file. Each line maps an English key in braces to its translation.
    // "Your feedback is received." and "What did you like or dislike?" have no line, so those
    // texts stay English.
    GermanTexts() {
        write(u"LanguageCodes.csv"_s, "1031,German.lang.txt\r\n");
        write(u"German.lang.txt"_s, "{feedback}R\xC3\xBC"
                                    "ckmeldung\r\n"
                                    "{I like it!}Gef\xC3\xA4llt mir!\r\n"
                                    "{I dislike it!}Gef\xC3\xA4llt mir nicht!\r\n"
                                    "{Send}Senden\r\n"
                                    "{Include my e-mail:}Meine E-Mail:\r\n"
                                    "{Success}Erfolg\r\n"
                                    "{Thank you!}Danke!\r\n");
        Localisation::InterfaceTexts::loadFrom(m_folder.path(), 1031);
    }
    ~GermanTexts() { Localisation::InterfaceTexts::reset(); }

private:
    // A failed write is ignored here and would only show up as failing comparisons later.
    void write(const QString &name, const QByteArray &content) {
        QFile file(m_folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    QTemporaryDir m_folder;
};

} // namespace

class TestFeedbackDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowLayout();
    void translatedCaptions();
    void choices_data();
    void choices();
    void sending_data();
    void sending();
    void translatedMarkerArrives();
    void staysResponsiveWhileSending();
    void closingWhileSendingRestoresCursor();
    void escapeCloses_data();
    void escapeCloses();
    void enterInAddressDoesNotSend();
    void textIsLimited();

private:
    std::unique_ptr<FeedbackDialog> openDialog();
    // The feedback path is appended to the server's base URL.
    QUrl endpoint() const { return QUrl(m_server.urlText() + u"/php/feedback.php"_s); }

    FakeHttpServer m_server;
    // Records every request as it is handed over, so "nothing was sent" needs no waiting.
    RecordingNetwork m_network;
    QList<Gui::MessageRequest> m_messages;
};

// The hook is installed once for the whole run; init empties m_messages before each test.
void TestFeedbackDialog::initTestCase() {
    QVERIFY(m_server.listen());
    Gui::setMessageHook([this](QWidget *, const Gui::MessageRequest &request) {
        m_messages.append(request);
        return QMessageBox::Ok;
    });
}

void TestFeedbackDialog::init() {
    m_server.clearRequests();
    // A 200 answer with body "OK" counts as success; the sending rows override it.
    m_server.setDefaultAnswer(FakeHttpServer::Answer::text(200, "OK"));
    m_messages.clear();
}

void TestFeedbackDialog::cleanup() {
    // No test may leave the busy cursor behind.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The recorded URLs are cleared so each dialog starts with none. The 300 ms timeout makes the
// never-answering server end a send quickly, well inside the 5000 ms waits. A window that is not
// exposed only produces a warning.
std::unique_ptr<FeedbackDialog> TestFeedbackDialog::openDialog() {
    m_network.urls.clear();
    auto dialog = std::make_unique<FeedbackDialog>(endpoint(), nullptr, &m_network);
    dialog->sender()->setTimeout(std::chrono::milliseconds(300));
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning("the feedback window was not shown");
    return dialog;
}

void TestFeedbackDialog::windowLayout() {
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"Mirelund feedback"_s);
    QCOMPARE(dialog->size(), QSize(525, 326));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    auto *like = dialog->findChild<ChoicePanel *>(u"Panel4"_s);
    auto *dislike = dialog->findChild<ChoicePanel *>(u"Panel5"_s);
    auto *text = dialog->findChild<QPlainTextEdit *>(u"Memo1"_s);
    auto *email = dialog->findChild<QLineEdit *>(u"Edit1"_s);
    auto *send = dialog->findChild<QPushButton *>(u"BitBtn1"_s);
    QVERIFY(like && dislike && text && email && send);
    QCOMPARE(like->caption(), u"I like it!"_s);
    QCOMPARE(dislike->caption(), u"I dislike it!"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"Label1"_s)->text(),
             u"We would really appreciate your feedback."_s);
    auto *question = dialog->findChild<QLabel *>(u"Label2"_s);
    QCOMPARE(question->text(), u"What did you like or dislike?"_s);
    QVERIFY(question->font().bold());
    QCOMPARE(dialog->findChild<QLabel *>(u"Label3"_s)->text(), u"Include my e-mail:"_s);
    QCOMPARE(send->text(), u"Send"_s);
    QVERIFY(!send->icon().isNull());

    for (ChoicePanel *panel : {like, dislike}) {
        QCOMPARE(panel->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(panel->picture()->size(), QSize(32, 32));
        QVERIFY(!panel->isSelected());
    }
    QCOMPARE(like->picture()->objectName(), u"Image1"_s);
    QCOMPARE(dislike->picture()->objectName(), u"Image2"_s);
    // The choices sit side by side above the text; Send is at the right, below it.
    QCOMPARE(like->y(), dislike->y());
    QVERIFY(like->x() < dislike->x());
    QVERIFY(like->geometry().bottom() < text->y());
    QVERIFY(text->geometry().bottom() < send->y());
    QVERIFY(send->geometry().right() > email->geometry().right());
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(email->maxLength(), 100);
    QVERIFY(text->toPlainText().isEmpty());
    QVERIFY(email->text().isEmpty());
    // Every visible direct child must lie wholly inside the dialog; the object name identifies any
    // that does not.
    for (QWidget *part : dialog->findChildren<QWidget *>()) {
        if (part->isVisible() && part->parentWidget() == dialog.get())
            QVERIFY2(dialog->rect().contains(part->geometry()), qPrintable(part->objectName()));
    }
}

void TestFeedbackDialog::translatedCaptions() {
    GermanTexts german;
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), u"Mirelund R\u00fcckmeldung"_s);
    QCOMPARE(dialog->findChild<ChoicePanel *>(u"Panel4"_s)->caption(), u"Gef\u00e4llt mir!"_s);
    QCOMPARE(dialog->findChild<ChoicePanel *>(u"Panel5"_s)->caption(),
             u"Gef\u00e4llt mir nicht!"_s);
    QCOMPARE(dialog->findChild<QPushButton *>(u"BitBtn1"_s)->text(), u"Senden"_s);
    QCOMPARE(dialog->findChild<QLabel *>(u"Label3"_s)->text(), u"Meine E-Mail:"_s);
    // Keys without a translation stay English.
    QCOMPARE(dialog->findChild<QLabel *>(u"Label2"_s)->text(), u"What did you like or dislike?"_s);
}

void TestFeedbackDialog::choices_data() {
    // Presses: L = left button on "I like it!", D = on "I dislike it!", l/d = on their
    // pictures, R = right button on "I like it!".
    QTest::addColumn<QString>("presses");
    QTest::addColumn<Services::FeedbackChoice>("expected");
    using Services::FeedbackChoice;
    QTest::newRow("none") << QString() << FeedbackChoice::None;
    QTest::newRow("like") << u"L"_s << FeedbackChoice::Like;
    QTest::newRow("like by its picture") << u"l"_s << FeedbackChoice::Like;
    // Pressing the selected panel again clears the choice, and pressing the other one moves it
    // ("LD" gives Dislike).
    QTest::newRow("like again unselects") << u"LL"_s << FeedbackChoice::None;
    QTest::newRow("like then dislike") << u"LD"_s << FeedbackChoice::Dislike;
    QTest::newRow("dislike then like by picture") << u"Dl"_s << FeedbackChoice::Like;
    QTest::newRow("dislike by picture twice") << u"dd"_s << FeedbackChoice::None;
    QTest::newRow("right button does nothing") << u"R"_s << FeedbackChoice::None;
    QTest::newRow("right button keeps the choice") << u"LR"_s << FeedbackChoice::Like;
}

void TestFeedbackDialog::choices() {
    QFETCH(QString, presses);
    QFETCH(Services::FeedbackChoice, expected);
    auto dialog = openDialog();
    auto *like = dialog->findChild<ChoicePanel *>(u"Panel4"_s);
    auto *dislike = dialog->findChild<ChoicePanel *>(u"Panel5"_s);
    // Each letter maps to one press; the rows use no other letters.
    for (const QChar press : presses) {
        switch (press.unicode()) {
        case u'L':
            QTest::mousePress(like, Qt::LeftButton);
            break;
        case u'l':
            QTest::mousePress(like->picture(), Qt::LeftButton);
            break;
        case u'D':
            QTest::mousePress(dislike, Qt::LeftButton);
            break;
        case u'd':
            QTest::mousePress(dislike->picture(), Qt::LeftButton);
            break;
        case u'R':
            QTest::mousePress(like, Qt::RightButton);
            break;
        }
    }
    QCOMPARE(dialog->choice(), expected);
    QCOMPARE(like->isSelected(), expected == Services::FeedbackChoice::Like);
    QCOMPARE(dislike->isSelected(), expected == Services::FeedbackChoice::Dislike);
    // The state shows: highlight colours when selected, the button face otherwise.
    for (ChoicePanel *panel : {like, dislike}) {
        const QPalette::ColorRole role =
            panel->isSelected() ? QPalette::Highlight : QPalette::Button;
        // A selected panel's window colour must equal the dialog's Highlight colour; an unselected
        // panel's must equal its Button colour.
        QCOMPARE(panel->palette().color(QPalette::Window), dialog->palette().color(role));
        QCOMPARE(panel->frameShadow(), panel->isSelected() ? QFrame::Sunken : QFrame::Raised);
    }
}

// Each row sets up one send attempt and states what must reach the server, which message appears,
// where focus ends and whether the dialog closes.
void TestFeedbackDialog::sending_data() {
    QTest::addColumn<bool>("like");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("answer");    // "-" for no answer at all
    QTest::addColumn<QString>("sentFeedback"); // empty: nothing may be sent
    QTest::addColumn<QString>("sentEmail");    // null: no "email" field
    QTest::addColumn<QString>("messageTitle"); // empty: no message
    QTest::addColumn<QString>("messageText");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("closed");

    const QString failed =
        u"Something went wrong. Your feedback could not be delivered.\n\nPlease try again later."_s;
    const QString received = u"Your feedback is received.\n\nThank you!"_s;

    // A choice with empty text is not enough: nothing is sent, no message appears, and focus goes
    // to the text field.
    QTest::newRow("empty text with a choice only beeps")
        << true << QString() << QString() << QByteArray("OK") << QString() << QString() << QString()
        << QString() << u"Memo1"_s << false;
    QTest::newRow("blank text only beeps")
        << false << u"  \n\t "_s << u"me@example.com"_s << QByteArray("OK") << QString()
        << QString() << QString() << QString() << u"Memo1"_s << false;
    // "me@example" is rejected before sending. A Failure message appears and focus moves to the
    // address field.
    QTest::newRow("invalid address")
        << false << u"Nice"_s << u"me@example"_s << QByteArray("OK") << QString() << QString()
        << u"Failure"_s << u"Invalid e-mail address!"_s << u"Edit1"_s << false;
    // Surrounding spaces and the line break are trimmed, so "Nice tool" is sent. An empty address
    // sends no email field at all.
    QTest::newRow("arrived") << false << u"  Nice tool\r\n"_s << QString() << QByteArray("OK")
                             << u"Nice tool"_s << QString() << u"Success"_s << received << QString()
                             << true;
    QTest::newRow("arrived with a line break and an address with spaces")
        << true << u"Nice tool"_s << u"  me@example.com "_s << QByteArray("OK\r\n")
        << u"I like it!\rNice tool"_s << u"me@example.com"_s << u"Success"_s << received
        << QString() << true;
    // The comparison is case-sensitive: "ok" is treated as a failure.
    QTest::newRow("lower-case ok")
        << false << u"Nice"_s << QString() << QByteArray("ok") << u"Nice"_s << QString()
        << u"Failure"_s << failed << QString() << false;
    // With no answer, the 300 ms timeout from openDialog ends the send with the failure message.
    QTest::newRow("no answer") << false << u"Nice"_s << QString() << QByteArray("-") << u"Nice"_s
                               << QString() << u"Failure"_s << failed << QString() << false;
}

void TestFeedbackDialog::sending() {
    QFETCH(bool, like);
    QFETCH(QString, text);
    QFETCH(QString, email);
    QFETCH(QByteArray, answer);
    QFETCH(QString, sentFeedback);
    QFETCH(QString, sentEmail);
    QFETCH(QString, messageTitle);
    QFETCH(QString, messageText);
    QFETCH(QString, focus);
    QFETCH(bool, closed);

    m_server.setDefaultAnswer(answer == "-" ? FakeHttpServer::Answer::neverAnswer()
                                            : FakeHttpServer::Answer::text(200, answer));
    auto dialog = openDialog();
    // Making the dialog active gives focusWidget a meaningful result for the focus column.
    QApplication::setActiveWindow(dialog.get());
    if (like)
        QTest::mousePress(dialog->findChild<ChoicePanel *>(u"Panel4"_s), Qt::LeftButton);
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(text);
    dialog->findChild<QLineEdit *>(u"Edit1"_s)->setText(email);
    QSignalSpy finished(dialog.get(), &FeedbackDialog::sendFinished);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"BitBtn1"_s), Qt::LeftButton);

    // RecordingNetwork sees requests as they are handed over, so an empty list proves nothing was
    // sent without waiting.
    if (sentFeedback.isEmpty()) {
        QVERIFY(!dialog->isSending());
        QVERIFY(m_network.urls.isEmpty());
    } else {
        QVERIFY(finished.wait(5000));
        QCOMPARE(m_server.requestCount(), 1);
        // The body is form-encoded. QUrlQuery does not turn '+' into a space, so the replacement
        // happens before decoding, and a literal plus sent as %2B survives.
        const QUrlQuery form(
            QString::fromUtf8(QByteArray(m_server.lastRequest().body).replace('+', ' ')));
        QCOMPARE(form.queryItemValue(u"feedback"_s, QUrl::FullyDecoded), sentFeedback);
        QCOMPARE(form.hasQueryItem(u"email"_s), !sentEmail.isNull());
        QCOMPARE(form.queryItemValue(u"email"_s, QUrl::FullyDecoded), sentEmail);
    }

    if (messageTitle.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].title, messageTitle);
        QCOMPARE(m_messages[0].text, messageText);
        // On success the dialog closes with an Information message; a failure keeps it open with a
        // Critical one.
        QCOMPARE(m_messages[0].icon, closed ? QMessageBox::Information : QMessageBox::Critical);
    }
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>(focus));
    QCOMPARE(dialog->isVisible(), !closed);
    if (closed) {
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    } else {
        // Nothing is lost: the user can correct and send again.
        QCOMPARE(dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->toPlainText(), text);
        QCOMPARE(dialog->findChild<QLineEdit *>(u"Edit1"_s)->text(), email);
        QVERIFY(dialog->findChild<QPushButton *>(u"BitBtn1"_s)->isEnabled());
    }
}

// The choice is sent as its English caption followed by the translated caption in parentheses.
// Success messages are looked up too, so the text mixes the untranslated first sentence with the
// translated "Thank you!".
void TestFeedbackDialog::translatedMarkerArrives() {
    GermanTexts german;
    auto dialog = openDialog();
    QTest::mousePress(dialog->findChild<ChoicePanel *>(u"Panel5"_s), Qt::LeftButton);
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"Zu langsam"_s);
    QSignalSpy finished(dialog.get(), &FeedbackDialog::sendFinished);
    dialog->send();
    QVERIFY(finished.wait(5000));
    const QUrlQuery form(
        QString::fromUtf8(QByteArray(m_server.lastRequest().body).replace('+', ' ')));
    QCOMPARE(form.queryItemValue(u"feedback"_s, QUrl::FullyDecoded),
             u"I dislike it! (Gef\u00e4llt mir nicht!)\rZu langsam"_s);
    // The messages are looked up too.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].title, u"Erfolg"_s);
    QCOMPARE(m_messages[0].text, u"Your feedback is received.\n\nDanke!"_s);
}

// The answer comes after 200 ms, inside the 300 ms timeout, so the send succeeds. It is slow
// enough to check the dialog while it waits.
void TestFeedbackDialog::staysResponsiveWhileSending() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::text(200, "OK").after(200));
    auto dialog = openDialog();
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"Nice"_s);
    auto *send = dialog->findChild<QPushButton *>(u"BitBtn1"_s);
    QSignalSpy finished(dialog.get(), &FeedbackDialog::sendFinished);
    QTest::mouseClick(send, Qt::LeftButton);

    // The event loop runs while the post is under way: the window still takes input.
    QVERIFY(dialog->isSending());
    QVERIFY(!send->isEnabled());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QVERIFY(m_server.waitForRequests(1));
    QVERIFY(finished.isEmpty());
    QTest::mousePress(dialog->findChild<ChoicePanel *>(u"Panel4"_s), Qt::LeftButton);
    QCOMPARE(dialog->choice(), Services::FeedbackChoice::Like);
    // The second send is ignored: finished fires once, the server counts one request, and the busy
    // cursor goes away.
    dialog->send(); // a second press while sending sends nothing more

    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_server.requestCount(), 1);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// A server that never answers keeps the send open. Destroying the dialog then must remove the busy
// cursor and show no message.
void TestFeedbackDialog::closingWhileSendingRestoresCursor() {
    m_server.setDefaultAnswer(FakeHttpServer::Answer::neverAnswer());
    auto dialog = openDialog();
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"Nice"_s);
    dialog->send();
    QVERIFY(dialog->isSending());
    QVERIFY(QApplication::overrideCursor());
    dialog.reset();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(m_messages.isEmpty());
}

// Escape closes the dialog from any of these three widgets, even with text typed, and nothing is
// sent.
void TestFeedbackDialog::escapeCloses_data() {
    QTest::addColumn<QString>("part");
    QTest::newRow("text") << u"Memo1"_s;
    QTest::newRow("address") << u"Edit1"_s;
    QTest::newRow("send button") << u"BitBtn1"_s;
}

void TestFeedbackDialog::escapeCloses() {
    QFETCH(QString, part);
    auto dialog = openDialog();
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"Nice"_s);
    QWidget *target = dialog->findChild<QWidget *>(part);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_network.urls.isEmpty());
}

// Return in the address field does not trigger Send; the dialog stays open and nothing is sent.
void TestFeedbackDialog::enterInAddressDoesNotSend() {
    auto dialog = openDialog();
    dialog->findChild<QPlainTextEdit *>(u"Memo1"_s)->setPlainText(u"Nice"_s);
    QTest::keyClick(dialog->findChild<QLineEdit *>(u"Edit1"_s), Qt::Key_Return);
    QVERIFY(!dialog->isSending());
    QVERIFY(dialog->isVisible());
    QVERIFY(m_network.urls.isEmpty());
}

// 9990 characters plus 50 inserted is 10040. The text stops at 10000, so only the first 10 'b's
// are kept and the rest of the insert is cut.
void TestFeedbackDialog::textIsLimited() {
    auto dialog = openDialog();
    auto *text = dialog->findChild<QPlainTextEdit *>(u"Memo1"_s);
    text->setPlainText(QString(9990, u'a'));
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(QString(50, u'b'));
    QCOMPARE(text->toPlainText().size(), 10000);
    QVERIFY(text->toPlainText().endsWith(QString(10, u'b')));
}

QTEST_MAIN(TestFeedbackDialog)
#include "tst_feedbackdialog.moc"
