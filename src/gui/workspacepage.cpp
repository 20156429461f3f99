/*
 * Builds and runs one engine's workspace page from a WorkspaceDescription. The page has a hidden
 * settings panel whose controls are made according to each field's kind, a notice bar, a From/To
 * language strip with a swap button, and a text pane that alternates with a table of result rows.
 * The user's edits in the fields and language boxes are written through store() and announced by
 * signals, while values put in by restoreFieldValue() or entries selected by code are not stored.
 * An optional target filter narrows the To list to the From entry and decides when a swap is
 * allowed. A single-shot timer fits the table's source column to its content until the user
 * resizes that column.
 */
#include "workspacepage.h"

#include "engines/languageentry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

#include "batch/rowmodel.h"
#include "batch/textlines.h"
#include "icons.h"
#include "noticebar.h"
#include "resultlistdelegate.h"
#include "settingwriter.h"

namespace Gui {

namespace {

using Kind = SettingsFieldDescription::Kind;

// The strip holds two rows, From and To, at this fixed height, so the pane below takes all the
// remaining height.
constexpr int languageStripHeight = 56;
// The swap button is square and spans both rows of the strip.
constexpr int swapButtonSize = 30;
// Rows measured when the columns fit their content: the visible ones and this many more, so
// that fitting costs the same for ten rows and a million.
constexpr int measuredRows = 200;

// An editable box shows a listed choice as that entry (so the arrow keys move on from it)
// and any other text as typed.
void selectChoice(QComboBox *box, const QString &text) {
    // findText matches the whole text exactly, so for a box listing "fast" and "slow", "fast"
    // selects index 0, while "faster" goes into the edit field with the index unchanged.
    const int at = box->findText(text);
    if (at >= 0)
        box->setCurrentIndex(at);
    else
        box->setEditText(text);
}

// Only the exact text "ON" counts as checked when a Check field is built or set, so any other
// stored text reads as unchecked.
QString onOff(bool on) {
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// Lets a QScopedValueRollback-like guard mark programmatic changes that must not be stored.
class RestoreGuard {
public:
    // The flag stays set while the guard lives, and the destructor puts back whatever value it
    // had, so a nested guard leaves it set until the outer one ends.
    explicit RestoreGuard(bool &flag)
        : m_flag(flag)
        , m_previous(flag) {
        m_flag = true;
    }
    ~RestoreGuard() { m_flag = m_previous; }
    // Copying is deleted so that only one guard restores a given flag.
    RestoreGuard(const RestoreGuard &) = delete;
    RestoreGuard &operator=(const RestoreGuard &) = delete;

private:
    bool &m_flag;
    bool m_previous;
};

} // namespace

// m_rows is made in the initialiser list because buildResultView sets it as the table's model, and
// widgets are added top to bottom in the order built here.
WorkspacePage::WorkspacePage(WorkspaceDescription description, QWidget *parent)
    : QWidget(parent)
    , m_description(std::move(description))
    , m_rows(new Batch::RowModel(this)) {
    setObjectName(m_description.pageObjectName);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    buildSettingsPanel();
    layout->addWidget(m_settingsPanel);
    m_notice = new NoticeBar(this);
    m_notice->setObjectName(m_description.pageObjectName + QStringLiteral("Notice"));
    layout->addWidget(m_notice);

    auto *strip = new QWidget(this);
    buildLanguageStrip(strip);
    layout->addWidget(strip);

    buildTextPane();
    buildResultView();
    // Both views get the same stretch, but only one is shown at a time; the text pane starts shown
    // and is the focus proxy, so focusing the page focuses the pane.
    layout->addWidget(m_textPane, 1);
    layout->addWidget(m_resultView, 1);
    m_resultView->hide();
    setFocusProxy(m_textPane);
}

WorkspacePage::~WorkspacePage() = default;

QItemSelectionModel *WorkspacePage::selectionModel() const {
    return m_resultView->selectionModel();
}

QString WorkspacePage::fromEntry() const {
    return m_fromBox->currentText();
}

QString WorkspacePage::toEntry() const {
    return m_toBox->currentText();
}

// --- building ---------------------------------------------------------------------------------

void WorkspacePage::buildSettingsPanel() {
    m_settingsPanel = new QFrame(this);
    m_settingsPanel->setObjectName(m_description.panelObjectName);
    m_settingsPanel->setFrameShape(QFrame::StyledPanel);
    m_settingsPanel->setAutoFillBackground(true);

    auto *outer = new QHBoxLayout(m_settingsPanel);
    outer->setContentsMargins(10, 8, 10, 8);
    outer->setSpacing(12);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *title = new QLabel(m_description.panelTitle, m_settingsPanel);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);

