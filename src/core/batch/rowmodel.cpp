/*
 * A two-column table model of source and translation rows. Each row's error, notice and quality
 * flags live in side maps keyed by row index, so every removal must shift or rebuild those keys,
 * and every whole-list replacement goes through setRows, which clears them. Flags come from a
 * Quality::Checker, rebuilt when the column languages change and fed the current glossary. The
 * checker runs only while quality checks are on. data() and marks() merge the three maps into
 * tooltips and graded marks. Bulk removal either removes runs of rows one by one or rebuilds the
 * list and its maps in one pass.
 */
#include "batch/rowmodel.h"

#include "batch/textlines.h"

namespace Batch {

RowModel::RowModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_captions{QStringLiteral("From"), QStringLiteral("To")} {}

int RowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant RowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Any column other than SourceColumn yields the translation.
        return index.column() == SourceColumn ? r.source : r.translation;
    case Qt::ToolTipRole:
    // An error is shown in both columns and takes precedence. A notice and flags appear only in
    // the translation column's tooltip, joined by a newline when both exist, for example
    // "notice\nflag text".
    case ErrorRole: {
        const auto it = m_errors.constFind(index.row());
        if (it != m_errors.constEnd())
            return *it;
        if (role == Qt::ToolTipRole && index.column() == TranslationColumn &&
            m_notices.contains(index.row())) {
            QString tip = m_notices.value(index.row());
            if (const Quality::Flags flags = m_flags.value(index.row()))
                tip += u'\n' + Quality::flagsText(flags);
            return tip;
        }
        if (role == Qt::ToolTipRole && index.column() == TranslationColumn)
            if (const Quality::Flags flags = m_flags.value(index.row()))
                return Quality::flagsText(flags);
        return {};
    }
    case MarksRole: {
        const RowMarks found = marks(index.row(), index.column());
        // An empty list comes back as a null QVariant, so a delegate can test validity instead of
        // unpacking a list.
        return found.isEmpty() ? QVariant() : QVariant::fromValue(found);
    }
    case FlagsRole:
        // value() gives empty flags for an unflagged row, so every row answers.
        return Quality::flagNames(m_flags.value(index.row()));
    default:
        return {};
    }
}

// Marks exist only for the translation column, in the order error, notice, flags; the gravest of
// them is what a list shows.
RowMarks RowModel::marks(int row, int column) const {
    if (column != TranslationColumn)
        return {};
    RowMarks found;
    if (const auto it = m_errors.constFind(row); it != m_errors.constEnd())
        found.append(RowMark{RowMark::Severity::Error, *it});
    if (const auto it = m_notices.constFind(row); it != m_notices.constEnd())
        found.append(RowMark{RowMark::Severity::Warning, *it});
    // Quality flags need a look, but the row holds a translation: a warning, not an error.
    if (const auto it = m_flags.constFind(row); it != m_flags.constEnd() && *it)
        found.append(RowMark{RowMark::Severity::Warning, Quality::flagsText(*it)});
    return found;
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool RowModel::removeRows(int row, int count, const QModelIndex &parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    // The maps are shifted between begin and end, so views that query after endRemoveRows see keys
    // matching the new rows.
    beginRemoveRows({}, row, row + count - 1);
    m_rows.remove(row, count);
    shiftRows(m_errors, row, count);
    shiftRows(m_notices, row, count);
    shiftRows(m_flags, row, count);
    endRemoveRows();
    return true;
}

// Keys below row stay, keys in the removed range are dropped, and keys after it move down by
// count. For example, with row 2 and count 3, key 1 stays, key 3 goes, and key 7 becomes 4.
template <typename Value> void RowModel::shiftRows(QMap<int, Value> &map, int row, int count) {
    if (map.isEmpty())
        return;
    QMap<int, Value> shifted;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() < row)
            shifted.insert(it.key(), it.value());
        else if (it.key() >= row + count)
            shifted.insert(it.key() - count, it.value());
    }
    map = std::move(shifted);
}

