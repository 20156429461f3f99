#pragma once

#include "formats/office/ziparchive.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

namespace Formats {

/// The kinds of document that are translated in place.
enum class DocumentKind { Docx, Xlsx, Pptx, Odt, Ods, Odp };

/// A document opened for translation: its translatable pieces as a list of segments, and what
/// it takes to write the same document back with each segment replaced by its translation.
///
/// Segments are unique: text that occurs many times (a repeated header, a shared string) is
/// one segment, translated once and written everywhere it occurs. Leading and trailing blanks
/// of a piece stay in the document and are not part of its segment.
///
/// Writing replaces only the text elements that hold segments; everything else in the parts
/// holding segments stays as it was, and every other part of the package is copied as it is
/// stored (not even recompressed). A piece whose text was spread over runs with different
/// formatting takes the formatting of its first run: the translation goes there and the other
/// runs of the piece are emptied.
class TranslatableDocument {
public:
    /// The kind a file name says (".docx", ".xlsx", ".pptx", ".odt", ".ods", ".odp", any
    /// letter case; the older ".doc", ".xls", ".ppt" are read and written through LibreOffice
    /// as the first three).
    static std::optional<DocumentKind> kindOf(const QString &path);
    /// The file dialog filter of a kind ("Word Document (*.docx)").
    static QString filterOf(DocumentKind kind);
    /// The suffix of a kind, without the dot.
    static QString suffixOf(DocumentKind kind);
    /// The name of a kind in messages ("Word document").
    static QString nameOf(DocumentKind kind);

    /// Whether a file name is one of the older formats converted by LibreOffice.
    static bool isConvertedFormat(const QString &path);

    /// Reads a document; on failure returns nullptr and sets *error to a message naming it.
    /// An older format is converted first with @p officeProgram ("soffice"; empty: looked
    /// for), stopped after @p officeTimeout.
    static std::shared_ptr<const TranslatableDocument>
    open(const QString &path, QString *error, ZipArchive::Limits limits = {},
         const QString &officeProgram = {},
         std::chrono::milliseconds officeTimeout = std::chrono::minutes(2));

    DocumentKind kind() const { return m_kind; }
    QString path() const { return m_path; }
    const QStringList &segments() const { return m_segments; }

    /// Whether lines are still the document's segments, one each, in order.
    bool matches(const QStringList &lines) const { return lines == m_segments; }
    /// The text of every piece in the document's order, a line each (a line break starts
    /// another): text that occurs many times comes each time. For reading a document as lines.
    QStringList pieceLines() const;

    /// Writes the document to @p output with segment i replaced by translations[i]; a missing
    /// or empty translation keeps the segment's source. Written whole or not at all; an
    /// output that is the document itself is refused. An output in an older format is
    /// converted back by LibreOffice. On failure returns false and sets *error to a message
    /// naming the file.
    bool save(const QString &output, const QStringList &translations, QString *error) const;

    // The model the readers fill in.

    /// How the text of a piece is written into its first element.
    enum class TextStyle {
        Word,  ///< w:t elements, tabs as w:tab elements, line breaks as blanks
        Sheet, ///< one spreadsheet text element; line breaks kept
        Slide, ///< one DrawingML text element; line breaks as blanks
        Odf,   ///< character data; tabs and repeated blanks as text:tab and text:s elements
    };
    /// A stretch of a part's text [from, to): one element.
    struct Range {
        qsizetype from = 0;
        qsizetype to = 0;
        bool removable = false; ///< removed when its piece is written (a tab), else emptied
    };
    /// Text the piece consists of: a segment (index >= 0) or literal text kept as it is.
    struct Fragment {
        int segment = -1;
        QString literal;
    };
    /// One piece of text in a part: the elements it was read from and what it consists of.
    struct Piece {
        QList<Range> elements;
        QList<Fragment> fragments;
        QString textElement; ///< the qualified name of the element the text is written into (the
                             ///< tab element for OpenDocument text)
        TextStyle style = TextStyle::Word;
    };
    struct Part {
        QString name;
        QString text;
        QList<Piece> pieces;
    };

    /// Adds a piece read as @p text; blank text adds nothing. With @p splitLines every line
    /// of the text is a segment of its own.
    void addPiece(Part &part, Piece piece, const QString &text, bool splitLines);
    void addPart(Part part) { m_parts.append(std::move(part)); }

    TranslatableDocument(DocumentKind kind, QString path)
        : m_kind(kind)
        , m_path(std::move(path)) {}

private:
    QByteArray rewrite(const Part &part, const QStringList &translations) const;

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
};

/// Copies the zip package at @p source to @p output with the named parts replaced, whole or
/// not at all; every other part keeps its stored bytes. On failure returns false and sets
/// *error (a reason, not naming the file).
bool writePackageCopy(const QString &source, const QString &output,
                      const QHash<QString, QByteArray> &replacedParts, QString *error);

/// Reads a part of an Office Open XML package whole as text, or as its UTF-8 bytes (without
/// a byte-order mark); on failure returns false.
class OoxmlPackage;
bool readPartText(OoxmlPackage &package, const QString &name, QString *text);
bool readPartBytes(OoxmlPackage &package, const QString &name, QByteArray *bytes);

/// The local name of a part's root element; empty when it has none or cannot be read.
QString rootElementOf(const QString &partText);

} // namespace Formats
