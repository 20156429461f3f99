#pragma once

#include "jobs/filetranslation.h"

#include <QHash>
#include <QString>

namespace Jobs {

/// What a folder job finished, kept in its output folder so that a job run again (after a
/// crash, or with more files) does only what is not finished: one record per file done, with
/// its input's size and time and its output's.
///
/// The file (".mirelund-manifest", one JSON object a line) is only ever appended to, one
/// whole line per file, so jobs writing into one folder at once (several machines) never
/// spoil each other's records; a line cut off by a crash is skipped when read, and its file is
/// done again.
class Manifest {
public:
    struct Record {
        QString output; ///< the path below the output folder
        QString input;  ///< the input file, absolute
        QString job;    ///< what translated it (Manifest::jobText)
        FileStamp inputStamp;
        FileStamp outputStamp;
    };

    explicit Manifest(const QString &outputFolder);

    static QString fileName() { return QStringLiteral(".mirelund-manifest"); }
    /// The text that tells jobs apart: the engine, its settings that change the translations,
    /// and the language pair.
    static QString jobText(const RunRecipe &recipe);

    /// Reads the records there are; a missing file holds none.
    void load();
    /// Whether the output at @p relative is finished for @p input under @p job: recorded, the
    /// input unchanged since (size and time), the output as it was written and newer than the
    /// input.
    bool isFinished(const QString &relative, const QString &input, const QString &job) const;
    /// Records a finished file; false when the record could not be written (the file is then
    /// done again next time).
    bool add(const Record &record);

    QString path() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
    QHash<QString, Record> m_records; // by output path
};

} // namespace Jobs
