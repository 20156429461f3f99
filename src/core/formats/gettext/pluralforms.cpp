/*
 * Reads and checks gettext Plural-Forms header values and supplies one for each language from a
 * built-in table. parse splits a value into its count and expression with a regular expression.
 * ExpressionReader then builds a tree of Node, and parse evaluates it for every n below 1000 to
 * reject a rule that divides by zero or names a form past the count. forLanguage picks the table
 * entry for a language tag, preferring one with the region, and sends it through parse as well.
 * formOf evaluates the stored tree for any n and falls back to form 0.
 */
#include "formats/gettext/pluralforms.h"

#include "formats/common/languagetag.h"

#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace Formats::Gettext {

namespace {

// The rules gettext catalogues use for each language (the Localization Guide's and CLDR's
// forms written as gettext expressions). Keyed by the gettext locale: the ISO 639 code, with
// the country where it changes the rule.
struct LanguageRule {
    const char *locale;
    const char *rule;
};

// These are rules shared by several languages in the table below.
constexpr const char *oneForm = "nplurals=1; plural=0;";
constexpr const char *notOne = "nplurals=2; plural=(n != 1);";
constexpr const char *aboveOne = "nplurals=2; plural=(n > 1);";
// For example, n=21 gives 21%10==1 with 21%100 not 11, so form 0. For n=23 the last digit 3 lies
// in 2..4 and 23>=20, so form 1. For n=12 the last digit is 2, but 12%100 is neither below 10 nor
// 20 or above, so form 2.
constexpr const char *eastSlavic =
    "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
    "n%100>=20) ? 1 : 2);";
// This rule looks only at n itself, so 22 takes form 2 here, where eastSlavic gives it form 1.
constexpr const char *westSlavic = "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;";

// forLanguage scans every entry, so the order does not matter. A region entry such as pt_BR wins
// over its bare language wherever the two stand.
constexpr LanguageRule languageRules[] = {
    {"af", notOne},
    {"ak", aboveOne},
    {"am", aboveOne},
    {"an", notOne},
    {"ar", "nplurals=6; plural=(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : "
           "n%100>=11 ? 4 : 5);"},
    {"as", notOne},
    {"ast", notOne},
    {"ay", oneForm},
    {"az", notOne},
    {"be", eastSlavic},
    {"bg", notOne},
    {"bn", notOne},
    {"bo", oneForm},
    {"br", aboveOne},
    {"bs", eastSlavic},
    {"ca", notOne},
    {"cs", westSlavic},
    {"cy", "nplurals=4; plural=(n==1) ? 0 : (n==2) ? 1 : (n != 8 && n != 11) ? 2 : 3;"},
    {"da", notOne},
    {"de", notOne},
    {"dz", oneForm},
    {"el", notOne},
    {"en", notOne},
    {"eo", notOne},
    {"es", notOne},
    {"et", notOne},
    {"eu", notOne},
    {"fa", aboveOne},
    {"ff", notOne},
    {"fi", notOne},
    {"fil", aboveOne},
    {"fo", notOne},
    {"fr", aboveOne},
    {"fur", notOne},
    {"fy", notOne},
    {"ga", "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;"},
    {"gd", "nplurals=4; plural=(n==1 || n==11) ? 0 : (n==2 || n==12) ? 1 : (n > 2 && n < 20) ? "
           "2 : 3;"},
    {"gl", notOne},
    {"gu", notOne},
    {"ha", notOne},
    {"he", notOne},
    {"hi", notOne},
    {"hr", eastSlavic},
    {"ht", notOne},
    {"hu", notOne},
    {"hy", notOne},
    {"ia", notOne},
    {"id", oneForm},
    {"ig", oneForm},
    {"is", "nplurals=2; plural=(n%10!=1 || n%100==11);"},
    {"it", notOne},
    {"ja", oneForm},
    {"jv", oneForm},
    {"ka", notOne},
    {"kk", notOne},
    {"km", oneForm},
    {"kn", notOne},
    {"ko", oneForm},
    {"ku", notOne},
    {"kw", "nplurals=4; plural=(n==1) ? 0 : (n==2) ? 1 : (n == 3) ? 2 : 3;"},
    {"ky", notOne},
    {"la", notOne},
    {"lb", notOne},
    {"ln", aboveOne},
    {"lo", oneForm},
    {"lt", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) "
           "? 1 : 2);"},
    {"lv", "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);"},
    {"mai", notOne},
    {"mg", aboveOne},
    {"mi", aboveOne},
    {"mk", "nplurals=2; plural=(n%10==1 && n%100!=11) ? 0 : 1;"},
    {"ml", notOne},
    {"mn", notOne},
    {"mr", notOne},
    {"ms", oneForm},
    {"mt", "nplurals=4; plural=(n==1 ? 0 : n==0 || ( n%100>1 && n%100<11) ? 1 : (n%100>10 && "
           "n%100<20 ) ? 2 : 3);"},
    {"my", oneForm},
    {"nb", notOne},
    {"ne", notOne},
    {"nl", notOne},
    {"nn", notOne},
    {"no", notOne},
    {"oc", aboveOne},
    {"or", notOne},
    {"pa", notOne},
    {"pl", "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : "
           "2);"},
    {"ps", notOne},
    {"pt", notOne},
    {"pt_BR", aboveOne},
    {"rm", notOne},
    {"ro", "nplurals=3; plural=(n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2);"},
    {"ru", eastSlavic},
    {"rw", notOne},
    {"sc", notOne},
    {"sd", notOne},
    {"si", notOne},
    {"sk", westSlavic},
    {"sl", "nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);"},
    {"so", notOne},
    {"sq", notOne},
    {"sr", eastSlavic},
    {"su", oneForm},
    {"sv", notOne},
    {"sw", notOne},
    {"ta", notOne},
    {"te", notOne},
    {"tg", aboveOne},
    {"th", oneForm},
    {"ti", aboveOne},
    {"tk", notOne},
    {"tl", aboveOne},
    {"tr", notOne},
    {"tt", oneForm},
    {"ug", oneForm},
    {"uk", eastSlavic},
    {"ur", notOne},
    {"uz", aboveOne},
    {"vi", oneForm},
    {"wa", aboveOne},
    {"wo", oneForm},
    {"xh", notOne},
    {"yi", notOne},
    {"yo", oneForm},
    {"zh", oneForm},
    {"zu", notOne},
};

} // namespace

