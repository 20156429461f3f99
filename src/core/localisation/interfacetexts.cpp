/*
 * Chooses one interface language file and answers text lookups from it. loadFrom first clears
 * everything. It then finds the Languages folder, lists the "*lang.txt" files and reads
 * LanguageCodes.csv to map the LANGID to a file name. It matches that name against the listing
 * without regard to ASCII case and keeps the chosen file's UTF-8 lines. text() scans those lines
 * for one that starts with "{key}", and keys it cannot find go into a mutex-guarded set that
 * unmatchedKeys() returns sorted. Only that set is locked: the loaded state has no lock, so
 * loading has to finish before other threads look texts up.
 */
#include "localisation/interfacetexts.h"

#include "app/installlayout.h"
#include "batch/textlines.h"
#include "localisation/windowslangid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringDecoder>

namespace Localisation {

namespace {

// Process-wide result of the last load. An empty filePath means no language is loaded, and that is
// what text() tests, so a load that stopped after setting folder and files still gives keys back.
struct State {
    QString folder;
    QStringList files;
    QString filePath;
    QStringList lines;
};

State &state() {
    static State s;
    return s;
}

// Keys looked up that the loaded file lacks; lookups may come from any thread.
struct Unmatched {
    QMutex mutex;
    QSet<QString> keys;
};

Unmatched &unmatched() {
    static Unmatched u;
    return u;
}

// Takes the first of these that applies. The executable's own "Languages" folder, if it exists.
// Then the shared folder's "Languages" whenever the shared folder is named, without checking that
// it exists. Then the compiled-in data folder, if it exists. Failing all of them, it returns the
// executable's path again, which loadFrom then finds missing, so nothing is loaded.
QString defaultFolder() {
    const QString besideProgram = QCoreApplication::applicationDirPath() + u"/Languages";
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    if (const QString shared = App::InstallLayout::sharedFolder(); !shared.isEmpty())
        return shared + u"/Languages";
    const QString installed = QStringLiteral(MIRELUND_INSTALL_DATADIR "/mirelund/Languages");
    if (QFileInfo(installed).isDir())
        return installed;
    return besideProgram;
}

// Folds only A to Z, so "DE_LANG.TXT" equals "de_lang.txt", but letters outside ASCII must match
// exactly; texts of different lengths never match.
bool equalIgnoringAsciiCase(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i].unicode()) != lower(b[i].unicode()))
            return false;
    }
    return true;
}

// LanguageCodes.csv: a byte-order mark picks the encoding, else the legacy code page.
QString decodeLanguageCodes(const QByteArray &bytes, quint16 langId) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringConverter::Utf8)(bytes);
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes);
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes);
    // Without a mark, the LANGID's ANSI page names the decoder: 1049 is 0x419, primary 0x19, so
    // ansiCodePage gives 1251 and the codec asked for is "windows-1251".
    const QString codePage = QStringLiteral("windows-%1").arg(ansiCodePage(langId));
    QStringDecoder legacy(codePage.toLatin1().constData());
    if (legacy.isValid())
        return legacy(bytes);
    // When Qt knows no codec of that name, UTF-8 is tried, and on any decoding error the bytes are
    // read as Latin-1, which accepts every byte.
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The file name mapped to the LANGID by the first matching line, or an empty text.
QString mappedFileName(const QString &csvPath, quint16 langId) {
    // Lines look like "1031, de.lang.txt". The part before the first comma is trimmed and compared
    // with the decimal LANGID, and everything after that comma, trimmed, is the name, further
    // commas included. An unopenable file or no matching line gives an empty name.
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = decodeLanguageCodes(file.readAll(), langId);
    const QString wanted = QString::number(langId);
    QString found;
    // forEachLine cannot be stopped, so this flag skips every line after the first match; a later
    // line with the same LANGID never overrides it.
    bool done = false;
    Batch::forEachLine(text, [&](QStringView line) {
        if (done)
            return;
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            return;
        if (Batch::trimmed(line.first(comma)) == wanted) {
            found = Batch::trimmed(line.sliced(comma + 1));
            done = true;
        }
    });
    return found;
}

} // namespace

