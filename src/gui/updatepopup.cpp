/*
 * A frameless, always-on-top tool window announcing a newer version, created at most once per
 * process through a file-wide flag. The constructor builds the icon, heading, underlined link and
 * close strip, grows the height to fit the text, places the window and starts two timers. A 1 ms
 * single-shot shows the window with a centre-out mask animation. A one-second repeating timer
 * counts down and, at zero, runs the same animation backwards and hides the window. Clicking the
 * link opens the download page, or the home page, and hides the notice. Pressing elsewhere, on the
 * window or on the filtered children, drags it.
 */
#include "updatepopup.h"

#include "app/productinfo.h"
#include "localisation/interfacetexts.h"
#include "serviceicons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Gui {

namespace {

// Set by the constructor, so a notice built directly also blocks later showOnce calls; only
// resetForTests clears it.
bool s_created = false;

// Ticks of TimerClose before closing; the constructor starts m_closeCountdown from this value.
constexpr int CountdownSeconds = 11;
constexpr int RevealMs = 100;
// Pixels kept between the notice and the work area's edges, and below the window's menus.
constexpr int ScreenGap = 5;

} // namespace

UpdatePopup *UpdatePopup::showOnce(const QString &newestVersion, const QUrl &downloadPage,
                                   const QUrl &homePage, QWidget *parent) {
    if (s_created)
        return nullptr;
    return new UpdatePopup(newestVersion, downloadPage, homePage, parent);
}

void UpdatePopup::resetForTests() {
    s_created = false;
}

UpdatePopup::UpdatePopup(const QString &newestVersion, const QUrl &downloadPage,
                         const QUrl &homePage, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
    , m_downloadPage(downloadPage)
    , m_homePage(homePage)
    , m_closeCountdown(CountdownSeconds) {
    s_created = true;
    setObjectName(QStringLiteral("NewVer"));
    // The user keeps typing in the main window while the notice shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Base size. The height may only grow further down; the width stays 320.
    setFixedSize(320, 68);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setFixedSize(60, 60);
    m_icon->setAlignment(Qt::AlignCenter);
    QIcon icon = QApplication::windowIcon();
    // A null application icon falls back to the bundled "like" picture.
    if (icon.isNull())
        icon = serviceIcon(QStringLiteral("like"));
    m_icon->setPixmap(icon.pixmap(48, 48));

    m_heading = new QLabel(Localisation::tr(QStringLiteral("UPDATE AVAILABLE")), this);
    m_heading->setObjectName(QStringLiteral("Label1"));
    m_heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    m_heading->setFont(headingFont);

    // The name and its version stay on one line, whatever the language wraps before them.
    m_link = new QLabel(Localisation::tr(QStringLiteral("Click to download")) + u' ' +
                            App::ProductInfo::productName() + u'\u00a0' + newestVersion,
                        this);
    m_link->setObjectName(QStringLiteral("Label2"));
    m_link->setAlignment(Qt::AlignCenter);
    m_link->setWordWrap(true);
    m_link->setCursor(Qt::PointingHandCursor);
    QFont linkFont = m_link->font();
    linkFont.setUnderline(true);
    m_link->setFont(linkFont);
    m_link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("CloseStrip"));
    m_strip->setFixedWidth(24);
    m_closeButton = new QToolButton(m_strip);
    m_closeButton->setObjectName(QStringLiteral("Button1"));
    m_closeButton->setFixedSize(22, 22);
    m_closeButton->setIcon(serviceIcon(QStringLiteral("close")));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    // Hides at once without the closing animation, and stops the countdown so it does not keep
    // ticking for a hidden notice.
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        m_closeTimer->stop();
        hide();
    });

    auto *stripLayout = new QVBoxLayout(m_strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(m_closeButton);
    stripLayout->addStretch();

    auto *middle = new QVBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(2);
    middle->addWidget(m_heading);
    middle->addWidget(m_link, 1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 3, 4);
    layout->setSpacing(4);
    layout->addWidget(m_icon);
    layout->addLayout(middle, 1);
    layout->addWidget(m_strip);

    // These children would otherwise receive the presses themselves. The filter sends their mouse
    // events to the same drag code as the window; the link is singled out in eventFilter.
    for (QWidget *dragHandle : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_heading),
                                m_strip, static_cast<QWidget *>(m_link)})
        dragHandle->installEventFilter(this);

    m_startTimer = new QTimer(this);
    m_startTimer->setObjectName(QStringLiteral("TimerStart"));
    m_startTimer->setSingleShot(true);
    // Showing is left to the event loop, after construction, sizing and placement have finished.
    m_startTimer->setInterval(1);
    connect(m_startTimer, &QTimer::timeout, this, &UpdatePopup::appear);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("TimerClose"));
    m_closeTimer->setInterval(1000);
    connect(m_closeTimer, &QTimer::timeout, this, &UpdatePopup::countDown);

    // The set size, taller where a language's words need more lines.
    layout->activate();
    // Width left for the heading and link. With the set values it is 320 - 4 - 3 - 60 - 24 - 2 * 4
    // = 221 pixels.
    const int contentWidth = width() - layout->contentsMargins().left() -
                             layout->contentsMargins().right() - m_icon->width() -
                             m_strip->width() - 2 * layout->spacing();
    // Margins 4 + 4, the heading, the middle column's 2 px spacing and the wrapped link at 221 px.
    // If that sums to 80, the window grows from 68 to 80.
    const int needed = layout->contentsMargins().top() + layout->contentsMargins().bottom() +
                       m_heading->sizeHint().height() + 2 + m_link->heightForWidth(contentWidth);
    if (needed > height())
        setFixedHeight(needed);

    // Placement uses width() and height(), so it must follow the height adjustment above.
    placeInCorner();
    m_startTimer->start();
    m_closeTimer->start();
}

