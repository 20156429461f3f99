// Opening a document: the table of kinds picks the family that reads it. It lives here, above
// the families, so that none of them includes another to reach its reader.

#include "formats/common/inplacefile.h"
#include "formats/common/readresult.h"
#include "formats/gettext/pocatalogue.h"
#include "formats/markup/htmlpage.h"
#include "formats/markup/markdowntext.h"
#include "formats/office/docxdocument.h"
#include "formats/office/officeconverter.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/pptxdocument.h"
#include "formats/office/translatabledocument.h"
#include "formats/office/xlsxdocument.h"
#include "formats/opendocument/odfdocument.h"
#include "formats/subtitles/subtitlefile.h"
#include "formats/xliff/xlifffile.h"
#include "platform/legacycodec.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// The kind's display name from the table of kinds, which every failure message puts before the
// quoted path.
QString formatName(DocumentKind kind) {
    return fileKindOf(kind).displayName();
}

// Whether a kind is a text file that its family reads, rather than an office package.
bool isTextFile(DocumentKind kind) {
    // Every kind has a case, so a kind added to the enum without one falls through to the false
    // below and is opened as a package.
    switch (kind) {
    case DocumentKind::Docx:
    case DocumentKind::Xlsx:
    case DocumentKind::Pptx:
    case DocumentKind::Odt:
    case DocumentKind::Ods:
    case DocumentKind::Odp:
        return false;
    case DocumentKind::Srt:
    case DocumentKind::Vtt:
    case DocumentKind::Po:
    case DocumentKind::Xliff:
    case DocumentKind::Html:
    case DocumentKind::Markdown:
        return true;
    }
    return false;
}

// What a text file's family makes of its bytes; nullptr and *reason on failure.
std::unique_ptr<InPlaceFile> readTextFile(DocumentKind kind, const QByteArray &bytes,
                                          const TranslatableDocument::OpenOptions &options,
                                          QString *reason) {
    // Catalogues and XLIFF files get options.retranslate, and the markup families get only the
    // bytes. Each family returns its own InPlaceFile, or nullptr with *reason set.
    switch (kind) {
    case DocumentKind::Po:
        return Gettext::PoCatalogue::read(bytes, options.retranslate, reason);
    case DocumentKind::Srt:
        // SubRip is given the system's legacy code page, while WebVTT below is given 0 in its
        // place.
        return Subtitles::SubtitleFile::read(bytes, Subtitles::SubtitleFile::Format::SubRip,
                                             Platform::LegacyCodec::system().codePage(), reason);
    case DocumentKind::Vtt:
        return Subtitles::SubtitleFile::read(bytes, Subtitles::SubtitleFile::Format::WebVtt, 0,
                                             reason);
    case DocumentKind::Xliff:
        return XliffFile::read(bytes, options.retranslate, reason);
    case DocumentKind::Html:
        return Markup::HtmlPage::read(bytes, reason);
    case DocumentKind::Markdown:
        return Markup::MarkdownText::read(bytes, reason);
    default:
        break;
    }
    *reason = u"it is not a text file"_s;
    return nullptr;
}

} // namespace

