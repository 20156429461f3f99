/*
 * Builds the feedback window and sends its content through Services::FeedbackSender, one post at a
 * time. The two ChoicePanels work as a pair with at most one selected, and the text is cut to
 * MaxTextLength as it changes. send() checks the text and address, then sets a busy cursor and
 * disables Send. The sender's finished signal reaches onSendFinished(), which undoes both and
 * either reports success and closes or reports failure and keeps the text. A flag makes the cursor
 * restore happen once, whether from onSendFinished() or the destructor.
 */
#include "feedbackdialog.h"

#include "app/endpoints.h"
#include "app/productinfo.h"
#include "batch/textlines.h"
#include "choicepanel.h"
#include "localisation/interfacetexts.h"
#include "messagebox.h"
#include "serviceicons.h"
#include "services/feedbacksender.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

namespace Gui {

namespace {

// Longest feedback text in characters, enforced by limitTextLength(); the address field's maximum
// length.
constexpr int MaxTextLength = 10000;
constexpr int MaxEmailLength = 100;

// Keys are Latin-1 literals handed to Localisation::tr() for the interface language.
QString lookUp(const char *key) {
    return Localisation::tr(QString::fromLatin1(key));
}

} // namespace

FeedbackDialog::FeedbackDialog(const QUrl &endpoint, QWidget *parent,
                               QNetworkAccessManager *network)
    : QDialog(parent, fixedDialogFlags())
    , m_endpoint(endpoint)
    , m_network(network ? network : new QNetworkAccessManager(this))
    , m_sender(new Services::FeedbackSender(m_network, this)) {
    setObjectName(QStringLiteral("FeedbackForm"));
    setWindowTitle(App::ProductInfo::productName() + u' ' + lookUp("feedback"));

    m_likePanel =
        new ChoicePanel(serviceIcon(QStringLiteral("like")), lookUp(Services::LikeCaption), this);
    // The widgets get fixed object names so they can be found by name.
    m_likePanel->setObjectName(QStringLiteral("Panel4"));
    m_likePanel->picture()->setObjectName(QStringLiteral("Image1"));
    m_dislikePanel = new ChoicePanel(serviceIcon(QStringLiteral("dislike")),
                                     lookUp(Services::DislikeCaption), this);
    m_dislikePanel->setObjectName(QStringLiteral("Panel5"));
    m_dislikePanel->picture()->setObjectName(QStringLiteral("Image2"));
    for (ChoicePanel *panel : {m_likePanel, m_dislikePanel})
        connect(panel, &ChoicePanel::pressed, this, [this, panel] { onChoicePressed(panel); });

    auto *intro = new QLabel(lookUp("We would really appreciate your feedback."), this);
    intro->setObjectName(QStringLiteral("Label1"));
    auto *question = new QLabel(lookUp("What did you like or dislike?"), this);
    question->setObjectName(QStringLiteral("Label2"));
    QFont bold = question->font();
    bold.setBold(true);
    question->setFont(bold);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Memo1"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setTabChangesFocus(true);
    // Cutting the text in limitTextLength() fires textChanged again, but the second call finds the
    // text within the limit and returns at once.
    connect(m_text, &QPlainTextEdit::textChanged, this, &FeedbackDialog::limitTextLength);

    auto *emailLabel = new QLabel(lookUp("Include my e-mail:"), this);
    emailLabel->setObjectName(QStringLiteral("Label3"));
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("Edit1"));
    m_email->setMaxLength(MaxEmailLength);
    // The field takes what the label and the button leave, so that longer captions (German,
    // French) keep the row whole; it never gets narrower than a usual address.
    m_email->setMinimumWidth(m_email->fontMetrics().horizontalAdvance(u'x') * 24);
    m_email->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    emailLabel->setBuddy(m_email);