    // The lambdas in buildField keep references to these elements, so every entry is appended
    // before any control is built, and m_fields must not change size afterwards or those
    // references would no longer point into the list.
    for (const SettingsFieldDescription &fieldDescription : m_description.fields)
        m_fields.append(FieldControls{fieldDescription, nullptr, nullptr, nullptr});

    if (m_description.panelLayout == WorkspaceDescription::PanelLayout::Form) {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(4);
        int row = 0;
        for (FieldControls &field : m_fields) {
            auto *caption = new QLabel(field.description.caption, m_settingsPanel);
            QWidget *control = buildField(field);
            caption->setBuddy(control);
            grid->addWidget(caption, row, 0);
            grid->addWidget(control, row, 1);
            if (field.sideLabel)
                grid->addWidget(field.sideLabel, row, 2);
            if (field.button)
                grid->addWidget(field.button, row, 2);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        // The third column keeps at least 90 pixels, so the fields line up whether or not a row
        // has a side label or a button.
        grid->setColumnMinimumWidth(2, 90);
        column->addLayout(grid);
    } else {
        for (FieldControls &field : m_fields) {
            // A check box carries its caption as its own text, so in the stacked layout it gets no
            // separate caption and no row for side widgets.
            if (field.description.kind != Kind::Check) {
                auto *caption = new QLabel(field.description.caption, m_settingsPanel);
                column->addWidget(caption);
                QWidget *control = buildField(field);
                caption->setBuddy(control);
                auto *row = new QHBoxLayout;
                row->addWidget(control, 1);
                if (field.sideLabel)
                    row->addWidget(field.sideLabel);
                if (field.button)
                    row->addWidget(field.button);
                column->addLayout(row);
            } else {
                column->addWidget(buildField(field));
            }
        }
    }
    column->addStretch(1);
    outer->addLayout(column, 1);

    m_helpButton =
        new QPushButton(themedIcon(QStringLiteral("help-browser"), QStringLiteral("help")),
                        m_description.helpButtonCaption, m_settingsPanel);
    m_helpButton->setObjectName(m_description.helpButtonObjectName);
    // The button only emits helpRequested; what help is shown is up to the receiver.
    connect(m_helpButton, &QPushButton::clicked, this, &WorkspacePage::helpRequested);
    outer->addWidget(m_helpButton, 0, Qt::AlignTop);

    // The panel starts hidden until setSettingsPanelVisible shows it.
    m_settingsPanel->hide();
}

// Makes the control for one field and connects its change signal to onFieldEdited. Each control
// passes on the same text that fieldValue returns for its kind. The control, side label and button
// are recorded in the entry.
QWidget *WorkspacePage::buildField(FieldControls &field) {
    const SettingsFieldDescription &d = field.description;
    QWidget *control = nullptr;

    switch (d.kind) {
    case Kind::Text:
    case Kind::Secret: {
        auto *edit = new QLineEdit(d.defaultText, m_settingsPanel);
        if (d.kind == Kind::Secret) {
            edit->setEchoMode(QLineEdit::Password);
            // Keys stay masked unless the user asks to see the one in this field.
            QAction *reveal =
                edit->addAction(bundledIcon(QStringLiteral("reveal")), QLineEdit::TrailingPosition);
            reveal->setObjectName(d.objectName + QStringLiteral("Reveal"));
            reveal->setCheckable(true);
            reveal->setToolTip(QStringLiteral("Show the key"));
            connect(reveal, &QAction::toggled, edit, [edit, reveal](bool shown) {
                edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
                reveal->setToolTip(shown ? QStringLiteral("Hide the key")
                                         : QStringLiteral("Show the key"));
            });
        }
        // textChanged also fires for setText called from code, so setControlValue reaches
        // onFieldEdited too, and m_restoring decides there whether the value is stored.
        connect(edit, &QLineEdit::textChanged, this,
                [this, &field](const QString &text) { onFieldEdited(field, text); });
        control = edit;
        break;
    }
    case Kind::Choice: {
        auto *box = new QComboBox(m_settingsPanel);
        box->setEditable(true);
        // NoInsert keeps typed text out of the list, so the list stays the described choices while
        // the typed text is still the value.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(d.choices);
        selectChoice(box, d.defaultText);
        connect(box, &QComboBox::currentTextChanged, this,
                [this, &field](const QString &text) { onFieldEdited(field, text); });
        control = box;
        break;
    }
    case Kind::List: {
        // Each choice shows its words and keeps its stored value ("more") as its data.
        auto *box = new QComboBox(m_settingsPanel);
        // Where choiceLabels is shorter, the remaining choices show their stored value. For
        // example, choices {"more", "less"} with labels {"More formal"} show "More formal" and
        // "less".
        for (qsizetype i = 0; i < d.choices.size(); ++i)
            box->addItem(i < d.choiceLabels.size() ? d.choiceLabels.at(i) : d.choices.at(i),
                         d.choices.at(i));
        // findData looks up the stored value; a default that is not among the choices gives -1,
        // which max turns into the first choice.
        box->setCurrentIndex(std::max(0, box->findData(d.defaultText)));
        // The value passed on is the item's data, not its label, which matches what fieldValue
        // returns for List fields.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, &field, box] { onFieldEdited(field, box->currentData().toString()); });
        control = box;
        break;
    }
    case Kind::Number: {
        auto *spin = new QSpinBox(m_settingsPanel);
        spin->setRange(d.minimum, d.maximum);
        spin->setValue(d.defaultValue);
        // The side label is refreshed on every change, including values set from code, before the
        // value is passed on.
        connect(spin, &QSpinBox::valueChanged, this, [this, &field](int value) {
            if (field.sideLabel && field.description.sideLabelText)
                field.sideLabel->setText(field.description.sideLabelText(value));
            onFieldEdited(field, QString::number(value));
        });
        control = spin;
        break;
    }
    case Kind::Check: {
        auto *check = new QCheckBox(d.caption, m_settingsPanel);
        check->setChecked(d.defaultText == QStringLiteral("ON"));
        connect(check, &QCheckBox::toggled, this,
                [this, &field](bool on) { onFieldEdited(field, onOff(on)); });
        control = check;
        break;
    }
    }

    control->setObjectName(d.objectName);
    if (!d.hint.isEmpty())
        control->setToolTip(d.hint);
    field.control = control;

    // A side label and a button are made only when their object names are described; otherwise the
    // pointers stay null, which both layouts test.
    if (!d.sideLabelObjectName.isEmpty()) {
        field.sideLabel = new QLabel(d.sideLabelInitialText, m_settingsPanel);
        field.sideLabel->setObjectName(d.sideLabelObjectName);
        if (!d.sideLabelHint.isEmpty())
            field.sideLabel->setToolTip(d.sideLabelHint);
    }
    if (!d.buttonObjectName.isEmpty()) {
        // The button is created here but left unconnected; fieldButton lets its owner find it by
        // object name.
        field.button = new QPushButton(d.buttonCaption, m_settingsPanel);
        field.button->setObjectName(d.buttonObjectName);
    }
    return control;
}

// The From and To boxes sit in a two-row grid with the swap button spanning both rows in the third
// column; the empty fourth column takes the spare width.
void WorkspacePage::buildLanguageStrip(QWidget *strip) {
    strip->setFixedHeight(languageStripHeight);
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);