// Text kinds are read whole and handed to their family. Package kinds are opened as a zip archive
// and read by their family's reader, after LibreOffice has converted the older formats into a
// temporary folder. Any failure returns nullptr and, when error is non-null, sets *error.
std::shared_ptr<const TranslatableDocument>
TranslatableDocument::open(const QString &path, QString *error, const OpenOptions &options) {
    const ZipArchive::Limits &limits = options.limits;
    const QString &officeProgram = options.officeProgram;
    const std::chrono::milliseconds officeTimeout = options.officeTimeout;
    const std::optional<DocumentKind> kind = kindOf(path);
    // Every failure goes through here. It writes the message only when error is non-null and
    // returns nullptr, which becomes an empty shared_ptr. For example, a missing subtitle file
    // gives "Unable to read the <kind name> "<path>": <reason>.".
    const auto failure = [&](const QString &name, const QString &reason) {
        if (error)
            *error = u"Unable to read the %1 \"%2\": %3."_s.arg(name, displayPath(path), reason);
        return nullptr;
    };
    // With no kind for the suffix, the message lists the suffixes of every document kind in the
    // table, each with its dot, joined by ", ".
    if (!kind) {
        QStringList suffixes;
        for (const FileKind &fileKind : fileKinds())
            if (fileKind.document)
                for (const QString &suffix : fileKind.suffixList())
                    suffixes.append(u'.' + suffix);
        return failure(
            u"document"_s,
            u"it is not a kind of document translated in place (%1)"_s.arg(suffixes.join(u", "_s)));
    }
    auto document = std::make_shared<TranslatableDocument>(*kind, path);
    if (isTextFile(*kind)) {
        QByteArray bytes;
        QString reason;
        QFile file(path);
        // A folder is reported as such, rather than through whatever QFile's open or read would
        // say about it.
        if (QFileInfo(path).isDir())
            return failure(formatName(*kind), u"it is a folder"_s);
        if (!file.open(QIODevice::ReadOnly))
            return failure(formatName(*kind), file.errorString());
        bytes = file.readAll();
        // A read error after a successful open is caught here, so a partly read file is never
        // given to a family.
        if (file.error() != QFileDevice::NoError)
            return failure(formatName(*kind), file.errorString());
        std::unique_ptr<InPlaceFile> text = readTextFile(*kind, bytes, options, &reason);
        if (!text)
            return failure(formatName(*kind), reason);
        // The segments are taken before the move, because text is empty after it.
        document->m_segments = text->segments();
        document->m_inPlace = std::move(text);
        return document;
    }
    // This starts as the file itself. A converted format replaces it with the converted package
    // below.
    document->m_packagePath = path;
    if (isConvertedFormat(path)) {
        if (!QFileInfo(path).isFile())
            return failure(formatName(*kind), u"the file does not exist"_s);
        // An empty option means look for the program. If none is found the result is empty and the
        // open fails just below.
        document->m_officeProgram =
            officeProgram.isEmpty() ? OfficeConverter::findProgram() : officeProgram;
        document->m_officeTimeout = officeTimeout;
        if (document->m_officeProgram.isEmpty())
            return failure(formatName(*kind), u"this older format is read through LibreOffice, "
                                              u"which is not installed"_s);
        // The document holds the folder through a shared_ptr, so the converted package stays on
        // disk as long as the document does. QTemporaryDir removes the folder once the last owner
        // is gone.
        document->m_workFolder = std::make_shared<QTemporaryDir>();
        if (!document->m_workFolder->isValid())
            return failure(formatName(*kind), document->m_workFolder->errorString());
        const OfficeConverter::Result converted =
            OfficeConverter(document->m_officeProgram, officeTimeout)
                .convert(path, suffixOf(*kind), document->m_workFolder->path());
        if (!converted.error.isEmpty())
            return failure(formatName(*kind), converted.error);
        document->m_packagePath = converted.convertedFile;
    }
    // The same package reader serves the Office Open XML and OpenDocument kinds, within
    // options.limits.
    OoxmlPackage package;
    if (!package.open(document->m_packagePath, limits))
        return failure(formatName(*kind), package.errorString());
    QString reason;
    bool ok = false;
    switch (*kind) {
    case DocumentKind::Docx:
        ok = readDocxDocument(package, *document, &reason);
        break;
    case DocumentKind::Xlsx:
        ok = readXlsxDocument(package, *document, &reason);
        break;
    case DocumentKind::Pptx:
        ok = readPptxDocument(package, *document, &reason);
        break;
    case DocumentKind::Odt:
    case DocumentKind::Ods:
    case DocumentKind::Odp:
        ok = readOdfDocument(package, *document, &reason);
        break;
    default: // the text files, read above
        break;
    }
    if (!ok)
        return failure(formatName(*kind), reason);
    return document;
}

} // namespace Formats