    // Send has a fixed object name like the other widgets and calls send() when clicked.
    m_sendButton = new QPushButton(serviceIcon(QStringLiteral("send")), lookUp("Send"), this);
    m_sendButton->setObjectName(QStringLiteral("BitBtn1"));
    // Enter in the address field must not send by surprise.
    m_sendButton->setAutoDefault(false);
    m_sendButton->setDefault(false);
    m_sendButton->setMinimumWidth(96);
    connect(m_sendButton, &QPushButton::clicked, this, &FeedbackDialog::send);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(10);
    choices->addWidget(m_likePanel);
    choices->addWidget(m_dislikePanel);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(emailLabel);
    bottom->addWidget(m_email, 1);
    bottom->addSpacing(12);
    bottom->addWidget(m_sendButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    layout->addLayout(choices);
    layout->addSpacing(4);
    layout->addWidget(intro);
    layout->addWidget(question);
    layout->addWidget(m_text, 1);
    layout->addSpacing(2);
    layout->addLayout(bottom);
    // The window's set size, unless a language's captions need more room.
    setFixedSize(QSize(525, 326).expandedTo(layout->minimumSize()));

    connect(m_sender, &Services::FeedbackSender::finished, this, &FeedbackDialog::onSendFinished);
    // Typing starts in the text field.
    m_text->setFocus();
}

FeedbackDialog::~FeedbackDialog() {
    // Closed while sending: the post is abandoned with the window.
    restoreCursor();
}

void FeedbackDialog::open(QWidget *parent) {
    // Runs on the stack: exec() returns when the window closes and the dialog is destroyed right
    // after.
    FeedbackDialog dialog(QUrl(App::Endpoints::feedback()), parent);
    dialog.exec();
}

Services::FeedbackChoice FeedbackDialog::choice() const {
    // onChoicePressed() never leaves both selected, so testing Like first hides no Dislike; none
    // selected gives None.
    if (m_likePanel->isSelected())
        return Services::FeedbackChoice::Like;
    if (m_dislikePanel->isSelected())
        return Services::FeedbackChoice::Dislike;
    return Services::FeedbackChoice::None;
}

bool FeedbackDialog::isSending() const {
    return m_sender->isBusy();
}

void FeedbackDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centres only on the first show, so a window the user moved keeps its place when shown again.
    // It goes on the available area of the parent's screen, or its own screen when it has no
    // parent.
    if (m_centred)
        return;
    m_centred = true;
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void FeedbackDialog::onChoicePressed(ChoicePanel *pressed) {
    // Pressing the selected panel unselects it and leaves no choice; pressing the other selects it
    // and clears its partner.
    if (pressed->isSelected()) {
        pressed->setSelected(false);
        return;
    }
    pressed->setSelected(true);
    ChoicePanel *other = pressed == m_likePanel ? m_dislikePanel : m_likePanel;
    other->setSelected(false);
}

void FeedbackDialog::limitTextLength() {
    const QString text = m_text->toPlainText();
    if (text.size() <= MaxTextLength)
        return;
    // The cursor is kept within the cut text: e.g. a paste ending at 10010 in a 10020-character
    // text leaves the cursor at 10000 after the cut to 10000.
    const int position = std::min(m_text->textCursor().position(), MaxTextLength);
    m_text->setPlainText(text.left(MaxTextLength));
    QTextCursor cursor = m_text->textCursor();
    cursor.setPosition(position);
    m_text->setTextCursor(cursor);
}

void FeedbackDialog::send() {
    // A second press while a post is under way does nothing; Send is disabled then as well.
    if (isSending())
        return;
    const QString body = Batch::trimmed(m_text->toPlainText());
    // A text of only blanks counts as empty: a beep, focus back to the text, nothing sent.
    if (body.isEmpty()) {
        m_text->setFocus();
        QApplication::beep();
        return;
    }
    const QString email = Batch::trimmed(m_email->text());
    // No address is allowed; any given one must be valid, or the field takes focus and an error
    // shows.
    if (!email.isEmpty() && !Services::isValidEmail(email)) {
        m_email->setFocus();
        showError(this, lookUp("Failure"), lookUp("Invalid e-mail address!"));
        return;
    }
    // Both captions go into the text along with the choice, so a None choice can be composed too.
    const QString text = Services::composeFeedbackText(choice(), m_likePanel->caption(),
                                                       m_dislikePanel->caption(), body);

    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Records that the override cursor was pushed, so restoreCursor() pops it exactly once.
    m_cursorOverridden = true;
    m_sendButton->setEnabled(false);
    m_sender->post(m_endpoint, Services::feedbackFields(text, email));
}

void FeedbackDialog::restoreCursor() {
    if (m_cursorOverridden) {
        m_cursorOverridden = false;
        QApplication::restoreOverrideCursor();
    }
}

void FeedbackDialog::onSendFinished(bool arrived) {
    restoreCursor();
    m_sendButton->setEnabled(true);
    // On arrival the message comes first, then the signal, then accept() closes the window. On
    // failure the text stays and Send is enabled again for another try.
    if (arrived) {
        showInformation(this, lookUp("Success"),
                        lookUp("Your feedback is received.") + u"\n\n" + lookUp("Thank you!"));
        emit sendFinished(true);
        accept();
        return;
    }
    showError(this, lookUp("Failure"),
              lookUp("Something went wrong. Your feedback could not be delivered.") + u"\n\n" +
                  lookUp("Please try again later."));
    emit sendFinished(false);
}

} // namespace Gui
