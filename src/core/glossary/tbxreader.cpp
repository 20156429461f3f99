/*
 * Reads a TBX file with a streaming XML parser. run() checks the root element, then entry()
 * gathers each termEntry or conceptEntry into term lists by language set. pick(), scoring with
 * languageMatch(), chooses the source and target sets for the requested pair, and each source term
 * becomes an entry with the first target term. All reading goes through next(), which refuses
 * internal DTD subsets and entity references. Any problem stops the read, and fail() returns a
 * fresh result that holds only the message.
 */
#include "glossary/tbxreader.h"

#include "glossary/glossarystore.h"

#include <QXmlStreamReader>

namespace Glossary {

namespace {

struct LanguageTerms {
    QString language;
    QStringList terms;
};

class Reader {
public:
    Reader(QIODevice *device, const QString &name, const QString &fromCode, const QString &toCode)
        : m_xml(device)
        , m_name(name)
        , m_from(fromCode)
        , m_to(toCode) {
        m_xml.setEntityResolver(nullptr);
    }

    GlossaryFile::Result run() {
        // The first start element must be the root. Entries are looked for only after it.
        bool sawRoot = false;
        while (next()) {
            if (!m_xml.isStartElement())
                continue;
            const auto name = m_xml.name();
            if (!sawRoot) {
                if (name != u"martif" && name != u"tbx")
                    return fail(QStringLiteral("this is not a TBX file"));
                sawRoot = true;
                // The root's language serves as the source language when no source code is given.
                m_fileLanguage = language();
            } else if (name == u"termEntry" || name == u"conceptEntry") {
                // entry() returns false only after an error has been raised, which the check below
                // then reports.
                if (!entry(name.toString()))
                    break;
            }
        }
        // The reader's own message is preferred over the parser's wording for the errors it raised
        // itself.
        if (m_xml.hasError())
            return fail(m_problem.isEmpty() ? m_xml.errorString() : m_problem);
        if (!sawRoot)
            return fail(QStringLiteral("this is not a TBX file"));
        return std::move(m_result);
    }

private:
    bool next() {
        if (m_xml.atEnd())
            return false;
        m_xml.readNext();
        // A plain DOCTYPE passes. One carrying "[" has an internal subset that could declare
        // entities.
        if (m_xml.tokenType() == QXmlStreamReader::DTD && m_xml.text().contains(u'[')) {
            m_problem = QStringLiteral(
                "a document type declaration with declarations of its own is not accepted in a "
                "glossary");
            m_xml.raiseError(m_problem);
            return false;
        }
        if (m_xml.tokenType() == QXmlStreamReader::EntityReference) {
            m_problem = QStringLiteral("entities are not accepted in a glossary");
            m_xml.raiseError(m_problem);
            return false;
        }
        // Returns false on any parse error, which ends every reading loop in this class.
        return !m_xml.hasError();
    }

    QString language() const {
        const QXmlStreamAttributes a = m_xml.attributes();
        // "xml:lang" is preferred, with "lang" as the fallback.
        return a.hasAttribute(QLatin1String("xml:lang"))
                   ? a.value(QLatin1String("xml:lang")).toString()
                   : a.value(QLatin1String("lang")).toString();
    }

