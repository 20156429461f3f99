#pragma once

#include "formats/common/filekinds.h"
#include "formats/office/documentpiece.h"
#include "formats/office/ziparchive.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Formats {

class InPlaceFile;

/// A document opened for translation: its translatable pieces as a list of segments, and what
/// it takes to write the same document back with each segment replaced by its translation.
///
/// A paragraph (a Word or PowerPoint paragraph, an OpenDocument paragraph or heading, a
/// spreadsheet string) is a piece, and its text is a segment with inline codes
/// (Formats::Inline): its formatting, links, fields, notes, pictures, tabs and line breaks
/// travel as codes and come back where the translation puts them (see Piece). Segments are
/// unique: text that occurs many times (a repeated header, a shared string) is one segment,
/// translated once and written everywhere it occurs, each place with its own markup. Blanks
/// and codes at the edges of a piece stay in the document and are not part of its segment.
///
/// Office documents: writing replaces only the pieces: a piece in one formatting keeps its
/// elements and gets the translation in its first text element, a piece with codes has its
/// runs made anew; the rest of the parts holding pieces stays as it was, and every other part
/// of the package is copied as it is stored (not even recompressed). What belongs to the text
/// goes with it: a content control bound to a document property and the property say the
/// same, and an Excel table's column names follow its header cells.
///
/// Text files (subtitles, gettext catalogues, XLIFF, HTML, Markdown) are read by their
/// family's InPlaceFile and written with every byte outside their segments as it was.
class TranslatableDocument {
public:
    /// The kind a file name says, by the table of kinds (".docx", ".srt", ".po", any letter
    /// case; the older ".doc", ".xls", ".ppt" are read and written through LibreOffice as
    /// ".docx", ".xlsx", ".pptx").
    static std::optional<DocumentKind> kindOf(const QString &path);
    /// The file dialog filter of a kind ("Word Document (*.docx)").
    static QString filterOf(DocumentKind kind);
    /// The usual suffix of a kind, without the dot.
    static QString suffixOf(DocumentKind kind);
    /// The name of a kind in messages ("Word document").
    static QString nameOf(DocumentKind kind);

    /// Whether a file name is one of the older formats converted by LibreOffice.
    static bool isConvertedFormat(const QString &path);

    /// How a document is opened.
    struct OpenOptions {
        ZipArchive::Limits limits;
        /// LibreOffice's program for the older formats ("soffice"; empty: looked for), and how
        /// long one conversion may take.
        QString officeProgram;
        std::chrono::milliseconds officeTimeout = std::chrono::minutes(2);
        /// Catalogue messages and XLIFF units that have a translation are translated again
        /// (otherwise they are kept as they are).
        bool retranslate = false;
    };

    /// Reads a document; on failure returns nullptr and sets *error to a message naming it.
    static std::shared_ptr<const TranslatableDocument> open(const QString &path, QString *error,
                                                            const OpenOptions &options);
    static std::shared_ptr<const TranslatableDocument>
    open(const QString &path, QString *error, ZipArchive::Limits limits = {},
         const QString &officeProgram = {},
         std::chrono::milliseconds officeTimeout = std::chrono::minutes(2)) {
        return open(path, error, OpenOptions{limits, officeProgram, officeTimeout, false});
    }

    DocumentKind kind() const { return m_kind; }
    QString path() const { return m_path; }
    const QStringList &segments() const { return m_segments; }

    /// Whether lines are still the document's segments, one each, in order.
    bool matches(const QStringList &lines) const { return lines == m_segments; }
    /// The text of every piece in the document's order without codes, text that occurs many
    /// times each time it does: the document read as lines. In an office document a line
    /// break starts another line; in a text file (a cue, a message) it is a space.
    QStringList pieceLines() const;

