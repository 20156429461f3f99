#include "libretranslatelanguageupdater.h"

#include "app/settingkeys.h"
#include "app/settingsstore.h"
#include "app/startupsettings.h"
#include "engines/languageboxes.h"
#include "mainwindow.h"
#include "noticebar.h"
#include "workspacepage.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

namespace Gui {

namespace {
// Typing an address asks the server once the typing pauses, not at every key.
constexpr int AddressPauseMs = 800;
} // namespace

LibreTranslateLanguageUpdater::LibreTranslateLanguageUpdater(MainWindow &window,
                                                             WorkspacePage *page)
    : QObject(&window)
    , m_window(window)
    , m_page(page)
    , m_fetch(&m_network) {
    m_addressEdited.setSingleShot(true);
    m_addressEdited.setInterval(AddressPauseMs);
    connect(&m_addressEdited, &QTimer::timeout, this, &LibreTranslateLanguageUpdater::refresh);
    connect(&m_fetch, &Engines::LibreTranslateLanguageFetch::finished, this,
            &LibreTranslateLanguageUpdater::onFetched);
    if (!page)
        return;
    connect(page, &WorkspacePage::fieldChanged, this, [this](const QString &key) {
        if (key == QLatin1StringView(App::Keys::LibreTranslateURL))
            m_addressEdited.start();
    });
    connect(window.translateAction(), &QAction::triggered, this, [this] {
        if (m_page && m_window.activeWorkspace() == m_page)
            refresh();
    });
    if (auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("PageControlMain"))) {
        connect(tabs, &QTabWidget::currentChanged, this, [this] {
            if (m_page && m_window.activeWorkspace() == m_page)
                refresh();
        });
    }
}

void LibreTranslateLanguageUpdater::refresh() {
    if (!m_page)
        return;
    m_addressEdited.stop();
    m_fetch.start(m_page->fieldValue(QString::fromLatin1(App::Keys::LibreTranslateURL)));
}

void LibreTranslateLanguageUpdater::apply(const Engines::LibreTranslateLanguages &languages) {
    if (!m_page)
        return;
    const bool hadLanguages = m_page->fromBox()->count() > 0;
    m_page->setLanguageEntries(languages.fromEntries(), languages.toEntries());
    m_page->setTargetFilter(
        [languages](const QString &fromEntry) { return languages.toEntriesFor(fromEntry); });
    if (!hadLanguages) {
        // The first list of this server: the languages chosen last time, else the defaults.
        Engines::LanguageBoxes boxes{languages.fromEntries(), languages.toEntries(),
                                     languages.defaultFromIndex(), languages.defaultToIndex()};
        boxes.restore(Engines::EngineId::LibreTranslate,
                      App::StartupSettings::read(App::SettingsStore::instance()).languageEntries);
        // A target the source does not go into would only fail: its first one instead.
        const QStringList targets = languages.toEntriesFor(boxes.fromEntry());
        if (!targets.isEmpty() && !targets.contains(boxes.toEntry()))
            boxes.toIndex = int(boxes.toEntries.indexOf(targets.constFirst()));
        m_page->selectLanguages(boxes.fromIndex, boxes.toIndex);
    }
    m_page->updateColumnCaptions();
}

void LibreTranslateLanguageUpdater::onFetched(
    const std::optional<Engines::LibreTranslateLanguages> &languages, const QString &problem) {
    if (!m_page)
        return;
    // The tab's report is the server's latest word, unless a run speaks meanwhile.
    if (!languages) {
        const QString oneLine =
            QString(problem).replace(QStringLiteral("\r\r"), QStringLiteral(" "));
        // Boxes with nothing in them say why in the tab itself, with a way to ask again; boxes
        // that keep the server's languages of last time leave it to the status bar.
        if (m_page->fromBox()->count() == 0)
            m_page->noticeBar()->showNotice(NoticeBar::Kind::Warning, oneLine,
                                            QStringLiteral("Retry"), [this] { refresh(); });
        else if (!m_window.isRunning())
            m_window.setStatusText(m_page, 1, oneLine);
        emit refreshed(false, problem);
        return;
    }
    // Boxes do not change under a run; the next question brings the list in.
    if (!m_window.isRunning()) {
        apply(*languages);
        m_window.setStatusText(m_page, 1, problem);
    }
    m_page->noticeBar()->hide();
    emit refreshed(true, problem);
}

} // namespace Gui
