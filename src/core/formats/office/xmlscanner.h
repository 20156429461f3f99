#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstring>
#include <optional>
#include <vector>

class QIODevice;

namespace Formats {

/// Whether a name is the given literal (inline: names are compared millions of times).
template <qsizetype N> inline bool isName(QByteArrayView name, const char (&literal)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

/// A small, fast pull reader for the large, plain XML parts of office packages (worksheets,
/// shared strings), several times quicker than a general reader on such data.
///
/// It reads UTF-8 XML from a device in chunks and reports start tags (with their
/// attributes), end tags and character data (entities and CDATA resolved). Comments and
/// processing instructions are skipped; a document type declaration, an unknown entity, a
/// misplaced end tag or a cut-off document is an error. Names are compared by their local
/// part (the prefix is dropped). A part in UTF-16 is converted first.
class XmlScanner {
public:
    enum class Token { StartElement, EndElement, Characters, EndOfDocument, Error };

    explicit XmlScanner(QIODevice *device);
    /// Scans a document held in memory (shared, not copied).
    explicit XmlScanner(const QByteArray &document);
    /// Scans the bytes [from, to) of a document in memory as a stretch of it: the elements
    /// named in openElements (qualified names, outermost first) are open where it starts,
    /// and with openAtEnd elements may still be open where it ends. The document must be
    /// UTF-8 (see utf8Document()): positions are byte offsets into it.
    XmlScanner(const QByteArray &document, qsizetype from, qsizetype to,
               const QList<QByteArray> &openElements, bool openAtEnd);

    /// A document in UTF-16 (told by its byte-order mark) converted to UTF-8; any other
    /// document as it is.
    static QByteArray utf8Document(const QByteArray &document);

    Token next();

    /// The local name of the element of the current start or end tag.
    QByteArrayView name() const { return m_name; }
    /// The raw value of an attribute of the current start tag (by local name), or a null view.
    QByteArrayView rawAttribute(QByteArrayView localName) const;
    /// The same with entities resolved.
    QString attribute(QByteArrayView localName) const;
    /// The character data of the current Characters token.
    QString text() const;
    /// The same as it stands in the document (UTF-8, references not resolved), and whether
    /// it holds any references ("&amp;" ...) to resolve.
    QByteArrayView rawText() const { return m_rawText; }
    bool textHasReferences() const { return m_textHasReferences; }
    /// True when rawText() views stay valid while the scanner lives (a document in memory);
    /// otherwise only until the next token.
    bool keepsText() const { return m_device == nullptr; }

    /// The qualified names of the open elements, outermost first.
    QList<QByteArray> openElements() const;
    /// Where the scan stands in a document held in memory (the offset of the next token).
    qsizetype position() const { return m_pos; }

    /// Why the scan failed (after Token::Error).
    QString errorString() const { return m_error; }
    /// True when the device failed to deliver data (the device's error tells why).
    bool deviceFailed() const { return m_deviceFailed; }

private:
    struct Attribute {
        QByteArrayView name;
        QByteArrayView value;
    };

    bool fill(qsizetype needed);
    QByteArrayView data() const;
    qsizetype find(char c, qsizetype from);
    qsizetype find(QByteArrayView text, qsizetype from);
    Token fail(const QString &message);
    // The steps of next(): each reads one kind of token at m_pos.
    Token closeEmptyElement();
    bool begin(); // the start of the document: a byte-order mark, UTF-16
    void compact();
    std::optional<Token> characters(); // nothing for white space outside the root
    std::optional<Token> markup();     // "<?", "<!": nothing for what is skipped
    qsizetype tagEnd();                // the tag's closing '>', or -1 after an error
    Token endTag(qsizetype end);
    Token startTag(qsizetype end);
    bool appendDecoded(QByteArrayView raw, QString *out, QString *error) const;

    QIODevice *m_device;
    QByteArray m_buffer; // read data is [m_pos, m_end); the rest is room to read into
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    bool m_started = false;
    bool m_deviceFailed = false;
    bool m_pendingEnd = false; // an empty-element tag still owes its end tag
    bool m_rootDone = false;
    bool m_openAtEnd = false;
    QByteArrayView m_name;
    QByteArray m_nameCopy;
    std::vector<Attribute> m_attributes;
    // The names of the open elements, one after the other, and where each begins.
    QByteArray m_openNames;
    std::vector<qsizetype> m_openStarts;
    QByteArrayView m_rawText;
    bool m_textHasReferences = false;
    QString m_error;
};

} // namespace Formats
