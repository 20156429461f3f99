/*
 * Finds the files a folder job translates and places each one below the output folder. make()
 * first refuses an input folder that is the output folder. A Walker then takes each input and
 * listed name: folders are walked depth-first in name order, passing over hidden names, the output
 * folder and folders already seen. Each file goes into files or notText, depending on whether it
 * reads as a document or as lines. Include and exclude globs, compiled by globExpression(), apply
 * only to walked entries. Results are sorted, a file named twice is kept once, and clashing
 * outputs become refusals.
 */
#include "jobs/folderplan.h"

#include "formats/filereader.h"
#include "formats/office/translatabledocument.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace Jobs {

namespace {

// Builds an anchored, case-insensitive expression. '*' and '?' stay inside one folder, '**'
// crosses folders, and '[...]' is a set with '!' for negation. For example "*.txt" becomes
// ^[^/]*\.txt$.
QRegularExpression globExpression(const QString &pattern) {
    QString expression = QStringLiteral("^");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*') {
            if (i + 1 < pattern.size() && pattern.at(i + 1) == u'*') {
                ++i;
                // "**/" also matches no folder at all: "a/**/b" takes "a/b".
                if (i + 1 < pattern.size() && pattern.at(i + 1) == u'/') {
                    ++i;
                    expression += QStringLiteral("(?:.*/)?");
                } else {
                    expression += QStringLiteral(".*");
                }
            } else {
                expression += QStringLiteral("[^/]*");
            }
        } else if (c == u'?') {
            expression += QStringLiteral("[^/]");
        } else if (c == u'[' && pattern.indexOf(u']', i + 2) > i) {
            const qsizetype end = pattern.indexOf(u']', i + 2);
            QString set = pattern.mid(i + 1, end - i - 1);
            if (set.startsWith(u'!'))
                set[0] = u'^';
            // Doubled so a backslash in the set stands for itself.
            set.replace(u'\\', QStringLiteral("\\\\"));
            expression += u'[' + set + u']';
            i = end;
        } else {
            expression += QRegularExpression::escape(QString(c));
        }
    }
    expression += u'$';
    return QRegularExpression(expression, QRegularExpression::CaseInsensitiveOption);
}

// Output names compared as the file system compares them.
QString outputKey(const QString &relative) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // On Windows and macOS, "A.txt" and "a.txt" give one key, so they count as one output.
    return relative.toCaseFolded();
#else
    return relative;
#endif
}

class Walker {
public:
    Walker(const FolderPlan::Request &request, FolderPlan &plan)
        : m_plan(plan)
        , m_include(request.include)
        , m_exclude(request.exclude)
        , m_outputFolder(QFileInfo(request.output).canonicalFilePath()) {}

    // An input named on the command line or in the list: a folder is walked, a file taken.
    void addInput(const QString &path, const QString &relative) {
        const QFileInfo info(path);
        if (info.isDir()) {
            walk(info.absoluteFilePath(), relative);
        } else if (info.isFile()) {
            // A file named directly keeps just its file name unless a relative path is given.
            consider(info, relative.isEmpty() ? info.fileName() : relative, false);
        } else if (info.exists() || info.isSymLink()) {
            problem(info, relative, QStringLiteral("\"%1\" is not a file that can be read."));
        } else {
            problem(info, relative, QStringLiteral("The file or folder \"%1\" does not exist."));
        }
    }

private:
    void problem(const QFileInfo &info, const QString &relative, const QString &text) {
        m_plan.problems.append({info.absoluteFilePath(), relative,
                                text.arg(QDir::toNativeSeparators(info.absoluteFilePath()))});
    }