    // One concept entry: its terms by language, then the entries of the pair.
    bool entry(const QString &element) {
        // The line where the entry starts is used for all of its terms' messages and notices.
        const qint64 line = m_xml.lineNumber();
        QList<LanguageTerms> languages;
        bool ignoreCase = false;
        while (next()) {
            if (m_xml.isEndElement() && m_xml.name() == element)
                break;
            if (!m_xml.isStartElement())
                continue;
            const auto name = m_xml.name();
            // Terms go to the last language set opened. A term that comes before any set is
            // dropped.
            if (name == u"langSet" || name == u"langSec") {
                languages.append({language(), {}});
            } else if (name == u"term") {
                const QString term = text(u"term");
                if (m_xml.hasError())
                    return false;
                if (!languages.isEmpty())
                    languages.last().terms.append(term);
            } else if (name == u"termNote" || name == u"descrip") {
                // Only a note of the program's own case type that says "ignore" sets the flag, and
                // then it holds for every term of the entry.
                const bool ours = m_xml.attributes().value(QLatin1String("type")) ==
                                  QLatin1String("x-mirelund-case");
                const QString value = text(name.toString());
                if (ours && value.trimmed() == u"ignore")
                    ignoreCase = true;
            }
        }
        if (m_xml.hasError())
            return false;

        const LanguageTerms *source =
            pick(languages, m_from.isEmpty() ? m_fileLanguage : m_from, nullptr);
        if (!source && m_from.isEmpty() && !languages.isEmpty())
            source = &languages.constFirst();
        // Passing the source set as @p other keeps one set from being both source and target.
        const LanguageTerms *target = pick(languages, m_to, source);
        // An entry lacking either side is skipped rather than treated as an error.
        if (!source || !target || target->terms.isEmpty())
            return true;
        for (const QString &term : source->terms) {
            // Source terms "invoice" and "bill" with target terms "Rechnung" and "Faktura" give
            // two entries, both with the target "Rechnung".
            Entry e{term, target->terms.constFirst(), ignoreCase};
            if (!GlossaryFile::addRead(m_result, std::move(e), m_name, line)) {
                m_problem = GlossaryFile::lineMessage(m_name, line,
                                                      QStringLiteral("the source term is empty"));
                // This flag tells fail() to use m_problem as it is. The message already names the
                // entry's line, so it must not be prefixed with the current line again.
                m_failedHere = true;
                m_xml.raiseError(m_problem);
                return false;
            }
        }
        return true;
    }

    // The language set whose tag is @p code: the same tag first, else the same language.
    static const LanguageTerms *pick(const QList<LanguageTerms> &languages, const QString &code,
                                     const LanguageTerms *other) {
        const LanguageTerms *best = nullptr;
        // Starting at 0 means a set that scores 0 is never chosen. On a tie, the first set is
        // kept. For "de-AT", a "de-AT" set (score 2) beats "de-DE" (score 1).
        int bestScore = 0;
        for (const LanguageTerms &l : languages) {
            if (&l == other)
                continue;
            const int score = TbxReader::languageMatch(l.language, code);
            if (score > bestScore) {
                best = &l;
                bestScore = score;
            }
        }
        return best;
    }

    QString text(QStringView element) {
        QString result;
        // depth counts nested elements, so an inner end tag of the same name does not end the text
        // early, and character data from children is kept.
        int depth = 0;
        while (next()) {
            if (m_xml.isStartElement()) {
                ++depth;
            } else if (m_xml.isEndElement()) {
                if (depth == 0 && m_xml.name() == element)
                    break;
                --depth;
            } else if (m_xml.isCharacters()) {
                result += m_xml.text();
            }
        }
        return result;
    }

    GlossaryFile::Result fail(const QString &what) {
        GlossaryFile::Result result;
        result.error =
            m_failedHere ? m_problem : GlossaryFile::lineMessage(m_name, m_xml.lineNumber(), what);
        return result;
    }

    QXmlStreamReader m_xml;
    QString m_name;
    QString m_from;
    QString m_to;
    QString m_fileLanguage;
    QString m_problem;
    GlossaryFile::Result m_result;
    bool m_failedHere = false;
};

} // namespace

int TbxReader::languageMatch(const QString &tag, const QString &code) {
    // An empty tag or code matches nothing, whatever the other side holds.
    if (tag.isEmpty() || code.isEmpty())
        return 0;
    const QString a = GlossaryStore::languageKey(tag);
    const QString b = GlossaryStore::languageKey(code);
    if (a == b)
        return 2;
    // Keys that differ only after the first "-" score 1. "en-GB" and "eng" become "en-gb" and
    // "en", which score 1.
    return a.section(u'-', 0, 0) == b.section(u'-', 0, 0) ? 1 : 0;
}

GlossaryFile::Result TbxReader::read(QIODevice *device, const QString &name,
                                     const QString &fromCode, const QString &toCode) {
    return Reader(device, name, fromCode, toCode).run();
}

} // namespace Glossary
