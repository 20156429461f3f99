#include "formats/inline/runtidier.h"

#include <QHash>

#include <algorithm>

#include <variant>
#include <vector>

namespace Formats::Inline {

namespace {

struct TextRun {
    QString text;
    QString key;
    QString properties;
};

} // namespace

struct RunTidier::Scope {
    Code code; // the element; unused for the paragraph
    // What the scope holds, in order: runs, standalone codes and elements.
    std::vector<std::variant<TextRun, Code, std::unique_ptr<Scope>>> items;
};

RunTidier::RunTidier()
    : m_root(std::make_unique<Scope>()) {
    m_open.append(m_root.get());
}

RunTidier::~RunTidier() = default;

void RunTidier::addText(QStringView text, const QString &key, const QString &properties,
                        const std::function<Code(QStringView character)> &keep) {
    if (text.isEmpty())
        return;
    auto &items = m_open.constLast()->items;
    // Characters of the markers' range are codes of their own; the rest is text.
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!text[i].isHighSurrogate() || !text[i + 1].isLowSurrogate() ||
            !isMarkerCodePoint(QChar::surrogateToUcs4(text[i], text[i + 1])))
            continue;
        addText(text.sliced(start, i - start), key, properties);
        if (keep) {
            Code code = keep(text.sliced(i, 2));
            code.type = CodeType::Object;
            items.emplace_back(std::move(code));
        } else {
            addText(QString(QChar(QChar::ReplacementCharacter)), key, properties);
        }
        start = i + 2;
        ++i;
    }
    if (start > 0) {
        addText(text.sliced(start), key, properties);
        return;
    }
    // A run with the key of the run before it joins it.
    if (!items.empty()) {
        if (auto *last = std::get_if<TextRun>(&items.back()); last && last->key == key) {
            last->text += text;
            return;
        }
    }
    items.emplace_back(TextRun{text.toString(), key, properties});
}

void RunTidier::addStandalone(Code code) {
    if (isPaired(code.type))
        code.type = CodeType::Object;
    m_open.constLast()->items.emplace_back(std::move(code));
}

void RunTidier::openElement(Code code) {
    code.type = CodeType::Element;
    auto scope = std::make_unique<Scope>();
    scope->code = std::move(code);
    Scope *raw = scope.get();
    m_open.constLast()->items.emplace_back(std::move(scope));
    m_open.append(raw);
}

void RunTidier::closeElement() {
    if (m_open.size() > 1)
        m_open.removeLast();
}

namespace {

// The key covering most of a scope's own text (blanks do not count: they show no formatting
// but underlining), and the properties of its first run.
std::pair<QString, QString> baseOf(const auto &items) {
    QHash<QString, qsizetype> lengths;
    QString best;
    QString properties;
    qsizetype bestLength = -1;
    for (const auto &item : items) {
        const auto *run = std::get_if<TextRun>(&item);
        if (!run)
            continue;
        const qsizetype length = lengths[run->key] += std::count_if(
            run->text.cbegin(), run->text.cend(), [](QChar c) { return !c.isSpace(); });
        if (length > bestLength) {
            bestLength = length;
            best = run->key;
        }
    }
    for (const auto &item : items) {
        const auto *run = std::get_if<TextRun>(&item);
        if (run && run->key == best) {
            properties = run->properties;
            break;
        }
    }
    return {best, properties};
}

} // namespace

std::optional<Segment> RunTidier::take() {
    SegmentBuilder builder;
    bool overflow = false;
    const auto write = [&](const auto &self, const Scope &scope) -> void {
        const auto [baseKey, baseProperties] = baseOf(scope.items);
        if (&scope == m_root.get()) {
            builder.setBase(baseProperties);
        } else {
            Code code = scope.code;
            code.inner = baseProperties;
            if (builder.open(std::move(code)) == 0)
                overflow = true;
        }
        const auto &items = scope.items;
        // The key of the stretch open now (empty: none) and where it may end: a stretch ends at
        // an element, at a run of another key, or before standalone codes that no run of its
        // key follows.
        QString stretch;
        bool inStretch = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto &item = items[i];
            if (const auto *run = std::get_if<TextRun>(&item)) {
                if (inStretch && run->key != stretch) {
                    builder.close();
                    inStretch = false;
                }
                if (!inStretch && run->key != baseKey) {
                    Code code;
                    code.type = CodeType::Formatting;
                    code.open = run->properties;
                    if (builder.open(std::move(code)) == 0)
                        overflow = true;
                    stretch = run->key;
                    inStretch = true;
                }
                builder.addText(run->text);
                continue;
            }
            if (const auto *code = std::get_if<Code>(&item)) {
                // Inside a stretch only when a run of its key comes next, past other codes.
                if (inStretch) {
                    std::size_t next = i + 1;
                    while (next < items.size() && std::holds_alternative<Code>(items[next]))
                        ++next;
                    const auto *after =
                        next < items.size() ? std::get_if<TextRun>(&items[next]) : nullptr;
                    if (!after || after->key != stretch) {
                        builder.close();
                        inStretch = false;
                    }
                }
                if (builder.addStandalone(*code) == 0)
                    overflow = true;
                continue;
            }
            if (inStretch) {
                builder.close();
                inStretch = false;
            }
            self(self, *std::get<std::unique_ptr<Scope>>(item));
        }
        if (inStretch)
            builder.close();
        if (&scope != m_root.get())
            builder.close();
    };
    write(write, *m_root);
    m_root = std::make_unique<Scope>();
    m_open = {m_root.get()};
    if (overflow)
        return std::nullopt;
    return builder.take();
}

} // namespace Formats::Inline