// The expression as a tree; numbers and n are leaves.
struct PluralForms::Node {
    // Number and N are leaves, and Not uses only a. Choice uses a as the condition, b as the yes
    // branch and c as the no branch, while every other op uses a and b.
    enum class Op {
        Number,
        N,
        Not,
        Multiply,
        Divide,
        Modulo,
        Add,
        Subtract,
        Less,
        Greater,
        LessEqual,
        GreaterEqual,
        Equal,
        NotEqual,
        And,
        Or,
        Choice
    };
    Op op = Op::Number;
    // This is read only by Number nodes.
    unsigned long value = 0;
    std::shared_ptr<const Node> a, b, c;

    // Nullopt on a division by zero.
    std::optional<unsigned long> evaluate(unsigned long n) const {
        switch (op) {
        case Op::Number:
            return value;
        case Op::N:
            return n;
        case Op::Not: {
            const auto x = a->evaluate(n);
            return x ? std::optional<unsigned long>(*x == 0) : std::nullopt;
        }
        // This short-circuits: when a is 0, b is never evaluated, so a division by zero in b goes
        // unreported for that n.
        case Op::And: {
            const auto x = a->evaluate(n);
            if (!x || *x == 0)
                return x ? std::optional<unsigned long>(0) : std::nullopt;
            const auto y = b->evaluate(n);
            return y ? std::optional<unsigned long>(*y != 0) : std::nullopt;
        }
        // Likewise, a non-zero a gives 1 without evaluating b.
        case Op::Or: {
            const auto x = a->evaluate(n);
            if (!x || *x != 0)
                return x ? std::optional<unsigned long>(1) : std::nullopt;
            const auto y = b->evaluate(n);
            return y ? std::optional<unsigned long>(*y != 0) : std::nullopt;
        }
        // Only the branch the condition picks is evaluated.
        case Op::Choice: {
            const auto x = a->evaluate(n);
            if (!x)
                return std::nullopt;
            return *x ? b->evaluate(n) : c->evaluate(n);
        }
        default:
            break;
        }
        // The remaining ops are binary. Both sides are evaluated first, and a nullopt from either
        // side is passed up.
        const auto x = a->evaluate(n);
        const auto y = b->evaluate(n);
        if (!x || !y)
            return std::nullopt;
        switch (op) {
        case Op::Multiply:
            return *x * *y;
        case Op::Divide:
            return *y ? std::optional<unsigned long>(*x / *y) : std::nullopt;
        case Op::Modulo:
            return *y ? std::optional<unsigned long>(*x % *y) : std::nullopt;
        case Op::Add:
            return *x + *y;
        case Op::Subtract:
            return *x - *y;
        case Op::Less:
            return *x < *y;
        case Op::Greater:
            return *x > *y;
        case Op::LessEqual:
            return *x <= *y;
        case Op::GreaterEqual:
            return *x >= *y;
        case Op::Equal:
            return *x == *y;
        case Op::NotEqual:
            return *x != *y;
        default:
            return std::nullopt;
        }
    }
};

