#include "formats/office/translatabledocument.h"

#include "formats/office/docxdocument.h"
#include "formats/office/officeconverter.h"
#include "formats/office/ooxmlpackage.h"
#include "formats/office/pptxdocument.h"
#include "formats/office/xlsxdocument.h"
#include "formats/opendocument/odfdocument.h"
#include "formats/readresult.h"
#include "formats/text/filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace Formats {

namespace {

// Each kind of document: its file suffix, the older suffix LibreOffice converts from (if any),
// its name in messages ("the Word document") and its name in file dialogs, in title case as
// the other file kinds there ("Word Document").
struct KindRow {
    DocumentKind kind;
    const char16_t *suffix;
    const char16_t *olderSuffix;
    const char16_t *name;
    const char16_t *filterName;
};

constexpr KindRow kindRows[] = {
    {DocumentKind::Docx, u"docx", u"doc", u"Word document", u"Word Document"},
    {DocumentKind::Xlsx, u"xlsx", u"xls", u"Excel workbook", u"Excel Workbook"},
    {DocumentKind::Pptx, u"pptx", u"ppt", u"PowerPoint presentation", u"PowerPoint Presentation"},
    {DocumentKind::Odt, u"odt", nullptr, u"OpenDocument text", u"OpenDocument Text"},
    {DocumentKind::Ods, u"ods", nullptr, u"OpenDocument spreadsheet", u"OpenDocument Spreadsheet"},
    {DocumentKind::Odp, u"odp", nullptr, u"OpenDocument presentation",
     u"OpenDocument Presentation"},
};

const KindRow &rowOf(DocumentKind kind) {
    for (const KindRow &row : kindRows)
        if (row.kind == kind)
            return row;
    return kindRows[0];
}

QString formatName(DocumentKind kind) {
    return QString::fromUtf16(rowOf(kind).name);
}

// Characters XML 1.0 cannot hold are dropped; markup characters are escaped.
void appendEscaped(QString &out, QStringView text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&')
            out += "&amp;"_L1;
        else if (u == u'<')
            out += "&lt;"_L1;
        else if (u == u'>')
            out += "&gt;"_L1;
        else if (u >= 0x20 || u == u'\t' || u == u'\n')
            out += c;
    }
}

QString renderText(const TranslatableDocument::Piece &piece, QString text) {
    using Style = TranslatableDocument::TextStyle;
    const QString &name = piece.textElement;
    QString out;
    if (piece.style == Style::Slide) {
        // DrawingML text keeps its blanks without being told.
        text.replace(u'\n', u' ');
        out += u'<' + name + u'>';
        appendEscaped(out, text);
        out += "</"_L1 + name + u'>';
        return out;
    }
    if (piece.style == Style::Odf) {
        // Blanks after the first of a row, and tabs, are elements in OpenDocument text.
        text.replace(u'\n', u' ');
        const QString prefix = name.left(name.indexOf(u':') + 1);
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'\t')
                out += u'<' + name + "/>"_L1;
            else if (text.at(i) == u' ' && i > 0 && text.at(i - 1) == u' ')
                out += u'<' + prefix + "s/>"_L1;
            else
                appendEscaped(out, QStringView(text).sliced(i, 1));
        }
        return out;
    }
    if (piece.style == Style::Sheet) {
        out += u'<' + name + " xml:space=\"preserve\">"_L1;
        appendEscaped(out, text);
        out += "</"_L1 + name + u'>';
        return out;
    }
    // A text run cannot hold a line break; a tab is an element of its own.
    text.replace(u'\n', u' ');
    const QString prefix = name.left(name.indexOf(u':') + 1);
    const QStringList stretches = text.split(u'\t');
    for (qsizetype i = 0; i < stretches.size(); ++i) {
        if (i > 0)
            out += u'<' + prefix + "tab/>"_L1;
        if (!stretches.at(i).isEmpty()) {
            out += u'<' + name + " xml:space=\"preserve\">"_L1;
            appendEscaped(out, stretches.at(i));
            out += "</"_L1 + name + u'>';
        }
    }
    if (out.isEmpty())
        out = u'<' + name + "/>"_L1;
    return out;
}

} // namespace