QUrl UpdatePopup::linkTarget() const {
    return m_downloadPage.isEmpty() ? m_homePage : m_downloadPage;
}

void UpdatePopup::placeInCorner() {
    // The screen of the parent, else the primary screen; with none at all, the notice stays where
    // it is.
    QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The work area keeps the notice clear of panels docked at the top of the screen.
    const QRect area = screen->availableGeometry();
    // Top-right corner of the work area. For an area at x 0 and 1920 wide, x is 1920 - 320 - 5 =
    // 1595.
    QPoint at(area.x() + area.width() - width() - ScreenGap, area.y() + ScreenGap);
    // Where the program's window reaches the corner (a small screen), the notice goes below
    // its title bar and menus, so that their buttons stay in reach.
    if (const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
        window && window->isVisible()) {
        const QRect frame = window->frameGeometry();
        // geometry() is the client area, so its top lies just below the title bar; the menu bar's
        // height is added to that.
        int below = window->geometry().top();
        if (const auto *main = qobject_cast<const QMainWindow *>(window); main && main->menuBar())
            below += main->menuBar()->height();
        const QRect titleAndMenus(frame.left(), frame.top(), frame.width(), below - frame.top());
        // Only the y moves, and only on overlap, so the notice keeps its right-hand x.
        if (titleAndMenus.intersects(QRect(at, size())))
            at.setY(below + ScreenGap);
    }
    move(at);
}

void UpdatePopup::appear() {
    show();
    revealFromCentre(true);
}

void UpdatePopup::countDown() {
    // After the count has reached 0, further ticks do nothing.
    if (m_closeCountdown <= 0)
        return;
    // Starting from 11, the eleventh tick brings the count to 0 and starts the closing animation.
    if (--m_closeCountdown == 0) {
        m_closeTimer->stop();
        closeAnimated();
    }
}

void UpdatePopup::closeAnimated() {
    // A notice that has not appeared yet, or is already hidden, has nothing to animate; stopping
    // the start timer keeps a pending appear from showing it.
    if (!isVisible()) {
        m_startTimer->stop();
        return;
    }
    revealFromCentre(false);
}

