#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace Gui {

class MainWindow;
class InputBlocker;

/// The window's file commands: "Load..." and files dropped on the window fill the active
/// workspace's text pane; "Save..." writes the active workspace as pane text, TXT or CSV
/// results, or an interface language file.
///
/// Files are read on a worker thread so that the window keeps painting (and shows which file
/// it is loading) while LibreOffice converts an old document; user input to the window waits
/// until the load is over, as with a load that holds the window.
class FileCommands : public QObject {
    Q_OBJECT
public:
    explicit FileCommands(MainWindow &window);
    ~FileCommands() override;

    /// File > "Load...": asks for files, then loads them.
    void load();
    /// The Load dialog's filters: every readable extension (the LibreOffice ones only with
    /// LibreOffice), then the text files, then any file.
    static QStringList loadFilters(bool libreOffice);
    /// Prepares the active workspace (text view, empty pane) and appends each file's lines in
    /// the given order. A file that fails is reported; the lines before it stay.
    void loadFiles(const QStringList &paths);
    /// File > "Save...".
    void save();

    bool isLoading() const { return m_thread != nullptr; }
    /// ".lang.txt" after an interface language file was loaded, empty after plain text.
    QString languageFileMarker() const { return m_marker; }
    /// The save dialog's encoding: 0 "ANSI", 1 "UTF-8" (kept until the program ends).
    int encodingIndex() const { return m_encodingIndex; }

signals:
    /// A load has ended and its lines are in the pane (also after a failure).
    void loadFinished();

private:
    void showLoadingFile(const QString &path);
    void finishLoad();

    MainWindow &m_window;
    QString m_marker;
    int m_encodingIndex = 1;
    QString m_lastSaveName;

    QThread *m_thread = nullptr;
    InputBlocker *m_blocker = nullptr;
    QString m_statusBefore;
    struct Outcome;
    std::unique_ptr<Outcome> m_outcome;
};

/// Creates the file commands and wires them to the window's "Load...", "Save..." and drops.
FileCommands *installFileCommands(MainWindow &window);

} // namespace Gui