namespace {

using Node = PluralForms::Node;
using NodePtr = std::shared_ptr<const Node>;

// A recursive-descent reader of gettext's expression language: C's operators on unsigned
// numbers, the only variable n, in C's order of precedence.
class ExpressionReader {
public:
    explicit ExpressionReader(QStringView text)
        : m_text(text) {}

    // The whole text must be used. In "n==1 )" the ")" is left unread, so read returns nullptr.
    NodePtr read() {
        NodePtr node = choice();
        skipBlanks();
        return node && m_at == m_text.size() ? node : nullptr;
    }

private:
    void skipBlanks() {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }
    // Blanks before a token are skipped, and the position moves only on a match.
    bool take(QStringView token) {
        skipBlanks();
        if (!m_text.sliced(m_at).startsWith(token))
            return false;
        // "<" must not take the first character of "<=", nor "!" that of "!=".
        if (token.size() == 1 && m_at + 1 < m_text.size() && m_text.at(m_at + 1) == u'=' &&
            (token == u"<" || token == u">" || token == u"!"))
            return false;
        m_at += token.size();
        return true;
    }
    static NodePtr make(Node::Op op, NodePtr a = {}, NodePtr b = {}, NodePtr c = {}) {
        auto node = std::make_shared<Node>();
        node->op = op;
        node->a = std::move(a);
        node->b = std::move(b);
        node->c = std::move(c);
        return node;
    }

    // The no branch is itself a choice, so "a ? b : c ? d : e" groups as a ? b : (c ? d : e). The
    // depth counts nested choices and "!" operators, and reading fails past 64, which bounds the
    // recursion on deeply nested text.
    NodePtr choice() {
        if (++m_depth > 64)
            return nullptr;
        NodePtr condition = binary(0);
        if (condition && take(u"?")) {
            NodePtr yes = choice();
            if (!yes || !take(u":"))
                return nullptr;
            NodePtr no = choice();
            condition = no ? make(Node::Op::Choice, condition, yes, no) : nullptr;
        }
        --m_depth;
        return condition;
    }

    // Levels from the loosest: ||, &&, equality, relation, sum, product.
    NodePtr binary(int level) {
        struct Operator {
            const char16_t *token;
            Node::Op op;
        };
        static const std::vector<std::vector<Operator>> levels = {
            {{u"||", Node::Op::Or}},
            {{u"&&", Node::Op::And}},
            {{u"==", Node::Op::Equal}, {u"!=", Node::Op::NotEqual}},
            {{u"<=", Node::Op::LessEqual},
             {u">=", Node::Op::GreaterEqual},
             {u"<", Node::Op::Less},
             {u">", Node::Op::Greater}},
            {{u"+", Node::Op::Add}, {u"-", Node::Op::Subtract}},
            {{u"*", Node::Op::Multiply}, {u"/", Node::Op::Divide}, {u"%", Node::Op::Modulo}},
        };
        // Past the tightest level come the operands: "!", n, a number or a parenthesised choice.
        if (level == int(levels.size()))
            return unary();
        // Each level reads its operands at the next tighter level and loops, so operators of one
        // level group to the left: "n-1-1" is (n-1)-1. Within the relation level, "<=" and ">="
        // are tried before "<" and ">".
        NodePtr left = binary(level + 1);
        while (left) {
            const Operator *found = nullptr;
            for (const Operator &candidate : levels[size_t(level)]) {
                if (take(QStringView(candidate.token))) {
                    found = &candidate;
                    break;
                }
            }
            if (!found)
                break;
            NodePtr right = binary(level + 1);
            // A missing right operand makes the whole expression unreadable, not just this
            // operator.
            left = right ? make(found->op, left, right) : nullptr;
        }
        return left;
    }

