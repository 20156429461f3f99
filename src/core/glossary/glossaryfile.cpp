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
    return QFileInfo(path).suffix().compare(QLatin1String("tbx"), Qt::CaseInsensitive) == 0;
}

QString GlossaryFile::lineMessage(const QString &name, qint64 line, const QString &what) {
    return QStringLiteral("%1, line %2: %3")
        .arg(QDir::toNativeSeparators(name))
        .arg(line)
        .arg(what);
}

bool GlossaryFile::addRead(Result &result, QList<int> &lines, Entry entry, const QString &name,
                           qint64 line) {
    int replaced = -1;
    const QString source = entry.source.trimmed();
    switch (result.terms.add(std::move(entry), &replaced)) {
    case TermList::Added::Refused:
        return false;
    case TermList::Added::Replaced:
        result.notices.append(lineMessage(
            name, line,
            QStringLiteral("\"%1\" is already on line %2; the entry of line %3 is kept.")
                .arg(source)
                .arg(lines.at(replaced))
                .arg(line)));
        lines[replaced] = int(line);
        return true;
    case TermList::Added::New:
        lines.append(int(line));
        return true;
    }
    return true;
}

GlossaryFile::Result GlossaryFile::read(const QString &path, const QString &fromCode,
                                        const QString &toCode) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        result.error = QStringLiteral("Unable to read the glossary %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    return isTbx(path) ? TbxReader::read(&file, path, fromCode, toCode)
                       : CsvGlossary::read(&file, path);
}

bool GlossaryFile::write(const QString &path, const TermList &terms, const QString &fromCode,
                         const QString &toCode, QString *errorMessage) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        if (isTbx(path))
            TbxWriter::write(&file, terms, fromCode, toCode);
        else
            file.write(CsvGlossary::bytes(terms));
        ok = file.commit();
    }
    if (!ok && errorMessage)
        *errorMessage = QStringLiteral("Unable to write the glossary %1: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString());
    return ok;
}

} // namespace Glossary
