#pragma once

#include "memory/memorykey.h"

#include <QObject>
#include <QString>

class QAction;

namespace Gui {

class MainWindow;
class WorkspacePage;

/// The translation memory in the window: Options > "Use Translation Memory" (setting
/// `UseMemory`) and "Clear Translation Memory...", File > "Import TMX..." and "Export TMX...";
/// the key of a workspace's runs and edits; TMX and XLIFF as result files.
class MemoryCommands : public QObject {
    Q_OBJECT
public:
    explicit MemoryCommands(MainWindow &window);

    QAction *useMemoryAction() const { return m_useAction; }

    /// The key of a run of @p page with its fields as they are now.
    static Memory::MemoryKey runKey(WorkspacePage *page);
    /// Stores a pair editor's edit (origin "edited") under the key of the run that made the
    /// list: its captions' languages and the page's engine settings. A memory that cannot be
    /// used is told in the status bar; the edit in the list stands anyway.
    static void storeEdit(MainWindow *window, WorkspacePage *page, const QString &source,
                          const QString &translation);
    /// Writes the page's results as TMX (".tmx") or XLIFF (".xlf", ".xliff"). False when the
    /// name has neither extension (@p handled false) or the file could not be written.
    static bool writeExchangeFile(WorkspacePage *page, const QString &path, QString *errorMessage,
                                  bool *handled);

    void importTmx();
    void exportTmx();
    void clearMemory();

private:
    MainWindow &m_window;
    QAction *m_useAction = nullptr;
};

/// Creates the memory commands (owned by the window) and appends them to its menus.
MemoryCommands *installMemoryCommands(MainWindow &window);

} // namespace Gui
