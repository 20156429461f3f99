/*
 * Holds one constant table of file kinds and answers every lookup against it: by a file name, by a
 * document kind, and as file dialog filter text. Each entry keeps its suffixes as one
 * blank-separated string, which suffixList splits on demand, so dialogFilter and the name lookup
 * both go through it. The name lookup makes two passes: first the language-file kind's whole
 * suffix in exact case, then the lower-cased text after the last dot against every other kind.
 */
#include "formats/common/filekinds.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

using enum LineReader;

// Order matters: fileKinds hands this array out in the order dialogs list it, and
// fileKindOf(DocumentKind) returns the first entry for a kind that is not throughLibreOffice, so
// "doc" never stands for Docx. The language-file suffix "lang.txt" holds a dot, so the last-dot
// split below can never match it.
constexpr FileKind kinds[] = {
    {u"Text file", u"txt", "text/plain", PlainText, std::nullopt},
    {u"CSV file", u"csv", "text/csv", PlainText, std::nullopt},
    {u"Interface language file", u"lang.txt", "", LanguageFile, std::nullopt},
    {u"Word document", u"docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document", Word,
     DocumentKind::Docx},
    {u"Excel workbook", u"xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", Excel,
     DocumentKind::Xlsx},
    {u"PowerPoint presentation", u"pptx",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation", Document,
     DocumentKind::Pptx},
    {u"OpenDocument text", u"odt", "application/vnd.oasis.opendocument.text", ConvertedWord,
     DocumentKind::Odt},
    {u"OpenDocument spreadsheet", u"ods", "application/vnd.oasis.opendocument.spreadsheet",
     ConvertedExcel, DocumentKind::Ods},
    {u"OpenDocument presentation", u"odp", "application/vnd.oasis.opendocument.presentation",
     Document, DocumentKind::Odp},
    {u"Word 97-2003 document", u"doc", "application/msword", ConvertedWord, DocumentKind::Docx,
     true},
    {u"Excel 97-2003 workbook", u"xls", "application/vnd.ms-excel", ConvertedExcel,
     DocumentKind::Xlsx, true},
    {u"PowerPoint 97-2003 presentation", u"ppt", "application/vnd.ms-powerpoint", Document,
     DocumentKind::Pptx, true},
    {u"SubRip subtitles", u"srt", "application/x-subrip", Document, DocumentKind::Srt},
    {u"WebVTT subtitles", u"vtt", "text/vtt", Document, DocumentKind::Vtt},
    {u"gettext catalogue", u"po pot",
     "text/x-gettext-translation text/x-gettext-translation-template", Document, DocumentKind::Po},
    {u"XLIFF file", u"xlf xliff", "application/x-xliff+xml", Document, DocumentKind::Xliff},
    {u"HTML page", u"html htm", "text/html", Document, DocumentKind::Html},
    {u"Markdown text", u"md markdown", "text/markdown", Document, DocumentKind::Markdown},
};

} // namespace

QStringList FileKind::suffixList() const {
    // SkipEmptyParts drops doubled or edge blanks: "po pot" gives ["po", "pot"].
    return QString::fromUtf16(suffixes).split(u' ', Qt::SkipEmptyParts);
}

QString FileKind::dialogFilter() const {
    QStringList patterns;
    for (const QString &suffix : suffixList())
        patterns.append(u"*."_s + suffix);
    // Title case, as the dialogs name every other kind ("Word Document", "CSV File").
    QString title = displayName();
    // Upper-cases the first character and each one after a blank, leaving the rest as written:
    // "Word document" becomes "Word Document".
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (i == 0 || title.at(i - 1) == u' ')
            title[i] = title.at(i).toUpper();
    }
    // Example: "Markdown text" gives "Markdown Text (*.md *.markdown)".
    return title + u" ("_s + patterns.join(u' ') + u')';
}

std::span<const FileKind> fileKinds() {
    return kinds;
}

const FileKind *fileKindOf(const QString &path) {
    // Only the file name is tested, so a dot in a directory name is never taken for a suffix.
    const QString name = QFileInfo(path).fileName();
    // The language-file test asks for the exact letter case.
    for (const FileKind &kind : kinds)
        if (kind.lines == LanguageFile &&
            name.endsWith(u'.' + QString::fromUtf16(kind.suffixes), Qt::CaseSensitive))
            return &kind;
    // Only the text after the last dot counts: "report.final.DOCX" gives "docx". A name without a
    // dot gives nullptr, and "x." gives an empty suffix that no list holds. "notes.LANG.txt" fails
    // the exact-case pass and lands here on the "txt" text kind.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return nullptr;
    const QString suffix = name.sliced(dot + 1).toLower();
    for (const FileKind &kind : kinds)
        if (kind.lines != LanguageFile && kind.suffixList().contains(suffix))
            return &kind;
    return nullptr;
}

// Every DocumentKind in the table has an entry without throughLibreOffice, so the kinds[0]
// fallback is not reached with this table.
const FileKind &fileKindOf(DocumentKind document) {
    for (const FileKind &kind : kinds)
        if (kind.document == document && !kind.throughLibreOffice)
            return kind;
    return kinds[0];
}

} // namespace Formats
