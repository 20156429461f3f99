#pragma once

#include "glossary/termmatcher.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Glossary {

/// Glossary terms carried through an engine that knows nothing of them: each matched term
/// leaves as a placeholder ("ZXQ0", "ZXQ1", ...), a word engines keep as it is, like a name
/// they do not know, and the placeholder in the translation is replaced by the target term.
class Placeholders {
public:
    /// The line with its matched terms replaced; without a match it is the line as it was.
    static Placeholders protect(const QString &line, const TermMatcher &matcher);

    /// The text that goes to the engine.
    const QString &text() const { return m_text; }
    /// Whether the line held any term.
    bool isEmpty() const { return m_targets.isEmpty(); }
    /// The target term of each placeholder, by number.
    const QStringList &targets() const { return m_targets; }

    /// The translation with the target terms in place; nullopt when a placeholder came back
    /// damaged: missing, twice, changed, or one that was never sent.
    std::optional<QString> restore(const QString &translation) const;

    /// The placeholder of number @p n with prefix @p prefix.
    static QString token(const QString &prefix, int n) { return prefix + QString::number(n); }
    const QString &prefix() const { return m_prefix; }

private:
    QString m_text;
    QString m_prefix;
    QStringList m_targets;
    QStringList m_marks; // the line's own marks right before each placeholder
};

} // namespace Glossary
