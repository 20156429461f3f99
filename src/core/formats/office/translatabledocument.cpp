/*
 * Reads an office document into unique translatable segments and writes it back with each segment
 * replaced by its translation. Readers fill in parts, each holding its XML text and the pieces
 * found in it, through addPiece; repeated text maps to one segment index through m_segmentIndex.
 * Echoes copy a piece's translated text into another stretch, such as an attribute in another
 * part; that stretch is rewritten along with the pieces. save either writes an in-place file
 * directly, or rewrites the changed parts into a copy of the zip package. An older format is
 * packaged first and then converted back through LibreOffice. The free functions copy packages
 * with libzip and read parts as UTF-8 text.
 */
#include "formats/office/translatabledocument.h"

#include "formats/common/inplacefile.h"
#include "formats/common/readresult.h"
#include "formats/office/officeconverter.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/text/filewriter.h"
#include "platform/legacycodec.h"
#include "xml/xmltext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

QString formatName(DocumentKind kind) {
    return fileKindOf(kind).displayName();
}

} // namespace

// True only when the path's suffix is a known kind that is a document and is read through
// LibreOffice; an unknown suffix gives false.
bool TranslatableDocument::isConvertedFormat(const QString &path) {
    const FileKind *kind = fileKindOf(path);
    return kind && kind->document && kind->throughLibreOffice;
}

// nullopt both for an unknown suffix and for a known file kind that is not a document.
std::optional<DocumentKind> TranslatableDocument::kindOf(const QString &path) {
    const FileKind *kind = fileKindOf(path);
    return kind ? kind->document : std::nullopt;
}

// The first of the kind's suffixes; value(0) gives an empty string if the list is empty.
QString TranslatableDocument::suffixOf(DocumentKind kind) {
    return fileKindOf(kind).suffixList().value(0);
}

QString TranslatableDocument::nameOf(DocumentKind kind) {
    return formatName(kind);
}

QString TranslatableDocument::filterOf(DocumentKind kind) {
    return fileKindOf(kind).dialogFilter();
}

// Pieces with empty text are dropped here, so callers that need the piece's index compare the
// part's size before and after the call. Example: the first "Total" is appended as segment 0; a
// later "Total" finds 0 in the index, so m_segments does not grow and both pieces point at segment
// 0.
void TranslatableDocument::addPiece(Part &part, Piece piece) {
    if (piece.text.isEmpty())
        return;
    auto found = m_segmentIndex.constFind(piece.text);
    if (found == m_segmentIndex.constEnd()) {
        found = m_segmentIndex.insert(piece.text, int(m_segments.size()));
        m_segments.append(piece.text);
    }
    piece.segment = *found;
    part.pieces.append(std::move(piece));
}

// Only the first text given for a part is kept; save rewrites a part that holds echoes but no
// pieces from that stored text.
void TranslatableDocument::addEcho(Echo echo, const QString &partText) {
    if (!m_echoParts.contains(echo.part))
        m_echoParts.insert(echo.part, partText);
    m_echoes.append(std::move(echo));
}

