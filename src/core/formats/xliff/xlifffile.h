#pragma once

#include "formats/common/inplacefile.h"
#include "formats/common/markedpiece.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Formats {

/// An XLIFF 1.2 or 2.0 file from another tool, translated in place.
///
/// Every unit (1.2's trans-unit, 2.0's segment) whose target is missing or empty gives its
/// source to translate, its inline elements as codes (<g>, <pc> and <mrk> around text as
/// Element pairs, everything else - <x/>, <ph>, <bpt>, <sc/> ... - kept whole as objects);
/// units that have a target are kept unless the file is read to retranslate them, and units
/// marked translate="no" (or inside a file or group so marked) never change. Writing puts a
/// target after the source (or fills the empty one) holding the translation with the
/// source's own inline markup, and marks it: in 1.2 state="needs-review-translation" with
/// state-qualifier="mt-suggestion", in 2.0 the segment's state="translated". The file's
/// target language is set (1.2's target-language, 2.0's trgLang). Every other byte stays as
/// it was.
///
/// A file with a document type declaration is refused: XLIFF needs none, and one could
/// declare entities that expand without end.
class XliffFile : public InPlaceFile {
public:
    /// Reads a file; on failure returns nullptr and sets *reason, naming the line.
    static std::unique_ptr<XliffFile> read(const QByteArray &bytes, bool retranslate,
                                           QString *reason);

    std::optional<QByteArray> write(const QStringList &translations, const QString &language,
                                    QString *reason) const override;
    QStringList pieceLines() const override;

    /// 1 or 2.
    int majorVersion() const { return m_version; }

private:
    XliffFile() = default;

    struct Unit {
        MarkedPiece piece;
        qsizetype targetFrom = -1; ///< the existing target element, [from, to)
        qsizetype targetTo = -1;
        QString targetStartTag; ///< its start tag as written (empty: none)
        bool targetEmptyElement = false;
        qsizetype insertAt = -1;     ///< after the source's end tag: where a new target goes
        QString indent;              ///< the line break and blanks before the source
        QString targetName;          ///< "target" with the source's prefix
        qsizetype stateTagFrom = -1; ///< 2.0: the segment's start tag, [from, to)
        qsizetype stateTagTo = -1;
        QString stateTag;
    };
    // A start tag that names the target language: 1.2's <file>, 2.0's <xliff>.
    struct LanguageElement {
        qsizetype from;
        qsizetype to;
        QString tag;
    };

    enum class Encoding { Utf8, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian, Latin1 };

    QByteArray m_bytes;
    QString m_text;
    Encoding m_encoding = Encoding::Utf8;
    bool m_byteOrderMark = false; ///< UTF-16 read with one
    int m_version = 1;
    QList<Unit> m_units;
    QList<LanguageElement> m_languageElements;
};

} // namespace Formats
