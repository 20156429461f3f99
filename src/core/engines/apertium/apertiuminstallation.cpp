/*
 * Finds the `apertium` executable on the search path and works out its data folder. It then reads
 * the pair names from the readable `*.mode` files in that folder's `modes` subfolder. The pairs
 * feed the From and To entry lists, which are deduplicated and sorted case-insensitively, and the
 * default choices, which favour eng to spa when that pair is installed. `refusal` checks a chosen
 * pair against the installation and returns an empty string when the pair can run, or otherwise a
 * message saying what is missing and how to get it. When no executable is found, the installation
 * has no data folder and no pairs.
 */
#include "engines/apertium/apertiuminstallation.h"

#include "engines/apertium/apertiumlanguages.h"
#include "engines/apertium/apertiumpackages.h"
#include "engines/languageentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace Engines {

namespace {

// The front end is a shell script that names its default data folder in its first lines:
//   APERTIUM_DATADIR="${APERTIUM_DATADIR:-/usr/share/apertium}"
QString dataFolderNamedBy(const QString &frontEnd) {
    QFile file(frontEnd);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 4096 bytes are read, since the default is set in the script's first lines.
    const QString head = QString::fromUtf8(file.read(4096));
    static const QRegularExpression pattern(
        QStringLiteral(R"(APERTIUM_DATADIR="\$\{APERTIUM_DATADIR:-([^}"]+)\}")"));
    const QRegularExpressionMatch match = pattern.match(head);
    // The capture is the path after `:-`; an unreadable script or one without that line gives an
    // empty string.
    return match.hasMatch() ? match.captured(1) : QString();
}

QString findDataFolder(const QString &executable) {
    // The environment variable takes precedence over what the script names, matching the script's
    // own `:-` default.
    const QString fromEnvironment = qEnvironmentVariable("APERTIUM_DATADIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    const QString named = dataFolderNamedBy(executable);
    // The named folder is used only when it exists as a directory.
    if (!named.isEmpty() && QFileInfo(named).isDir())
        return QDir::cleanPath(named);
    // <prefix>/bin/apertium -> <prefix>/share/apertium
    const QFileInfo program(QFileInfo(executable).canonicalFilePath());
    return QDir::cleanPath(program.absolutePath() + u"/../share/apertium");
}

void sortEntries(QStringList &entries) {
    // Duplicates are removed by exact comparison before the case-insensitive sort.
    entries.removeDuplicates();
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

ApertiumInstallation ApertiumInstallation::discover() {
    ApertiumInstallation installation;
    installation.m_executable = QStandardPaths::findExecutable(QStringLiteral("apertium"));
    // Without an executable, the data folder and pair list stay empty.
    if (installation.m_executable.isEmpty())
        return installation;
    installation.m_dataFolder = findDataFolder(installation.m_executable);
    const QDir modes(installation.m_dataFolder + u"/modes");
    installation.m_pairs =
        parsePairs(modes.entryList({QStringLiteral("*.mode")}, QDir::Files | QDir::Readable));
    return installation;
}

QList<ApertiumPair> ApertiumInstallation::parsePairs(const QStringList &names) {
    static const QRegularExpression pairName(
        QStringLiteral(R"(^([A-Za-z]{2,3}(?:_[A-Za-z0-9]+)?)-([A-Za-z]{2,3}(?:_[A-Za-z0-9]+)?)$)"));
    QList<ApertiumPair> pairs;
    for (const QString &name : names) {
        QString mode = name.trimmed();
        if (mode.endsWith(u".mode"))
            mode.chop(5);
        const QRegularExpressionMatch match = pairName.match(mode);
        if (!match.hasMatch())
            continue;
        ApertiumPair pair{match.captured(1), match.captured(2)};
        // A pair named by more than one file is listed once.
        if (!pairs.contains(pair))
            pairs.append(std::move(pair));
    }
    std::sort(pairs.begin(), pairs.end(), [](const ApertiumPair &a, const ApertiumPair &b) {
        return a.modeName() < b.modeName();
    });
    return pairs;
}

QStringList ApertiumInstallation::fromEntries() const {
    QStringList entries;
    for (const ApertiumPair &pair : m_pairs)
        entries.append(ApertiumLanguages::entryOf(pair.from));
    sortEntries(entries);
    return entries;
}

QStringList ApertiumInstallation::toEntries() const {
    QStringList entries;
    for (const ApertiumPair &pair : m_pairs)
        entries.append(ApertiumLanguages::entryOf(pair.to));
    sortEntries(entries);
    return entries;
}

QStringList ApertiumInstallation::toEntriesFor(const QString &fromEntry) const {
    const QString from = languageCodeOf(fromEntry);
    QStringList entries;
    for (const ApertiumPair &pair : m_pairs)
        if (pair.from == from)
            entries.append(ApertiumLanguages::entryOf(pair.to));
    sortEntries(entries);
    return entries;
}

int ApertiumInstallation::defaultFromIndex() const {
    if (m_pairs.isEmpty())
        return -1;
    // The eng default is used only when eng to spa is installed; otherwise the first sorted pair's
    // source is used. The same choice is made in `defaultToIndex`.
    const QString preferred = hasPair(QStringLiteral("eng"), QStringLiteral("spa"))
                                  ? QStringLiteral("eng")
                                  : m_pairs.first().from;
    // The result is -1 if that entry is not in the list.
    return fromEntries().indexOf(ApertiumLanguages::entryOf(preferred));
}

int ApertiumInstallation::defaultToIndex() const {
    if (m_pairs.isEmpty())
        return -1;
    const QString preferred = hasPair(QStringLiteral("eng"), QStringLiteral("spa"))
                                  ? QStringLiteral("spa")
                                  : m_pairs.first().to;
    return toEntries().indexOf(ApertiumLanguages::entryOf(preferred));
}

bool ApertiumInstallation::hasPair(const QString &fromCode, const QString &toCode) const {
    return m_pairs.contains(ApertiumPair{fromCode, toCode});
}

QString ApertiumInstallation::modeFile(const QString &fromCode, const QString &toCode) const {
    return m_dataFolder + u"/modes/" + fromCode + u'-' + toCode + u".mode";
}

QString ApertiumInstallation::notInstalledMessage() {
    return QStringLiteral("Apertium, the offline translation engine, was not found.\n\n"
                          "On Debian or Ubuntu, install it with the English-Spanish pair:\n"
                          "sudo apt install ") +
           ApertiumPackages::basicPackages();
}

QString ApertiumInstallation::refusal(const QString &fromEntry, const QString &toEntry) const {
    if (!isInstalled())
        return notInstalledMessage();
    const QString from = languageCodeOf(fromEntry);
    const QString to = languageCodeOf(toEntry);
    // An entry with no language code means no choice has been made yet.
    if (from.isEmpty() || to.isEmpty())
        return QStringLiteral("Please choose the languages to translate from and to.");
    if (hasPair(from, to))
        return {};

    const QString pairText = ApertiumLanguages::nameOf(from) + u" to " +
                             ApertiumLanguages::nameOf(to) + u" (" + from + u'-' + to + u')';
    // Checked after `hasPair`, so an installed mode with the same code on both sides would still
    // be accepted.
    if (from == to)
        return QStringLiteral("Apertium translates between two different languages; %1 is not "
                              "a language pair.")
            .arg(pairText);
    QString message =
        QStringLiteral("The Apertium language pair %1 is not installed.").arg(pairText);
    const QString package = ApertiumPackages::debianPackageFor(from, to);
    // The reverse direction is tested first, because a package hint would not help when the pair
    // is installed the other way round.
    if (hasPair(to, from)) {
        // The package is there; it only works the other way round.
        message += QStringLiteral("\n\nThe installed data translates only from %1 to %2.")
                       .arg(ApertiumLanguages::nameOf(to), ApertiumLanguages::nameOf(from));
    } else if (!package.isEmpty()) {
        message += QStringLiteral("\n\nOn Debian or Ubuntu, install it with:\nsudo apt install ") +
                   package;
    } else {
        message += QStringLiteral("\n\nNo Debian package is known to provide it.");
    }
    // The installed pairs are listed so the user can pick one that works.
    if (!m_pairs.isEmpty()) {
        QStringList installed;
        for (const ApertiumPair &pair : m_pairs)
            installed.append(pair.modeName());
        message += u"\n\nInstalled pairs: " + installed.join(u", ");
    }
    return message;
}

} // namespace Engines
