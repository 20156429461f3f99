#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace Engines {
class ArgosEngine;
class Engine;
class ArgosInstaller;
} // namespace Engines

namespace Gui {

class MainWindow;
class WorkspacePage;

/// Opens a folder chooser: returns the chosen folder, or empty when the user cancelled.
using FolderChooser =
    std::function<QString(QWidget *parent, const QString &title, const QString &startFolder)>;

/// Replaces the folder chooser (tests answer it); returns the previous one. An empty chooser
/// means the system's folder dialog.
FolderChooser setFolderChooser(FolderChooser chooser);

/// The Argos workspace's window side: "Change..." (`Button14`) with a folder chooser, the
/// console pane (`MemoCMD`) as the log of the worker and the installer, the installer that
/// outlives single runs (its outcome points the Python directory field at the folder it
/// installed into), and engines for runs that read the workspace's controls.
class ArgosBridge : public QObject {
    Q_OBJECT
public:
    explicit ArgosBridge(MainWindow &window);

    /// An engine for one run: it reads the Python directory field and, for every line, the
    /// language boxes; it installs through the shared installer and logs to the pane.
    Engines::ArgosEngine *makeEngine(QObject *parent = nullptr);
    /// Shows an Argos engine's log lines in the pane, and opens the pane when a line fails.
    /// The window's runs call it for every engine they make; other engines are left alone.
    void attach(Engines::Engine *engine);
    Engines::ArgosInstaller *installer() const { return m_installer; }

    /// Fills an empty Python directory field (not even blanks) by discovery; the change is
    /// stored as any change of the field.
    void discoverPythonDirectory();

private:
    void chooseFolder();
    void showLog(const QString &line);

    MainWindow &m_window;
    QPointer<WorkspacePage> m_page;
    Engines::ArgosInstaller *m_installer = nullptr;
};

/// Wires the Argos workspace of the window (see ArgosBridge), makes it the maker of Argos
/// engines for runs and runs the Python discovery.
/// Call it after the stored settings were applied.
ArgosBridge *installArgosBridge(MainWindow &window);

} // namespace Gui
