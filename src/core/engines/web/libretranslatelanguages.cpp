/*
 * Parses a LibreTranslate /languages answer into languages with their target codes, builds the
 * "Name [code]" entries for the source and target boxes, says which pairs are offered and which
 * entries to preselect. It also keeps the raw answer and the charLimit of each server in a single
 * JSON cache file. fromAnswer checks, caps and removes duplicates, then makeEntries derives both
 * entry lists from m_languages. cached() sends a kept array back through fromAnswer, so a cached
 * list obeys the same rules as a fresh one. The file holds one array per server key plus the
 * "#charLimits" object.
 */
#include "engines/web/libretranslatelanguages.h"

#include "app/datafolder.h"
#include "engines/languageentry.h"
#include "formats/worksizes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

namespace Engines {

namespace {

// A server address as a cache key: trailing slashes do not make another server.
QString serverKey(QString server) {
    server = server.trimmed();
    while (server.endsWith(u'/'))
        server.chop(1);
    return server;
}

// The member that keeps the servers' limits beside their lists: no server address reads so.
constexpr auto LimitsMember = u"#charLimits";

// A missing or unreadable file, or one whose JSON is not an object, gives an empty object; the
// next write then replaces it with a fresh cache.
QJsonObject readCache(const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

bool writeCache(const QString &file, const QJsonObject &servers, QString *error) {
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a failed
    // write leaves the old cache whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(QJsonDocument(servers).toJson(QJsonDocument::Indented)) < 0 || !out.commit()) {
        if (error)
            *error = QStringLiteral("The languages of LibreTranslate could not be kept in \"%1\": "
                                    "%2")
                         .arg(file, out.errorString());
        return false;
    }
    return true;
}

// Brackets in a name would cut the entry's code short.
QString cleanName(QString name) {
    // "Chinese [traditional]" becomes "Chinese (traditional)", so the only brackets left in an
    // entry are the ones around the code; simplified() also collapses runs of blanks.
    name.replace(u'[', u'(').replace(u']', u')');
    return name.simplified();
}

// A code with blanks or brackets could not stand in an entry; such items are skipped.
bool usableCode(const QString &code) {
    return !code.isEmpty() && !code.contains(u' ') && !code.contains(u'[') && !code.contains(u']');
}

} // namespace

std::optional<LibreTranslateLanguages> LibreTranslateLanguages::fromAnswer(const QByteArray &body,
                                                                           QString *problem) {
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // A root that is not an array, such as an error object, is refused the same way as broken
    // JSON.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return fail(QStringLiteral("its answer to /languages is not a list of languages"));
    // Every cap in this function uses this single count from the current work sizes.
    const qsizetype most = Formats::WorkSizes::current().languages;
    const auto tooMany = [&](qsizetype count) {
        return fail(QStringLiteral("its answer to /languages names %1 languages, more than the "
                                   "%2 a list may hold")
                        .arg(count)
                        .arg(most));
    };
    const QJsonArray items = doc.array();
    // The size is checked before the loop, so an oversized array is refused without being walked.
    if (items.size() > most)
        return tooMany(items.size());
    LibreTranslateLanguages list;
    QSet<QString> codes;
    QSet<QString> targetCodes;
    for (const QJsonValue &item : items) {
        const QJsonObject object = item.toObject();
        Language language;
        // An item that is not an object, or has no code, reads as an empty code; usableCode
        // rejects it and the item is skipped.
        language.code = object.value(u"code").toString().trimmed();
        language.name = cleanName(object.value(u"name").toString());
        // A language listed twice: the first one counts.
        if (!usableCode(language.code) || codes.contains(language.code))
            continue;
        codes.insert(language.code);
        // A language with no name is shown by its code: {"code":"xx"} gives the entry "xx [xx]".
        if (language.name.isEmpty())
            language.name = language.code;
        const QJsonArray targets = object.value(u"targets").toArray();
        if (targets.size() > most)
            return tooMany(targets.size());
        QSet<QString> own;
        for (const QJsonValue &target : targets) {
            const QString code = target.toString().trimmed();
            // A target equal to the language's own code is dropped, as is a repeat within the same
            // language; targetCodes keeps each distinct target of the whole list once.
            if (usableCode(code) && code != language.code && !own.contains(code)) {
                own.insert(code);
                language.targets.append(code);
                targetCodes.insert(code);
            }
        }
        // The cap counts distinct targets over all languages so far, not just the targets of this
        // language.
        if (targetCodes.size() > most)
            return tooMany(targetCodes.size());
        list.m_languages.append(language);
    }
    // Also reached when every item was skipped as unusable or repeated.
    if (list.m_languages.isEmpty())
        return fail(QStringLiteral("it offers no languages"));
    // The body is kept byte for byte rather than rebuilt from the parsed list; store() parses it
    // again as an array.
    list.m_answer = body;
    list.makeEntries();
    return list;
}

QString LibreTranslateLanguages::entryOf(const Language &language) const {
    return language.name + QStringLiteral(" [") + language.code + u']';
}

void LibreTranslateLanguages::makeEntries() {
    m_fromEntries.clear();
    for (const Language &language : std::as_const(m_languages))
        m_fromEntries.append(entryOf(language));
    // Targets in the server's order of languages; those it does not list come last.
    QSet<QString> targets;
    QStringList unlisted;
    // unlisted gathers every distinct target in first-seen order. Example: en targets de and xx,
    // de targets en: it holds de, xx, en; the target entries are "English [en]" and "German [de]"
    // in language order, then "xx [xx]".
    for (const Language &language : std::as_const(m_languages)) {
        for (const QString &target : language.targets) {
            if (!targets.contains(target)) {
                targets.insert(target);
                unlisted.append(target);
            }
        }
    }
    m_toEntries.clear();
    QSet<QString> listed;
    // Target entries follow the order of the server's languages, not the order in which the
    // targets first appear.
    for (const Language &language : std::as_const(m_languages)) {
        if (targets.contains(language.code)) {
            listed.insert(language.code);
            m_toEntries.append(entryOf(language));
        }
    }
    for (const QString &code : std::as_const(unlisted)) {
        if (!listed.contains(code))
            m_toEntries.append(code + QStringLiteral(" [") + code + u']');
    }
}

// An entry whose code matches no language gives an empty list; otherwise the entries keep the
// order of m_toEntries.
QStringList LibreTranslateLanguages::toEntriesFor(const QString &fromEntry) const {
    const QString from = languageCodeOf(fromEntry);
    for (const Language &language : m_languages) {
        if (language.code != from)
            continue;
        const QSet<QString> targets(language.targets.cbegin(), language.targets.cend());
        QStringList entries;
        for (const QString &entry : m_toEntries) {
            if (targets.contains(languageCodeOf(entry)))
                entries.append(entry);
        }
        return entries;
    }
    return {};
}

// fromAnswer has removed repeated codes, so the first match is the only one.
bool LibreTranslateLanguages::offers(const QString &fromCode, const QString &toCode) const {
    for (const Language &language : m_languages) {
        if (language.code == fromCode)
            return language.targets.contains(toCode);
    }
    return false;
}

int LibreTranslateLanguages::defaultFromIndex() const {
    const int english = findEntryByCode(m_fromEntries, u"en");
    return english >= 0 ? english : 0;
}

int LibreTranslateLanguages::defaultToIndex() const {
    const QStringList &entries = m_toEntries;
    if (entries.isEmpty())
        return -1;
    // Japanese comes first; otherwise the first target that differs from the default source;
    // otherwise 0. Example: source en with targets [English, German] gives 1.
    const int japanese = findEntryByCode(entries, u"ja");
    if (japanese >= 0)
        return japanese;
    // value() gives an empty entry when the index is out of range, so the loop compares against an
    // empty code.
    const QString from = languageCodeOf(m_fromEntries.value(defaultFromIndex()));
    for (int i = 0; i < entries.size(); ++i) {
        if (languageCodeOf(entries.at(i)) != from)
            return i;
    }
    return 0;
}

QString LibreTranslateLanguages::cacheFile() {
    return App::DataFolder::path() + QStringLiteral("libretranslate-languages.json");
}

std::optional<LibreTranslateLanguages> LibreTranslateLanguages::cached(const QString &server,
                                                                       const QString &file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Broken JSON reads as an empty object, so the lookup below finds no array and gives nullopt.
    const QJsonObject servers = QJsonDocument::fromJson(in.readAll()).object();
    const QJsonValue kept = servers.value(serverKey(server));
    if (!kept.isArray())
        return std::nullopt;
    // The kept array is written out again and parsed by fromAnswer, which checks it and sets
    // m_answer and the entries anew; the reason for a bad entry is not passed on.
    return fromAnswer(QJsonDocument(kept.toArray()).toJson(QJsonDocument::Compact));
}

bool LibreTranslateLanguages::store(const QString &server, QString *error,
                                    const QString &file) const {
    QJsonObject servers = readCache(file);
    // Only this server's member is replaced; other servers and the "#charLimits" object are
    // carried over from the file as read.
    servers.insert(serverKey(server), QJsonDocument::fromJson(m_answer).array());
    return writeCache(file, servers, error);
}

int LibreTranslateLanguages::cachedCharLimit(const QString &server, const QString &file) {
    // -1 when the file, the object or the server's member is missing, or when the member is not a
    // number.
    return readCache(file).value(LimitsMember).toObject().value(serverKey(server)).toInt(-1);
}

bool LibreTranslateLanguages::storeCharLimit(const QString &server, int limit,
                                             const QString &file) {
    QJsonObject servers = readCache(file);
    QJsonObject limits = servers.value(LimitsMember).toObject();
    // The -2 default keeps "nothing kept" distinct from a kept -1, so a first -1 is written while
    // an unchanged value skips the write.
    if (limits.value(serverKey(server)).toInt(-2) == limit)
        return true;
    limits.insert(serverKey(server), limit);
    servers.insert(LimitsMember, limits);
    // A failed write is reported only through the return value; no message is made.
    return writeCache(file, servers, nullptr);
}

} // namespace Engines
