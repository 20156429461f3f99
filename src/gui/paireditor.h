#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>

class QLabel;
class QPushButton;

namespace Gui {

class MarkedTextEdit;
class WorkspacePage;

/// The modeless editor of one result pair. It writes back into the list and the row it was
/// opened from, whatever the selection is by then; when that row is gone it says so and stays
/// open, so the user's text is not lost.
class PairEditor : public QDialog {
    Q_OBJECT
public:
    /// Opens an editor on a row of the page's result list. The editor deletes itself on close.
    PairEditor(WorkspacePage *page, int row, QWidget *parent);

    /// The fields show inline codes as boxes that are deleted whole.
    MarkedTextEdit *sourceField() const { return m_sourceField; }
    MarkedTextEdit *translationField() const { return m_translationField; }
    /// The quality flags of the pair as it stands in the fields; hidden when there are none.
    QLabel *flagsLabel() const { return m_flagsLabel; }
    /// The row this editor writes to, or -1 when it is no longer in the list.
    int targetRow() const;

public slots:
    void accept() override;

private:
    void recheck();

    QPointer<WorkspacePage> m_page;
    QPersistentModelIndex m_row;
    QLabel *m_sourceLabel = nullptr;
    QLabel *m_translationLabel = nullptr;
    MarkedTextEdit *m_sourceField = nullptr;
    MarkedTextEdit *m_translationField = nullptr;
    QLabel *m_flagsLabel = nullptr;
};

} // namespace Gui
