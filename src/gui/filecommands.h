#pragma once

#include "formats/office/translatabledocument.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QThread;

namespace Gui {

class MainWindow;
class InputBlocker;
class WorkspacePage;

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
    /// File > "Open Document...": asks for a document and opens it for translation.
    void openDocument();
    /// Reads the document on the worker thread (an older format is converted by LibreOffice),
    /// then fills the active workspace's pane with its segments, one a line; the workspace
    /// then remembers the document, so its results can be saved as the translated document.
    /// A failure is reported. loadFinished() follows in either case.
    void openDocumentFile(const QString &path);
    /// The document the workspace's lines came from, or nullptr.
    std::shared_ptr<const Formats::TranslatableDocument>
    documentOf(const WorkspacePage *page) const;

    bool isLoading() const { return m_thread != nullptr; }
    /// ".lang.txt" after an interface language file was loaded, empty after plain text.
    QString languageFileMarker() const { return m_marker; }
    /// The save dialog's encoding: 0 "ANSI", 1 "UTF-8" (kept until the program ends).
    int encodingIndex() const { return m_encodingIndex; }

    /// Where "Save..." proposes to write: where the user saved this workspace's lines last,
    /// else beside the file they came from, named after it and the target language
    /// ("report-de.csv"); a language file after its language ("German.lang.txt").
    QString suggestedSaveName(const WorkspacePage *page, const QString &suffix,
                              bool languageFile) const;

signals:
    /// A load has ended and its lines are in the pane (also after a failure).
    void loadFinished();

private:
    void showLoadingFile(const QString &path);
    void startLoading(WorkspacePage *page, const QString &firstPath);
    /// Before an ANSI save that would turn @p lost characters into "?" (@p missing, each once):
    /// says how many and which, and offers UTF-8. False when the user cancels; *encodingIndex
    /// becomes UTF-8's on that choice. Nothing lost: true at once.
    bool confirmAnsi(const QString &path, const QString &missing, qsizetype lost,
                     int *encodingIndex);
    void finishWorker();
    void finishLoad();

    MainWindow &m_window;
    QString m_marker;
    int m_encodingIndex = 1;
    QString m_lastSaveName;
    QHash<const WorkspacePage *, QString> m_lastSaveNames;
    QPointer<WorkspacePage> m_loadingPage;
    QHash<const WorkspacePage *, std::shared_ptr<const Formats::TranslatableDocument>> m_documents;

    QThread *m_thread = nullptr;
    InputBlocker *m_blocker = nullptr;
    struct Outcome;
    std::unique_ptr<Outcome> m_outcome;
};

/// Creates the file commands and wires them to the window's "Load...", "Save..." and drops;
/// adds File > "Open Document..." (object name "OpenDocument1") after "Load...".
FileCommands *installFileCommands(MainWindow &window);

} // namespace Gui
