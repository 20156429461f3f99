#pragma once

#include "quality/checker.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "batch/rowmark.h"

namespace Batch {

/// One row of a result list: the source line and its translation.
struct Row {
    QString source;
    QString translation;
};

/// The rows of one workspace's result list, shown by the window as they are.
///
/// Column 0 is the source line, column 1 its translation. A row may carry an error (a line
/// the engine could not translate); the error is shown, never stored as the translation.
///
/// With quality checks on, every translation stored is checked at once and the row carries the
/// flags found until its source or translation changes. The checks take the language pair from
/// the column captions, which are the run's language entries ("English [en]").
class RowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SourceColumn = 0, TranslationColumn = 1 };
    /// ErrorRole: the row's error message. MarksRole: the cell's RowMarks (a failed row marks
    /// its translation cell, a flagged row too); no value when the cell has none. FlagsRole: the
    /// short names of the row's quality flags (QStringList); empty when none.
    enum Roles { ErrorRole = Qt::UserRole + 1, MarksRole, FlagsRole };

    explicit RowModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    /// Captions of the two columns ("From" and "To" until set), and the codes of their
    /// languages, which the checks judge by (empty: not known).
    void setColumnCaptions(const QString &from, const QString &to, const QString &fromCode,
                           const QString &toCode);
    QString columnCaption(int column) const;

    /// Replaces every row by rows made from the pane text's lines. Without preserveEmpty,
    /// blank lines make no row. Lines keep their spaces. All translations are dropped.
    void setRowsFromText(QStringView paneText, bool preserveEmpty);
    /// The same from lines: one row per line, blank ones only with preserveEmpty.
    void setRowsFromLines(const QStringList &lines, bool preserveEmpty);
    /// Replaces every row.
    void setRows(QList<Row> rows);
    void appendRow(const Row &row);
    void clear();

    const Row &row(int i) const { return m_rows.at(i); }
    QString source(int i) const { return m_rows.at(i).source; }
    QString translation(int i) const { return m_rows.at(i).translation; }
    const QList<Row> &rows() const { return m_rows; }

    /// Sets the translation and clears any error of the row.
    void setTranslation(int i, const QString &translation);
    void setSource(int i, const QString &source);
    /// Marks the row as failed with a message; its translation is left as it was.
    void setRowError(int i, const QString &message);
    QString rowError(int i) const { return m_errors.value(i); }
    /// Attaches a notice to a translated row (a glossary that could not be applied); it stays
    /// until the row's source or translation changes.
    void setRowNotice(int i, const QString &notice);
    QString rowNotice(int i) const { return m_notices.value(i); }
    bool hasErrors() const { return !m_errors.isEmpty(); }
    /// The marks of a cell, gravest first.
    RowMarks marks(int row, int column) const;

    /// Turns the quality checks on (every row with a translation is checked now) or off (every
    /// flag is dropped). Off until set.
    void setQualityChecks(bool on);
    bool qualityChecks() const { return m_checking; }
    /// The glossary of the "glossary" check (null: none); every translated row is checked
    /// again.
    void setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary);
    /// The checks of the present language pair, for text not yet stored (an editor's).
    const Quality::Checker &checker() const { return m_checker; }
    Quality::Flags rowFlags(int i) const { return m_flags.value(i); }
    int flaggedRowCount() const { return int(m_flags.size()); }
    /// The first flagged row after @p row (or before it), or -1 when there is none.
    int nextFlaggedRow(int row) const;
    int previousFlaggedRow(int row) const;

    /// The pane text rebuilt from the rows: the non-blank sources, each followed by a line
    /// break except the last.
    QString paneText() const;

    // The result list's commands. Row lists are ascending, without duplicates.

    /// What a copy command puts on the clipboard: for each row its source, a tab and its
    /// translation (or one side only), each line ending with CR LF.
    enum class CopySides { Both, SourceOnly, TranslationOnly };
    QString copyText(const QList<int> &rows, CopySides sides) const;
    /// Swaps source and translation of each row.
    void swapRows(const QList<int> &rows);
    /// Removes the rows; the errors of the rows kept stay with them.
    void removeRowList(const QList<int> &rows);

private:
    QList<Row> m_rows;
    void checkRow(int i);
    template <typename Value> static void shiftRows(QMap<int, Value> &map, int row, int count);

    QMap<int, QString> m_errors;       // sparse: failures are rare
    QMap<int, QString> m_notices;      // sparse too
    QMap<int, Quality::Flags> m_flags; // sparse too, and ordered for "next flagged row"
    Quality::Checker m_checker;
    std::shared_ptr<const Glossary::TermMatcher> m_glossary;
    bool m_checking = false;
    QString m_captions[2];
};

} // namespace Batch

// Rows hold only implicitly shared strings, so a growing list may move them as plain memory.
Q_DECLARE_TYPEINFO(Batch::Row, Q_RELOCATABLE_TYPE);
