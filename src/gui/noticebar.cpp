/*
 * A panel hidden until showNotice fills its icon, background tint, text and optional action button
 * and then shows it; its close button hides it again. The action is a stored callback run by the
 * button's click, and text() reports an empty string while the bar is hidden.
 */
#include "noticebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace Gui {

NoticeBar::NoticeBar(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
    , m_action(new QPushButton(this))
    , m_close(new QToolButton(this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_text->setObjectName(QStringLiteral("NoticeText"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_action->setObjectName(QStringLiteral("NoticeAction"));
    // Neither a default button nor reachable by click focus, so pressing it leaves the keyboard
    // focus in the field the user types in.
    m_action->setAutoDefault(false);
    m_action->setFocusPolicy(Qt::TabFocus);
    // With no callback stored, a click does nothing.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_onAction)
            m_onAction();
    });
    m_close->setObjectName(QStringLiteral("NoticeClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setAutoRaise(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Close"));
    // Closing only hides the bar; text and callback stay until the next showNotice replaces them.
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    layout->addWidget(m_close, 0, Qt::AlignTop);
    // Hidden from the start, so an empty bar takes no room until the first notice.
    hide();
}

void NoticeBar::showNotice(Kind kind, const QString &text, const QString &actionCaption,
                           std::function<void()> action) {
    // The icon is as tall as a line of the bar's font.
    const int side = fontMetrics().height();
    m_icon->setPixmap(style()
                          ->standardIcon(kind == Kind::Warning ? QStyle::SP_MessageBoxWarning
                                                               : QStyle::SP_MessageBoxInformation)
                          .pixmap(side, side));
    // A light tint of the kind, readable in light and dark themes alike.
    QPalette colours = palette();
    // With a parent, the base comes from the parent's palette, so a second notice blends from the
    // same colour instead of from the tint already set on the bar.
    const QColor base = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                       : colours.color(QPalette::Window);
    const QColor tint = kind == Kind::Warning ? QColor(0xff, 0xc1, 0x07) : QColor(0x3d, 0xae, 0xe9);
    // Four parts base to one part tint per channel; example: base 240 and tint 60 give (960 + 60)
    // / 5 = 204.
    colours.setColor(QPalette::Window, QColor((base.red() * 4 + tint.red()) / 5,
                                              (base.green() * 4 + tint.green()) / 5,
                                              (base.blue() * 4 + tint.blue()) / 5));
    setPalette(colours);
    m_text->setText(text);
    m_action->setText(actionCaption);
    // An empty caption hides the button, though the callback is still stored.
    m_action->setVisible(!actionCaption.isEmpty());
    m_onAction = std::move(action);
    show();
}

QString NoticeBar::text() const {
    return isHidden() ? QString() : m_text->text();
}

} // namespace Gui
