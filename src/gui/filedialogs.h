#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace Gui {

/// What an open or save dialog is about to ask; handed to the test hook instead of a dialog.
struct FileDialogRequest {
    /// Folder: one folder is chosen (fileName: the folder shown first).
    enum class Kind { Open, Save, Folder };
    Kind kind = Kind::Open;
    QString objectName;    ///< "OpenDialog1" or "SaveDialog1"
    QString title;         ///< the window title; empty: the dialog's own
    QStringList filters;   ///< such as "TXT File (*.txt)", in order
    QString defaultSuffix; ///< added to a typed name without extension
    QString fileName;      ///< proposed file: a path, or a name in the folder shown
    int encodingIndex = 1; ///< save only: 0 "ANSI", 1 "UTF-8"
    /// Save only: the filters whose files take the encoding choice. None: no choice shown.
    /// With another filter chosen the choice shows "UTF-8", greyed: those formats fix it.
    QStringList encodingFilters;
};

/// The encoding choice's entries: "ANSI (Windows-1252)" (the user's code page), "UTF-8".
QStringList encodingNames();

/// A filter such as "CSV File (*.csv)" with its name in the interface language.
QString localisedFilter(const QString &filter);

/// The user's answer: no files when cancelled.
struct FileDialogAnswer {
    QStringList files;
    int encodingIndex = 1;
};

/// Answers file dialogs instead of showing them. Tests set it; the program leaves it empty.
using FileDialogHook =
    std::function<FileDialogAnswer(QWidget *parent, const FileDialogRequest &request)>;

/// Replaces the hook; returns the previous one.
FileDialogHook setFileDialogHook(FileDialogHook hook);

/// Shows the dialog (or asks the hook). The open dialog takes several files; the save dialog
/// asks before replacing a file and carries the encoding choice "ANSI" / "UTF-8".
FileDialogAnswer runFileDialog(QWidget *parent, const FileDialogRequest &request);

} // namespace Gui