// Finds the echoed piece by part name and index; the loop does not stop, so if several parts share
// the name, the last match wins. An unknown part or an out-of-range index gives an empty string.
QString TranslatableDocument::echoText(const Echo &echo, const QStringList &translations) const {
    const Piece *piece = nullptr;
    for (const Part &part : m_parts) {
        if (part.name == echo.source && echo.piece >= 0 && echo.piece < part.pieces.size())
            piece = &part.pieces.at(echo.piece);
    }
    if (!piece)
        return {};
    // value() gives an empty string for a segment with no translation, and the piece's source text
    // is used instead.
    const QString translation = translations.value(piece->segment);
    QString marked =
        piece->leading + (translation.isEmpty() ? piece->text : translation) + piece->trailing;
    // With a code id, only the text between that code's open marker and its close marker is kept.
    // Markers of other codes inside that stretch are kept as marker text.
    if (echo.codeId > 0) {
        // The stretch of the code only.
        const QList<Inline::Token> tokens = Inline::tokens(marked);
        QString stretch;
        bool inside = false;
        for (const Inline::Token &token : tokens) {
            if (token.isMarker() && token.marker->id == echo.codeId) {
                if (token.marker->side == Inline::Marker::Side::Close)
                    break;
                inside = true;
                continue;
            }
            if (inside)
                stretch +=
                    token.isMarker() ? Inline::markerText(*token.marker) : token.text.toString();
        }
        marked = stretch;
    }
    // The echoed text carries no inline codes; a Break becomes a line feed, which shape may then
    // rewrite.
    QString text = Inline::plainText(marked, Inline::PlainBreaks::LineFeed);
    if (echo.shape)
        text = echo.shape(text);
    QString out = echo.before;
    // The same text is escaped for an attribute value or for element content, depending on where
    // the echo stands.
    if (echo.attribute)
        Xml::appendEscapedAttribute(out, text);
    else
        Xml::appendEscaped(out, text);
    return out + echo.after;
}

// Each echo aimed at this part becomes a replacement of its range; PartWriter then writes each
// piece's translation, looked up by the piece's segment index.
QString TranslatableDocument::rewrite(const Part &part, const QStringList &translations,
                                      const QList<Echo> &echoes) const {
    QList<Replacement> replacements;
    for (const Echo &echo : echoes) {
        if (echo.part == part.name)
            replacements.append({echo.range, echoText(echo, translations)});
    }
    return PartWriter::rewrite(
        part.text, part.pieces,
        [&](qsizetype piece) { return translations.value(part.pieces.at(piece).segment); },
        replacements);
}

// In-place documents give their own lines. Otherwise each piece is split at its line breaks, so a
// piece holding one break gives two lines. Text that occurs several times is listed each time,
// unlike segments().
QStringList TranslatableDocument::pieceLines() const {
    QStringList lines;
    if (m_inPlace) {
        // A cue's or a message's line break is where the text wraps: one line, a space.
        for (const QString &line : m_inPlace->pieceLines())
            lines.append(Inline::plainText(line));
        return lines;
    }
    for (const Part &part : m_parts) {
        for (const Piece &piece : part.pieces)
            lines += Inline::plainText(piece.text, Inline::PlainBreaks::LineFeed).split(u'\n');
    }
    return lines;
}

// Only in-place documents can report a problem for a target language; an empty problem means none.
QString TranslatableDocument::problemFor(const QString &targetLanguage) const {
    if (!m_inPlace)
        return {};
    const QString problem = m_inPlace->problemFor(targetLanguage);
    if (problem.isEmpty())
        return {};
    return u"The %1 \"%2\" cannot be translated: %3."_s.arg(formatName(m_kind), displayPath(m_path),
                                                            problem);
}

