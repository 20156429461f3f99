/*
 * A modeless dialog edits the source and translation of one result row. The constructor fills both
 * fields from the row model and re-runs the quality check on every change through recheck, which
 * fills or hides the flags label. accept writes both texts back to the row, stores the edit in the
 * translation memory, rebuilds the page's pane and only then closes. The page is held through a
 * QPointer and the row through a persistent index, so when either goes away targetRow gives -1 and
 * accept refuses to write, leaving the dialog open.
 */
#include "paireditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "batch/rowmodel.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "memorycommands.h"
#include "messagebox.h"
#include "quality/check.h"
#include "screenfit.h"
#include "workspacepage.h"

namespace Gui {

PairEditor::PairEditor(WorkspacePage *page, int row, QWidget *parent)
    : QDialog(parent, fixedDialogFlags())
    , m_page(page)
    , m_row(page->rows()->index(row, 0)) {
    setObjectName(QStringLiteral("FormEdit"));
    // The dialog deletes itself on close, and the widgets it parents go with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(Localisation::tr(QStringLiteral("Edit")));

    const Batch::RowModel *rows = page->rows();
    m_sourceLabel = new QLabel(rows->columnCaption(Batch::RowModel::SourceColumn), this);
    m_sourceLabel->setObjectName(QStringLiteral("Label1"));
    m_translationLabel = new QLabel(rows->columnCaption(Batch::RowModel::TranslationColumn), this);
    m_translationLabel->setObjectName(QStringLiteral("Label2"));

    auto makeField = [this](const QString &name, const QString &text) {
        auto *field = new QPlainTextEdit(text, this);
        field->setObjectName(name);
        // The scroll bar is always shown, and Tab moves focus instead of typing a tab character.
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        field->setTabChangesFocus(true);
        return field;
    };
    m_sourceField = makeField(QStringLiteral("Memo1"), rows->source(row));
    m_translationField = makeField(QStringLiteral("Memo2"), rows->translation(row));
    m_sourceLabel->setBuddy(m_sourceField);
    m_translationLabel->setBuddy(m_translationField);
    m_flagsLabel = new QLabel(this);
    m_flagsLabel->setObjectName(QStringLiteral("QualityFlags"));
    m_flagsLabel->setTextFormat(Qt::PlainText);
    // Checked as the user types, so a fix shows before OK.
    connect(m_sourceField, &QPlainTextEdit::textChanged, this, &PairEditor::recheck);
    connect(m_translationField, &QPlainTextEdit::textChanged, this, &PairEditor::recheck);

    auto *ok = new QPushButton(Localisation::tr(QStringLiteral("OK")), this);
    ok->setObjectName(QStringLiteral("Button2"));
    // Neither button is a default or auto-default, so Enter presses neither of them.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(Localisation::tr(QStringLiteral("Cancel")), this);
    cancel->setObjectName(QStringLiteral("Button1"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PairEditor::accept);
    connect(cancel, &QPushButton::clicked, this, &PairEditor::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_sourceLabel);
    layout->addWidget(m_sourceField);
    layout->addWidget(m_translationLabel);
    layout->addWidget(m_translationField);
    layout->addWidget(m_flagsLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Checked once before any typing, so the label matches the pair as opened; the size is fixed
    // and then fitted to the screen.
    recheck();
    setFixedSize(480, 340);
    fitToScreen(this);
}

void PairEditor::recheck() {
    // When the page is gone, or checks are off, the flags are empty and the label is hidden.
    const Batch::RowModel *rows = m_page ? m_page->rows() : nullptr;
    const Quality::Flags flags =
        rows && rows->qualityChecks()
            ? rows->checker().check(m_sourceField->toPlainText(), m_translationField->toPlainText())
            : Quality::Flags();
    // The label lists the flag names; the tooltip set below adds what each check found.
    m_flagsLabel->setText(Localisation::tr(QStringLiteral("Quality checks:")) + u' ' +
                          Quality::flagNames(flags).join(QStringLiteral(", ")));
    // Each check's name, as the command line reports it, and what it found in words.
    QStringList found;
    for (const Quality::Check check : Quality::allChecks)
        if (flags.testFlag(check))
            found.append(Quality::checkName(check) + QStringLiteral(": ") +
                         Localisation::tr(Quality::checkDescription(check)));
    m_flagsLabel->setToolTip(found.join(u'\n'));
    m_flagsLabel->setVisible(bool(flags));
}

int PairEditor::targetRow() const {
    if (!m_page || !m_row.isValid())
        return -1;
    return m_row.row();
}

void PairEditor::accept() {
    const int row = targetRow();
    // The dialog stays open on failure, keeping the user's text.
    if (row < 0) {
        showWarning(this, Localisation::tr(QStringLiteral("WARNING")),
                    Localisation::tr(QStringLiteral("The row this pair was opened from is no "
                                                    "longer in the list, so the edit cannot be "
                                                    "written back.")));
        return;
    }
    Batch::RowModel *rows = m_page->rows();
    // Rows are written before the memory and the pane, so the rebuilt pane shows the new texts;
    // the dialog closes last.
    rows->setSource(row, m_sourceField->toPlainText());
    rows->setTranslation(row, m_translationField->toPlainText());
    // The correction wins over the engine's output the next time this line is translated.
    MemoryCommands::storeEdit(qobject_cast<MainWindow *>(m_page->window()), m_page,
                              m_sourceField->toPlainText(), m_translationField->toPlainText());
    m_page->rebuildPaneFromRows();
    QDialog::accept();
}

} // namespace Gui
