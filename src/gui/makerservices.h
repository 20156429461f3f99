#pragma once

namespace Gui {

class MainWindow;

/// Wires the maker's services into the main window: "Send Feedback..." opens the feedback
/// window, and the update check starts one second later.
void installMakerServices(MainWindow &window);

} // namespace Gui