void RowModel::setColumnCaptions(const QString &from, const QString &to, const QString &fromCode,
                                 const QString &toCode) {
    // Unchanged captions return early. Otherwise the checker is rebuilt for the new language codes
    // and given the glossary again; existing flags are not recomputed here.
    if (m_captions[0] == from && m_captions[1] == to)
        return;
    m_captions[0] = from;
    m_captions[1] = to;
    m_checker = Quality::Checker(fromCode, toCode);
    m_checker.setGlossary(m_glossary);
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

QString RowModel::columnCaption(int column) const {
    return column >= 0 && column < 2 ? m_captions[column] : QString();
}

void RowModel::setRowsFromText(QStringView paneText, bool preserveEmpty) {
    // Counting first lets the list be allocated once: growing it by steps would copy it and
    // briefly hold two lists, which shows for panes of a million lines.
    qsizetype count = 0;
    forEachLine(paneText, [&](QStringView line) {
        // Blank lines are dropped unless preserveEmpty is set; both passes must apply the same
        // test so the count matches.
        if (preserveEmpty || !isBlank(line))
            ++count;
    });
    QList<Row> rows;
    rows.reserve(count);
    forEachLine(paneText, [&](QStringView line) {
        if (preserveEmpty || !isBlank(line))
            rows.append(Row{line.toString(), {}});
    });
    setRows(std::move(rows));
}

void RowModel::setRowsFromLines(const QStringList &lines, bool preserveEmpty) {
    QList<Row> rows;
    // The reservation is an upper bound: blank lines may be dropped.
    rows.reserve(lines.size());
    for (const QString &line : lines) {
        if (preserveEmpty || !isBlank(line))
            rows.append(Row{line, {}});
    }
    setRows(std::move(rows));
}

void RowModel::setRows(QList<Row> rows) {
    // A reset rather than row signals, because the maps' keys refer to the old rows and are
    // cleared with them.
    beginResetModel();
    m_rows = std::move(rows);
    m_errors.clear();
    m_notices.clear();
    m_flags.clear();
    endResetModel();
}

// An appended row is not checked and leaves the maps untouched.
void RowModel::appendRow(const Row &row) {
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void RowModel::clear() {
    setRows({});
}

void RowModel::setTranslation(int i, const QString &translation) {
    m_rows[i].translation = translation;
    // Precondition: i is a valid row. An error is shown in the source column too, so when one is
    // removed the changed range starts at the source column.
    const bool hadError = m_errors.remove(i) > 0;
    m_notices.remove(i);
    checkRow(i);
    const QModelIndex changed = index(i, TranslationColumn);
    emit dataChanged(hadError ? index(i, SourceColumn) : changed, changed);
}

void RowModel::setSource(int i, const QString &source) {
    m_rows[i].source = source;
    m_notices.remove(i);
    // A row not translated yet has nothing to check.
    if (m_rows.at(i).translation.isEmpty())
        m_flags.remove(i);
    else
        checkRow(i);
    emit dataChanged(index(i, SourceColumn), index(i, TranslationColumn));
}

void RowModel::setRowNotice(int i, const QString &notice) {
    // A new notice replaces the row's earlier one.
    m_notices.insert(i, notice);
    emit dataChanged(index(i, TranslationColumn), index(i, TranslationColumn));
}

void RowModel::setRowError(int i, const QString &message) {
    m_errors.insert(i, message);
    // The failure is what the row shows; flags of an older translation would mislead.
    m_flags.remove(i);
    emit dataChanged(index(i, SourceColumn), index(i, TranslationColumn));
}

void RowModel::checkRow(int i) {
    // With checks off, the row's flags are removed instead of computed.
    const Quality::Flags flags =
        m_checking ? m_checker.check(m_rows.at(i).source, m_rows.at(i).translation)
                   : Quality::Flags();
    if (flags)
        m_flags.insert(i, flags);
    else
        m_flags.remove(i);
}

void RowModel::setGlossary(std::shared_ptr<const Glossary::TermMatcher> glossary) {
    if (glossary == m_glossary)
        return;
    m_glossary = std::move(glossary);
    m_checker.setGlossary(m_glossary);
    if (m_checking) {
        // Resetting the flag lets setQualityChecks(true) pass its guard, clear the flags and check
        // every row against the new glossary.
        m_checking = false; // checks every row again
        setQualityChecks(true);
    }
}

void RowModel::setQualityChecks(bool on) {
    if (on == m_checking)
        return;
    m_checking = on;
    m_flags.clear();
    if (on) {
        for (int i = 0; i < m_rows.size(); ++i) {
            // Rows without a translation or with an error get no flags.
            if (!m_rows.at(i).translation.isEmpty() && !m_errors.contains(i))
                checkRow(i);
        }
    }
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, TranslationColumn),
                         index(int(m_rows.size()) - 1, TranslationColumn));
}

