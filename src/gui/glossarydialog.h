#pragma once

#include "glossary/glossarystore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Gui {

/// The glossary editor of one language pair: a table of source terms, target terms and two
/// ticks ("Do not translate", "Ignore case") to add to, edit, delete from, sort and search,
/// with CSV and TBX import and export. OK stores the table as the pair's glossary.
class GlossaryDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { SourceColumn, TargetColumn, KeepColumn, IgnoreCaseColumn };

    /// Opens on the pair's stored glossary. @p fromEntry and @p toEntry are language entries
    /// ("English [en]"). The dialog deletes itself on close.
    GlossaryDialog(const QString &fromEntry, const QString &toEntry,
                   const Glossary::GlossaryStore &store, QWidget *parent);

    QTableWidget *table() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }

    /// The table's entries as they would be stored: blank rows dropped, a source term given
    /// twice kept in its last row (@p notices say which). False when a row has a target term but
    /// no source term (@p problem names it; the row is selected).
    bool entries(Glossary::TermList *terms, QStringList *notices, QString *problem);
    /// Puts entries into the table, replacing it.
    void setEntries(const Glossary::TermList &terms);

public slots:
    void addEntry();
    void editEntry();
    void deleteEntries();
    void importFile();
    void exportFile();
    void accept() override;

private:
    /// entries(), with a warning box naming the problem when there is one.
    bool checkedEntries(Glossary::TermList *terms, QStringList *notices);
    void appendRow(const Glossary::Entry &entry);
    void filter(const QString &text);
    /// A tick of "Do not translate" greys the target term out.
    void onItemChanged(int row, int column);

    Glossary::GlossaryStore m_store;
    QString m_fromCode;
    QString m_toCode;
    QLineEdit *m_search = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace Gui
