#include "filecommands.h"

#include "filedialogs.h"
#include "mainwindow.h"
#include "memorycommands.h"
#include "workspacepage.h"

#include "batch/rowmodel.h"
#include "formats/filereader.h"
#include "formats/office/officeconverter.h"
#include "formats/text/filewriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThread>

namespace Gui {

namespace {

QString text(const char16_t *literal) {
    return QString::fromUtf16(literal);
}

} // namespace

/// Holds back the user's input to one window (and its dialogs) while a load runs; painting,
/// timers and the network go on.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget *window)
        : QObject(window)
        , m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Close: {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window)
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_window;
};

struct FileCommands::Outcome {
    Formats::LoadResult result;
    QPlainTextEdit *pane = nullptr;
};

FileCommands::FileCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window) {}

QStringList FileCommands::loadFilters(bool libreOffice) {
    // First every file the program reads, so that a CSV or a language file shows at once.
    QString supported = text(u"All Supported Files (*.txt *.csv *.lang.txt *.docx *.xlsx");
    if (libreOffice)
        supported += text(u" *.doc *.xls *.odt *.ods");
    supported += u')';
    return {supported, text(u"Text Files (*.txt *.doc *.docx *.xls *.xlsx)"),
            text(u"Any File (*)")};
}

FileCommands::~FileCommands() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void FileCommands::load() {
    if (isLoading())
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.objectName = text(u"OpenDialog1");
    request.filters = loadFilters(!Formats::OfficeConverter::findProgram().isEmpty());
    request.defaultSuffix = text(u"txt");
    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (!answer.files.isEmpty())
        loadFiles(answer.files);
}

void FileCommands::showLoadingFile(const QString &path) {
    m_window.setStatusText(1, text(u"Loading File \"") + QDir::toNativeSeparators(path) +
                                  text(u"\"..."));
}

void FileCommands::loadFiles(const QStringList &paths) {
    if (isLoading() || paths.isEmpty()) {
        if (isLoading())
            QApplication::beep();
        return;
    }
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page)
        return;
    page->showTextView();
    page->textPane()->clear();
    m_documents.remove(page);

    Formats::LoadOptions options;
    options.preserveEmptyLines = m_window.preserveEmptyLines();
    m_outcome = std::make_unique<Outcome>();
    m_outcome->pane = page->textPane();
    m_statusBefore = m_window.statusText(1);
    showLoadingFile(paths.first());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_blocker = new InputBlocker(&m_window);

    Outcome *outcome = m_outcome.get();
    m_thread = QThread::create([this, outcome, paths, options] {
        const Formats::FileLoader loader(options);
        Formats::LoadResult &total = outcome->result;
        for (const QString &path : paths) {
            QMetaObject::invokeMethod(
                this, [this, path] { showLoadingFile(path); }, Qt::QueuedConnection);
            Formats::LoadResult one = loader.load(path);
            if (one.marker)
                total.marker = one.marker;
            total.lines += one.lines;
            if (!one.ok()) {
                total.error = one.error;
                total.failedFile = one.failedFile;
                break;
            }
            ++total.filesRead;
        }
    });
    connect(m_thread, &QThread::finished, this, &FileCommands::finishLoad);
    m_thread->start();
}

void FileCommands::finishWorker() {
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_blocker;
    m_blocker = nullptr;
    QApplication::restoreOverrideCursor();
    m_window.setStatusText(1, m_statusBefore);
}

void FileCommands::finishLoad() {
    finishWorker();

    const std::unique_ptr<Outcome> outcome = std::move(m_outcome);
    const Formats::LoadResult &result = outcome->result;
    if (result.marker)
        m_marker = *result.marker;
    if (!result.lines.isEmpty())
        outcome->pane->setPlainText(result.lines.join(u'\n'));
    emit loadFinished();
    if (!result.ok())
        m_window.reportError(result.error);
}

void FileCommands::openDocument() {
    if (isLoading())
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.objectName = text(u"OpenDocumentDialog1");
    request.filters = {
        text(u"Documents (*.docx *.xlsx *.pptx *.odt *.ods *.odp *.doc *.xls *.ppt)")};
    for (const auto kind :
         {Formats::DocumentKind::Docx, Formats::DocumentKind::Xlsx, Formats::DocumentKind::Pptx,
          Formats::DocumentKind::Odt, Formats::DocumentKind::Ods, Formats::DocumentKind::Odp})
        request.filters.append(Formats::TranslatableDocument::filterOf(kind));
    request.defaultSuffix = text(u"docx");
    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (!answer.files.isEmpty())
        openDocumentFile(answer.files.first());
}

