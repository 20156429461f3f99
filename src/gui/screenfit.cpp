#include "screenfit.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace Gui {

namespace {

// Before a window is mapped its frame is unknown; title bars and borders of the usual window
// managers stay within this.
constexpr int frameAllowanceWidth = 16;
constexpr int frameAllowanceHeight = 40;

// Moves and resizes a shown window so that its frame lies inside the screen's available
// geometry: smaller where it sticks out, and as large as @p preferred where the allowance for
// the frame proved more than the frame needs.
void pullInside(QWidget *window, QSize preferred) {
    const QScreen *screen = window->screen();
    if (!screen || window->isMaximized() || window->isFullScreen())
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize frameExtra = frame.size() - window->geometry().size();
    // Only a known frame tells how much room there is to grow into.
    QSize size = frameExtra.isNull() ? window->size() : window->size().expandedTo(preferred);
    size = size.boundedTo(area.size() - frameExtra).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    const QRect now = window->frameGeometry();
    QPoint topLeft = now.topLeft();
    topLeft.setX(std::clamp(topLeft.x(), area.left(),
                            std::max(area.left(), area.right() + 1 - now.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(),
                            std::max(area.top(), area.bottom() + 1 - now.height())));
    if (topLeft != now.topLeft())
        window->move(topLeft);
}

// Waits for the window's first show, then for its frame, then pulls it inside once.
class FitOnShow : public QObject {
public:
    FitOnShow(QWidget *window, QSize preferred)
        : QObject(window)
        , m_preferred(preferred) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            QPointer<QWidget> window(static_cast<QWidget *>(watched));
            // The window manager adds its frame a moment after the window is mapped.
            const QSize preferred = m_preferred;
            for (const int delayMs : {0, 100, 300, 1000}) {
                QTimer::singleShot(delayMs, window, [window, preferred] {
                    if (window)
                        pullInside(window, preferred);
                });
            }
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QSize m_preferred;
};

} // namespace

QScreen *screenFor(const QWidget *window) {
    if (window && window->parentWidget())
        if (QScreen *screen = window->parentWidget()->window()->screen())
            return screen;
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QSize clientRoom(const QScreen *screen) {
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize area = screen->availableGeometry().size();
    return QSize(std::max(1, area.width() - frameAllowanceWidth),
                 std::max(1, area.height() - frameAllowanceHeight));
}

void fitToScreen(QWidget *window, QSize preferred) {
    if (!window)
        return;
    QScreen *screen = screenFor(window);
    if (window->layout())
        window->layout()->activate();
    const QSize wanted = preferred.isValid() ? preferred : window->sizeHint();
    const QSize room = clientRoom(screen);
    // The window may shrink down to what its content needs, and no further than the screen.
    const QSize size = wanted.boundedTo(room).expandedTo(window->minimumSize());
    window->resize(size);
    if (screen) {
        const QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        const QRect over =
            parent && parent->isVisible() ? parent->frameGeometry() : screen->availableGeometry();
        QRect placed(QPoint(0, 0), size);
        placed.moveCenter(over.center());
        const QRect area = screen->availableGeometry();
        placed.moveLeft(std::clamp(
            placed.left(), area.left(),
            std::max(area.left(), area.right() + 1 - size.width() - frameAllowanceWidth / 2)));
        placed.moveTop(std::clamp(
            placed.top(), area.top(),
            std::max(area.top(), area.bottom() + 1 - size.height() - frameAllowanceHeight)));
        window->move(placed.topLeft());
    }
    new FitOnShow(window, wanted);
}

} // namespace Gui
