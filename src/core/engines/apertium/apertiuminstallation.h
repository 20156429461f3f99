#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Engines {

/// One translation direction Apertium offers, as its mode is named: "eng-spa", "spa-eng_US".
struct ApertiumPair {
    QString from; ///< "spa"
    QString to;   ///< "eng_US"

    QString modeName() const { return from + u'-' + to; }
    bool operator==(const ApertiumPair &) const = default;
};

/// What Apertium is installed here: its front-end program (found through PATH), its data
/// folder and the language pairs in that folder's modes directory (what `apertium -l` lists).
class ApertiumInstallation {
public:
    /// Looks for Apertium now. Cheap (a PATH search and one directory listing), no process.
    static ApertiumInstallation discover();

    /// True when the `apertium` program was found.
    bool isInstalled() const { return !m_executable.isEmpty(); }
    /// Full path of the `apertium` front end; empty when it is missing.
    QString executable() const { return m_executable; }
    /// The folder whose modes/ subfolder holds the pairs (APERTIUM_DATADIR, else the one the
    /// front end names, else <prefix>/share/apertium beside the program).
    QString dataFolder() const { return m_dataFolder; }
    /// Installed pairs, sorted by mode name.
    const QList<ApertiumPair> &pairs() const { return m_pairs; }

    /// Entries for the From box: the source languages of the installed pairs, sorted by text.
    QStringList fromEntries() const;
    /// Entries for the To box: every target language of the installed pairs, sorted by text.
    /// Not every combination with a From entry is a pair; refusal() tells.
    QStringList toEntries() const;
    /// Entries for the To box once a From entry is chosen: the targets installed for that
    /// source, sorted by text. Empty for a From entry that is no installed source.
    QStringList toEntriesFor(const QString &fromEntry) const;
    /// The entries the box should show by default: English and Spanish when that pair is
    /// installed, else the first installed pair. -1 when nothing is installed.
    int defaultFromIndex() const;
    int defaultToIndex() const;

    bool hasPair(const QString &fromCode, const QString &toCode) const;
    /// The path of the pair's mode file (whether or not it exists).
    QString modeFile(const QString &fromCode, const QString &toCode) const;

    /// Empty when a run from -> to (language entries) can start; otherwise the message that
    /// explains why not and what to install.
    QString refusal(const QString &fromEntry, const QString &toEntry) const;

    /// The message for a machine without Apertium.
    static QString notInstalledMessage();

    /// Reads pair names from mode file names or `apertium -l` output lines ("eng-spa",
    /// "eng-spa.mode", "  spa-eng_US"); names that are not one source and one target
    /// ("eng-spa-debug", "*") are skipped.
    static QList<ApertiumPair> parsePairs(const QStringList &names);

private:
    QString m_executable;
    QString m_dataFolder;
    QList<ApertiumPair> m_pairs;
};

} // namespace Engines