bool TranslatableDocument::isConvertedFormat(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const KindRow &row : kindRows)
        if (row.olderSuffix && suffix == QStringView(row.olderSuffix))
            return true;
    return false;
}

std::optional<DocumentKind> TranslatableDocument::kindOf(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const KindRow &row : kindRows)
        if (suffix == QStringView(row.suffix) ||
            (row.olderSuffix && suffix == QStringView(row.olderSuffix)))
            return row.kind;
    return std::nullopt;
}

QString TranslatableDocument::suffixOf(DocumentKind kind) {
    return QString::fromUtf16(rowOf(kind).suffix);
}

QString TranslatableDocument::nameOf(DocumentKind kind) {
    return formatName(kind);
}

QStringList TranslatableDocument::pieceLines() const {
    QStringList lines;
    for (const Part &part : m_parts) {
        for (const Piece &piece : part.pieces) {
            QString text;
            for (const Fragment &fragment : piece.fragments)
                text += fragment.segment >= 0 ? m_segments.at(fragment.segment) : fragment.literal;
            lines += text.split(u'\n');
        }
    }
    return lines;
}

QString TranslatableDocument::filterOf(DocumentKind kind) {
    return u"%1 (*.%2)"_s.arg(QString::fromUtf16(rowOf(kind).filterName), suffixOf(kind));
}

std::shared_ptr<const TranslatableDocument>
TranslatableDocument::open(const QString &path, QString *error, ZipArchive::Limits limits,
                           const QString &officeProgram, std::chrono::milliseconds officeTimeout) {
    const std::optional<DocumentKind> kind = kindOf(path);
    const auto failure = [&](const QString &name, const QString &reason) {
        if (error)
            *error = u"Unable to read the %1 \"%2\": %3."_s.arg(name, displayPath(path), reason);
        return nullptr;
    };
    if (!kind)
        return failure(u"document"_s, u"it is not a kind of document translated in place "
                                      u"(.docx, .xlsx, .pptx, .odt, .ods, .odp)"_s);
    auto document = std::make_shared<TranslatableDocument>(*kind, path);
    document->m_packagePath = path;
    if (isConvertedFormat(path)) {
        if (!QFileInfo(path).isFile())
            return failure(formatName(*kind), u"the file does not exist"_s);
        document->m_officeProgram =
            officeProgram.isEmpty() ? OfficeConverter::findProgram() : officeProgram;
        document->m_officeTimeout = officeTimeout;
        if (document->m_officeProgram.isEmpty())
            return failure(formatName(*kind), u"this older format is read through LibreOffice, "
                                              u"which is not installed"_s);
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
    }
    if (!ok)
        return failure(formatName(*kind), reason);
    return document;
}

void TranslatableDocument::addPiece(Part &part, Piece piece, const QString &text, bool splitLines) {
    const QStringList lines = splitLines ? text.split(u'\n') : QStringList{text};
    bool anySegment = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i > 0)
            piece.fragments.append(Fragment{-1, u"\n"_s});
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && line.at(begin).isSpace())
            ++begin;
        while (end > begin && line.at(end - 1).isSpace())
            --end;
        // Numbers, dates and marks alone are kept as they are.
        const bool hasLetter = std::any_of(line.cbegin() + begin, line.cbegin() + end,
                                           [](QChar c) { return c.isLetter(); });
        if (!hasLetter) {
            piece.fragments.append(Fragment{-1, line});
            continue;
        }
        if (begin > 0)
            piece.fragments.append(Fragment{-1, line.left(begin)});
        const QString core = line.sliced(begin, end - begin);
        auto found = m_segmentIndex.constFind(core);
        if (found == m_segmentIndex.constEnd()) {
            found = m_segmentIndex.insert(core, int(m_segments.size()));
            m_segments.append(core);
        }
        piece.fragments.append(Fragment{*found, {}});
        if (end < line.size())
            piece.fragments.append(Fragment{-1, line.sliced(end)});
        anySegment = true;
    }
    if (anySegment && !piece.elements.isEmpty())
        part.pieces.append(std::move(piece));
}