// Checks are done in this order: the output must not be the input, then outputProblem, and only
// then is anything written.
bool TranslatableDocument::save(const QString &output, const QStringList &translations,
                                const QString &targetLanguage, QString *error) const {
    const auto failure = [&](const QString &reason) {
        if (error)
            *error = u"Unable to write the %1 \"%2\": %3."_s.arg(formatName(m_kind),
                                                                 displayPath(output), reason);
        return false;
    };
    const QFileInfo in(m_path);
    const QFileInfo out(output);
    // The absolute paths are compared first. The canonical paths, which resolve links, are
    // compared only when the output exists, because canonicalFilePath is empty for a missing file.
    if (out.absoluteFilePath() == in.absoluteFilePath() ||
        (out.exists() && out.canonicalFilePath() == in.canonicalFilePath()))
        return failure(u"it is the document being translated; choose another name"_s);
    if (const QString problem = outputProblem(output); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (m_inPlace) {
        QString reason;
        const std::optional<QByteArray> bytes =
            m_inPlace->write(translations, targetLanguage, &reason);
        if (!bytes)
            return failure(reason);
        return writeFileAtomically(output, *bytes, error);
    }
    // Every part with pieces is rewritten, including the echoes that fall in it.
    QHash<QString, QByteArray> parts;
    for (const Part &part : m_parts)
        parts.insert(part.name, rewrite(part, translations, m_echoes).toUtf8());
    // A part reached only by echoes (a table holding column names) is rewritten from its stored
    // text with no pieces.
    for (auto it = m_echoParts.cbegin(); it != m_echoParts.cend(); ++it) {
        if (!parts.contains(it.key()))
            parts.insert(it.key(),
                         rewrite(Part{it.key(), it.value(), {}}, translations, m_echoes).toUtf8());
    }
    QString reason;
    // The output's suffix decides the path taken, not the input's, so a .docx opened from a .doc
    // can be saved as either.
    if (!isConvertedFormat(output)) {
        if (!writePackageCopy(m_packagePath, output, parts, &reason))
            return failure(reason);
        return true;
    }

    // An older format: the translated package is converted back beside the work copy, then
    // copied into place whole.
    QTemporaryDir folder;
    const QString program =
        m_officeProgram.isEmpty() ? OfficeConverter::findProgram() : m_officeProgram;
    if (program.isEmpty())
        return failure(u"this older format is written through LibreOffice, which is not "
                       u"installed"_s);
    // The package is named after the output with the kind's own suffix; for example, output
    // "report.doc" of a Docx gives "report.docx" inside the folder.
    const QString package =
        folder.filePath(QFileInfo(output).completeBaseName() + u'.' + suffixOf(m_kind));
    if (!folder.isValid() || !writePackageCopy(m_packagePath, package, parts, &reason))
        return failure(folder.isValid() ? reason : folder.errorString());
    const QString convertedFolder = folder.filePath(u"converted"_s);
    QDir().mkpath(convertedFolder);
    // A non-positive timeout falls back to two minutes; the target format is the output's
    // lowercased suffix.
    const OfficeConverter::Result converted =
        OfficeConverter(program,
                        m_officeTimeout.count() > 0 ? m_officeTimeout : std::chrono::minutes(2))
            .convert(package, QFileInfo(output).suffix().toLower(), convertedFolder);
    if (!converted.error.isEmpty())
        return failure(converted.error);
    QFile result(converted.convertedFile);
    if (!result.open(QIODevice::ReadOnly))
        return failure(result.errorString());
    // The converted file is read whole and written atomically, so a failed conversion leaves any
    // existing output untouched.
    return writeFileAtomically(output, result.readAll(), error);
}

// Copies the source's bytes into a temporary file beside the output, replaces the named entries
// with libzip, then renames the temporary file over the output. Because the temporary file is in
// the same directory, the rename stays within one file system.
bool writePackageCopy(const QString &source, const QString &output,
                      const QHash<QString, QByteArray> &replacedParts, QString *error) {
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"the document \"%1\" cannot be read (%2)"_s.arg(displayPath(source),
                                                                     in.errorString()));
    // The copy is made beside the output and renamed over it once complete.
    const QFileInfo target(output);
    QTemporaryFile temp(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!temp.open())
        return fail(temp.errorString());
    // A QTemporaryFile is created readable by its owner only; this gives the finished document
    // ordinary read permissions for group and others.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // Copied in 64 KiB chunks; a read of 0 ends the copy and a negative read fails it.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return fail(in.errorString());
        if (n == 0)
            break;
        if (temp.write(buffer.constData(), n) != n)
            return fail(temp.errorString());
    }
    if (!temp.flush())
        return fail(temp.errorString());
    // Closed before zip_open so libzip opens the complete, flushed copy by name.
    temp.close();

    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(temp.fileName()).constData(), 0, &code);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return fail(reason);
    }
    // zip_discard drops all pending changes; the temporary file is then deleted when temp goes out
    // of scope.
    const auto zipFailure = [&]() {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(reason);
    };
    for (auto it = replacedParts.constBegin(); it != replacedParts.constEnd(); ++it) {
        // Looked up without regard to letter case. A replaced part that is missing from the
        // archive fails the whole copy.
        const zip_int64_t index =
            zip_name_locate(archive, it.key().toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return zipFailure();
        // With freep 0, libzip reads the QByteArray's memory in place until zip_close. The hash is
        // alive for the whole call, so that memory stays valid.
        zip_source_t *data =
            zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        if (!data)
            return zipFailure();
        // After a successful replace the archive owns the source; on failure it is still ours and
        // must be freed.
        if (zip_file_replace(archive, zip_uint64_t(index), data, 0) < 0) {
            zip_source_free(data);
            return zipFailure();
        }
        // Only replaced entries are compressed anew; the return value is not checked.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // zip_close is where libzip actually writes the changed archive into the temporary file.
    if (zip_close(archive) != 0)
        return zipFailure();

    std::error_code renameError;
    // std::filesystem::rename replaces an existing output in one step.
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(),
                            renameError);
    if (renameError)
        return fail(QString::fromLocal8Bit(renameError.message()));
    // Auto-removal is turned off only after the rename; on every earlier failure the temporary
    // file is deleted.
    temp.setAutoRemove(false);
    return true;
}

