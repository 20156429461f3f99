/*
 * Keeps the list of finished files of a folder job, as JSON lines appended to a file in the output
 * folder. load reads every line into a hash keyed by output path, and because a later line
 * replaces an earlier one, the newest record of an output counts. isFinished compares a record
 * with the files as they are now. add appends one line and updates the hash only when the whole
 * line was written. jobText builds the string stored in each record that tells two jobs apart.
 */
#include "jobs/manifest.h"

#include "glossary/termmatcher.h"
#include "memory/memorykey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace Jobs {

namespace {

// The time is stored as milliseconds since the epoch, so it survives the trip through JSON as a
// number.
QJsonObject stampObject(const FileStamp &stamp) {
    return {{QStringLiteral("size"), stamp.size},
            {QStringLiteral("modified"), stamp.modified.toMSecsSinceEpoch()}};
}

// A stamp that lacks either key is the default FileStamp, and a size that is not a number reads as
// -1. The time is read back as UTC.
FileStamp stampOf(const QJsonValue &value) {
    const QJsonObject object = value.toObject();
    if (!object.contains(QStringLiteral("size")) || !object.contains(QStringLiteral("modified")))
        return {};
    return {qint64(object.value(QStringLiteral("size")).toDouble(-1)),
            QDateTime::fromMSecsSinceEpoch(
                qint64(object.value(QStringLiteral("modified")).toDouble()), Qt::UTC)};
}

} // namespace

Manifest::Manifest(const QString &outputFolder)
    : m_folder(outputFolder)
    , m_path(QDir(outputFolder).filePath(fileName())) {}

QString Manifest::jobText(const RunRecipe &recipe) {
    // With no engine inputs, the job text is empty.
    if (!recipe.inputs)
        return {};
    const Engines::EngineInputs &inputs = *recipe.inputs;
    const Memory::MemoryKey key =
        Memory::MemoryKey::forRun(recipe.engine, inputs.settings(), inputs.fromEntry(),
                                  inputs.toEntry(), inputs.autoDetect());
    QString text =
        key.engine + u'|' + key.variant + u'|' + key.sourceLanguage + u'|' + key.targetLanguage;
    // A glossary changes translations: another glossary, another job.
    if (recipe.glossary && !recipe.glossary->isEmpty()) {
        // Each entry is hashed as source, 0x1f, target, 0x1f, 1 or 0, then 0x1e. The separators
        // keep ("ab", "c") and ("a", "bc") apart. The same terms in another order give another
        // hash, and so another job. The first 16 hex digits of the SHA-1 are appended.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const Glossary::Entry &entry : recipe.glossary->entries()) {
            hash.addData((entry.source + u'\x1f' + entry.target + u'\x1f' +
                          (entry.ignoreCase ? u'1' : u'0') + u'\x1e')
                             .toUtf8());
        }
        text += QStringLiteral("|glossary=") + QString::fromLatin1(hash.result().toHex().left(16));
    }
    return text;
}

void Manifest::load() {
    m_records.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (!document.isObject())
            continue; // cut off by a crash, or mixed with another's: done again
        const QJsonObject object = document.object();
        Record record;
        record.output = object.value(QStringLiteral("output")).toString();
        record.input = object.value(QStringLiteral("input")).toString();
        record.job = object.value(QStringLiteral("job")).toString();
        record.inputStamp = stampOf(object.value(QStringLiteral("input_stamp")));
        record.outputStamp = stampOf(object.value(QStringLiteral("output_stamp")));
        // A line with no output is dropped. For a duplicate output, insert replaces the record, so
        // the last line wins.
        if (!record.output.isEmpty())
            m_records.insert(record.output, record);
    }
}

bool Manifest::isFinished(const QString &relative, const QString &input, const QString &job) const {
    const auto found = m_records.constFind(relative);
    if (found == m_records.cend())
        return false;
    const Record &record = *found;
    // A record made by another job text, or for another input file at the same output, does not
    // count.
    if (record.job != job || record.input != input)
        return false;
    const FileStamp inputNow = FileStamp::of(input);
    const FileStamp outputNow = FileStamp::of(QDir(m_folder).filePath(relative));
    // For example, if the record holds an input of 120 bytes at time T, the input must still be
    // 120 bytes at T, and the output must match its recorded stamp and be no older than the input.
    // An edited input, or a touched output, fails the check, and the file is done again.
    return inputNow.isValid() && outputNow.isValid() && inputNow == record.inputStamp &&
           outputNow == record.outputStamp && outputNow.modified >= inputNow.modified;
}

bool Manifest::add(const Record &record) {
    const QJsonObject object{{QStringLiteral("output"), record.output},
                             {QStringLiteral("input"), record.input},
                             {QStringLiteral("job"), record.job},
                             {QStringLiteral("input_stamp"), stampObject(record.inputStamp)},
                             {QStringLiteral("output_stamp"), stampObject(record.outputStamp)}};
    // Compact JSON holds no newline, so one record is exactly one line.
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    QFile file(m_path);
    // One write of one whole line, appended: records of jobs writing at once stay whole.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // After a short write the hash is left as it was, and the partial line is skipped when the
    // file is next loaded.
    const bool written = file.write(line) == line.size();
    file.close();
    if (written)
        m_records.insert(record.output, record);
    return written;
}

} // namespace Jobs
