#pragma once

#include "formats/common/inplacefile.h"
#include "formats/gettext/pluralforms.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Formats::Gettext {

/// A gettext catalogue (.po) or template (.pot) translated in place.
///
/// Each message without a translation gives its text to translate: its msgid and, for a
/// plural message, its msgid_plural, each line of a text on its own (a message's line
/// breaks, and the blanks at its lines' edges, stay as they are). Messages that have a
/// translation are kept as they are, unless the catalogue is read to retranslate them; the
/// header, obsolete messages (#~) and messages without a letter are never translated.
///
/// Writing puts each translation into its message's msgstr: a plural message gets every
/// msgstr[n] the target language's plural rule has, the singular's translation in the form
/// of 1 and the plural's in the others. Machine translations are flagged fuzzy, so that
/// gettext uses them only once a translator has looked at them. The header gets the
/// target's Language and its Plural-Forms (kept when the catalogue already has a rule for
/// that language), and a template's charset placeholder becomes UTF-8. Every other byte of
/// the file stays as it was: comments, references, contexts, flags and the messages' own
/// layout. Translated msgstr are written in gettext's layout (one line, or "" and a line per
/// line break).
class PoCatalogue : public InPlaceFile {
public:
    /// Reads a catalogue; on failure returns nullptr and sets *reason to why, naming the line
    /// ("line 12: a string is not closed"). Catalogues must be UTF-8 (or ASCII); another
    /// charset in the header is refused, as is a plural rule gettext could not use.
    static std::unique_ptr<PoCatalogue> read(const QByteArray &bytes, bool retranslate,
                                             QString *reason);

    QString problemFor(const QString &language) const override;
    QStringList pieceLines() const override;
    std::optional<QByteArray> write(const QStringList &translations, const QString &language,
                                    QString *reason) const override;

    /// How many messages are translated (not counting the header) and how many are plural.
    int messageCount() const { return int(m_messages.size()); }

private:
    // A message to translate: its texts, and where its msgstr and its flags stand.
    struct Message {
        TextPiece singular;
        TextPiece plural;
        bool isPlural = false;
        bool fuzzy = false;
        // Where "fuzzy, " goes into the message's flags line, or, without one, where a line
        // "#, fuzzy" goes.
        qsizetype flagInsertAt = -1;
        qsizetype flagLineAt = -1;
        // The msgstr lines, from the keyword to the end of the last string.
        qsizetype msgstrFrom = 0;
        qsizetype msgstrTo = 0;
    };

    PoCatalogue() = default;
    // The rule plural messages are written with for a target language; nullopt when none is
    // known (plural messages then stay untranslated).
    std::optional<PluralForms> ruleFor(const QString &language) const;
    QByteArray headerFor(const QString &language, const std::optional<PluralForms> &rule) const;

    QByteArray m_bytes;
    QByteArray m_lineEnd = "\n";
    QList<Message> m_messages;
    bool m_hasPlurals = false;

    // The header: where its msgstr stands (-1: no header), its text, its plural rule.
    qsizetype m_headerFrom = -1;
    qsizetype m_headerTo = -1;
    qsizetype m_insertHeaderAt = 0;
    QString m_header;
    std::optional<PluralForms> m_headerRule;
};

/// A string of a catalogue as written in one: in double quotes, with C's escapes.
QByteArray quotedPoString(QStringView text);

} // namespace Formats::Gettext