    auto makeBox = [this, strip](const QString &name, const QStringList &entries, int index) {
        auto *box = new QComboBox(strip);
        box->setObjectName(name);
        box->setEditable(false);
        box->setMaxVisibleItems(20);
        box->setMinimumContentsLength(24);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->addItems(entries);
        // An out-of-range default index leaves the box where addItems put it: on the first entry,
        // or on none for an empty list.
        if (index >= 0 && index < box->count())
            box->setCurrentIndex(index);
        // An engine whose languages are still to come says so instead of showing nothing.
        box->setPlaceholderText(QStringLiteral("(no languages)"));
        Q_UNUSED(this);
        return box;
    };
    m_fromBox = makeBox(m_description.fromBoxObjectName, m_description.fromEntries,
                        m_description.defaultFromIndex);
    m_toBox = makeBox(m_description.toBoxObjectName, m_description.toEntries,
                      m_description.defaultToIndex);

    auto *fromLabel = new QLabel(QStringLiteral("From:"), strip);
    auto *toLabel = new QLabel(QStringLiteral("To:"), strip);
    fromLabel->setBuddy(m_fromBox);
    toLabel->setBuddy(m_toBox);

    m_swapButton = new QToolButton(strip);
    m_swapButton->setObjectName(m_description.swapButtonObjectName);
    m_swapButton->setFixedSize(swapButtonSize, swapButtonSize);
    m_swapButton->setIcon(bundledIcon(QStringLiteral("swap")));
    m_swapButton->setIconSize(QSize(20, 20));
    m_swapButton->setToolTip(QStringLiteral("Swap languages"));
    m_swapButton->setAutoRaise(false);

    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_fromBox, 0, 1);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_toBox, 1, 1);
    grid->addWidget(m_swapButton, 0, 2, 2, 1, Qt::AlignVCenter);
    grid->setColumnStretch(3, 1);

    // Only a choice of the user is stored; entries selected by code are not.
    connect(m_fromBox, &QComboBox::activated, this, &WorkspacePage::onFromChosen);
    // Any change of the From entry, by the user or by code, refilters the To list, so the To list
    // follows From whichever way From changed.
    connect(m_fromBox, &QComboBox::currentIndexChanged, this, &WorkspacePage::applyTargetFilter);
    // The swap button depends on both entries, so it is recomputed whenever To changes;
    // applyTargetFilter recomputes it for changes in From.
    connect(m_toBox, &QComboBox::currentIndexChanged, this, &WorkspacePage::updateSwapButton);
    connect(m_toBox, &QComboBox::activated, this, &WorkspacePage::onToChosen);
    connect(m_swapButton, &QToolButton::clicked, this, &WorkspacePage::swapLanguages);
}