    // Patterns only filter walked files; a file named directly is always taken. An empty include
    // list lets every file through.
    void consider(const QFileInfo &info, const QString &relative, bool walked) {
        if (walked && !m_include.isEmpty() && !m_include.matches(relative))
            return;
        if (walked && m_exclude.matches(relative))
            return;
        const QString path = info.absoluteFilePath();
        FolderPlan::Entry entry{path, relative, info.size()};
        if (Formats::TranslatableDocument::kindOf(path) || m_loader.readsAsLines(path))
            m_plan.files.append(entry);
        else
            m_plan.notText.append(entry);
    }

    void walk(const QString &root, const QString &rootRelative) {
        QList<std::pair<QString, QString>> folders{{root, rootRelative}};
        while (!folders.isEmpty()) {
            const auto [folder, relative] = folders.takeLast();
            const QFileInfo info(folder);
            const QString canonical = info.canonicalFilePath();
            // The translations of this very walk are never inputs of it.
            if (!m_outputFolder.isEmpty() && canonical == m_outputFolder)
                continue;
            // Folders are tracked by canonical path, so a link loop or overlapping inputs walk a
            // folder only once and leave a note.
            if (m_visited.contains(canonical)) {
                m_plan.notes.append(QStringLiteral("\"%1\" leads to a folder walked already; it "
                                                   "is not followed.")
                                        .arg(QDir::toNativeSeparators(folder)));
                continue;
            }
            m_visited.insert(canonical);
            // Listing a folder needs it to be both readable and executable.
            if (!info.isReadable() || !info.isExecutable()) {
                problem(info, relative, QStringLiteral("The folder \"%1\" cannot be read."));
                continue;
            }
            // QDir::System also lists broken links and special files, so broken links can be
            // reported.
            const QFileInfoList entries = QDir(folder).entryInfoList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
            // Folders go on the stack in reverse, so they are walked in name order.
            QList<std::pair<QString, QString>> below;
            for (const QFileInfo &entry : entries) {
                const QString name = entry.fileName();
                // Hidden names are skipped, for files and folders alike.
                if (name.startsWith(u'.'))
                    continue;
                const QString path = relative.isEmpty() ? name : relative + u'/' + name;
                if (entry.isDir()) {
                    // An excluded folder is not entered at all; include patterns never stop the
                    // walk.
                    if (!m_exclude.matches(path))
                        below.append({entry.absoluteFilePath(), path});
                } else if (entry.isFile()) {
                    consider(entry, path, true);
                } else if (entry.isSymLink()) {
                    if (!m_exclude.matches(path))
                        problem(entry, path, QStringLiteral("\"%1\" is a link to nothing."));
                }
                // FIFOs, sockets and devices are no files to translate.
            }
            // Names a, b, c are pushed as c, b, a, so takeLast() walks a first.
            std::reverse(below.begin(), below.end());
            folders += below;
        }
    }

    FolderPlan &m_plan;
    NamePatterns m_include;
    NamePatterns m_exclude;
    QString m_outputFolder;
    Formats::FileLoader m_loader;
    QSet<QString> m_visited;
};

} // namespace

// Trailing slashes are dropped, except a lone "/", so "build/" becomes "build". A pattern with a
// '/' is matched against the whole relative path; any other pattern only against the last name.
NamePatterns::NamePatterns(const QStringList &patterns) {
    for (QString pattern : patterns) {
        while (pattern.endsWith(u'/') && pattern.size() > 1)
            pattern.chop(1);
        if (pattern.isEmpty())
            continue;
        m_patterns.append({globExpression(pattern), pattern.contains(u'/')});
    }
}

bool NamePatterns::matches(const QString &relativePath) const {
    const QString name = relativePath.section(u'/', -1);
    return std::any_of(m_patterns.cbegin(), m_patterns.cend(), [&](const Pattern &pattern) {
        return pattern.expression.match(pattern.wholePath ? relativePath : name).hasMatch();
    });
}

QString FolderPlan::outputOf(const QString &outputFolder, const Entry &entry) {
    return QDir(outputFolder).filePath(entry.relative);
}

