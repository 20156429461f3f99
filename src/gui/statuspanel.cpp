/*
 * A QLabel for the status bar that paints its plain text cut on the right, with "…", to fit
 * between its side margins, and shows the whole text as a tooltip only while the text is cut.
 * shownText serves both painting and the tooltip test, and minimumSizeHint lets the bar shrink the
 * panel to two ellipsis widths.
 */
#include "statuspanel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace Gui {

namespace {

constexpr int sideMargin = 6;

} // namespace

StatusPanel::StatusPanel(QWidget *parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setContentsMargins(sideMargin, 0, sideMargin, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString StatusPanel::shownText() const {
    // Elides to the width inside the margins, so the cut matches the rectangle paintEvent draws
    // into.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize StatusPanel::minimumSizeHint() const {
    // The text never widens the status bar: it is cut instead.
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right() + fontMetrics().horizontalAdvance(u'…') * 2,
                 QLabel::minimumSizeHint().height());
}

bool StatusPanel::event(QEvent *e) {
    // A tooltip set from outside takes precedence; without one, returning true keeps QLabel from
    // handling the event.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(e);
        if (shownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void StatusPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Draws shownText rather than text(), so QLabel's own painting never shows the uncut line.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace Gui
