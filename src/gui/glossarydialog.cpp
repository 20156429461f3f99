/*
 * Edits one language pair's glossary in a four-column table laid out as the Column enum: source
 * term, target term, and the "Do not translate" and "Ignore case" ticks. The constructor loads the
 * pair from the store, and setEntries fills the table one appendRow at a time, then reapplies the
 * search filter. In the other direction, entries() turns the table back into a TermList, checking
 * it and reporting duplicates. checkedEntries wraps entries() for import, export and OK, so each
 * of them refuses to go on while a row is invalid. onItemChanged keeps a row's target cell in step
 * with its keep tick.
 */
#include "glossarydialog.h"

#include "engines/languageentry.h"
#include "filedialogs.h"
#include "glossary/glossaryfile.h"
#include "localisation/interfacetexts.h"
#include "messagebox.h"
#include "screenfit.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Gui {

namespace {

QString text(const char *key) {
    return Localisation::tr(QString::fromLatin1(key));
}

// With auto-default off, a side button that has focus does not take over the Enter key.
QPushButton *makeButton(const char *name, const char *key, QWidget *parent) {
    auto *button = new QPushButton(text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Terms sort as people read them: letter case only breaks ties.
class TermItem : public QTableWidgetItem {
public:
    explicit TermItem(const QString &text)
        : QTableWidgetItem(text) {}
    // Example: "apple" sorts before "Banana" because case is ignored first. "Apple" and "apple"
    // tie there, so the plain comparison decides, and 'A' (65) below 'a' (97) puts "Apple" first.
    bool operator<(const QTableWidgetItem &other) const override {
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }
};

// A tick cell is checkable but not editable, so its only state is the check mark.
QTableWidgetItem *tickItem(bool ticked) {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A missing item counts as unticked.
bool ticked(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

// A missing cell reads as an empty string.
QString cellText(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

const QStringList &fileFilters() {
    static const QStringList filters{QStringLiteral("CSV File (*.csv)"),
                                     QStringLiteral("TBX File (*.tbx)")};
    return filters;
}

} // namespace

// Only the language codes are kept, for loading, saving and file reading; the entries' display
// names are used just for the title.
GlossaryDialog::GlossaryDialog(const QString &fromEntry, const QString &toEntry,
                               const Glossary::GlossaryStore &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_fromCode(Engines::languageCodeOf(fromEntry))
    , m_toCode(Engines::languageCodeOf(toEntry)) {
    setObjectName(QStringLiteral("GlossaryDialog1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text("Glossary") + QStringLiteral(": ") + Engines::languageNameOf(fromEntry) +
                   QStringLiteral(" \u2192 ") + Engines::languageNameOf(toEntry));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("GlossarySearch1"));
    m_search->setPlaceholderText(text("Search"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, &GlossaryDialog::filter);

    // The four columns must stay in the order of the Column enum, which every lookup in this file
    // uses as an index.
    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("GlossaryTable1"));
    m_table->setHorizontalHeaderLabels(
        {text("Source term"), text("Target term"), text("Do not translate"), text("Ignore case")});
    m_table->horizontalHeader()->setSectionResizeMode(SourceColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(TargetColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(KeepColumn, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(IgnoreCaseColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Sorted when a header is clicked, not live: a row must not jump away while it is typed in.
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    // Indicator -1 means no column starts sorted, so the rows keep the order in which they were
    // stored.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_table->sortItems(column, order); });
    // Both appendRow and onItemChanged block the table's signals while they set cells, so their
    // own writes do not come back through this slot.
    connect(m_table, &QTableWidget::cellChanged, this, &GlossaryDialog::onItemChanged);

    m_add = makeButton("GlossaryAdd1", "&Add", this);
    m_edit = makeButton("GlossaryEdit1", "&Edit", this);
    m_delete = makeButton("GlossaryDelete1", "&Delete", this);
    m_import = makeButton("GlossaryImport1", "&Import...", this);
    m_export = makeButton("GlossaryExport1", "E&xport...", this);
    connect(m_add, &QPushButton::clicked, this, &GlossaryDialog::addEntry);
    connect(m_edit, &QPushButton::clicked, this, &GlossaryDialog::editEntry);
    connect(m_delete, &QPushButton::clicked, this, &GlossaryDialog::deleteEntries);
    connect(m_import, &QPushButton::clicked, this, &GlossaryDialog::importFile);
    connect(m_export, &QPushButton::clicked, this, &GlossaryDialog::exportFile);

    // OK goes to the overridden accept(), which validates and saves before it closes the dialog.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("GlossaryButtons1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GlossaryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GlossaryDialog::reject);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete})
        side->addWidget(b);
    side->addSpacing(12);
    side->addWidget(m_import);
    side->addWidget(m_export);
    side->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_table, 1);
    middle->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    // Wide enough that the two term columns keep room beside the check columns, whose
    // captions run long in some languages; a smaller screen gets a smaller editor, whose
    // table scrolls, with every button in reach.
    fitToScreen(this, QSize(900, 520));

    // On a failed load the warning is shown, but the table is still filled from whatever terms the
    // result holds.
    const Glossary::GlossaryFile::Result stored = m_store.load(m_fromCode, m_toCode);
    if (!stored.ok())
        showWarning(this, text("Glossary"), stored.error);
    setEntries(stored.terms);
}

// Signals are blocked so that each setItem does not fire cellChanged; the final explicit
// onItemChanged call applies the keep state once instead.
void GlossaryDialog::appendRow(const Glossary::Entry &entry) {
    const QSignalBlocker blocker(m_table);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, SourceColumn, new TermItem(entry.source));
    m_table->setItem(row, TargetColumn,
                     new TermItem(entry.keepsSource() ? QString() : entry.target));
    m_table->setItem(row, KeepColumn, tickItem(entry.keepsSource() && !entry.source.isEmpty()));
    m_table->setItem(row, IgnoreCaseColumn, tickItem(entry.ignoreCase));
    onItemChanged(row, SourceColumn); // greys a kept term's target out
}

void GlossaryDialog::setEntries(const Glossary::TermList &terms) {
    m_table->setRowCount(0);
    for (const Glossary::Entry &e : terms.entries())
        appendRow(e);
    // Reapplies the current search so that the new rows are hidden or shown like the others.
    filter(m_search->text());
}

// Example: ticking keep on a row whose source is "API" sets the target to "API", greyed out and
// read-only. Unticking it clears the target. Editing the source of a kept row makes the target
// follow, while editing the source of an unkept row leaves the target text alone.
void GlossaryDialog::onItemChanged(int row, int column) {
    if (column != KeepColumn && column != SourceColumn)
        return;
    QTableWidgetItem *target = m_table->item(row, TargetColumn);
    if (!target)
        return;
    // Setting the target text would otherwise emit cellChanged again.
    const QSignalBlocker blocker(m_table);
    const bool keep = ticked(m_table, row, KeepColumn);
    // A kept term has no target of its own: the cell shows the term, greyed, and is read-only.
    target->setFlags(keep ? Qt::ItemIsSelectable
                          : Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    if (keep)
        target->setText(cellText(m_table, row, SourceColumn));
    else if (column == KeepColumn)
        target->setText(QString());
}

void GlossaryDialog::filter(const QString &search) {
    // An empty or whitespace-only search shows every row. A kept row's target holds its source
    // text, so such a row matches on either column.
    const QString needle = search.trimmed();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const bool shown =
            needle.isEmpty() ||
            cellText(m_table, row, SourceColumn).contains(needle, Qt::CaseInsensitive) ||
            cellText(m_table, row, TargetColumn).contains(needle, Qt::CaseInsensitive);
        m_table->setRowHidden(row, !shown);
    }
}

void GlossaryDialog::addEntry() {
    // Clearing the search first reruns filter and shows every row, so the new row cannot start out
    // hidden.
    m_search->clear();
    appendRow({});
    const int row = m_table->rowCount() - 1;
    m_table->setCurrentCell(row, SourceColumn);
    m_table->editItem(m_table->item(row, SourceColumn));
}

void GlossaryDialog::editEntry() {
    int row = m_table->currentRow();
    if (row < 0)
        return;
    int column = m_table->currentColumn();
    // Falls back to the source term unless the target cell is current and editable, because a kept
    // row's target cannot be edited.
    if (column != TargetColumn || ticked(m_table, row, KeepColumn))
        column = SourceColumn;
    m_table->editItem(m_table->item(row, column));
}

void GlossaryDialog::deleteEntries() {
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && m_table->currentRow() >= 0)
        rows.append(m_table->currentRow());
    // Rows are removed from the highest index down so that each removal leaves the indices still
    // to be removed unchanged; for example, with rows 2 and 5, row 5 goes first.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : std::as_const(rows))
        m_table->removeRow(row);
}

bool GlossaryDialog::entries(Glossary::TermList *terms, QStringList *notices, QString *problem) {
    terms->clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        Glossary::Entry e;
        e.source = cellText(m_table, row, SourceColumn).trimmed();
        // A kept row stores an empty target, and only the source is trimmed.
        e.target =
            ticked(m_table, row, KeepColumn) ? QString() : cellText(m_table, row, TargetColumn);
        e.ignoreCase = ticked(m_table, row, IgnoreCaseColumn);
        if (e.source.isEmpty()) {
            if (e.target.trimmed().isEmpty())
                continue; // a row left blank
            // The row is unhidden before it is selected, so that a search filter cannot hide the
            // row the message names.
            m_table->setRowHidden(row, false);
            m_table->selectRow(row);
            *problem = text("Row %1 has a target term but no source term.").arg(row + 1);
            return false;
        }
        QList<Glossary::TermList::Replaced> replaced;
        // The table row index is passed so that a replaced entry can report where it came from.
        // Example: "cat" at indexes 0 and 3 gives "rows 1 and 4; row 4 is kept".
        terms->add(std::move(e), row, &replaced);
        for (const Glossary::TermList::Replaced &earlier : std::as_const(replaced))
            notices->append(text("\"%1\" is in rows %2 and %3; row %3 is kept.")
                                .arg(earlier.source)
                                .arg(earlier.from + 1)
                                .arg(row + 1));
    }
    return true;
}

void GlossaryDialog::importFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.objectName = QStringLiteral("GlossaryImportDialog1");
    request.filters = fileFilters();
    const FileDialogAnswer answer = runFileDialog(this, request);
    if (answer.files.isEmpty())
        return;
    Glossary::TermList terms;
    QStringList notices;
    // An invalid table stops the import before any file is read.
    if (!checkedEntries(&terms, &notices))
        return;
    notices.clear(); // the table's own duplicates are told when it is stored
    int imported = 0;
    // Files are read in order, and the first one that fails stops the import with a warning. The
    // table is left unchanged then, because setEntries is never reached.
    for (const QString &path : answer.files) {
        const Glossary::GlossaryFile::Result read =
            Glossary::GlossaryFile::read(path, m_fromCode, m_toCode);
        if (!read.ok()) {
            showWarning(this, text("Glossary"), read.error);
            return;
        }
        notices += read.notices;
        for (const Glossary::Entry &e : read.terms.entries()) {
            // An imported entry replaces the table's entry of the same term.
            if (terms.add(e) == Glossary::TermList::Added::Replaced)
                notices.append(
                    text("\"%1\" was in the glossary already; the imported entry replaces it.")
                        .arg(e.source));
            // Every entry read counts, replacements included; for example, files of 3 and 2
            // entries give "5 entries imported."
            ++imported;
        }
    }
    // Rebuilding the table from the merged list also collapses any duplicates the table itself
    // held.
    setEntries(terms);
    notices.prepend(imported == 1 ? text("1 entry imported.")
                                  : text("%1 entries imported.").arg(imported));
    showInformation(this, text("Glossary"), notices.join(u'\n'));
}

bool GlossaryDialog::checkedEntries(Glossary::TermList *terms, QStringList *notices) {
    QString problem;
    if (entries(terms, notices, &problem))
        return true;
    showWarning(this, text("Glossary"), problem);
    return false;
}

void GlossaryDialog::exportFile() {
    Glossary::TermList terms;
    QStringList notices;
    // The table is checked before the save dialog appears. Its duplicate notices are dropped, and
    // only the first chosen path is written.
    if (!checkedEntries(&terms, &notices))
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.objectName = QStringLiteral("GlossaryExportDialog1");
    request.filters = fileFilters();
    request.defaultSuffix = QStringLiteral("csv");
    const FileDialogAnswer answer = runFileDialog(this, request);
    if (answer.files.isEmpty())
        return;
    QString error;
    if (!Glossary::GlossaryFile::write(answer.files.constFirst(), terms, m_fromCode, m_toCode,
                                       &error))
        showWarning(this, text("Glossary"), error);
}

void GlossaryDialog::accept() {
    Glossary::TermList terms;
    QStringList notices;
    if (!checkedEntries(&terms, &notices))
        return;
    QString error;
    // On a failed save the warning is shown and the dialog stays open, so no edits are lost.
    if (!m_store.save(m_fromCode, m_toCode, terms, &error)) {
        showWarning(this, text("Glossary"), error);
        return;
    }
    // The duplicate notices are shown only after a successful save, just before the dialog closes.
    if (!notices.isEmpty())
        showInformation(this, text("Glossary"), notices.join(u'\n'));
    QDialog::accept();
}

} // namespace Gui