QByteArray TranslatableDocument::rewrite(const Part &part, const QStringList &translations) const {
    struct Edit {
        qsizetype from;
        qsizetype to;
        QString text;
    };
    std::vector<Edit> edits;
    for (const Piece &piece : part.pieces) {
        QString text;
        for (const Fragment &fragment : piece.fragments) {
            if (fragment.segment < 0) {
                text += fragment.literal;
                continue;
            }
            const QString translation = translations.value(fragment.segment);
            text += translation.isEmpty() ? m_segments.at(fragment.segment) : translation;
        }
        for (qsizetype i = 0; i < piece.elements.size(); ++i) {
            const Range &range = piece.elements.at(i);
            QString replacement;
            if (i == 0)
                replacement = renderText(piece, text);
            else if (!range.removable && piece.style != TextStyle::Odf)
                replacement = u'<' + piece.textElement + "/>"_L1;
            edits.push_back({range.from, range.to, std::move(replacement)});
        }
    }
    // Text boxes end before the paragraph around them, so their pieces come first.
    std::sort(edits.begin(), edits.end(),
              [](const Edit &a, const Edit &b) { return a.from < b.from; });
    QString out;
    out.reserve(part.text.size() + part.text.size() / 4);
    qsizetype at = 0;
    for (const Edit &edit : edits) {
        out += QStringView(part.text).sliced(at, edit.from - at);
        out += edit.text;
        at = edit.to;
    }
    out += QStringView(part.text).sliced(at);
    return out.toUtf8();
}

bool TranslatableDocument::save(const QString &output, const QStringList &translations,
                                QString *error) const {
    const auto failure = [&](const QString &reason) {
        if (error)
            *error = u"Unable to write the %1 \"%2\": %3."_s.arg(formatName(m_kind),
                                                                 displayPath(output), reason);
        return false;
    };
    const QFileInfo in(m_path);
    const QFileInfo out(output);
    if (out.absoluteFilePath() == in.absoluteFilePath() ||
        (out.exists() && out.canonicalFilePath() == in.canonicalFilePath()))
        return failure(u"it is the document being translated; choose another name"_s);
    if (const QString problem = outputProblem(output); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QHash<QString, QByteArray> parts;
    for (const Part &part : m_parts)
        parts.insert(part.name, rewrite(part, translations));
    QString reason;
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
    const QString package =
        folder.filePath(QFileInfo(output).completeBaseName() + u'.' + suffixOf(m_kind));
    if (!folder.isValid() || !writePackageCopy(m_packagePath, package, parts, &reason))
        return failure(folder.isValid() ? reason : folder.errorString());
    const QString convertedFolder = folder.filePath(u"converted"_s);
    QDir().mkpath(convertedFolder);
    const OfficeConverter::Result converted =
        OfficeConverter(program,
                        m_officeTimeout.count() > 0 ? m_officeTimeout : std::chrono::minutes(2))
            .convert(package, QFileInfo(output).suffix().toLower(), convertedFolder);
    if (!converted.error.isEmpty())
        return failure(converted.error);
    QFile result(converted.convertedFile);
    if (!result.open(QIODevice::ReadOnly))
        return failure(result.errorString());
    return writeFileAtomically(output, result.readAll(), error);
}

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
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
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
    const auto zipFailure = [&]() {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return fail(reason);
    };
    for (auto it = replacedParts.constBegin(); it != replacedParts.constEnd(); ++it) {
        const zip_int64_t index =
            zip_name_locate(archive, it.key().toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return zipFailure();
        zip_source_t *data =
            zip_source_buffer(archive, it.value().constData(), zip_uint64_t(it.value().size()), 0);
        if (!data)
            return zipFailure();
        if (zip_file_replace(archive, zip_uint64_t(index), data, 0) < 0) {
            zip_source_free(data);
            return zipFailure();
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        return zipFailure();

    std::error_code renameError;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(),
                            renameError);
    if (renameError)
        return fail(QString::fromLocal8Bit(renameError.message()));
    temp.setAutoRemove(false);
    return true;
}

QString rootElementOf(const QString &partText) {
    QXmlStreamReader xml(partText);
    return OoxmlPackage::enterRoot(xml) ? xml.name().toString() : QString();
}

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

bool readPartText(OoxmlPackage &package, const QString &name, QString *text) {
    QByteArray bytes;
    if (!readPartBytes(package, name, &bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    return true;
}

} // namespace Formats
