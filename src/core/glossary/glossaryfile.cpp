/*
 * Ties the two glossary formats together. read() and write() choose TBX or CSV by the file's
 * extension. Both readers build their messages with lineMessage() and add entries through
 * addRead(), so line numbers and notices about replaced entries read the same for either format.
 */
#include "glossary/glossaryfile.h"

#include "glossary/csvglossary.h"
#include "glossary/tbxreader.h"
#include "glossary/tbxwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Glossary {

bool GlossaryFile::isTbx(const QString &path) {
    // Only the part after the last dot counts. "terms.TBX" is TBX, while "terms.tbx.bak" is read
    // as CSV.
    return QFileInfo(path).suffix().compare(QLatin1String("tbx"), Qt::CaseInsensitive) == 0;
}

QString GlossaryFile::lineMessage(const QString &name, qint64 line, const QString &what) {
    return QStringLiteral("%1, line %2: %3")
        .arg(QDir::toNativeSeparators(name))
        .arg(line)
        .arg(what);
}

bool GlossaryFile::addRead(Result &result, Entry entry, const QString &name, qint64 line) {
    QList<TermList::Replaced> replaced;
    // The trimmed source is taken before the entry is moved, and is used only to word the notices.
    const QString source = entry.source.trimmed();
    // The line number travels with the entry, so a replaced entry can report the line it came from
    // as earlier.from.
    if (result.terms.add(std::move(entry), int(line), &replaced) == TermList::Added::Refused)
        return false;
    for (const TermList::Replaced &earlier : std::as_const(replaced)) {
        // One wording is for an exact repeat of the source term, the other for a term that matches
        // only when letter case is ignored. In both, the entry of the current line is the one
        // kept.
        const QString what =
            earlier.source == source
                ? QStringLiteral("\"%1\" is already on line %2; the entry of line %3 is kept.")
                      .arg(source)
                      .arg(earlier.from)
                      .arg(line)
                : QStringLiteral("\"%1\" is already on line %2 as \"%3\", which is the same "
                                 "term where letter case is ignored; the entry of line %4 is "
                                 "kept.")
                      .arg(source)
                      .arg(earlier.from)
                      .arg(earlier.source)
                      .arg(line);
        result.notices.append(lineMessage(name, line, what));
    }
    return true;
}

GlossaryFile::Result GlossaryFile::read(const QString &path, const QString &fromCode,
                                        const QString &toCode) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        // A file that cannot be opened has no line to name, so this message skips lineMessage().
        result.error = QStringLiteral("Unable to read the glossary %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    return isTbx(path) ? TbxReader::read(&file, path, fromCode, toCode)
                       : CsvGlossary::read(&file, path);
}

bool GlossaryFile::write(const QString &path, const TermList &terms, const QString &fromCode,
                         const QString &toCode, QString *errorMessage) {
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // write therefore leaves any earlier glossary untouched.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        if (isTbx(path))
            TbxWriter::write(&file, terms, fromCode, toCode);
        else
            file.write(CsvGlossary::bytes(terms));
        ok = file.commit();
    }
    // The message is built only when the caller passed somewhere to put it.
    if (!ok && errorMessage)
        *errorMessage = QStringLiteral("Unable to write the glossary %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString());
    return ok;
}

} // namespace Glossary