int RowModel::nextFlaggedRow(int row) const {
    // The first flagged row strictly after row, or -1. For example, with flags on rows {3, 8},
    // next(3) is 8 and next(8) is -1.
    const auto it = m_flags.upperBound(row);
    return it == m_flags.cend() ? -1 : it.key();
}

int RowModel::previousFlaggedRow(int row) const {
    // lowerBound finds the first key >= row, and stepping back gives the last flagged row before
    // it. With {3, 8}, previous(8) is 3 and previous(3) is -1.
    auto it = m_flags.lowerBound(row);
    if (it == m_flags.cbegin())
        return -1;
    return (--it).key();
}

QString RowModel::paneText() const {
    QString text;
    for (const Row &r : m_rows) {
        // Blank sources are left out. Lines are joined by '\n' with no trailing newline.
        if (isBlank(r.source))
            continue;
        if (!text.isEmpty())
            text += u'\n';
        text += r.source;
    }
    return text;
}

QString RowModel::copyText(const QList<int> &rows, CopySides sides) const {
    const bool left = sides != CopySides::TranslationOnly;
    const bool right = sides != CopySides::SourceOnly;
    // Sized first: a list of a million rows makes a text of tens of megabytes.
    qsizetype size = 0;
    for (int row : rows) {
        const Row &r = m_rows.at(row);
        // The 3 covers the tab and the "\r\n" each row may add. Every index in rows must be a
        // valid row.
        size += (left ? r.source.size() : 0) + (right ? r.translation.size() : 0) + 3;
    }
    QString text;
    text.reserve(size);
    for (int row : rows) {
        const Row &r = m_rows.at(row);
        if (left)
            text += r.source;
        if (left && right)
            text += u'\t';
        if (right)
            text += r.translation;
        // Every copied row, the last included, ends with "\r\n".
        text += u"\r\n";
    }
    return text;
}

void RowModel::swapRows(const QList<int> &rows) {
    for (int row : rows) {
        // The row is copied because setSource changes it before the old source is needed.
        const Row r = m_rows.at(row);
        setSource(row, r.translation);
        setTranslation(row, r.source);
        // The swapped row reads against the list's languages; checked so, every row would
        // be flagged.
        if (m_flags.remove(row) > 0)
            emit dataChanged(index(row, TranslationColumn), index(row, TranslationColumn));
    }
}

void RowModel::removeRowList(const QList<int> &rows) {
    // Runs of neighbouring rows, first row and length.
    QList<std::pair<int, int>> runs;
    for (int row : rows) {
        // Runs form only when rows are in ascending order. For example, [2, 3, 4, 9] gives runs
        // (2, 3) and (9, 1).
        if (!runs.isEmpty() && runs.last().first + runs.last().second == row)
            ++runs.last().second;
        else
            runs.append({row, 1});
    }
    // Few runs: removed one by one from the bottom up, so persistent indexes (open pair
    // editors, a run's rows in flight) follow their rows. Many scattered runs would each move
    // the whole tail of a long list; those rows are rebuilt in one pass instead.
    constexpr int maxRunsRemovedSingly = 64;
    if (runs.size() <= maxRunsRemovedSingly) {
        // Going from the last run to the first leaves the start indexes of the earlier runs valid.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run)
            removeRows(run->first, run->second);
        return;
    }
    QList<Row> kept;
    QMap<int, QString> errors;
    QMap<int, QString> notices;
    QMap<int, Quality::Flags> flags;
    kept.reserve(m_rows.size() - rows.size());
    auto selected = rows.cbegin();
    // selected walks rows in step with row, so this pass needs rows ascending and free of
    // duplicates.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (selected != rows.cend() && *selected == row) {
            ++selected;
            continue;
        }
        // Each kept row's marks are re-keyed to its new position, kept.size() before it is
        // appended.
        if (const auto error = m_errors.constFind(row); error != m_errors.constEnd())
            errors.insert(int(kept.size()), *error);
        if (const auto notice = m_notices.constFind(row); notice != m_notices.constEnd())
            notices.insert(int(kept.size()), *notice);
        if (const auto flag = m_flags.constFind(row); flag != m_flags.constEnd())
            flags.insert(int(kept.size()), *flag);
        kept.append(m_rows.at(row));
    }
    // setRows clears the three maps, so the re-keyed ones are assigned after it.
    setRows(std::move(kept));
    m_errors = std::move(errors);
    m_notices = std::move(notices);
    m_flags = std::move(flags);
}

} // namespace Batch
