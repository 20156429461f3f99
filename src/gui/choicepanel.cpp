/*
 * Builds a pressable panel: a 32-pixel picture beside a bold caption on a raised frame.
 * setSelected() switches the palette between the button and highlight colours and the bevel
 * between raised and sunken. A left press only emits pressed(), so whoever listens decides what
 * selection follows.
 */
#include "choicepanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace Gui {

ChoicePanel::ChoicePanel(const QIcon &picture, const QString &caption, QWidget *parent)
    : QFrame(parent)
    , m_picture(new QLabel(this))
    , m_caption(new QLabel(caption, this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Without auto-fill the Window colour that setSelected() sets would not be painted behind the
    // labels.
    setAutoFillBackground(true);
    setCursor(Qt::PointingHandCursor);

    m_picture->setFixedSize(32, 32);
    m_picture->setPixmap(picture.pixmap(32, 32));
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(m_picture);
    layout->addWidget(m_caption, 1);
    // Sets the unselected colours and raised bevel explicitly, so a new panel matches the look of
    // one that was unselected.
    setSelected(false);
}

QString ChoicePanel::caption() const {
    return m_caption->text();
}

void ChoicePanel::setSelected(bool selected) {
    m_selected = selected;
    QPalette colours = palette();
    colours.setColor(QPalette::Window,
                     colours.color(selected ? QPalette::Highlight : QPalette::Button));
    colours.setColor(QPalette::WindowText,
                     colours.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    setPalette(colours);
    setFrameShadow(selected ? QFrame::Sunken : QFrame::Raised);
}

void ChoicePanel::mousePressEvent(QMouseEvent *event) {
    // Only the left button is taken and accepted; other buttons go on to QFrame's handling.
    if (event->button() == Qt::LeftButton) {
        emit pressed();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

} // namespace Gui
