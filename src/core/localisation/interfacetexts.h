#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace Localisation {

/// The program's interface texts in the user's language.
///
/// Every translatable text is keyed by its English wording. At start-up load() picks at most
/// one language file ("*.lang.txt" in the Languages folder) through LanguageCodes.csv and the
/// user's LANGID; afterwards text() gives the translation, or the key itself. The state is
/// process-wide, filled once and read-only afterwards, so lookups need no lock.
class InterfaceTexts {
public:
    /// Chooses and loads the language file for the user's interface language. Returns an
    /// error message for the user when the chosen file exists but cannot be read (texts then
    /// stay English), else an empty text. A missing folder, list or file is not an error.
    static QString load();

    /// The same choice from a given folder and LANGID (tests, and the start-up above).
    static QString loadFrom(const QString &folder, quint16 langId);

    /// Forgets any loaded language: every lookup gives its key again.
    static void reset();

    /// The Languages folder beside the executable; for an installed program whose executable
    /// folder has none, the shared data folder's. Before load() it is the folder load() would use.
    static QString languagesFolder();
    /// The names of the language files found by the last load, in listing order.
    static QStringList languageFiles();
    /// The full path of the loaded language file; empty when no language is loaded.
    static QString loadedFile();

    /// The translation of `key`, or `key` when none is loaded or the entry is empty.
    static QString text(const QString &key);

    /// The keys looked up since the last load that the loaded file has no entry for, sorted:
    /// texts that would show in English in a translated interface (tests look for them).
    static QStringList unmatchedKeys();
};

/// InterfaceTexts::text(key).
QString tr(const QString &key);

/// Puts `value` in place of the first "%s" of a looked-up format such as "About %s".
/// Other "%" sequences of a translation stay as they are.
QString formatText(const QString &format, const QString &value);

} // namespace Localisation
