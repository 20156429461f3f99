#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "workspacedescription.h"

class QAction;
class QComboBox;
class QFrame;
class QItemSelectionModel;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace Batch {
class RowModel;
}

namespace Gui {

class NoticeBar;

/// One engine's workspace: its settings panel, the language pair strip, the text pane and the
/// result list. The same class serves every engine; a WorkspaceDescription names the controls.
///
/// The result list shows the page's Batch::RowModel directly. The page is in text view (the
/// pane is shown) or in result view (the list is shown); a page starts in text view.
class WorkspacePage : public QWidget {
    Q_OBJECT
public:
    enum class CopyKind { Selected, LeftSide, RightSide, All };

    explicit WorkspacePage(WorkspaceDescription description, QWidget *parent = nullptr);
    ~WorkspacePage() override;

    const WorkspaceDescription &description() const { return m_description; }
    Engines::EngineId engine() const { return m_description.engine; }

    QComboBox *fromBox() const { return m_fromBox; }
    QComboBox *toBox() const { return m_toBox; }
    QToolButton *swapButton() const { return m_swapButton; }
    QPlainTextEdit *textPane() const { return m_textPane; }
    QTableView *resultView() const { return m_resultView; }
    Batch::RowModel *rows() const { return m_rows; }
    QItemSelectionModel *selectionModel() const;
    QFrame *settingsPanel() const { return m_settingsPanel; }
    QPushButton *helpButton() const { return m_helpButton; }
    /// News about this workspace above its language pair (where its keys are kept, why it
    /// has no languages); hidden while there is none.
    NoticeBar *noticeBar() const { return m_notice; }

    /// The selected language entries, as the boxes show them.
    QString fromEntry() const;
    QString toEntry() const;

    // --- settings fields -----------------------------------------------------------------

    /// The control of a settings field, by its object name or by its settings key.
    QWidget *fieldByName(const QString &objectName) const;
    QWidget *fieldByKey(const QString &key) const;
    /// The push button beside a field (the Python folder's "Change..."), by object name.
    QPushButton *fieldButton(const QString &objectName) const;
    /// The current value of the field bound to a key, as typed (spin fields as decimal text).
    QString fieldValue(const QString &key) const;
    /// Every settings field's value by its key.
    QHash<QString, QString> fieldValues() const;
    /// Sets a field as the user would: its change is stored at once.
    void setFieldValue(const QString &key, const QString &value);
    /// Sets a field from the stored settings without writing it back.
    void restoreFieldValue(const QString &key, const QString &value);
    /// Selects language entries by position without storing them or touching the captions
    /// (start-up restore, the command line). A position out of range leaves that box alone.
    void selectLanguages(int fromIndex, int toIndex);
    /// Replaces the entries of the language boxes (engines whose lists are found at run time).
    void setLanguageEntries(const QStringList &fromEntries, const QStringList &toEntries);
    /// The To entries that go with a From entry (an engine with installed pairs only).
    using TargetFilter = std::function<QStringList(const QString &fromEntry)>;
    /// From now on the To box offers only the targets of the chosen From entry, and the swap
    /// button is enabled only when the reverse pair is offered too. A To entry selected by
    /// selectLanguages() that the filter would hide is still shown (the run then explains).
    void setTargetFilter(TargetFilter filter);
    void setSettingsPanelVisible(bool visible);
    /// Gives the focus to the engine's key field (the credentials prompt).
    void focusKeyField();

    // --- views and rows ------------------------------------------------------------------

    bool isResultView() const { return m_resultViewShown; }
    void showResultView();
    void showTextView();
    /// Gives the keyboard focus to the view shown: the text pane or the result list.
    void focusView();
    /// Replaces all rows by rows made from the pane's lines; every translation is dropped.
    void rebuildRowsFromPane(bool preserveEmptyLines);
    /// Replaces the pane's text by the non-blank sources of the rows.
    void rebuildPaneFromRows();
    /// Column captions from the language boxes.
    void updateColumnCaptions();
    /// Empties the pane and the rows; views, languages and settings stay.
    void clear();

    // --- what the window shows of this workspace -----------------------------------------

    /// The status bar's two texts while this workspace is in front (MainWindow sets them).
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString &text);
    /// The files the pane's lines were loaded from, in load order; empty when typed.
    QStringList sourceFiles() const { return m_sourceFiles; }
    void setSourceFiles(const QStringList &paths) { m_sourceFiles = paths; }

    // --- result-list commands ------------------------------------------------------------

    /// Selected row numbers in row order.
    QList<int> selectedRows() const;
    /// The first selected row, or -1.
    int currentRow() const;
    /// The clipboard text of a copy command: one line per row, each ended by CR LF.
    QString copyText(CopyKind kind) const;
    void swapSelectedRows();
    void deleteSelectedRows();
    void deleteAllRows();
    void selectAllRows();

public slots:
    /// Exchanges the two languages and stores both, as the swap button does. Does nothing when
    /// either entry has no counterpart in the other list (the OpenAI "Auto Detect").
    void swapLanguages();

signals:
    /// The user chose a language (the entry is stored and the captions are fresh).
    void fromLanguageChosen(const QString &entry);
    void toLanguageChosen(const QString &entry);
    /// A double-click on the result list.
    void editRequested();
    /// The panel's help button.
    void helpRequested();
    /// The value of a settings field changed, by the user or by code.
    void fieldChanged(const QString &key, const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FieldControls {
        SettingsFieldDescription description;
        QWidget *control = nullptr;
        QLabel *sideLabel = nullptr;
        QPushButton *button = nullptr;
    };

    void buildSettingsPanel();
    QWidget *buildField(FieldControls &field);
    void buildLanguageStrip(QWidget *strip);
    void buildTextPane();
    void buildResultView();
    /// Sizes the source column to its content, leaving the rest to the translation column.
    void fitColumns();
    void onFieldEdited(const FieldControls &field, const QString &value);
    void applyTargetFilter();
    void updateSwapButton();
    void onFromChosen();
    void onToChosen();
    void store(const QString &key, const QString &value, bool secret);
    const FieldControls *fieldFor(const QString &key) const;
    void setControlValue(const FieldControls &field, const QString &value);

    WorkspaceDescription m_description;
    QFrame *m_settingsPanel = nullptr;
    QPushButton *m_helpButton = nullptr;
    NoticeBar *m_notice = nullptr;
    QComboBox *m_fromBox = nullptr;
    QComboBox *m_toBox = nullptr;
    QToolButton *m_swapButton = nullptr;
    QPlainTextEdit *m_textPane = nullptr;
    QMenu *m_paneMenu = nullptr;
    QTableView *m_resultView = nullptr;
    Batch::RowModel *m_rows = nullptr;
    QList<FieldControls> m_fields;
    QTimer *m_fitTimer = nullptr;
    TargetFilter m_targets;
    QString m_statusTexts[2];
    QStringList m_sourceFiles;
    bool m_resultViewShown = false;
    bool m_restoring = false;
    bool m_fittingColumns = false;
    bool m_columnsSetByUser = false;
};

} // namespace Gui
