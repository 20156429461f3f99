#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "engines/web/libretranslatelanguagefetch.h"

namespace Gui {

class MainWindow;
class WorkspacePage;

/// Keeps the LibreTranslate page's language boxes to what its server offers: the server is
/// asked when the tab is shown, when Translate is pressed there and after its address was
/// edited, always on the event loop. When the server cannot be reached, the boxes keep the
/// languages it gave last time and the tab's status bar says why they may be old; a tab with
/// no languages at all says so above its empty boxes, with a button to ask again.
class LibreTranslateLanguageUpdater : public QObject {
    Q_OBJECT
public:
    LibreTranslateLanguageUpdater(MainWindow &window, WorkspacePage *page);

    /// Asks the server in the page's address field now.
    void refresh();
    /// Puts a list into the page's boxes, keeping the languages chosen where it has them.
    void apply(const Engines::LibreTranslateLanguages &languages);
    Engines::LibreTranslateLanguageFetch &fetch() { return m_fetch; }

signals:
    /// The server answered (or did not); the boxes are up to date.
    void refreshed(bool ok, const QString &message);

private:
    void onFetched(const std::optional<Engines::LibreTranslateLanguages> &languages,
                   const QString &problem);

    MainWindow &m_window;
    QPointer<WorkspacePage> m_page;
    QNetworkAccessManager m_network;
    Engines::LibreTranslateLanguageFetch m_fetch;
    QTimer m_addressEdited;
};

} // namespace Gui
