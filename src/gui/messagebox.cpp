/*
 * Shows messages and questions in fixed-size modal boxes, or hands them to a replaceable hook
 * instead. Each public function first builds a MessageRequest and, when the hook is set, returns
 * the hook's answer without showing anything. Otherwise it builds a QMessageBox, fills its text
 * through setBoxText so that long texts stay within the screen, and runs the box with exec(). The
 * hook lives in one function-local static shared by every caller and is swapped only through
 * setMessageHook.
 */
#include "messagebox.h"

#include <QPushButton>
#include <QRegularExpression>

#include "app/productinfo.h"
#include "localisation/interfacetexts.h"

namespace Gui {

namespace {

// Built on first use; every entry point reads the hook through here, and an empty function means
// the real box is shown.
MessageHook &hook() {
    static MessageHook s_hook;
    return s_hook;
}

// A box taller than the screen would hide its buttons: a long text (a service's whole
// answer) shows its beginning, and all of it under "Show Details...", which scrolls.
constexpr int shownLines = 18;
constexpr int shownCharacters = 1500;

void setBoxText(QMessageBox &box, const QString &text) {
    // An address or a path in a message is there to be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The alternation tries \r\n before \r and \n, so a Windows line ending counts as one break,
    // not two.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
    // Example: a text of 30 lines keeps its first 18 lines joined with \n; if those are still
    // longer than 1500 characters they are cut to 1500, and a line with an ellipsis follows.
    if (lines.size() <= shownLines && text.size() <= shownCharacters) {
        box.setText(text);
        return;
    }
    QString head = lines.mid(0, shownLines).join(u'\n');
    if (head.size() > shownCharacters)
        head.truncate(shownCharacters);
    box.setText(head + QStringLiteral("\n\u2026"));
    // The details pane gets the whole text with its own line endings, not only the part cut off.
    box.setDetailedText(text);
}

void showOkBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text) {
    // The caption handed to the hook is a literal "OK", not looked up in the interface language.
    const MessageRequest request{icon, title, text, {QStringLiteral("OK")}};
    if (hook()) {
        hook()(parent, request);
        return;
    }
    // The text starts empty because setBoxText decides between the whole text and its head.
    QMessageBox box(icon, title, QString(), QMessageBox::Ok, parent, fixedDialogFlags());
    setBoxText(box, text);
    box.exec();
}

} // namespace

Qt::WindowFlags fixedDialogFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

MessageHook setMessageHook(MessageHook newHook) {
    // Handing back the previous hook lets a test put it back when it is done.
    MessageHook previous = std::move(hook());
    hook() = std::move(newHook);
    return previous;
}

bool askYesNo(QWidget *parent, const QString &title, const QString &message,
              DefaultAnswer defaultAnswer) {
    const QString yes = Localisation::tr(QStringLiteral("Yes"));
    const QString no = Localisation::tr(QStringLiteral("No"));
    if (hook()) {
        MessageRequest request{QMessageBox::Question, title, message, {yes, no}};
        // Index 0 is Yes and 1 is No, the order of the captions just above.
        request.defaultButton = defaultAnswer == DefaultAnswer::Yes ? 0 : 1;
        // Any answer other than Yes from the hook counts as No.
        return hook()(parent, request) == QMessageBox::Yes;
    }

    QMessageBox box(QMessageBox::Question, title, QString(), QMessageBox::Yes | QMessageBox::No,
                    parent, fixedDialogFlags());
    setBoxText(box, message);
    box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Esc presses No, so the result below is false unless Yes itself was clicked.
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(yes);
    box.button(QMessageBox::No)->setText(no);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &message, const QList<Answer> &answers) {
    // Example: answers Save and Discard give Discard as the escape answer; any Cancel among them,
    // or no answers at all, keep Cancel.
    QMessageBox::StandardButton escape = QMessageBox::Cancel;
    bool hasCancel = false;
    for (const Answer &answer : answers)
        hasCancel = hasCancel || answer.button == QMessageBox::Cancel;
    if (!hasCancel && !answers.isEmpty())
        escape = answers.constLast().button;
    if (hook()) {
        MessageRequest request{icon, title, message, {}};
        for (const Answer &answer : answers)
            request.buttonCaptions.append(answer.caption);
        // The hook's answer is returned as it is, without checking it against the offered buttons.
        return hook()(parent, request);
    }
    QMessageBox box(icon, title, QString(), QMessageBox::NoButton, parent, fixedDialogFlags());
    setBoxText(box, message);
    for (const Answer &answer : answers)
        box.addButton(answer.button)->setText(answer.caption);
    if (!answers.isEmpty())
        box.setDefaultButton(answers.constFirst().button);
    box.setEscapeButton(escape);
    box.exec();
    const auto *clicked = box.clickedButton();
    // The clicked button is mapped back to its answer; when none matches, the escape answer is
    // returned.
    for (const Answer &answer : answers)
        if (clicked == box.button(answer.button))
            return answer.button;
    return escape;
}

void showInformation(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Information, title, text);
}

void showWarning(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Warning, title, text);
}

void showError(QWidget *parent, const QString &title, const QString &text) {
    showOkBox(parent, QMessageBox::Critical, title, text);
}

void showError(QWidget *parent, const QString &text) {
    showOkBox(parent, QMessageBox::Critical, App::ProductInfo::productName(), text);
}

} // namespace Gui