void WorkspacePage::buildTextPane() {
    m_textPane = new QPlainTextEdit(this);
    m_textPane->setObjectName(m_description.textPaneObjectName);
    m_textPane->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_textPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_textPane->setPlainText(QStringLiteral("Hello.\nGood morning!\nWhat is your name?"));

    m_paneMenu = new QMenu(m_textPane);
    m_paneMenu->setObjectName(m_description.paneMenuObjectName);
    const QStringList &names = m_description.paneMenuItemObjectNames;
    // Object names are assigned by position in paneMenuItemObjectNames, so if that list is
    // shorter, the later actions stay unnamed. Each connection uses the pane as its context.
    auto add = [this, &names](int i, const QString &caption, auto &&slot) {
        QAction *action = m_paneMenu->addAction(caption);
        if (i < names.size())
            action->setObjectName(names.at(i));
        connect(action, &QAction::triggered, m_textPane, slot);
        return action;
    };
    QPlainTextEdit *pane = m_textPane;
    QAction *undo = add(0, QStringLiteral("Undo"), [pane] { pane->undo(); });
    m_paneMenu->addSeparator();
    QAction *cut = add(1, QStringLiteral("Cut"), [pane] { pane->cut(); });
    QAction *copy = add(2, QStringLiteral("Copy"), [pane] { pane->copy(); });
    QAction *paste = add(3, QStringLiteral("Paste"), [pane] { pane->paste(); });
    QAction *remove =
        add(4, QStringLiteral("Delete"), [pane] { pane->textCursor().removeSelectedText(); });
    m_paneMenu->addSeparator();
    add(5, QStringLiteral("Select All"), [pane] { pane->selectAll(); });
    m_paneMenu->addSeparator();
    // This action's triggered slot does nothing; the work is done by its toggled handler below.
    QAction *rightToLeft = add(6, QStringLiteral("Right to left Reading order"), [] {});
    rightToLeft->setCheckable(true);
    // Only the alignment changes; the reading direction of the text stays as it is.
    connect(rightToLeft, &QAction::toggled, m_textPane, [pane](bool right) {
        QTextOption option = pane->document()->defaultTextOption();
        option.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
        pane->document()->setDefaultTextOption(option);
        pane->viewport()->update();
    });

    // Each command is offered only when it can act on the pane as it is now.
    connect(m_paneMenu, &QMenu::aboutToShow, m_textPane, [pane, undo, cut, copy, paste, remove] {
        const bool selection = pane->textCursor().hasSelection();
        const bool editable = !pane->isReadOnly();
        undo->setEnabled(editable && pane->document()->isUndoAvailable());
        cut->setEnabled(editable && selection);
        copy->setEnabled(selection);
        paste->setEnabled(editable && pane->canPaste());
        remove->setEnabled(editable && selection);
    });

    // With CustomContextMenu the pane shows no menu of its own; each request pops up m_paneMenu at
    // the click point mapped to screen coordinates.
    m_textPane->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_textPane, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_paneMenu->popup(m_textPane->mapToGlobal(pos)); });
}

