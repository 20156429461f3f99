#pragma once

#include "formats/office/ziparchive.h"
#include "formats/readresult.h"

namespace Formats {

/// Reads a Word document (.docx) into lines, the way its text reads in Word:
/// - every paragraph of the body is one line, in document order; empty paragraphs give empty
///   lines; a paragraph in a table cell is a line of its own (cells row by row);
/// - a manual line break starts a new line; page and column breaks add nothing;
/// - tabs stay tab characters; a non-breaking hyphen is U+2011, optional hyphens vanish;
/// - fields give their shown result, never their code;
/// - hidden text (directly or through its style) is left out, and a hidden paragraph mark
///   joins its paragraph to the next, as Word shows it;
/// - deleted revisions are left out, inserted ones kept;
/// - footnotes, endnotes, comments, headers, footers, text boxes and drawings are not part of
///   the body text and give nothing; footnote reference marks give nothing.
class DocxReader {
public:
    /// Reads the document at path; messages name shownPath (the file the user chose, which
    /// differs from path when the document was converted first).
    static ReadResult read(const QString &path, const QString &shownPath,
                           ZipArchive::Limits limits = {});
};

} // namespace Formats
