/*
 * Reads and writes glossaries as CSV rows. read() decodes the device line by line as UTF-8, fixes
 * the separator from the first non-blank row with separatorOf(), splits each row with splitRow(),
 * checks the column count, the case flag and the terms, then hands the entry to
 * GlossaryFile::addRead(), where a later entry may replace an earlier one. A bad row returns at
 * once with the error. bytes() goes the other way, with csvField() quoting a field only when it
 * must.
 */
#include "glossary/csvglossary.h"

#include <QIODevice>
#include <QStringDecoder>

namespace Glossary {

namespace {

// The separator the first row uses outside quotes: a tab, else a semicolon when it has no
// comma, else a comma.
QChar separatorOf(QStringView row) {
    // Each quote flips the state, so a doubled quote inside a quoted field flips it twice and
    // leaves it as it was.
    bool quoted = false;
    bool comma = false, semicolon = false;
    for (QChar c : row) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\t')
            return u'\t';
        else if (!quoted && c == u',')
            comma = true;
        else if (!quoted && c == u';')
            semicolon = true;
    }
    // A tab wins at once, even after commas. For `"a,b";c` the comma is quoted, so the result is
    // ';'. For "a;b,c" both appear, so it is ','.
    return semicolon && !comma ? QChar(u';') : QChar(u',');
}

// Splits one row; false with *problem when a quote is not closed or text follows one.
bool splitRow(QStringView row, QChar separator, QStringList *fields, QString *problem) {
    // One buffer reused for every field. Each pass of the outer loop reads one field and steps
    // over the separator after it, so "a," gives "a" and an empty last field.
    QString field;
    qsizetype i = 0;
    const qsizetype n = row.size();
    for (;;) {
        field.clear();
        // Spaces before an opening quote are allowed, as some writers pad fields.
        qsizetype start = i;
        // start is only used when a quote follows. Otherwise i is left where it was, and an
        // unquoted field keeps its leading spaces.
        while (start < n && row[start] == u' ')
            ++start;
        if (start < n && row[start] == u'"') {
            i = start + 1;
            for (;;) {
                if (i >= n) {
                    *problem = QStringLiteral("a quoted term is not closed");
                    return false;
                }
                if (row[i] == u'"') {
                    // A doubled quote stands for one quote, so `"say ""hi"""` gives: say "hi".
                    if (i + 1 < n && row[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i++];
            }
            while (i < n && row[i] == u' ')
                ++i;
            // Spaces after the closing quote are skipped, but anything else before the separator,
            // as in `"a"b`, is refused.
            if (i < n && row[i] != separator) {
                *problem = QStringLiteral("text follows a closing quote");
                return false;
            }
        } else {
            while (i < n && row[i] != separator)
                field += row[i++];
        }
        fields->append(field);
        if (i >= n)
            return true;
        ++i; // the separator
    }
}

// Every character separatorOf() could choose is quoted, not only the comma. Otherwise a tab or
// semicolon in a first-row term would change the separator when the file is read back. The text `a
// "b"` is written as `"a ""b"""`.
QByteArray csvField(const QString &text) {
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u';') ||
                       text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') ||
                       text.startsWith(u' ') || text.endsWith(u' ');
    if (!quote)
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

} // namespace

GlossaryFile::Result CsvGlossary::read(QIODevice *device, const QString &name) {
    GlossaryFile::Result result;
    // One decoder serves all lines, and any invalid UTF-8 in a line stops the read with that
    // line's number.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QChar separator;
    qint64 lineNumber = 0;
    while (!device->atEnd()) {
        QByteArray bytes = device->readLine();
        ++lineNumber;
        // Strips both CR and LF, so files with CR LF and files with LF read alike.
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        const QString row = decoder.decode(bytes);
        if (decoder.hasError()) {
            result.error = GlossaryFile::lineMessage(name, lineNumber,
                                                     QStringLiteral("this is not UTF-8 text"));
            return result;
        }
        // Blank lines are skipped before the separator is chosen. The separator therefore comes
        // from the first non-blank row.
        if (row.trimmed().isEmpty())
            continue;
        if (separator.isNull())
            separator = separatorOf(row);
        QStringList fields;
        QString problem;
        if (!splitRow(row, separator, &fields, &problem)) {
            result.error = GlossaryFile::lineMessage(name, lineNumber, problem);
            return result;
        }
        // More than three fields is an error even when the extra ones are empty, so "a,b,," is
        // refused.
        if (fields.size() > 3) {
            result.error = GlossaryFile::lineMessage(
                name, lineNumber,
                QStringLiteral("a row holds a source term, a target term and \"%1\" at most")
                    .arg(ignoreCaseText()));
            return result;
        }
        // This runs after the column count check. A row such as ",," passes that check and is then
        // skipped as blank.
        bool blank = true;
        for (const QString &f : std::as_const(fields))
            blank = blank && f.trimmed().isEmpty();
        if (blank)
            continue;
        Entry entry;
        entry.source = fields.value(0);
        entry.target = fields.value(1);
        // The flag is trimmed and compared without case. An empty third column, or one that says
        // "match case", leaves ignoreCase false.
        const QString flag = fields.value(2).trimmed();
        if (flag.compare(ignoreCaseText(), Qt::CaseInsensitive) == 0) {
            entry.ignoreCase = true;
        } else if (!flag.isEmpty() &&
                   flag.compare(QLatin1String("match case"), Qt::CaseInsensitive) != 0) {
            result.error = GlossaryFile::lineMessage(
                name, lineNumber,
                QStringLiteral("the third column may only say \"%1\" or \"match case\", not \"%2\"")
                    .arg(ignoreCaseText(), flag));
            return result;
        }
        if (entry.source.contains(u'\n') || entry.target.contains(u'\n')) {
            result.error = GlossaryFile::lineMessage(
                name, lineNumber, QStringLiteral("a term cannot hold a line break"));
            return result;
        }
        // addRead() refuses a blank source term. A row such as ",Rechnung" ends the read here.
        if (!GlossaryFile::addRead(result, std::move(entry), name, lineNumber)) {
            result.error = GlossaryFile::lineMessage(name, lineNumber,
                                                     QStringLiteral("the source term is empty"));
            return result;
        }
    }
    return result;
}

QByteArray CsvGlossary::bytes(const TermList &terms) {
    // The byte-order mark opens the output even when there are no terms.
    QByteArray out("\xEF\xBB\xBF");
    for (const Entry &e : terms.entries()) {
        out += csvField(e.source);
        out += ',';
        // A kept term leaves its target empty, which reads back as kept.
        if (!e.keepsSource())
            out += csvField(e.target);
        // The third column is written only for entries that ignore case. Other rows hold two
        // fields.
        if (e.ignoreCase) {
            out += ',';
            out += csvField(ignoreCaseText());
        }
        out += "\r\n";
    }
    return out;
}

} // namespace Glossary
