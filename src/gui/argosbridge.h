#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace Engines {
class ArgosEngine;
}

namespace Gui {

class MainWindow;

/// Opens a folder chooser: returns the chosen folder, or empty when the user cancelled.
using FolderChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &startFolder)>;

/// Replaces the folder chooser (tests answer it); returns the previous one. An empty chooser
/// means the system's folder dialog.
FolderChooser setFolderChooser(FolderChooser chooser);

/// Wires the Argos workspace of the window: creates its engine (owned by the window, object
/// name "ArgosEngine") reading the Python directory field and the language boxes, connects
/// "Change..." (`Button14`) to a folder chooser, shows the engine's log and the installer's
/// output in the console pane (`MemoCMD`), points the field at the directory an installation
/// ends with, and fills an empty Python directory by discovery. Call it after the stored
/// settings were applied.
Engines::ArgosEngine *installArgosBridge(MainWindow &window);

} // namespace Gui
