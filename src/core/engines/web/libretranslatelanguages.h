#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Engines {

/// The languages a LibreTranslate server offers, as its GET /languages gives them: each with
/// its code, its name and the codes it translates into. Entries read "English [en]".
///
/// The window and the command line keep the last list of each server in the data folder, so
/// the boxes are filled at start-up and a server that is down still shows its languages.
class LibreTranslateLanguages {
public:
    struct Language {
        QString code;
        QString name;
        QStringList targets; ///< codes
    };

    /// The list in a /languages answer; nullopt (and *problem) when the body is not one. A
    /// language listed twice counts once; a list of more languages or targets than the work
    /// sizes allow (more than any server has) is refused.
    static std::optional<LibreTranslateLanguages> fromAnswer(const QByteArray &body,
                                                             QString *problem = nullptr);

    const QList<Language> &languages() const { return m_languages; }
    bool isEmpty() const { return m_languages.isEmpty(); }

    /// Every language as an entry, in the server's order.
    const QStringList &fromEntries() const { return m_fromEntries; }
    /// Every language some source translates into, in the server's order.
    const QStringList &toEntries() const { return m_toEntries; }
    /// The entries the language of @p fromEntry translates into.
    QStringList toEntriesFor(const QString &fromEntry) const;
    /// Whether the server translates @p fromCode into @p toCode.
    bool offers(const QString &fromCode, const QString &toCode) const;
    /// Positions of English and Japanese in a fresh start, else the first entries.
    int defaultFromIndex() const;
    int defaultToIndex() const;

    /// The file in the data folder that keeps the last list of each server.
    static QString cacheFile();
    /// The list last fetched from @p server (its address as set); nullopt when none is kept.
    static std::optional<LibreTranslateLanguages> cached(const QString &server,
                                                         const QString &file = cacheFile());
    /// Keeps this list as @p server's. False (and *error) when the file cannot be written.
    bool store(const QString &server, QString *error = nullptr,
               const QString &file = cacheFile()) const;

    /// The limit on one text @p server gave last (its charLimit), kept beside its languages;
    /// -1 when it has none or none is kept.
    static int cachedCharLimit(const QString &server, const QString &file = cacheFile());
    /// Keeps @p limit (-1: none) as @p server's. False when the file cannot be written.
    static bool storeCharLimit(const QString &server, int limit, const QString &file = cacheFile());

private:
    QString entryOf(const Language &language) const;
    void makeEntries();

    QList<Language> m_languages;
    QStringList m_fromEntries;
    QStringList m_toEntries;
    QByteArray m_answer; // as the server gave it, for the cache
};

} // namespace Engines