FolderPlan FolderPlan::make(const Request &request) {
    FolderPlan plan;
    const QString outputFolder = QFileInfo(request.output).canonicalFilePath();
    for (const QString &input : request.inputs) {
        const QFileInfo info(input);
        // This refusal returns at once, before anything is walked.
        if (info.isDir() && !outputFolder.isEmpty() && info.canonicalFilePath() == outputFolder) {
            plan.refusals.append(QStringLiteral("The output folder \"%1\" is the input folder; "
                                                "the translations need a folder of their own.")
                                     .arg(QDir::toNativeSeparators(outputFolder)));
            return plan;
        }
    }
    Walker walker(request, plan);

    // A list with exactly one input folder gives listed names paths relative to that folder.
    const bool belowOneFolder =
        request.hasList && request.inputs.size() == 1 && QFileInfo(request.inputs.first()).isDir();
    if (belowOneFolder) {
        // Names in the list lie below the input folder and keep their place below the output.
        const QDir base(QFileInfo(request.inputs.first()).absoluteFilePath());
        for (const QString &name : request.listed) {
            const QString path = QDir::cleanPath(base.absoluteFilePath(name));
            const QString relative = base.relativeFilePath(path);
            // Rejects the folder itself, names that climb out through "..", and paths that cannot
            // be made relative to the folder.
            if (relative.isEmpty() || relative == u"." ||
                relative.startsWith(QStringLiteral("../")) || relative == u".." ||
                QDir::isAbsolutePath(relative)) {
                plan.problems.append(
                    {path,
                     {},
                     QStringLiteral("\"%1\" is not inside the input folder \"%2\".")
                         .arg(name, QDir::toNativeSeparators(base.path()))});
                continue;
            }
            walker.addInput(path, relative);
        }
    } else {
        for (const QString &input : request.inputs)
            walker.addInput(input, {});
        // Otherwise listed names are taken like inputs and keep only their file name below the
        // output.
        for (const QString &name : request.listed)
            walker.addInput(name, {});
    }

    std::sort(plan.files.begin(), plan.files.end(),
              [](const Entry &a, const Entry &b) { return a.relative < b.relative; });
    std::sort(plan.notText.begin(), plan.notText.end(),
              [](const Entry &a, const Entry &b) { return a.relative < b.relative; });

    // The same file named twice is one file; two files with one output are refused.
    QHash<QString, QString> inputOfOutput;
    QSet<QString> inputs;
    QList<Entry> unique;
    // The first entry for an output key wins. The same input again is dropped silently; a
    // different input for the same key becomes a refusal.
    for (const Entry &entry : std::as_const(plan.files)) {
        const QString key = outputKey(entry.relative);
        const auto found = inputOfOutput.constFind(key);
        if (found == inputOfOutput.cend()) {
            inputOfOutput.insert(key, entry.input);
            // Canonical input paths, so an output over an input is found below whatever name it
            // was given.
            inputs.insert(QFileInfo(entry.input).canonicalFilePath());
            unique.append(entry);
        } else if (*found != entry.input) {
            plan.refusals.append(
                QStringLiteral("\"%1\" and \"%2\" would both be written to \"%3\".")
                    .arg(QDir::toNativeSeparators(*found), QDir::toNativeSeparators(entry.input),
                         QDir::toNativeSeparators(outputOf(request.output, entry))));
        }
    }
    plan.files = unique;
    // For example, naming "out/a.txt" with the output folder "out" would make the input its own
    // translation, so it is refused.
    for (const Entry &entry : std::as_const(plan.files)) {
        const QFileInfo output(outputOf(request.output, entry));
        const QString existing = output.canonicalFilePath();
        if (!existing.isEmpty() && inputs.contains(existing))
            plan.refusals.append(QStringLiteral("The translation of \"%1\" would be written over "
                                                "the input \"%2\".")
                                     .arg(QDir::toNativeSeparators(entry.input),
                                          QDir::toNativeSeparators(existing)));
    }
    return plan;
}

} // namespace Jobs
