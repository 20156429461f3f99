#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace Formats::Inline {

/// A marked text sent as plain text, in pieces, to an engine that cannot keep its codes (IBM,
/// Argos) or whose answer lost them, and put together again from the pieces' translations.
///
/// Formatting pairs are dropped: their text takes the base formatting. Nothing else is lost or
/// moved: the text is cut at every Element pair's boundaries, so that a hyperlink's text is
/// translated on its own and stays inside its link, and at standalone codes, which stay where
/// they were between the pieces. With Standalone::Placeholders, a standalone code that stands
/// apart from the words around it travels inside its piece instead, as a placeholder word
/// ("ZXQ0", the form the glossary's placeholders take) that the engine keeps where the
/// sentence puts it; assemble() fails when one comes back damaged, and the caller sends the
/// line again with Standalone::Split.
class PlainFallback {
public:
    enum class Standalone { Split, Placeholders };

    PlainFallback(QStringView marked, Standalone standalone);

    /// The pieces to translate, in order; pieces without a letter are kept as they are and
    /// are not among them.
    const QStringList &texts() const { return m_texts; }
    /// Whether Formatting pairs were dropped.
    bool dropsFormatting() const { return m_dropsFormatting; }
    /// Whether any standalone code travels as a placeholder.
    bool usesPlaceholders() const { return m_usesPlaceholders; }

    /// The marked text from the translations of texts(), in order; nullopt when one lacks
    /// its placeholders or holds them changed, twice or invented, or the count is wrong.
    std::optional<QString> assemble(const QStringList &translations) const;

private:
    struct Piece {
        QString marker;    ///< a code kept between pieces; empty for text
        QString leading;   ///< blanks before the text, kept aside
        QString text;      ///< what is sent (placeholders in place of codes)
        QString trailing;  ///< blanks after it
        QStringList codes; ///< the marker each placeholder of the text stands for, by number
        int sent = -1;     ///< its index in texts(), or -1 when kept as it is
    };
    std::optional<QString> restore(const Piece &piece, const QString &translation) const;

    QList<Piece> m_pieces;
    QStringList m_texts;
    QString m_prefix;
    bool m_dropsFormatting = false;
    bool m_usesPlaceholders = false;
};

} // namespace Formats::Inline
