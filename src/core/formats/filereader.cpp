/*
 * Turns input files into the text pane's lines, choosing a reader for each file from the table of
 * kinds. These are the language file and plain text readers, the Word and Excel readers, the
 * in-place document families, and LibreOffice conversion into a temporary folder for older
 * formats. The constructor settles the office program once, so kindOf and load always see the same
 * choice. An empty program sends the converted kinds to plain text. Loading one file replaces lone
 * surrogates and records a notice, while loading a list joins the results and stops at the first
 * failure.
 */
#include "formats/filereader.h"

#include "batch/textlines.h"
#include "formats/office/docxreader.h"
#include "formats/office/officeconverter.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/translatabledocument.h"
#include "formats/office/xlsxreader.h"
#include "formats/text/textdecoding.h"
#include "formats/text/textfilereader.h"
#include "platform/legacycodec.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace Formats {

// The program is looked up only when unset. A given empty string is kept and means none is
// installed. After this officeProgram always holds a value, which kindOf and load dereference
// without checking.
FileLoader::FileLoader(LoadOptions options)
    : m_options(std::move(options)) {
    if (!m_options.officeProgram)
        m_options.officeProgram = OfficeConverter::findProgram();
}

// A path with no table entry is plain text. For example, a .doc (ConvertedWord) stays
// ConvertedWord when officeProgram is set and becomes PlainText when it is empty.
FileLoader::Kind FileLoader::kindOf(const QString &path) const {
    const FileKind *kind = fileKindOf(path);
    if (!kind)
        return Kind::PlainText;
    // Without LibreOffice the older formats are read as the text they hold.
    if (kind->throughLibreOffice || kind->lines == Kind::ConvertedWord ||
        kind->lines == Kind::ConvertedExcel)
        return m_options.officeProgram->isEmpty() ? Kind::PlainText : kind->lines;
    return kind->lines;
}

// Only the first 8192 bytes are read and given to looksLikeText, so deciding never needs the whole
// of a large file.
bool FileLoader::readsAsLines(const QString &path) const {
    if (kindOf(path) != Kind::PlainText)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return looksLikeText(file.read(8192));
}

LoadResult FileLoader::load(const QString &path) const {
    LoadResult result;
    ReadResult read;
    // The locale is fixed before the switch, so the direct and the converted workbook readers show
    // numbers the same way.
    const QLocale locale = m_options.numberLocale.value_or(QLocale::system());
    const Kind kind = kindOf(path);
    switch (kind) {
    case Kind::LanguageFile:
        result.marker = languageFileMarker;
        read = TextFileReader::readLanguageFile(path);
        break;
    case Kind::PlainText: {
        // Plain text sets the marker to an empty string rather than leaving it unset, so the
        // caller's language-file marker is cleared.
        result.marker = QString();
        // A legacyCodePage of 0 means the system's code page.
        const Platform::LegacyCodec legacy(m_options.legacyCodePage
                                               ? m_options.legacyCodePage
                                               : Platform::LegacyCodec::system().codePage());
        read = TextFileReader::readPlainText(path, m_options.preserveEmptyLines, legacy);
        break;
    }
    case Kind::Word:
        read = DocxReader::read(path, path);
        break;
    case Kind::Document: {
        TranslatableDocument::OpenOptions options;
        options.officeProgram = *m_options.officeProgram;
        options.officeTimeout = m_options.officeTimeout;
        // Every piece, also one a translated catalogue has a translation for.
        options.retranslate = true;
        QString error;
        const auto document = TranslatableDocument::open(path, &error, options);
        // A document gives its pieces as lines with no error. A null document turns the message
        // that open() wrote into the failure.
        read = document ? ReadResult{document->pieceLines(), {}} : ReadResult::failure(error);
        break;
    }
    case Kind::Excel:
        read = XlsxReader(locale).read(path, path);
        break;
    case Kind::ConvertedWord:
    case Kind::ConvertedExcel: {
        const bool word = kind == Kind::ConvertedWord;
        if (!QFileInfo(path).isFile()) {
            // Say so plainly rather than through LibreOffice's words.
            QByteArray unused;
            QString error;
            // The call is made only for its error message, and the bytes are discarded.
            TextFileReader::readWholeFile(path, &unused, &error);
            read = ReadResult::failure(error);
            break;
        }
        // An OpenDocument file protected by a password is told as such, rather than in
        // LibreOffice's words.
        if (const auto document = TranslatableDocument::kindOf(path);
            document == DocumentKind::Odt || document == DocumentKind::Ods) {
            OoxmlPackage package;
            // Only a failed open that reports password protection stops here. Any other failure
            // leaves the file to LibreOffice, which then gives its own error.
            if (!package.open(path) && package.isPasswordProtected()) {
                read = ReadResult::failure(u"Unable to read the file \"%1\": %2."_s.arg(
                    displayPath(path), package.errorString()));
                break;
            }
        }
        // The folder and the converted file inside it are removed when folder leaves scope at the
        // end of this case, after the reader below has finished with them.
        QTemporaryDir folder;
        const OfficeConverter converter(*m_options.officeProgram, m_options.officeTimeout);
        const OfficeConverter::Result converted =
            folder.isValid() ? converter.convert(path, word ? u"docx"_s : u"xlsx"_s, folder.path())
                             : OfficeConverter::Result{{}, folder.errorString()};
        if (!converted.error.isEmpty()) {
            read = ReadResult::failure(
                u"Unable to read the file \"%1\": %2."_s.arg(displayPath(path), converted.error));
        } else {
            read = word ? DocxReader::read(converted.convertedFile, path)
                        : XlsxReader(locale).read(converted.convertedFile, path);
        }
        break;
    }
    }
    // The lines are kept even when the read failed, and lone surrogates in them are replaced. A
    // notice is added only when at least one was replaced.
    result.lines = std::move(read.lines);
    if (const qsizetype replaced = Batch::replaceLoneSurrogates(result.lines); replaced > 0)
        result.notices.append(
            Batch::loneSurrogatesNotice(u"The file \"%1\""_s.arg(displayPath(path)), replaced));
    if (read.ok()) {
        result.filesRead = 1;
    } else {
        result.error = read.error;
        result.failedFile = path;
    }
    return result;
}

// The marker comes from the last file that set one. Notices collect even from the failing file,
// but that file's lines are dropped. For example, a.txt, b.lang.txt and then a failing c.docx give
// the lines of a and b, filesRead 2 and the marker ".lang.txt".
LoadResult FileLoader::load(const QStringList &paths) const {
    LoadResult total;
    for (const QString &path : paths) {
        LoadResult one = load(path);
        if (one.marker)
            total.marker = one.marker;
        total.notices += one.notices;
        if (!one.ok()) {
            total.error = one.error;
            total.failedFile = one.failedFile;
            break;
        }
        total.lines += one.lines;
        total.filesRead += 1;
    }
    return total;
}

} // namespace Formats
