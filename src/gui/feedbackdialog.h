#pragma once

#include "services/feedbackform.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

namespace Services {
class FeedbackSender;
}

namespace Gui {

class ChoicePanel;

/// The window that sends the user's comments to the maker: a like or dislike choice, the
/// text, and an address for a reply. Sending does not block the window; the outcome is told
/// in a message, and a feedback that did not arrive stays in the window to be sent again.
class FeedbackDialog : public QDialog {
    Q_OBJECT
public:
    /// @p endpoint is the full address of the maker's feedback form. @p network (not owned)
    /// replaces the window's own network access (tests).
    explicit FeedbackDialog(const QUrl &endpoint, QWidget *parent = nullptr,
                            QNetworkAccessManager *network = nullptr);
    ~FeedbackDialog() override;

    /// Opens the window modally with the endpoint from the settings; it is gone when it closes.
    static void open(QWidget *parent);

    Services::FeedbackChoice choice() const;
    /// The sender, so tests can shorten its time-out or trust their own certificate.
    Services::FeedbackSender *sender() const { return m_sender; }
    bool isSending() const;

    /// The Send button's action.
    void send();

signals:
    /// A post ended; @p arrived tells whether the maker confirmed it (after the message).
    void sendFinished(bool arrived);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onChoicePressed(ChoicePanel *pressed);
    void onSendFinished(bool arrived);
    void limitTextLength();
    void restoreCursor();

    QUrl m_endpoint;
    ChoicePanel *m_likePanel;
    ChoicePanel *m_dislikePanel;
    QPlainTextEdit *m_text;
    QLineEdit *m_email;
    QPushButton *m_sendButton;
    QNetworkAccessManager *m_network;
    Services::FeedbackSender *m_sender;
    bool m_cursorOverridden = false;
    bool m_centred = false;
};

} // namespace Gui