void FileCommands::openDocumentFile(const QString &path) {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page || isLoading()) {
        if (isLoading())
            QApplication::beep();
        return;
    }
    struct Opened {
        std::shared_ptr<const Formats::TranslatableDocument> document;
        QString error;
    };
    auto opened = std::make_shared<Opened>();
    m_statusBefore = m_window.statusText(1);
    showLoadingFile(path);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_blocker = new InputBlocker(&m_window);
    m_thread = QThread::create([opened, path] {
        opened->document = Formats::TranslatableDocument::open(path, &opened->error);
    });
    const QPointer<WorkspacePage> target(page);
    connect(m_thread, &QThread::finished, this, [this, opened, target] {
        finishWorker();
        if (opened->document && target) {
            target->showTextView();
            target->textPane()->setPlainText(opened->document->segments().join(u'\n'));
            m_marker.clear();
            m_documents.insert(target, opened->document);
        }
        emit loadFinished();
        if (!opened->document)
            m_window.reportError(opened->error);
    });
    m_thread->start();
}

std::shared_ptr<const Formats::TranslatableDocument>
FileCommands::documentOf(const WorkspacePage *page) const {
    return m_documents.value(page);
}

void FileCommands::save() {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page || isLoading())
        return;

    enum class Format { PaneText, Results, LanguageFile, Document };
    Format format = Format::PaneText;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.objectName = text(u"SaveDialog1");
    request.fileName = m_lastSaveName;
    request.encodingIndex = m_encodingIndex;
    if (!page->isResultView()) {
        request.filters = {text(u"TXT File (*.txt)")};
        request.defaultSuffix = text(u"txt");
    } else if (const auto document = documentOf(page)) {
        // The document's own format first; TXT and CSV results stay on offer.
        format = Format::Results;
        request.filters = {Formats::TranslatableDocument::filterOf(document->kind()),
                           text(u"CSV File (*.csv)"), text(u"TXT File (*.txt)")};
        request.defaultSuffix = Formats::TranslatableDocument::suffixOf(document->kind());
    } else if (m_marker != Formats::languageFileMarker) {
        format = Format::Results;
        request.filters = {text(u"CSV File (*.csv)"), text(u"TXT File (*.txt)")};
        request.filters << text(u"TMX File (*.tmx)") << text(u"XLIFF File (*.xlf)");
        request.defaultSuffix = text(u"csv");
    } else {
        format = Format::LanguageFile;
        request.filters = {text(u"TXT File (*.txt)")};
        request.defaultSuffix = text(u"txt");
    }

    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (answer.files.isEmpty())
        return;
    m_encodingIndex = answer.encodingIndex == 0 ? 0 : 1;
    const QString path = answer.files.first();
    m_lastSaveName = path;
    const auto document = documentOf(page);
    if (format == Format::Results && document &&
        Formats::TranslatableDocument::kindOf(path) == document->kind())
        format = Format::Document;

    const Formats::FileWriter writer;
    const auto encoding = Formats::OutputEncoding(m_encodingIndex);
    QString error;
    bool written = false;
    switch (format) {
    case Format::PaneText:
        written = writer.writePaneText(path, page->textPane()->toPlainText(), encoding, &error);
        break;
    case Format::Results: {
        bool exchange = false;
        written = MemoryCommands::writeExchangeFile(page, path, &error, &exchange);
        if (exchange)
            break;
        written = writer.writeResults(path, page->rows()->rows(), encoding, m_window.lineEnding(),
                                      &error);
        break;
    }
    case Format::LanguageFile:
        written = writer.writeLanguageFile(path, page->rows()->rows(), &error);
        break;
    case Format::Document: {
        QStringList sources;
        QStringList translations;
        for (const Batch::Row &row : page->rows()->rows()) {
            sources.append(row.source);
            translations.append(row.translation);
        }
        if (!document->matches(sources)) {
            error = text(u"The lines no longer match the document \"%1\" (lines were added, "
                         u"removed or changed), so it cannot be written as a translated "
                         u"document. Save the results as TXT or CSV, or open the document "
                         u"again.")
                        .arg(QDir::toNativeSeparators(document->path()));
            break;
        }
        written = document->save(path, translations, &error);
        break;
    }
    }
    if (!written)
        m_window.reportError(error);
}

FileCommands *installFileCommands(MainWindow &window) {
    auto *commands = new FileCommands(window);
    QObject::connect(window.loadAction(), &QAction::triggered, commands, &FileCommands::load);
    QObject::connect(window.saveAction(), &QAction::triggered, commands, &FileCommands::save);
    QObject::connect(&window, &MainWindow::filesDropped, commands, &FileCommands::loadFiles);

    auto *openDocument = new QAction(text(u"Open Document..."), &window);
    openDocument->setObjectName(text(u"OpenDocument1"));
    for (QObject *owner : window.loadAction()->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            menu->insertAction(window.saveAction(), openDocument);
    }
    QObject::connect(openDocument, &QAction::triggered, commands, &FileCommands::openDocument);
    return commands;
}

} // namespace Gui