    /// Writes the document to @p output with segment i replaced by translations[i]; a missing
    /// or empty translation keeps the segment's source (a catalogue message or an XLIFF unit
    /// stays untranslated). @p targetLanguage, the engine's code of the language translated
    /// into ("es", "pt-br"), goes where the file names its language (a catalogue's header,
    /// an HTML page's lang, XLIFF's target language); empty leaves them as they are. Written
    /// whole or not at all; an output that is the document itself is refused. An output in an
    /// older format is converted back by LibreOffice. On failure returns false and sets
    /// *error to a message naming the file.
    bool save(const QString &output, const QStringList &translations, const QString &targetLanguage,
              QString *error) const;
    bool save(const QString &output, const QStringList &translations, QString *error) const {
        return save(output, translations, {}, error);
    }

    /// Why the document cannot be written for @p targetLanguage (a catalogue with plural
    /// messages for a language whose plural forms are not known), naming it; empty when it
    /// can. Asked before a run, so that no translation is paid for in vain.
    QString problemFor(const QString &targetLanguage) const;

    // The model the readers fill in.

    struct Part {
        QString name;
        QString text;
        QList<Piece> pieces;
    };
    /// Adds a piece read from a part; a piece without text adds nothing. Its text becomes a
    /// segment, one for every piece with the same text.
    void addPiece(Part &part, Piece piece);
    void addPart(Part part) { m_parts.append(std::move(part)); }

    /// Text of another part that says what a piece says (a bound property, a column name):
    /// written, at @p range of part @p part, as the plain text of the translation of piece
    /// @p piece of part @p source (its code @p codeId's stretch, or all of it), escaped as
    /// character data or as an attribute value.
    struct Echo {
        QString part;
        TextRange range;
        QString source;
        qsizetype piece = -1;
        int codeId = 0;
        bool attribute = false;
        /// Markup around the text (an element that was empty, written out in full).
        QString before;
        QString after;
        /// Made of the text before it is written (the column name of a table).
        std::function<QString(const QString &)> shape;
    };
    /// Adds an echo and the text of the part it is in (a part that holds no piece).
    void addEcho(Echo echo, const QString &partText);

    TranslatableDocument(DocumentKind kind, QString path)
        : m_kind(kind)
        , m_path(std::move(path)) {}

private:
    QString rewrite(const Part &part, const QStringList &translations,
                    const QList<Echo> &echoes) const;
    QString echoText(const Echo &echo, const QStringList &translations) const;

    DocumentKind m_kind;
    QString m_path;
    // An older format: the package LibreOffice made of it, in a folder that lives as long as
    // the document, and how to convert the translation back.
    QString m_packagePath;
    std::shared_ptr<QTemporaryDir> m_workFolder;
    QString m_officeProgram;
    std::chrono::milliseconds m_officeTimeout{0};
    QStringList m_segments;
    QHash<QString, int> m_segmentIndex;
    QList<Part> m_parts;
    QList<Echo> m_echoes;
    QHash<QString, QString> m_echoParts; // the text of parts that hold only echoes
    // A text file: what its family's reader made of it.
    std::shared_ptr<const InPlaceFile> m_inPlace;
};

/// Copies the zip package at @p source to @p output with the named parts replaced, whole or
/// not at all; every other part keeps its stored bytes. On failure returns false and sets
/// *error (a reason, not naming the file).
bool writePackageCopy(const QString &source, const QString &output,
                      const QHash<QString, QByteArray> &replacedParts, QString *error);

/// Reads a part of an Office Open XML package whole as text, or as its UTF-8 bytes (without
/// a byte-order mark); on failure returns false.
class OoxmlPackage;
/// With @p utf8, its bytes too (without a byte-order mark), which an XML reader reads faster
/// than the text (it turns text into UTF-8 first). An XML reader's character offsets count
/// the characters it decoded, so offsets read from the bytes index the text; a part whose
/// declaration names another encoding (the reader would follow it) leaves @p utf8 empty.
bool readPartText(OoxmlPackage &package, const QString &name, QString *text,
                  QByteArray *utf8 = nullptr);
bool readPartBytes(OoxmlPackage &package, const QString &name, QByteArray *bytes);

/// The local name of a part's root element; empty when it has none or cannot be read.
QString rootElementOf(const QString &partText);

} // namespace Formats
