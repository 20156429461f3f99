/*
 * Carries out Load, Open Document and Save for the window's active workspace page. Loads run on a
 * worker QThread while an InputBlocker holds back input to the window, a busy cursor shows and the
 * status bar names the file. isLoading() turns other loads away, and finishWorker() undoes all of
 * this before the lines reach the page's pane. For each page it keeps the opened translatable
 * document and the last save name. save() picks a format from the page's view, those records and
 * m_marker, and asks before an ANSI save loses characters.
 */
#include "filecommands.h"

#include "engines/languageentry.h"
#include "filedialogs.h"
#include "localisation/interfacetexts.h"
#include "mainwindow.h"
#include "memorycommands.h"
#include "messagebox.h"
#include "platform/legacycodec.h"
#include "workspacepage.h"

#include "app/productinfo.h"
#include "batch/rowmodel.h"
#include "formats/filereader.h"
#include "formats/office/officeconverter.h"
#include "formats/text/filewriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

namespace Gui {

namespace {

// Makes a QString from a UTF-16 literal.
QString text(const char16_t *literal) {
    return QString::fromUtf16(literal);
}

} // namespace

/// Holds back the user's input to one window (and its dialogs) while a load runs; painting,
/// timers and the network go on.
class InputBlocker : public QObject {
public:
    // Filters events for the whole application; the window is its parent. Deleting it, as
    // finishWorker() does, ends the blocking.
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
        // Close is held back too, so the window cannot be shut while the worker still uses its
        // pane.
        case QEvent::Close: {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Only widgets whose top-level window is the blocked one lose their events; returning
            // true stops the event there.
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

// Filled by the worker in result; pane, page and paths are set before the thread starts. page is a
// QPointer, so a page destroyed during the load is noticed.
struct FileCommands::Outcome {
    Formats::LoadResult result;
    QPlainTextEdit *pane = nullptr;
    QPointer<WorkspacePage> page;
    QStringList paths;
};

FileCommands::FileCommands(MainWindow &window)
    : QObject(&window)
    , m_window(window) {}

QStringList FileCommands::loadFilters(bool libreOffice) {
    // First every file the program reads, so that a CSV or a language file shows at once.
    QString supported =
        text(u"All Supported Files (*.txt *.csv *.lang.txt *.docx *.xlsx *.pptx *.odp");
    if (libreOffice)
        supported += text(u" *.doc *.xls *.odt *.ods *.ppt");
    supported += u')';
    return {supported, text(u"Text Files (*.txt *.doc *.docx *.xls *.xlsx)"),
            text(u"Any File (*)")};
}

FileCommands::~FileCommands() {
    // The worker captures this and the outcome, so it must end before the object goes.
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
    // Older office kinds are offered only when a converter program is found.
    request.filters = loadFilters(!Formats::OfficeConverter::findProgram().isEmpty());
    request.defaultSuffix = text(u"txt");
    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (!answer.files.isEmpty())
        loadFiles(answer.files);
}

void FileCommands::showLoadingFile(const QString &path) {
    m_window.setStatusText(m_loadingPage, 1,
                           text(u"Loading File \"") + QDir::toNativeSeparators(path) +
                               text(u"\"..."));
}

void FileCommands::startLoading(WorkspacePage *page, const QString &firstPath) {
    // What the status bar said of the workspace's last run no longer holds for new lines.
    m_loadingPage = page;
    m_window.clearReport(page);
    // The page's last save name is dropped, so the next save suggests a name from the new source.
    m_lastSaveNames.remove(page);
    showLoadingFile(firstPath);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_blocker = new InputBlocker(&m_window);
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
    // The page no longer holds a document, so a later save does not offer the old document's
    // format.
    m_documents.remove(page);

    Formats::LoadOptions options;
    options.preserveEmptyLines = m_window.preserveEmptyLines();
    m_outcome = std::make_unique<Outcome>();
    m_outcome->pane = page->textPane();
    m_outcome->page = page;
    m_outcome->paths = paths;
    startLoading(page, paths.first());

    Outcome *outcome = m_outcome.get();
    // Paths and options are copied into the worker; the outcome is reached through a pointer that
    // stays valid until finishLoad() takes m_outcome. Files are read in order, and a later file's
    // marker replaces an earlier one. The first failure ends the loop, and filesRead counts only
    // the files before it. E.g. three paths with the second failing: lines from both, the second's
    // error, filesRead 1.
    m_thread = QThread::create([this, outcome, paths, options] {
        const Formats::FileLoader loader(options);
        Formats::LoadResult &total = outcome->result;
        for (const QString &path : paths) {
            // Status text is a widget call, so it is queued to this object's thread instead of run
            // in the worker.
            QMetaObject::invokeMethod(
                this, [this, path] { showLoadingFile(path); }, Qt::QueuedConnection);
            Formats::LoadResult one = loader.load(path);
            if (one.marker)
                total.marker = one.marker;
            total.lines += one.lines;
            total.notices += one.notices;
            if (!one.ok()) {
                total.error = one.error;
                total.failedFile = one.failedFile;
                break;
            }
            ++total.filesRead;
        }
    });
    // finishLoad() runs on this object's thread once the worker ends.
    connect(m_thread, &QThread::finished, this, &FileCommands::finishLoad);
    m_thread->start();
}

void FileCommands::finishWorker() {
    // Waits before deleting the thread object; the cursor restore matches the one override set in
    // startLoading().
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_blocker;
    m_blocker = nullptr;
    QApplication::restoreOverrideCursor();
    if (m_loadingPage)
        m_window.setStatusText(m_loadingPage, 1, QString());
}

void FileCommands::finishLoad() {
    finishWorker();

    // Takes ownership, so the outcome is freed when the method returns and m_outcome is empty for
    // the next load.
    const std::unique_ptr<Outcome> outcome = std::move(m_outcome);
    const Formats::LoadResult &result = outcome->result;
    if (result.marker)
        m_marker = *result.marker;
    // With no lines the pane stays as loadFiles() cleared it.
    if (!result.lines.isEmpty())
        outcome->pane->setPlainText(result.lines.join(u'\n'));
    // The files whose lines came in; a failed one has put none there.
    if (outcome->page)
        m_window.setSourceFiles(outcome->page, outcome->paths.mid(0, result.filesRead));
    emit loadFinished();
    // Notices are shown even when every file was read.
    if (!result.notices.isEmpty())
        showWarning(&m_window, App::ProductInfo::productName(), result.notices.join(u'\n'));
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
    // Shared by the worker and the finished handler, so the document or the error outlives both.
    auto opened = std::make_shared<Opened>();
    startLoading(page, path);
    m_thread = QThread::create([opened, path] {
        opened->document = Formats::TranslatableDocument::open(path, &opened->error);
    });
    // If the page is destroyed while the document opens, the document is dropped.
    const QPointer<WorkspacePage> target(page);
    connect(m_thread, &QThread::finished, this, [this, opened, target] {
        finishWorker();
        if (opened->document && target) {
            target->showTextView();
            target->textPane()->setPlainText(opened->document->segments().join(u'\n'));
            // The language-file marker is cleared, so a document's results never save as a
            // language file.
            m_marker.clear();
            m_documents.insert(target, opened->document);
            m_window.setSourceFiles(target, {opened->document->path()});
        }
        emit loadFinished();
        // loadFinished is emitted either way; only a failed open reports an error.
        if (!opened->document)
            m_window.reportError(opened->error);
    });
    m_thread->start();
}

std::shared_ptr<const Formats::TranslatableDocument>
FileCommands::documentOf(const WorkspacePage *page) const {
    // A page with no document gives a null pointer.
    return m_documents.value(page);
}

QString FileCommands::suggestedSaveName(const WorkspacePage *page, const QString &suffix,
                                        bool languageFile) const {
    const QString toCode = Engines::languageCodeOf(page->toEntry()).toLower();
    const QStringList sources = page->sourceFiles();
    // Where the user saved last, or beside the file the lines came from, else the documents.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!m_lastSaveName.isEmpty())
        folder = QFileInfo(m_lastSaveName).absolutePath();
    // The first source file's folder overrides the last save's folder, which overrides the
    // documents folder.
    if (!sources.isEmpty())
        folder = QFileInfo(sources.constFirst()).absolutePath();
    QString base;
    if (languageFile) {
        // Language files are named after their language, in one word: "ChineseSimplified".
        for (const QChar c : Engines::languageNameOf(page->toEntry()))
            if (c.isLetter())
                base += c;
        if (base.isEmpty())
            base = text(u"Language");
        return QDir(folder).filePath(base + text(u".lang.txt"));
    }
    base = sources.isEmpty() ? text(u"translation")
                             : QFileInfo(sources.constFirst()).completeBaseName();
    // A result never takes the place of its source: it carries the target language's code.
    if (page->isResultView() && !toCode.isEmpty())
        base += u'-' + toCode;
    return QDir(folder).filePath(base + u'.' + suffix);
}

namespace {

// What an ANSI save would lose, gathered a slice at a time, so that a long list is never held
// twice more in memory to find out.
class AnsiLoss {
public:
    explicit AnsiLoss(const Platform::LegacyCodec &codec)
        : m_codec(codec) {}

    void add(QStringView text) {
        // Slices of 65536 characters; a high surrogate at a slice's end moves to the next. E.g.
        // 70000 characters with a high surrogate at index 65535 split into 65535 and 4465.
        constexpr qsizetype slice = 1 << 16;
        while (!text.isEmpty()) {
            qsizetype size = std::min(slice, text.size());
            // A pair of surrogates stays whole.
            if (size < text.size() && text[size - 1].isHighSurrogate())
                --size;
            addSlice(text.first(size));
            text = text.sliced(size);
        }
    }
    /// Adds a row's text to the slice being gathered.
    void addRowText(const QString &text) {
        m_pending += text;
        // Rows are joined into one slice with no separator and checked once it reaches 65536
        // characters; flush() must follow the last row.
        if (m_pending.size() >= 1 << 16)
            flush();
    }
    void flush() {
        add(m_pending);
        m_pending.clear();
    }

    QString characters() const { return m_characters; }
    qsizetype count() const { return m_count; }

private:
    void addSlice(QStringView text) {
        qsizetype count = 0;
        // The codec's count adds every lost character. m_characters keeps each different one once,
        // in first-seen order.
        const QString lost = m_codec.unrepresentable(text, &count);
        m_count += count;
        for (qsizetype i = 0; i < lost.size(); ++i) {
            // A high surrogate is taken with the next code unit, so a pair counts as one
            // character.
            const bool pair = lost[i].isHighSurrogate() && i + 1 < lost.size();
            const QString one = lost.mid(i, pair ? 2 : 1);
            if (!m_seen.contains(one)) {
                m_seen.insert(one);
                m_characters += one;
            }
            if (pair)
                ++i;
        }
    }

    const Platform::LegacyCodec &m_codec;
    QString m_pending;
    QString m_characters;
    QSet<QString> m_seen;
    qsizetype m_count = 0;
};

} // namespace

bool FileCommands::confirmAnsi(const QString &path, const QString &missing, qsizetype lost,
                               int *encodingIndex) {
    // With nothing lost there is no question.
    if (missing.isEmpty())
        return true;
    // A few of them, so the user sees what is meant ("日本語…"), never half a pair.
    QString sample = missing.left(8);
    // E.g. an 8-character sample ending in a high surrogate keeps 7.
    if (sample.size() < missing.size() && sample.back().isHighSurrogate())
        sample.chop(1);
    // The first of encodingNames() names the encoding in the message.
    const QString name = encodingNames().constFirst();
    const QString message =
        Localisation::tr(text(u"\"%1\" would be saved in %2, which has no place for %3 of its "
                              u"characters, such as \"%4\": each of them would become \"?\"."))
            .arg(QFileInfo(path).fileName(), name, QLocale().toString(lost), sample) +
        text(u"\n\n") +
        Localisation::tr(text(u"Save the file as UTF-8 instead, which keeps every character?"));
    switch (ask(&m_window, QMessageBox::Warning, Localisation::tr(text(u"Save")), message,
                {{QMessageBox::Yes, Localisation::tr(text(u"Save as UTF-8"))},
                 {QMessageBox::No, Localisation::tr(text(u"Save as ANSI"))},
                 {QMessageBox::Cancel, Localisation::tr(text(u"Cancel"))}})) {
    case QMessageBox::Yes:
        *encodingIndex = int(Formats::OutputEncoding::Utf8);
        return true;
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void FileCommands::save() {
    WorkspacePage *page = m_window.activeWorkspace();
    if (!page || isLoading())
        return;

    // PaneText when the page is not in the result view; Results for result rows; LanguageFile when
    // the last load's marker says so; Document only once the chosen path matches the document's
    // kind.
    enum class Format { PaneText, Results, LanguageFile, Document };
    Format format = Format::PaneText;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.objectName = text(u"SaveDialog1");
    request.encodingIndex = m_encodingIndex;
    const QString txt = text(u"TXT File (*.txt)");
    const QString csv = text(u"CSV File (*.csv)");
    const QStringList exchange{text(u"TMX File (*.tmx)"), text(u"XLIFF File (*.xlf)")};
    const auto document = documentOf(page);
    if (!page->isResultView()) {
        request.filters = {txt};
        request.encodingFilters = {txt};
        request.defaultSuffix = text(u"txt");
    } else if (document) {
        // The document's own format first; the other result files stay on offer.
        format = Format::Results;
        request.filters =
            QStringList{Formats::TranslatableDocument::filterOf(document->kind()), csv, txt} +
            exchange;
        request.encodingFilters = {csv, txt};
        request.defaultSuffix = Formats::TranslatableDocument::suffixOf(document->kind());
    } else if (m_marker != Formats::languageFileMarker) {
        format = Format::Results;
        request.filters = QStringList{csv, txt} + exchange;
        request.encodingFilters = {csv, txt};
        request.defaultSuffix = text(u"csv");
    } else {
        // Always UTF-8: the dialog shows the choice greyed.
        format = Format::LanguageFile;
        request.filters = {txt};
        // No encoding choice is offered for a language file.
        request.encodingFilters = {};
        request.defaultSuffix = text(u"txt");
    }
    const QString lastName = m_lastSaveNames.value(page);
    request.fileName = !lastName.isEmpty() ? lastName
                                           : suggestedSaveName(page, request.defaultSuffix,
                                                               format == Format::LanguageFile);

    const FileDialogAnswer answer = runFileDialog(&m_window, request);
    if (answer.files.isEmpty())
        return;
    // Any encoding answer other than 0 is stored as 1.
    m_encodingIndex = answer.encodingIndex == 0 ? 0 : 1;
    const QString path = answer.files.first();
    // A path of another kind saves the document's rows as ordinary results.
    if (format == Format::Results && document &&
        Formats::TranslatableDocument::kindOf(path) == document->kind())
        format = Format::Document;

    // Characters the code page cannot hold would be lost without a word: ask first.
    int encodingIndex = m_encodingIndex;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // TMX and XLIFF files skip the ANSI check.
    const bool exchangeFile = suffix == u"tmx" || suffix == u"xlf" || suffix == u"xliff";
    if (encodingIndex == int(Formats::OutputEncoding::Ansi) &&
        (format == Format::PaneText || (format == Format::Results && !exchangeFile))) {
        AnsiLoss loss(Platform::LegacyCodec::system());
        if (format == Format::PaneText) {
            loss.add(page->textPane()->toPlainText());
        } else {
            // A CSV file holds both sources and translations, so both are checked; a TXT file
            // holds only translations.
            const bool csvFile = Formats::isCsvPath(path);
            for (const Batch::Row &row : page->rows()->rows()) {
                if (csvFile)
                    loss.addRowText(row.source);
                loss.addRowText(row.translation);
            }
            loss.flush();
        }
        // Cancelling here saves nothing and remembers no name.
        if (!confirmAnsi(path, loss.characters(), loss.count(), &encodingIndex))
            return;
        // What was written is what the dialog offers next time.
        m_encodingIndex = encodingIndex;
    }
    // The name is remembered before writing, so it is offered again even when the write fails.
    m_lastSaveName = path;
    m_lastSaveNames.insert(page, path);

    const Formats::FileWriter writer;
    const auto encoding = Formats::OutputEncoding(encodingIndex);
    QString error;
    bool written = false;
    switch (format) {
    case Format::PaneText:
        written = writer.writePaneText(path, page->textPane()->toPlainText(), encoding, &error);
        break;
    case Format::Results: {
        bool handled = false;
        // TMX and XLIFF are written by MemoryCommands; when it does not handle the path, the
        // writer saves TXT or CSV.
        written = MemoryCommands::writeExchangeFile(page, path, &error, &handled);
        if (handled)
            break;
        written = writer.writeResults(path, page->rows()->rows(), encoding, m_window.lineEnding(),
                                      &error);
        break;
    }
    case Format::LanguageFile:
        // A language file is written without the chosen encoding.
        written = writer.writeLanguageFile(path, page->rows()->rows(), &error);
        break;
    case Format::Document: {
        QStringList sources;
        QStringList translations;
        for (const Batch::Row &row : page->rows()->rows()) {
            sources.append(row.source);
            translations.append(row.translation);
        }
        // The rows' sources must still match the document's segments before translations are put
        // into it.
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
    // Any failed write, including a mismatched document, reaches the window's error report.
    if (!written)
        m_window.reportError(error);
}

FileCommands *installFileCommands(MainWindow &window) {
    // The commands object is a child of the window. Load, Save and dropped files are wired to it.
    auto *commands = new FileCommands(window);
    QObject::connect(window.loadAction(), &QAction::triggered, commands, &FileCommands::load);
    QObject::connect(window.saveAction(), &QAction::triggered, commands, &FileCommands::save);
    QObject::connect(&window, &MainWindow::filesDropped, commands, &FileCommands::loadFiles);

    auto *openDocument = new QAction(text(u"&Open Document..."), &window);
    openDocument->setObjectName(text(u"OpenDocument1"));
    // Open Document goes before Save in every menu that holds the Load action.
    for (QObject *owner : window.loadAction()->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(owner))
            menu->insertAction(window.saveAction(), openDocument);
    }
    QObject::connect(openDocument, &QAction::triggered, commands, &FileCommands::openDocument);
    return commands;
}

} // namespace Gui