void WorkspacePage::buildResultView() {
    m_resultView = new QTableView(this);
    m_resultView->setObjectName(m_description.resultListObjectName);
    m_resultView->setModel(m_rows);
    m_resultView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultView->setShowGrid(true);
    m_resultView->setWordWrap(false);
    m_resultView->setCornerButtonEnabled(false);
    m_resultView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_resultView->setItemDelegate(new ResultListDelegate(m_resultView));
    m_resultView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: nothing is measured per row, so a list of a million rows scrolls as
    // fast as one of ten.
    QHeaderView *vertical = m_resultView->verticalHeader();
    vertical->hide();
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the larger of the font's line height and the icon height, plus 6 pixels;
    // for example, a 16-pixel line and 16-pixel icons give 22-pixel rows.
    vertical->setDefaultSectionSize(
        std::max(m_resultView->fontMetrics().height(), m_resultView->iconSize().height()) + 6);
    // The source column fits its content (measured on a sample of rows), the translation
    // column takes the rest; the user may drag the divider, and then keeps that width until
    // the rows are replaced.
    QHeaderView *horizontal = m_resultView->horizontalHeader();
    horizontal->setSectionResizeMode(QHeaderView::Interactive);
    horizontal->setStretchLastSection(true);
    horizontal->setResizeContentsPrecision(measuredRows);
    horizontal->setHighlightSections(false);
    horizontal->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontal->setMinimumSectionSize(40);
    // A resize of the source column counts as the user's only while m_fittingColumns is false, so
    // fitColumns' own resizeSection does not lock the width.
    connect(horizontal, &QHeaderView::sectionResized, this, [this](int section) {
        if (section == Batch::RowModel::SourceColumn && !m_fittingColumns)
            m_columnsSetByUser = true;
    });
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    connect(m_fitTimer, &QTimer::timeout, this, &WorkspacePage::fitColumns);
    // refit starts the timer only when it is idle, so a stream of changes does not keep postponing
    // the fit: the first change schedules it, and later ones within 250 ms join that fit.
    auto refit = [this](int delayMs) {
        if (!m_fitTimer->isActive())
            m_fitTimer->start(delayMs);
    };
    // After a reset the user's width is forgotten and the new rows are fitted on the next turn of
    // the event loop.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this, refit] {
        m_columnsSetByUser = false;
        refit(0);
    });
    // Translations arrive row by row during a run: fitting then now and again is enough.
    connect(m_rows, &QAbstractItemModel::dataChanged, this, [refit] { refit(250); });
    connect(m_rows, &QAbstractItemModel::rowsInserted, this, [refit] { refit(250); });
    // eventFilter watches the viewport's resizes to refit the columns.
    m_resultView->viewport()->installEventFilter(this);
    connect(m_resultView, &QTableView::doubleClicked, this, &WorkspacePage::editRequested);
}

// --- settings fields --------------------------------------------------------------------------

const WorkspacePage::FieldControls *WorkspacePage::fieldFor(const QString &key) const {
    // This is a linear search by settings key in which the first field with the key wins. An
    // unknown key gives null, and every caller here checks for that.
    for (const FieldControls &field : m_fields)
        if (field.description.key == key)
            return &field;
    return nullptr;
}

// This compares the described object name rather than the widget's own name, and returns the
// control or null.
QWidget *WorkspacePage::fieldByName(const QString &objectName) const {
    for (const FieldControls &field : m_fields)
        if (field.description.objectName == objectName)
            return field.control;
    return nullptr;
}

QWidget *WorkspacePage::fieldByKey(const QString &key) const {
    const FieldControls *field = fieldFor(key);
    return field ? field->control : nullptr;
}

// This compares the buttons' widget object names and skips fields without a button.
QPushButton *WorkspacePage::fieldButton(const QString &objectName) const {
    for (const FieldControls &field : m_fields)
        if (field.button && field.button->objectName() == objectName)
            return field.button;
    return nullptr;
}

QString WorkspacePage::fieldValue(const QString &key) const {
    const FieldControls *field = fieldFor(key);
    if (!field)
        return {};
    switch (field->description.kind) {
    case Kind::Text:
    case Kind::Secret:
        // These casts rely on buildField having made the control type that matches the field's
        // kind.
        return static_cast<QLineEdit *>(field->control)->text();
    case Kind::Choice:
        return static_cast<QComboBox *>(field->control)->currentText();
    case Kind::List:
        return static_cast<QComboBox *>(field->control)->currentData().toString();
    case Kind::Number:
        return QString::number(static_cast<QSpinBox *>(field->control)->value());
    case Kind::Check:
        return onOff(static_cast<QCheckBox *>(field->control)->isChecked());
    }
    return {};
}

// A key shared by several fields yields one entry, holding the first such field's value, because
// fieldValue looks it up through fieldFor.
QHash<QString, QString> WorkspacePage::fieldValues() const {
    QHash<QString, QString> values;
    for (const FieldControls &field : m_fields)
        values.insert(field.description.key, fieldValue(field.description.key));
    return values;
}

