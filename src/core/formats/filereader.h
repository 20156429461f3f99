#pragma once

#include "formats/common/filekinds.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace Formats {

/// The language-file marker after an interface language file was loaded. Saving results then
/// writes a language file; loading plain text sets the marker back to empty.
inline const QString languageFileMarker = QStringLiteral(".lang.txt");

/// How files are read.
struct LoadOptions {
    /// Keep empty and blank lines of plain text files ("Preserve Empty Lines").
    bool preserveEmptyLines = false;
    /// The legacy code page for text that is not UTF-8; 0 means the user's.
    int legacyCodePage = 0;
    /// LibreOffice's program for .doc, .xls, .odt and .ods files: unset means look for it,
    /// empty means none is installed (such files are then read as plain text).
    std::optional<QString> officeProgram;
    /// How long one conversion may take before it is stopped.
    std::chrono::milliseconds officeTimeout{120'000};
    /// The locale that shows numbers and dates of workbooks (decimal and group separators,
    /// month names); unset means the user's.
    std::optional<QLocale> numberLocale;
};

/// What loading one or more files gave.
struct LoadResult {
    /// The lines of every file read, in order; on failure those of the files before it.
    QStringList lines;
    /// The new language-file marker when a file changed it ("" or ".lang.txt").
    std::optional<QString> marker;
    /// Why the load stopped, naming the file; empty when every file was read.
    QString error;
    /// The file that failed; files after it were not read.
    QString failedFile;
    /// How many files were read completely.
    int filesRead = 0;
    /// What the user should know about files that were read (text made valid), naming them.
    QStringList notices;

    bool ok() const { return error.isEmpty(); }
};

/// Reads input files into text pane lines, choosing the reader by the table of kinds:
/// - a name ending in ".lang.txt" (exact letter case): interface language file, only its
///   untranslated entries; sets the marker;
/// - ".docx": the document's paragraphs, one line each, empty ones included;
/// - ".xlsx": every worksheet's used rows, cells as displayed, joined by ",";
/// - ".doc", ".odt" and ".xls", ".ods": converted by LibreOffice, then as above; without
///   LibreOffice as plain text;
/// - the other kinds translated in place (".pptx", ".odp", ".srt", ".po", ".html", ...): the
///   pieces translating the document would translate, one a line, without their inline codes
///   (a presentation gives each slide's text, then its notes); ".ppt" only through LibreOffice;
/// - anything else: plain text; empties the marker.
///
/// A load is synchronous and keeps no state, so a loader may run on a worker thread.
class FileLoader {
public:
    explicit FileLoader(LoadOptions options = {});

    using Kind = LineReader;
    /// The reader a file goes to.
    Kind kindOf(const QString &path) const;
    /// Whether a file is of a kind the loader reads into lines: any but plain text, and plain
    /// text whose first bytes look like text (a folder's pictures and archives do not). A file
    /// that cannot be opened counts as readable here; loading it says why it fails.
    bool readsAsLines(const QString &path) const;

    /// Reads one file.
    LoadResult load(const QString &path) const;
    /// Reads the files in order and stops at the first that fails.
    LoadResult load(const QStringList &paths) const;

    const LoadOptions &options() const { return m_options; }

private:
    LoadOptions m_options;
};

} // namespace Formats
