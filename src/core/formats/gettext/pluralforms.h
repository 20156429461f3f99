#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace Formats::Gettext {

/// A catalogue's rule for plural messages: how many forms a language has (`nplurals`) and
/// which form a number takes (`plural`, a C expression in n), as the header field
/// `Plural-Forms` gives them ("nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && ...);").
class PluralForms {
public:
    /// Reads a header value; nullopt, with *problem set, when it is not a rule gettext can
    /// use: not of the form above, an expression that does not parse, or one that gives a
    /// form outside 0..nplurals-1 or divides by zero for some n.
    static std::optional<PluralForms> parse(const QString &value, QString *problem = nullptr);
    /// The rule of a language: a gettext locale ("pt_BR") or an engine's code ("pt-br",
    /// "por", "zh-Hans"); nullopt for a language the table does not know.
    static std::optional<PluralForms> forLanguage(const QString &language);
    /// Whether a header value is the template's placeholder ("nplurals=INTEGER;
    /// plural=EXPRESSION;"), which stands for no rule at all.
    static bool isPlaceholder(const QString &value);

    int count() const { return m_count; }
    /// The form number @p n takes.
    int formOf(unsigned long n) const;
    /// Whether form @p index is the singular's: the form of 1 in a language with more than
    /// one form. The other forms take the plural's translation.
    bool isSingular(int index) const { return m_count > 1 && index == m_singular; }
    /// The header value, as written.
    const QString &text() const { return m_text; }

    struct Node;

private:
    int m_count = 1;
    int m_singular = 0;
    QString m_text;
    std::shared_ptr<const Node> m_expression;
};

} // namespace Formats::Gettext
