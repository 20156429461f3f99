#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Jobs {

/// Glob patterns that choose files by name: "*.docx", "help/**/*.md", "draft?.txt". A pattern
/// without a slash matches a file's (or folder's) name, one with a slash its path below the
/// input folder; "*" and "?" stay within a name, "**" crosses folders, "[abc]" is a set. Letter
/// case does not count.
class NamePatterns {
public:
    NamePatterns() = default;
    explicit NamePatterns(const QStringList &patterns);

    bool isEmpty() const { return m_patterns.isEmpty(); }
    /// Whether @p relativePath ("a/b/c.txt", slashes) or its last name matches any pattern.
    bool matches(const QString &relativePath) const;

private:
    struct Pattern {
        QRegularExpression expression;
        bool wholePath = false;
    };
    QList<Pattern> m_patterns;
};

/// Which files a folder job translates, and where each translation goes.
class FolderPlan {
public:
    struct Request {
        /// Files and folders; a folder is walked, a file is taken as it is.
        QStringList inputs;
        /// Names from a list (--files-from): below the one input folder when there is one,
        /// otherwise inputs of their own.
        QStringList listed;
        bool hasList = false;
        /// The folder the translations go to, each at its input's path below its input
        /// folder (a file given on its own: its name).
        QString output;
        QStringList include;
        QStringList exclude;
    };

    struct Entry {
        QString input;    ///< the file, absolute
        QString relative; ///< its path below the output folder, with slashes
        qint64 size = 0;
    };

    /// Files to translate, in the order of their paths below the output folder.
    QList<Entry> files;
    /// Files found that are not of a kind that is translated (pictures, archives...).
    QList<Entry> notText;
    /// Inputs that cannot be read: "…" messages naming them, and the entry's input and
    /// relative path where it has one. The rest of the job still goes.
    struct Problem {
        QString input;
        QString relative;
        QString message;
    };
    QList<Problem> problems;
    /// Things the user should know that are no failure (a link back into a walked folder).
    QStringList notes;
    /// Why the job cannot go at all: two inputs with the same output, an output that is an
    /// input. Nothing is translated then.
    QStringList refusals;

    /// Walks the inputs. Hidden files and folders (names starting with ".") are left out, the
    /// output folder is never walked, a symbolic link is followed unless it leads back into a
    /// folder already walked.
    static FolderPlan make(const Request &request);

    /// The output path of @p entry.
    static QString outputOf(const QString &outputFolder, const Entry &entry);
};

} // namespace Jobs
