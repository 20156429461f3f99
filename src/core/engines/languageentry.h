#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace Engines {

// A language entry is a language name, a blank and the engine's code in square brackets:
// "English [en]". "Auto Detect" is the one entry without a code.

/// The text between the first "[" and the next "]", untrimmed; empty when either is missing.
/// "Chinese (Traditional) [zh-TW]" gives "zh-TW", "Auto Detect" gives "".
QString languageCodeOf(QStringView entry);

/// The text before the first "[", trimmed; empty when the entry has no "[".
/// "Uzbek (Latin [uz]" gives "Uzbek (Latin".
QString languageNameOf(QStringView entry);

/// The index of the first entry that belongs to the language name (as the command line gives
/// it), or -1. The name is trimmed and lower-cased (A-Z only); an entry matches when its
/// lower-cased text begins with that name followed by " [". So "english" finds "English [en]",
/// while a code ("en") or "Auto Detect" never match.
int findEntryByLanguageName(const QStringList &entries, QStringView name);

/// The index of the entry whose text equals `text` exactly (letter case included), or -1.
int findExactEntry(const QStringList &entries, const QString &text);

/// The entry whose code in brackets is @p code, ignoring ASCII letter case ("pt-br" finds
/// "Portuguese (Brazil) [pt-BR]"); -1 when none.
int findEntryByCode(const QStringList &entries, QStringView code);

/// Up to @p count entries whose language names are closest to @p name (edit distance,
/// ignoring letter case), closest first.
QStringList closestEntries(const QStringList &entries, QStringView name, int count = 3);

/// Lower-cases the ASCII letters A-Z only; every other character stays as it is.
QString asciiLower(QStringView text);

} // namespace Engines
