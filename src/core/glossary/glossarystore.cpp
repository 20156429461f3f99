/*
 * Keeps one TBX file per language pair in a single folder. pathFor() turns both codes into keys
 * with languageKey() and refuses keys holding anything but lower-case letters, digits and "-".
 * load() treats a missing file as an empty glossary. runGlossary() turns a loaded glossary into a
 * shared TermMatcher, and save() writes the file or removes it when the list is empty.
 */
#include "glossary/glossarystore.h"

#include "app/datafolder.h"
#include "glossary/termmatcher.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace Glossary {

GlossaryStore::GlossaryStore(QString folder)
    : m_folder(folder.isEmpty() ? App::DataFolder::path() + QStringLiteral("Glossaries/")
                                : std::move(folder)) {
    // A trailing slash is added so that pathFor() can append file names directly.
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
}

QString GlossaryStore::languageKey(const QString &code) {
    // The code is lowered and its "_" becomes "-" before splitting. "eng_US" becomes the parts
    // "eng" and "us".
    QStringList parts = code.trimmed().toLower().replace(u'_', u'-').split(u'-');
    // split() always returns at least one part, even for an empty code, so constFirst() is always
    // valid. A three-letter language with no two-letter form keeps its three letters.
    if (parts.constFirst().size() == 3) {
        const QLocale::Language language = QLocale::codeToLanguage(parts.constFirst());
        const QString two = QLocale::languageToCode(language, QLocale::ISO639Part1);
        if (language != QLocale::AnyLanguage && !two.isEmpty())
            parts.first() = two;
    }
    return parts.join(u'-');
}

QString GlossaryStore::pathFor(const QString &fromCode, const QString &toCode) const {
    const QString from = languageKey(fromCode);
    const QString to = languageKey(toCode);
    // An empty code, such as a language that could not be detected, gives no file at all.
    if (from.isEmpty() || to.isEmpty())
        return {};
    // Codes are letters, digits and "-"; anything else could step out of the folder.
    static const auto safe = [](const QString &key) {
        return std::all_of(key.cbegin(), key.cend(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
        });
    };
    // A code like "../x" keeps its "." and "/" and is refused here, so no key can name a path
    // outside the folder.
    if (!safe(from) || !safe(to))
        return {};
    // "en" and "de" give "<folder>en_de.tbx". The "_" cannot occur inside a key, so it always
    // separates the two languages.
    return m_folder + from + u'_' + to + QStringLiteral(".tbx");
}

GlossaryFile::Result GlossaryStore::load(const QString &fromCode, const QString &toCode) const {
    const QString path = pathFor(fromCode, toCode);
    // Both a refused pair and a missing file return a default Result: no error and no terms.
    if (path.isEmpty() || !QFile::exists(path))
        return {};
    return GlossaryFile::read(path, fromCode, toCode);
}

std::shared_ptr<const TermMatcher>
GlossaryStore::runGlossary(const QString &fromCode, const QString &toCode, QString *problem) const {
    const GlossaryFile::Result loaded = load(fromCode, toCode);
    // An unreadable glossary does not stop the run. It gives null, and the message goes to @p
    // problem.
    if (!loaded.ok()) {
        if (problem)
            *problem = loaded.error + QStringLiteral(" The run goes on without the glossary.");
        return nullptr;
    }
    if (loaded.terms.isEmpty())
        return nullptr;
    // The matcher is built once and shared read-only by everything that uses this run.
    return std::make_shared<const TermMatcher>(loaded.terms);
}

bool GlossaryStore::save(const QString &fromCode, const QString &toCode, const TermList &terms,
                         QString *errorMessage) const {
    const QString path = pathFor(fromCode, toCode);
    if (path.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("A glossary needs a source and a target language.");
        return false;
    }
    // An empty list removes the file, and a file that is already missing counts as success.
    if (terms.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Unable to remove the glossary %1")
                                    .arg(QDir::toNativeSeparators(path));
            return false;
        }
        return true;
    }
    // The folder is created only when there is something to write into it.
    if (!QDir().mkpath(m_folder)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Unable to create the folder %1")
                                .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    return GlossaryFile::write(path, terms, fromCode, toCode, errorMessage);
}

} // namespace Glossary
