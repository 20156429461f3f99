#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace Formats {

/// The kinds of file translated in place: the same kind is read and written back with each
/// piece of text replaced by its translation.
enum class DocumentKind { Docx, Xlsx, Pptx, Odt, Ods, Odp, Srt, Vtt, Po, Xliff, Html, Markdown };

/// How "Load..." (and a batch whose output is TXT or CSV) reads a kind into lines.
enum class LineReader {
    PlainText,      ///< every line; the legacy code page where it is not UTF-8
    LanguageFile,   ///< the untranslated entries of an interface language file
    Word,           ///< a Word document's paragraphs
    Excel,          ///< a workbook's rows, cells as displayed
    ConvertedWord,  ///< converted to .docx by LibreOffice, then as Word; without it plain text
    ConvertedExcel, ///< converted to .xlsx by LibreOffice, then as Excel; without it plain text
    Document,       ///< the document's pieces to translate, as translating it in place gives them
};

/// One kind of file the program reads: ONE table of them feeds the loader, the documents
/// translated in place, the file dialogs, mirelund-cli's help, and (checked by a test) the
/// desktop entry's MIME types, the shell completion and the README.
struct FileKind {
    const char16_t *name;     ///< in dialogs and messages: "Word document"
    const char16_t *suffixes; ///< without dots, separated by blanks, the usual one first
    const char *mimeTypes;    ///< the MIME types a desktop opens with the program, by blanks
    LineReader lines;         ///< the reader of "Load..."
    std::optional<DocumentKind> document; ///< translated in place as this kind, if it is one
    bool throughLibreOffice = false;      ///< read and written by way of LibreOffice

    QStringList suffixList() const;
    /// The file dialog filter, its name in title case: "Word Document (*.docx)".
    QString dialogFilter() const;
    QString displayName() const { return QString::fromUtf16(name); }
};

/// Every kind, in the order dialogs list them.
std::span<const FileKind> fileKinds();
/// The kind a file name says: its suffix in any letter case, except that an interface language
/// file must end with ".lang.txt" exactly; nullptr for a suffix the table does not have (read
/// as plain text).
const FileKind *fileKindOf(const QString &path);
/// The kind a document kind is read natively as (".docx" for Docx, not ".doc").
const FileKind &fileKindOf(DocumentKind kind);

} // namespace Formats