    // A chain of "!" nests one Not node per mark, each counted in the depth.
    NodePtr unary() {
        if (take(u"!")) {
            if (++m_depth > 64)
                return nullptr;
            NodePtr operand = unary();
            --m_depth;
            return operand ? make(Node::Op::Not, operand) : nullptr;
        }
        skipBlanks();
        if (m_at >= m_text.size())
            return nullptr;
        const QChar c = m_text.at(m_at);
        if (c == u'n') {
            ++m_at;
            return make(Node::Op::N);
        }
        if (c.isDigit()) {
            auto node = std::make_shared<Node>();
            while (m_at < m_text.size() && m_text.at(m_at).isDigit()) {
                // A value already above 100,000,000 refuses a further digit. No number therefore
                // passes 1,000,000,009, which fits even a 32-bit unsigned long.
                if (node->value > 100'000'000)
                    return nullptr;
                node->value = node->value * 10 + unsigned(m_text.at(m_at).digitValue());
                ++m_at;
            }
            return node;
        }
        // Parentheses hold a full choice, so "?:" may appear inside them at any level.
        if (take(u"(")) {
            NodePtr inner = choice();
            return inner && take(u")") ? inner : nullptr;
        }
        return nullptr;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    int m_depth = 0;
};

// How far rules are tried: every form must occur below this, and every n must give one.
constexpr unsigned long checkedNumbers = 1000;

} // namespace

bool PluralForms::isPlaceholder(const QString &value) {
    // Either word anywhere in the value marks it as the placeholder.
    return value.contains(u"INTEGER"_s) || value.contains(u"EXPRESSION"_s);
}

std::optional<PluralForms> PluralForms::parse(const QString &value, QString *problem) {
    const auto fail = [&](const QString &why) -> std::optional<PluralForms> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Blanks may surround each part and the final semicolon is optional. The expression is
    // everything up to the next ";", and nplurals has one to three digits. For example,
    // "nplurals=2; plural=(n != 1);" gives count 2 and expression "(n != 1)".
    static const QRegularExpression shape(
        u"^\\s*nplurals\\s*=\\s*(\\d{1,3})\\s*;\\s*plural\\s*=\\s*([^;]+?)\\s*;?\\s*$"_s);
    const QRegularExpressionMatch match = shape.match(value);
    if (!match.hasMatch())
        return fail(u"it is not of the form \"nplurals=N; plural=EXPRESSION;\""_s);
    PluralForms forms;
    forms.m_count = match.captured(1).toInt();
    // A count outside 1..6 fails before the expression is read.
    if (forms.m_count < 1 || forms.m_count > 6)
        return fail(u"it gives %1 forms, where languages have 1 to 6"_s.arg(forms.m_count));
    forms.m_expression = ExpressionReader(match.capturedView(2)).read();
    if (!forms.m_expression)
        return fail(u"its expression \"%1\" cannot be read"_s.arg(match.captured(2)));
    // For example, "nplurals=2; plural=n;" passes n = 0 and 1 but fails at n = 2, which gives form
    // 2. Numbers from 1000 up are not checked, and formOf guards them instead.
    for (unsigned long n = 0; n < checkedNumbers; ++n) {
        const auto form = forms.m_expression->evaluate(n);
        if (!form)
            return fail(u"its expression divides by zero for n = %1"_s.arg(n));
        if (*form >= unsigned(forms.m_count))
            return fail(u"its expression gives form %1 for n = %2, but there are only %3"_s.arg(
                QString::number(*form), QString::number(n), QString::number(forms.m_count)));
    }
    // This is the form that 1 takes. It is 0 for most rules in the table, but 1 under the Arabic
    // rule, where n==0 takes form 0.
    forms.m_singular = forms.formOf(1);
    forms.m_text = value.trimmed();
    return forms;
}

// A rule with no expression gives form 0 for every n. A result past the count, or a division by
// zero, also gives 0 rather than failing.
int PluralForms::formOf(unsigned long n) const {
    if (!m_expression)
        return 0;
    const auto form = m_expression->evaluate(n);
    return form && *form < unsigned(m_count) ? int(*form) : 0;
}

// An entry equal to language_region wins at once. Otherwise the first entry equal to the language
// alone is kept. For example, language "pt" with region "BR" matches pt_BR, while region "PT"
// falls back to pt.
std::optional<PluralForms> PluralForms::forLanguage(const QString &language) {
    const LanguageTag tag = LanguageTag::fromCode(language);
    if (tag.language.isEmpty())
        return std::nullopt;
    const QString withCountry = tag.language + u'_' + tag.region;
    const LanguageRule *found = nullptr;
    for (const LanguageRule &rule : languageRules) {
        const QLatin1StringView locale(rule.locale);
        if (!tag.region.isEmpty() && locale == withCountry) {
            found = &rule;
            break;
        }
        if (locale == tag.language && !found)
            found = &rule;
    }
    if (!found)
        return std::nullopt;
    // Table rules also pass through parse, so they get the same checks as a rule read from a
    // header.
    return parse(QString::fromLatin1(found->rule));
}

} // namespace Formats::Gettext
