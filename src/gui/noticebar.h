#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace Gui {

/// A line of news inside a window, above what it concerns: an icon, a text that wraps, an
/// optional button that acts on it and a close button. It takes no focus from the field the
/// user types in, and it needs no answer.
class NoticeBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Information, Warning };

    explicit NoticeBar(QWidget *parent = nullptr);

    /// Shows @p text; with @p actionCaption, a button beside it runs @p action.
    void showNotice(Kind kind, const QString &text, const QString &actionCaption = {},
                    std::function<void()> action = {});
    QString text() const;
    QPushButton *actionButton() const { return m_action; }

private:
    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_action;
    QToolButton *m_close;
    std::function<void()> m_onAction;
};

} // namespace Gui
