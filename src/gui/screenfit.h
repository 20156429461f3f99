#pragma once

#include <QSize>

class QScreen;
class QWidget;

namespace Gui {

/// The screen a window opens on: its parent's, else the one under the mouse, else the primary.
QScreen *screenFor(const QWidget *window);

/// The room a window's client area has on @p screen: the available geometry (without panels
/// and docks) less an allowance for the window manager's frame and title bar.
QSize clientRoom(const QScreen *screen);

/// Sizes a top-level window to @p preferred (its size hint where that is larger), but never
/// beyond the room its screen leaves, and centres it over its parent or the screen. Once the
/// window is shown with its real frame, it is pulled inside the screen's available geometry
/// should the frame still stick out.
void fitToScreen(QWidget *window, QSize preferred = {});

} // namespace Gui