QString rootElementOf(const QString &partText) {
    QXmlStreamReader xml(partText);
    // An empty string results when the reader finds no root element.
    return OoxmlPackage::enterRoot(xml) ? xml.name().toString() : QString();
}

// Rejects parts that start with a UTF-16 byte-order mark and strips a UTF-8 mark. A non-empty
// package error after readAll means the read failed even though bytes were returned.
bool readPartBytes(OoxmlPackage &package, const QString &name, QByteArray *bytes) {
    std::unique_ptr<QIODevice> device = package.openPart(name);
    if (!device)
        return false;
    *bytes = device->readAll();
    if (!package.errorString().isEmpty())
        return false;
    if (bytes->startsWith("\xFF\xFE") || bytes->startsWith("\xFE\xFF")) {
        package.setError(u"the part \"%1\" is not in UTF-8"_s.arg(name));
        return false;
    }
    // A byte-order mark is optional in UTF-8 and would stand before the declaration.
    if (bytes->startsWith("\xEF\xBB\xBF"))
        bytes->remove(0, 3);
    return true;
}

namespace {

// Whether an XML reader given the bytes decodes them as UTF-8, as the text is decoded: it
// follows the encoding a declaration names.
bool readAsUtf8(const QByteArray &bytes) {
    // Without a declaration, or without an encoding in it, XML is read as UTF-8. If "?>" is
    // missing, indexOf gives -1, clamped to an empty declaration, so the answer is true.
    if (!bytes.startsWith("<?xml"))
        return true;
    const QByteArrayView declaration =
        QByteArrayView(bytes).first(std::max<qsizetype>(0, bytes.indexOf("?>")));
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    static const QRegularExpression named(u"^encoding\\s*=\\s*[\"']([^\"']*)[\"']"_s);
    // The pattern is anchored at the first "encoding"; a declaration where that word is not
    // followed by a quoted value gives false.
    const QRegularExpressionMatch m = named.match(QString::fromLatin1(declaration.sliced(at)));
    if (!m.hasMatch())
        return false;
    const QString encoding = m.captured(1);
    return encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 ||
           encoding.compare(u"UTF8", Qt::CaseInsensitive) == 0;
}

} // namespace

// The text is always decoded as UTF-8. The raw bytes are handed out only when an XML reader would
// decode them the same way; otherwise *utf8 is cleared so callers cannot use bytes that disagree
// with the text.
bool readPartText(OoxmlPackage &package, const QString &name, QString *text, QByteArray *utf8) {
    QByteArray bytes;
    if (!readPartBytes(package, name, &bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    if (utf8) {
        if (readAsUtf8(bytes))
            *utf8 = std::move(bytes);
        else
            utf8->clear();
    }
    return true;
}

} // namespace Formats