// Setting a control fires its change signal when the value changes, so onFieldEdited runs; the
// caller decides through m_restoring whether the value is stored.
void WorkspacePage::setControlValue(const FieldControls &field, const QString &value) {
    switch (field.description.kind) {
    case Kind::Text:
    case Kind::Secret:
        static_cast<QLineEdit *>(field.control)->setText(value);
        break;
    case Kind::Choice:
        selectChoice(static_cast<QComboBox *>(field.control), value);
        break;
    case Kind::List: {
        // A value that is not offered keeps the field's default.
        auto *box = static_cast<QComboBox *>(field.control);
        const int at = box->findData(value);
        // If the default is not offered either, findData gives -1 and the box shows no entry.
        box->setCurrentIndex(at >= 0 ? at : box->findData(field.description.defaultText));
        break;
    }
    case Kind::Number: {
        bool ok = false;
        const int number = value.toInt(&ok);
        auto *spin = static_cast<QSpinBox *>(field.control);
        // Text that is not a whole number sets the minimum, and a number out of range is clamped
        // by the spin box; for example, "250" in 0..100 shows 100.
        spin->setValue(ok ? number : spin->minimum());
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox *>(field.control)->setChecked(value == QStringLiteral("ON"));
        break;
    }
}

// Unlike restoreFieldValue, the change made here is stored like a user's edit.
void WorkspacePage::setFieldValue(const QString &key, const QString &value) {
    if (const FieldControls *field = fieldFor(key))
        setControlValue(*field, value);
}

void WorkspacePage::restoreFieldValue(const QString &key, const QString &value) {
    const FieldControls *field = fieldFor(key);
    if (!field)
        return;
    // While the guard lives, onFieldEdited skips storing but still emits fieldChanged; the flag
    // then returns to its previous value, even inside another restore.
    RestoreGuard guard(m_restoring);
    setControlValue(*field, value);
}

void WorkspacePage::onFieldEdited(const FieldControls &field, const QString &value) {
    if (!m_restoring)
        store(field.description.key, value, field.description.kind == Kind::Secret);
    emit fieldChanged(field.description.key, value);
}

// Plain settings go to writeSetting; a secret goes to writeCredential, and any message it returns
// is shown in the notice bar.
void WorkspacePage::store(const QString &key, const QString &value, bool secret) {
    if (!secret) {
        writeSetting(window(), key, value);
        return;
    }
    // Said where the typing goes on: a box here would take the next keystrokes.
    QString notice;
    writeCredential(window(), key, value, &notice);
    if (!notice.isEmpty())
        m_notice->showNotice(NoticeBar::Kind::Information, notice);
}

namespace {

// Refills a box, keeping its entry when the new list has it, else the first one.
void refill(QComboBox *box, const QStringList &entries) {
    // The text is read before clear() empties the box. For example, a box on "German" refilled
    // with {"English", "German"} keeps "German" at index 1, one refilled with {"French"} moves to
    // "French", and an empty list leaves no entry. On the From box, these index changes also run
    // applyTargetFilter.
    const QString kept = box->currentText();
    box->clear();
    box->addItems(entries);
    const int at = box->findText(kept);
    box->setCurrentIndex(at >= 0 ? at : (entries.isEmpty() ? -1 : 0));
}

} // namespace

void WorkspacePage::selectLanguages(int fromIndex, int toIndex) {
    if (fromIndex >= 0 && fromIndex < m_fromBox->count())
        m_fromBox->setCurrentIndex(fromIndex);
    // Positions count in the whole To list, which a target filter may have shortened.
    if (toIndex < 0 || toIndex >= m_description.toEntries.size())
        return;
    // The From index is set first, so applyTargetFilter has already narrowed the To list; that is
    // why the wanted To entry is then looked up by its text.
    const QString wanted = m_description.toEntries.at(toIndex);
    int at = m_toBox->findText(wanted);
    // When the filtered list lacks the entry, the full list is put back so it can still be chosen;
    // without a filter, a missing text leaves To unchanged.
    if (at < 0 && m_targets) {
        refill(m_toBox, m_description.toEntries);
        at = m_toBox->findText(wanted);
    }
    if (at >= 0)
        m_toBox->setCurrentIndex(at);
    // Nothing is stored here, because entries selected by code do not emit activated.
    updateSwapButton();
}

// With an empty filter function, applyTargetFilter and updateSwapButton do nothing.
void WorkspacePage::setTargetFilter(TargetFilter filter) {
    m_targets = std::move(filter);
    applyTargetFilter();
}

void WorkspacePage::applyTargetFilter() {
    if (!m_targets)
        return;
    // An empty answer for the From entry falls back to the full To list rather than leaving To
    // empty.
    const QStringList targets = m_targets(fromEntry());
    refill(m_toBox, targets.isEmpty() ? m_description.toEntries : targets);
    updateSwapButton();
}

void WorkspacePage::updateSwapButton() {
    if (!m_targets)
        return;
    // For example, with From "English" and To "German", the button is enabled only if "German" is
    // in the From list and the filter's targets for "German" include "English".
    m_swapButton->setEnabled(m_fromBox->findText(toEntry()) >= 0 &&
                             m_targets(toEntry()).contains(fromEntry()));
}

void WorkspacePage::setLanguageEntries(const QStringList &fromEntries,
                                       const QStringList &toEntries) {
    // The stored lists are replaced first, so later calls to selectLanguages and the empty-filter
    // fallback use the new entries.
    m_description.fromEntries = fromEntries;
    m_description.toEntries = toEntries;
    refill(m_fromBox, fromEntries);
    refill(m_toBox, toEntries);
    applyTargetFilter();
}

void WorkspacePage::setSettingsPanelVisible(bool visible) {
    m_settingsPanel->setVisible(visible);
}

void WorkspacePage::focusKeyField() {
    // Nothing happens when the described key field name matches no field.
    if (QWidget *field = fieldByName(m_description.keyFieldObjectName))
        field->setFocus(Qt::OtherFocusReason);
}

void WorkspacePage::onFromChosen() {
    store(m_description.fromKey, fromEntry(), false);
    // The new source may have brought another target with it.
    if (m_targets)
        store(m_description.toKey, toEntry(), false);
    // Column captions and their language codes both come from the current entry texts through
    // languageCodeOf.
    updateColumnCaptions();
    emit fromLanguageChosen(fromEntry());
}

void WorkspacePage::onToChosen() {
    store(m_description.toKey, toEntry(), false);
    updateColumnCaptions();
    emit toLanguageChosen(toEntry());
}

void WorkspacePage::swapLanguages() {
    const QString oldFrom = fromEntry();
    const QString oldTo = toEntry();
    const int newFrom = m_fromBox->findText(oldTo);
    // "Auto Detect" (only in the OpenAI From list) has no place in the To list: nothing to swap.
    if (newFrom < 0 || (!m_targets && m_toBox->findText(oldFrom) < 0))
        return;
    // Installed pairs: only a pair that is installed the other way round swaps.
    if (m_targets && !m_targets(oldTo).contains(oldFrom)) {
        QApplication::beep();
        return;
    }
    // Setting the From index runs applyTargetFilter, which refills To for the new source; only
    // then is the old From entry looked up in To. The two handlers are called directly because
    // changes made by code emit no activated signal, so the swap is stored and announced like a
    // user's choice.
    m_fromBox->setCurrentIndex(newFrom);
    m_toBox->setCurrentIndex(m_toBox->findText(oldFrom));
    onFromChosen();
    onToChosen();
}

// --- views and rows ---------------------------------------------------------------------------

void WorkspacePage::showResultView() {
    // Focus follows to the table only if the pane had it.
    const bool hadFocus = m_textPane->hasFocus();
    m_textPane->hide();
    m_resultView->show();
    m_resultViewShown = true;
    setFocusProxy(m_resultView);
    if (hadFocus)
        m_resultView->setFocus();
    // fitColumns returns early while the table is hidden, so the fit is scheduled once the table
    // is shown; start restarts any pending timer.
    m_fitTimer->start(0);
}

void WorkspacePage::showTextView() {
    const bool hadFocus = m_resultView->hasFocus();
    m_resultView->hide();
    m_textPane->show();
    m_resultViewShown = false;
    setFocusProxy(m_textPane);
    if (hadFocus)
        m_textPane->setFocus();
}

void WorkspacePage::focusView() {
    if (m_resultViewShown)
        m_resultView->setFocus(Qt::OtherFocusReason);
    else
        m_textPane->setFocus(Qt::OtherFocusReason);
}

// Sets the source column's width from content size hints, unless the user has set it or the table
// is hidden; the translation column stretches over the rest.
void WorkspacePage::fitColumns() {
    if (m_columnsSetByUser || !m_resultViewShown)
        return;
    QHeaderView *header = m_resultView->horizontalHeader();
    const int available = m_resultView->viewport()->width();
    // The table view's measure honours the header's precision: visible rows and a sample.
    const QAbstractItemView *view = m_resultView;
    const int source = std::max(view->sizeHintForColumn(Batch::RowModel::SourceColumn),
                                header->sectionSizeHint(Batch::RowModel::SourceColumn));
    const int translation = std::max(view->sizeHintForColumn(Batch::RowModel::TranslationColumn),
                                     header->sectionSizeHint(Batch::RowModel::TranslationColumn));
    // Both fit: the source column gets its width. Else it takes half, or up to three fifths
    // where the translations need less, so that they always keep room to be read.
    const int upper = std::max(available / 2, std::min(available - translation, available * 3 / 5));
    const int width = std::clamp(source, header->minimumSectionSize(), upper);
    // The flag tells the sectionResized handler that this resize is not the user's.
    m_fittingColumns = true;
    header->resizeSection(Batch::RowModel::SourceColumn, width);
    m_fittingColumns = false;
}

bool WorkspacePage::eventFilter(QObject *watched, QEvent *event) {
    // start(0) restarts a pending timer, so several resizes handled in one pass of the event loop
    // lead to a single fit.
    if (watched == m_resultView->viewport() && event->type() == QEvent::Resize &&
        !m_columnsSetByUser)
        m_fitTimer->start(0);
    return QWidget::eventFilter(watched, event);
}

void WorkspacePage::rebuildRowsFromPane(bool preserveEmptyLines) {
    // The pane text becomes the rows; how empty lines are kept is left to the row model through
    // preserveEmptyLines.
    m_rows->setRowsFromText(m_textPane->toPlainText(), preserveEmptyLines);
}

void WorkspacePage::rebuildPaneFromRows() {
    // This is the reverse direction, and it replaces the pane's text, including its undo history,
    // with the rows' text.
    m_textPane->setPlainText(m_rows->paneText());
}

void WorkspacePage::updateColumnCaptions() {
    m_rows->setColumnCaptions(fromEntry(), toEntry(), Engines::languageCodeOf(fromEntry()),
                              Engines::languageCodeOf(toEntry()));
}

void WorkspacePage::clear() {
    m_textPane->clear();
    m_rows->clear();
}

QString WorkspacePage::statusText(int panel) const {
    // There are two status panels, 0 and 1; any other index reads as empty, and setStatusText
    // ignores it.
    return panel >= 0 && panel < 2 ? m_statusTexts[panel] : QString();
}

void WorkspacePage::setStatusText(int panel, const QString &text) {
    if (panel >= 0 && panel < 2)
        m_statusTexts[panel] = text;
}

// --- result-list commands ---------------------------------------------------------------------

QList<int> WorkspacePage::selectedRows() const {
    // Selection ranges can overlap, so the rows are sorted and duplicates dropped; the result is
    // ascending and distinct, and is passed as is to swapRows and removeRowList.
    QList<int> result;
    const QItemSelection selection = m_resultView->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            result.append(row);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

int WorkspacePage::currentRow() const {
    // With no selection the result is -1; otherwise it is the lowest top row among the ranges, so
    // ranges 5..7 and 2..3 give 2.
    int lowest = -1;
    const QItemSelection selection = m_resultView->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        if (lowest < 0 || range.top() < lowest)
            lowest = range.top();
    return lowest;
}

QString WorkspacePage::copyText(CopyKind kind) const {
    using Sides = Batch::RowModel::CopySides;
    QList<int> rows;
    if (kind == CopyKind::All) {
        // For All, iota fills the list with every row index, 0 to rowCount − 1; the other kinds
        // use only the selected rows.
        rows.resize(m_rows->rowCount());
        std::iota(rows.begin(), rows.end(), 0);
    } else {
        rows = selectedRows();
    }
    // LeftSide copies only sources, RightSide only translations, and any other kind copies both.
    const Sides sides = kind == CopyKind::LeftSide    ? Sides::SourceOnly
                        : kind == CopyKind::RightSide ? Sides::TranslationOnly
                                                      : Sides::Both;
    return m_rows->copyText(rows, sides);
}

void WorkspacePage::swapSelectedRows() {
    m_rows->swapRows(selectedRows());
}

void WorkspacePage::deleteSelectedRows() {
    m_rows->removeRowList(selectedRows());
}

void WorkspacePage::deleteAllRows() {
    // Only the rows are cleared; unlike clear(), the text pane keeps its text.
    m_rows->clear();
}

void WorkspacePage::selectAllRows() {
    m_resultView->selectAll();
}

} // namespace Gui