QString InterfaceTexts::load() {
    return loadFrom(defaultFolder(), systemLangId());
}

QString InterfaceTexts::loadFrom(const QString &folder, quint16 langId) {
    // Resetting first means any early return below leaves no language loaded and an empty
    // unmatched set.
    reset();
    State &s = state();
    // Stored before the existence check, so languagesFolder() reports the folder asked for even
    // when it is missing.
    s.folder = folder;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Matched like the Windows pattern "*lang.txt": letter case is ignored.
    s.files = dir.entryList({QStringLiteral("*lang.txt")}, QDir::Files | QDir::Hidden, QDir::Name);

    // The file list is stored by now, so languageFiles() has it even when no language ends up
    // chosen.
    const QString csvPath = dir.filePath(QStringLiteral("LanguageCodes.csv"));
    if (!QFileInfo(csvPath).isFile())
        return {};
    const QString wanted = mappedFileName(csvPath, langId);
    if (wanted.isEmpty())
        return {};
    QString fileName;
    // The listing's own spelling is kept, so the path opened uses the real file name whatever
    // letter case the CSV used.
    for (const QString &name : std::as_const(s.files)) {
        if (equalIgnoringAsciiCase(name, wanted)) {
            fileName = name;
            break;
        }
    }
    if (fileName.isEmpty())
        return {};

    const QString path = dir.filePath(fileName);
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    // Only a chosen file that cannot be opened, read or decoded produces a message; every earlier
    // return is silent.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to read the language file %1: %2")
            .arg(shownPath, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Unable to read the language file %1: %2")
            .arg(shownPath, file.errorString());
    QStringDecoder utf8(QStringConverter::Utf8); // skips a leading byte-order mark
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return QStringLiteral("The language file %1 is not valid UTF-8 text. The interface stays "
                              "in English.")
            .arg(shownPath);

    // Set only after decoding succeeds, so after any of the messages above filePath stays empty
    // and text() keeps returning keys.
    s.filePath = path;
    s.lines = Batch::splitLines(text);
    return {};
}

// The unmatched set is cleared under its lock because lookups may record keys from other threads
// at the same time.
void InterfaceTexts::reset() {
    state() = State{};
    const QMutexLocker lock(&unmatched().mutex);
    unmatched().keys.clear();
}

QStringList InterfaceTexts::unmatchedKeys() {
    const QMutexLocker lock(&unmatched().mutex);
    QStringList keys(unmatched().keys.cbegin(), unmatched().keys.cend());
    keys.sort();
    return keys;
}

QString InterfaceTexts::languagesFolder() {
    const State &s = state();
    return s.folder.isEmpty() ? defaultFolder() : s.folder;
}

QStringList InterfaceTexts::languageFiles() {
    return state().files;
}

QString InterfaceTexts::loadedFile() {
    return state().filePath;
}

// Linear scan in which the first line starting with "{key}" wins, so a later duplicate entry is
// ignored. With the line "{Yes}Ja", text("Yes") gives "Ja". A line "{Yes}" gives "Yes" and is not
// recorded as unmatched. Keys are recorded only while a file is loaded.
QString InterfaceTexts::text(const QString &key) {
    const State &s = state();
    if (s.filePath.isEmpty())
        return key;
    const QString probe = u'{' + key + u'}';
    for (const QString &line : s.lines) {
        if (line.startsWith(probe)) {
            // The translation follows the line's first "}" and runs to its end, as it stands.
            const QString translation = line.sliced(line.indexOf(u'}') + 1);
            return translation.isEmpty() ? key : translation;
        }
    }
    const QMutexLocker lock(&unmatched().mutex);
    unmatched().keys.insert(key);
    return key;
}

QString tr(const QString &key) {
    return InterfaceTexts::text(key);
}

QString formatText(const QString &format, const QString &value) {
    // Only the first "%s" is replaced and the value is inserted once, so a second "%s", or one
    // inside the value, stays literal: "%s of %s" with "A" gives "A of %s".
    const qsizetype at = format.indexOf(u"%s");
    if (at < 0)
        return format;
    QString result = format;
    result.replace(at, 2, value);
    return result;
}

} // namespace Localisation
