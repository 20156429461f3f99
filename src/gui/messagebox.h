#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Gui {

/// What a message box or question is about to show; handed to the test hook instead of
/// being shown.
struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    /// Captions of the buttons in order (the looked-up "Yes"/"No" of a question, "OK" else).
    QStringList buttonCaptions;
    /// Which of them Enter presses.
    int defaultButton = 0;
};

/// Answers a message instead of a modal box: returns the button "pressed" (QMessageBox::Yes,
/// QMessageBox::No, QMessageBox::Ok, ...). Tests set it; the program leaves it empty.
using MessageHook =
    std::function<QMessageBox::StandardButton(QWidget *parent, const MessageRequest &request)>;

/// Window flags of a dialog that cannot be resized: title, system menu and close button, no
/// maximise or minimise button (which window managers would otherwise add).
Qt::WindowFlags fixedDialogFlags();

/// Replaces the hook; returns the previous one.
MessageHook setMessageHook(MessageHook hook);

/// Which button of a Yes/No question Enter presses.
enum class DefaultAnswer { Yes, No };

/// The Yes/No question with button captions looked up in the interface language.
/// True only when the user chose Yes; No, Esc and the close box all count as No. A question
/// whose Yes destroys something defaults to No, so that a hasty Enter keeps it.
bool askYesNo(QWidget *parent, const QString &title, const QString &message,
              DefaultAnswer defaultAnswer = DefaultAnswer::Yes);

/// One button of a question: what it answers and its caption.
struct Answer {
    QMessageBox::StandardButton button;
    QString caption;
};

/// A question with buttons of its own (the first is the default; Esc and the close box give
/// QMessageBox::Cancel, or the last button when none is Cancel). Returns the chosen button.
QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &message, const QList<Answer> &answers);

/// A message box with an OK button. Title and text are shown as given.
void showInformation(QWidget *parent, const QString &title, const QString &text);
void showWarning(QWidget *parent, const QString &title, const QString &text);
/// An error box with its own title (the feedback window's "Failure").
void showError(QWidget *parent, const QString &title, const QString &text);

/// The program's report of an error that ended a command: an error box titled with the
/// product name and the error's text.
void showError(QWidget *parent, const QString &text);

} // namespace Gui
