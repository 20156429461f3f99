/*
 * Adds a "Translate Folder..." command that asks for an input folder and an output folder, then
 * builds a job recipe from the active workspace and the stored settings. It checks that the engine
 * is ready and runs a Jobs::FolderJob behind a window-modal progress dialog. The job's signals
 * drive the dialog. fileStarted adds a list item, kept in m_inProgress by relative path.
 * fileProgress rewrites that item, and fileFinished replaces it with the result line. progress
 * updates the text and bar, and finished writes the summary and enables Close. start refuses while
 * this job or a RunController run is going. The dialog deletes itself when closed, and each
 * handler checks its widget pointer first.
 */
#include "foldercommands.h"

#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "argosbridge.h"
#include "engines/engine.h"
#include "engines/enginefactory.h"
#include "filedialogs.h"
#include "glossarycommands.h"
#include "jobs/translationrun.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "runcontroller.h"
#include "workspaceinputs.h"
#include "workspacepage.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Gui {

namespace {

// Converts the key view to a QString because Localisation::tr takes one.
QString text(QStringView key) {
    return Localisation::tr(key.toString());
}

// Hours appear only from 3600 s up: 3725 gives "1:02:05". Below that, minutes are unpadded: 125
// gives "2:05".
QString duration(qint64 seconds) {
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A file's status as the report writes it ("up to date"), in the interface language.
QString statusText(const QString &status) {
    return text(status);
}

// One finished file as the list shows it: status, path, and what there is to say.
QString fileLine(const Jobs::JobReport::Row &row, const QString &relative) {
    QStringList facts;
    // A zero count is still shown for a "done" file ("0 lines"). The singular key is used only for
    // exactly one line.
    if (row.lines > 0 || row.status == u"done")
        facts << (row.lines == 1 ? text(u"%1 line") : text(u"%1 lines")).arg(row.lines);
    if (row.fromMemory > 0)
        facts << text(u"%1 from memory").arg(row.fromMemory);
    if (row.failed > 0)
        facts << text(u"%1 failed").arg(row.failed);
    if (row.flagged > 0)
        facts << text(u"%1 flagged").arg(row.flagged);
    // The report's status string is itself the translation key.
    QString line =
        statusText(row.status) + QStringLiteral(": ") + QDir::toNativeSeparators(relative);
    if (!facts.isEmpty())
        line += QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + u')';
    if (!row.message.isEmpty())
        line += QStringLiteral(" \u2014 ") + row.message;
    return line;
}

} // namespace

FolderCommands::FolderCommands(MainWindow &window, RunController &runs)
    : QObject(&window)
    , m_window(window)
    , m_runs(runs) {
    // The main window's menus keep their English captions.
    m_action = new QAction(QStringLiteral("Translate &Folder..."), &window);
    m_action->setObjectName(QStringLiteral("TranslateFolder1"));
    connect(m_action, &QAction::triggered, this, &FolderCommands::translateFolder);
}

FolderCommands::~FolderCommands() = default;

void FolderCommands::translateFolder() {
    // Does nothing silently while any run is going or when no workspace is active.
    if (isRunning() || m_runs.isRunning() || !m_window.activeWorkspace())
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.objectName = QStringLiteral("InputFolderDialog1");
    request.title = text(u"Choose the Folder to Translate");
    const FileDialogAnswer input = runFileDialog(&m_window, request);
    if (input.files.isEmpty())
        return;
    request.objectName = QStringLiteral("OutputFolderDialog1");
    request.title = text(u"Choose the Folder for the Translations");
    // For a folder path, absolutePath gives its parent: input "C:/a/b" opens the output chooser at
    // "C:/a".
    request.fileName = QFileInfo(input.files.constFirst()).absolutePath();
    const FileDialogAnswer output = runFileDialog(&m_window, request);
    if (output.files.isEmpty())
        return;
    // Only the first selected path of each answer is used.
    start(input.files.constFirst(), output.files.constFirst());
}

bool FolderCommands::start(const QString &input, const QString &output) {
    WorkspacePage *page = m_window.activeWorkspace();
    // Rechecked here because start reports refusal to its caller through its return value.
    if (!page || isRunning() || m_runs.isRunning())
        return false;

    // The active tab's run, as Translate would make it, for every file.
    Jobs::JobRecipe recipe;
    // The line ending and quality checks come from stored settings read now. The engine, inputs,
    // glossary and empty-line choice come from the active page and window.
    const App::StartupSettings settings =
        App::StartupSettings::read(App::SettingsStore::instance());
    recipe.lineEnding = settings.lineEnding;
    recipe.preserveEmptyLines = m_window.preserveEmptyLines();
    recipe.qualityChecksSetting = settings.qualityChecks;
    recipe.run.engine = page->engine();
    recipe.run.inputs = std::make_shared<WorkspaceInputs>(page);
    // The Argos installer is set only when the window has an ArgosBridge child.
    if (ArgosBridge *argos = m_window.findChild<ArgosBridge *>())
        recipe.run.argosInstaller = argos->installer();
    recipe.run.glossary = GlossaryCommands::runGlossary(&m_window, page);
    recipe.run.memory = Jobs::TranslationRun::memorySetting();

    // Asked before the job, as Translate asks: a missing key, a setting to correct, or
    // installing Argos Translate; otherwise every file would end "not ready".
    {
        // This engine is built only to ask readiness. It uses m_factory when set, as the job will,
        // or else a local default factory. The engine, its network manager and the factory all end
        // with this block.
        const Engines::EngineFactory ownFactory;
        QNetworkAccessManager network;
        Engines::EngineServices services;
        services.network = &network;
        services.argosInstaller = recipe.run.argosInstaller;
        const std::unique_ptr<Engines::Engine> engine =
            (m_factory ? m_factory : &ownFactory)
                ->create(recipe.run.engine, recipe.run.inputs, services);
        // If create returns no engine, the check is skipped and the job starts anyway.
        if (engine) {
            if (const Engines::Readiness readiness = engine->readiness(); !readiness.isReady()) {
                m_runs.showNotReady(page, readiness, Localisation::tr(readiness.titleKey),
                                    engine.get());
                return false;
            }
        }
    }

    Jobs::FolderJob::Request request;
    request.plan.inputs = {input};
    request.plan.output = output;
    m_job = std::make_unique<Jobs::FolderJob>(request);
    m_job->setRecipe(recipe);
    if (m_factory)
        m_job->setEngineFactory(m_factory);
    // Carriage returns become spaces so each message stays on one list line.
    connect(m_job.get(), &Jobs::FolderJob::message, this, [this](const QString &message) {
        if (m_files)
            m_files->addItem(QString(message).replace(u'\r', u' '));
    });
    connect(m_job.get(), &Jobs::FolderJob::fileStarted, this,
            [this](const QString &, const QString &relative) { onFileStarted(relative); });
    connect(m_job.get(), &Jobs::FolderJob::fileProgress, this,
            [this](const QString &relative, int done, int total) {
                // value gives null for a path without a started item, so such progress is ignored.
                if (QListWidgetItem *item = m_inProgress.value(relative))
                    item->setText(text(u"Translating %1 (%2/%3)")
                                      .arg(QDir::toNativeSeparators(relative))
                                      .arg(done)
                                      .arg(total));
            });
    connect(m_job.get(), &Jobs::FolderJob::fileFinished, this, &FolderCommands::onFileFinished);
    connect(m_job.get(), &Jobs::FolderJob::progress, this, &FolderCommands::onProgress);
    connect(m_job.get(), &Jobs::FolderJob::finished, this, &FolderCommands::onFinished);

    // The dialog is built and opened (non-blocking) before the job starts, so the first signals
    // find the list and labels.
    buildDialog();
    m_dialog->open();
    m_job->start();
    return true;
}

void FolderCommands::buildDialog() {
    // Entries left from an earlier dialog are dropped. Their items belonged to that dialog's list.
    m_inProgress.clear();
    auto *dialog = new QDialog(&m_window);
    dialog->setObjectName(QStringLiteral("FolderDialog1"));
    dialog->setWindowTitle(text(u"Translate Folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The job ends through STOP; closing the box while it goes would leave it unseen.
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(dialog);
    m_progressText = new QLabel(dialog);
    m_progressText->setObjectName(QStringLiteral("FolderProgressText"));
    m_progressBar = new QProgressBar(dialog);
    m_progressBar->setObjectName(QStringLiteral("FolderProgress"));
    // The range 0 to 1000 gives tenths of a percent; onProgress scales its fraction by 1000 to
    // match.
    m_progressBar->setRange(0, 1000);
    m_files = new QListWidget(dialog);
    m_files->setObjectName(QStringLiteral("FolderFiles"));
    m_summary = new QLabel(dialog);
    m_summary->setObjectName(QStringLiteral("FolderSummary"));
    m_summary->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(dialog);
    m_stopButton = buttons->addButton(text(u"STOP"), QDialogButtonBox::ActionRole);
    m_stopButton->setObjectName(QStringLiteral("FolderStop"));
    m_closeButton = buttons->addButton(QDialogButtonBox::Close);
    m_closeButton->setText(text(u"Close"));
    m_closeButton->setObjectName(QStringLiteral("FolderClose"));
    m_closeButton->setEnabled(false);
    connect(m_stopButton, &QPushButton::clicked, this, [this] {
        // After the files in progress: each is written whole.
        if (m_job && m_job->isRunning() && m_job->stopsRequested() == 0) {
            m_job->stop();
            m_stopButton->setEnabled(false);
            m_progressText->setText(text(u"Stopping after the files in progress\u2026"));
        }
    });
    // Close accepts the dialog, and WA_DeleteOnClose then frees it with all its widgets.
    connect(m_closeButton, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(m_progressText);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_files, 1);
    layout->addWidget(m_summary);
    layout->addWidget(buttons);
    dialog->resize(560, 360);
    m_dialog = dialog;
}

void FolderCommands::onFileStarted(const QString &relative) {
    if (!m_files)
        return;
    auto *item =
        new QListWidgetItem(text(u"Translating %1").arg(QDir::toNativeSeparators(relative)));
    m_files->addItem(item);
    m_files->scrollToItem(item);
    m_inProgress.insert(relative, item);
}

void FolderCommands::onFileFinished(const Jobs::JobReport::Row &row, const QString &relative) {
    if (!m_files)
        return;
    // Files finished by an earlier job are counted in the summary, not listed.
    if (row.status == u"up to date" || row.status == u"not started")
        return;
    // take removes the entry as the file is finished. A file without a started item gets a new
    // line at the end instead.
    QListWidgetItem *item = m_inProgress.take(relative);
    if (!item) {
        item = new QListWidgetItem;
        m_files->addItem(item);
    }
    item->setText(fileLine(row, relative));
}

void FolderCommands::onProgress(const Jobs::FolderProgress &progress) {
    // After a stop request, progress updates are dropped so the stopping notice remains.
    if (!m_progressText || (m_job && m_job->stopsRequested() > 0))
        return;
    QString line = text(u"%1/%2 files, %3 lines")
                       .arg(progress.filesDone)
                       .arg(progress.filesToDo)
                       .arg(progress.linesDone);
    // Time left is shown only with an estimate and files still to do. It is rounded to whole
    // seconds: 1499 ms gives 1 s.
    if (progress.msLeft >= 0 && progress.filesDone < progress.filesToDo)
        line += text(u", %1 left").arg(duration((progress.msLeft + 500) / 1000));
    m_progressText->setText(line);
    // With an estimate the bar follows time: 30000 ms elapsed and 90000 ms left give 0.25, so 250.
    // Otherwise it follows files: 3 of 12 gives 250, and 0 files to do gives 0.
    const double fraction =
        progress.msLeft >= 0 && progress.elapsedMs + progress.msLeft > 0
            ? double(progress.elapsedMs) / double(progress.elapsedMs + progress.msLeft)
            : (progress.filesToDo > 0 ? double(progress.filesDone) / progress.filesToDo : 0);
    m_progressBar->setValue(int(fraction * 1000));
}

void FolderCommands::onFinished(int exitCode, const Jobs::FolderSummary &summary) {
    if (m_dialog) {
        QStringList parts;
        // Only nonzero counts are listed. If all are zero, "no file" stands alone.
        const auto add = [&parts](int count, QStringView what) {
            if (count > 0)
                parts << text(what).arg(count);
        };
        add(summary.done, u"%1 done");
        add(summary.partial, u"%1 partial");
        add(summary.failed, u"%1 failed");
        add(summary.upToDate, u"%1 up to date");
        add(summary.notText, u"%1 not text");
        add(summary.notStarted, u"%1 not started");
        if (parts.isEmpty())
            parts << text(u"no file");
        // Seconds are rounded to the nearest whole: 59.6 gives "1:00".
        const QString time = duration(qint64(summary.seconds + 0.5));
        const QString lines =
            summary.fromMemory > 0
                ? text(u"%1 lines (%2 from the translation memory) in %3.")
                      .arg(summary.lines)
                      .arg(summary.fromMemory)
                      .arg(time)
                : (summary.lines == 1 ? text(u"%1 line in %2.") : text(u"%1 lines in %2."))
                      .arg(summary.lines)
                      .arg(time);
        QString line = parts.join(QStringLiteral(", ")) + QStringLiteral("; ") + lines;
        m_summary->setText(line);
        // The bar is filled to its maximum whatever the last fraction was.
        m_progressBar->setValue(m_progressBar->maximum());
        m_stopButton->setEnabled(false);
        m_closeButton->setEnabled(true);
        m_closeButton->setFocus();
    }
    // Later: this runs inside the job's own signal.
    if (Jobs::FolderJob *job = m_job.release())
        job->deleteLater();
    // Emitted whether or not the dialog still exists.
    emit finished(exitCode);
}

FolderCommands *installFolderCommands(MainWindow &window, RunController &runs) {
    auto *commands = new FolderCommands(window, runs);
    // The command goes just before Save in every menu that holds the save action.
    for (QObject *owner : window.saveAction()->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            menu->insertAction(window.saveAction(), commands->action());
    }
    return commands;
}

} // namespace Gui