void UpdatePopup::openLink() {
    // A page that cannot be opened is not worth a message; the notice goes all the same.
    QDesktopServices::openUrl(linkTarget());
    // Both timers stop, so neither a late appear nor the countdown touches the hidden notice.
    m_closeTimer->stop();
    m_startTimer->stop();
    hide();
}

void UpdatePopup::revealFromCentre(bool opening) {
    // Any running animation is deleted first, so only one animation drives the mask.
    delete m_reveal;
    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(RevealMs);
    m_reveal->setStartValue(opening ? 0.0 : 1.0);
    m_reveal->setEndValue(opening ? 1.0 : 0.0);
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double share = value.toDouble();
        // At share 0.5 on a 320×68 window, the mask is the 160×34 rectangle at (80, 17). At least
        // 1 pixel is kept because an empty region would unset the mask and show the whole window.
        const int w = std::max(1, int(width() * share));
        const int h = std::max(1, int(height() * share));
        setMask(QRegion((width() - w) / 2, (height() - h) / 2, w, h));
    });
    connect(m_reveal, &QVariantAnimation::finished, this, [this, opening] {
        // The mask is cleared in both directions, so a later show does not start from the last
        // small rectangle.
        clearMask();
        if (!opening)
            hide();
    });
    m_reveal->start();
}

void UpdatePopup::setLinkHovered(bool hovered) {
    QPalette linkPalette = m_link->palette();
    // On hover the link takes the palette's Highlight colour; otherwise it takes the window's
    // normal text colour.
    linkPalette.setColor(QPalette::WindowText,
                         palette().color(hovered ? QPalette::Highlight : QPalette::WindowText));
    m_link->setPalette(linkPalette);
}

bool UpdatePopup::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkHovered(true);
            break;
        case QEvent::Leave:
            setLinkHovered(false);
            break;
        case QEvent::MouseButtonPress:
            // The link takes its own clicks and never starts a drag.
            return true;
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Opens only when the left button is released over the link, so pressing and then
            // leaving the link cancels the click.
            if (mouse->button() == Qt::LeftButton &&
                m_link->rect().contains(mouse->position().toPoint()))
                openLink();
            return true;
        }
        default:
            break;
        }
        // Enter and Leave still go on to the base class after the colour change.
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Each handler returns true when it used the event, which then never reaches the child.
        return startDrag(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return dragTo(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return endDrag(static_cast<QMouseEvent *>(event));
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void UpdatePopup::mousePressEvent(QMouseEvent *event) {
    if (!startDrag(event))
        QWidget::mousePressEvent(event);
}

void UpdatePopup::mouseMoveEvent(QMouseEvent *event) {
    if (!dragTo(event))
        QWidget::mouseMoveEvent(event);
}

void UpdatePopup::mouseReleaseEvent(QMouseEvent *event) {
    if (!endDrag(event))
        QWidget::mouseReleaseEvent(event);
}

bool UpdatePopup::startDrag(QMouseEvent *event) {
    // A right press neither starts a drag nor is consumed; any other button starts one.
    if (event->button() == Qt::RightButton)
        return false;
    m_dragging = true;
    // Global positions keep the delta right while the window moves under the cursor.
    m_dragLast = event->globalPosition().toPoint();
    return true;
}

bool UpdatePopup::dragTo(QMouseEvent *event) {
    if (!m_dragging)
        return false;
    const QPoint now = event->globalPosition().toPoint();
    // From (100,100) to (110,95), the window moves by (10,-5).
    move(pos() + now - m_dragLast);
    m_dragLast = now;
    return true;
}

bool UpdatePopup::endDrag(QMouseEvent *event) {
    Q_UNUSED(event);
    if (!m_dragging)
        return false;
    // Any button's release ends the drag.
    m_dragging = false;
    return true;
}

void UpdatePopup::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    // Without a frame the notice would melt into a light desktop.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // Shrunk by one pixel, so the right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace Gui
