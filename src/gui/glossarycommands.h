#pragma once

#include "glossary/glossarystore.h"

#include <QObject>
#include <QString>

#include <memory>

class QAction;

namespace Gui {

class GlossaryDialog;
class MainWindow;
class WorkspacePage;

/// The glossary in the window: Options > "Glossary..." opens the editor of the language pair
/// of the workspace in front; runs take the glossary of their pair from the data folder.
class GlossaryCommands : public QObject {
    Q_OBJECT
public:
    explicit GlossaryCommands(MainWindow &window);

    QAction *glossaryAction() const { return m_action; }

    /// Opens the editor for the active workspace's pair; nullptr (after saying why) when the
    /// pair has no source language (automatic detection).
    GlossaryDialog *openEditor();

    /// The glossary a run of @p page uses: its pair's, or null when it has none. A stored
    /// glossary that cannot be read is told in a box, and the run goes on without it.
    static std::shared_ptr<const Glossary::TermMatcher> runGlossary(MainWindow *window,
                                                                    WorkspacePage *page);

private:
    MainWindow &m_window;
    QAction *m_action = nullptr;
};

/// Creates the glossary commands (owned by the window) and adds them to its Options menu.
GlossaryCommands *installGlossaryCommands(MainWindow &window);

} // namespace Gui
