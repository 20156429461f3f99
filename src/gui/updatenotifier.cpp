/*
 * Runs one update check one second after start and hands its outcome to a checkable menu item and,
 * when due, to the update notice. start arms a single-shot timer whose timeout calls startCheck.
 * startCheck builds a Services::UpdateCheck on the shared network manager and preference store.
 * Its finished signal leads to onCheckFinished, which enables the item, unchecks it when updates
 * are not to be shown, opens the notice and emits checkDone.
 */
#include "updatenotifier.h"

#include "app/endpoints.h"
#include "services/preferencesupdatestore.h"
#include "services/updatecheck.h"
#include "updatepopup.h"

#include <QAction>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace Gui {

UpdateNotifier::UpdateNotifier(QAction *menuItem, QWidget *window)
    : QObject(window)
    , m_menuItem(menuItem)
    , m_window(window)
    , m_timer(new QTimer(this))
    , m_network(new QNetworkAccessManager(this))
    , m_store(std::make_unique<Services::PreferencesUpdateStore>()) {
    m_timer->setObjectName(QStringLiteral("TimerChecker"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &UpdateNotifier::startCheck);

    m_menuItem->setCheckable(true);
    m_menuItem->setChecked(true);
    m_menuItem->setEnabled(false);
    // triggered() comes from the user alone; the check's own unchecking does not store anything.
    connect(m_menuItem, &QAction::triggered, this,
            [this](bool checked) { m_store->storeShowUpdate(checked); });
}

UpdateNotifier::~UpdateNotifier() = default;

void UpdateNotifier::start() {
    m_timer->start();
}

void UpdateNotifier::startCheck() {
    // m_check is never reset, so only the first call starts a check; later calls, including a late
    // timer timeout, do nothing.
    if (m_check)
        return;
    m_timer->stop();
    m_check = new Services::UpdateCheck(m_network, m_store.get(), this);
    m_check->setServiceUrl(QUrl(App::Endpoints::update()));
    connect(m_check, &Services::UpdateCheck::finished, this, &UpdateNotifier::onCheckFinished);
    m_check->start();
}

void UpdateNotifier::onCheckFinished() {
    m_done = true;
    m_menuItem->setEnabled(true);
    if (!m_check->showUpdate())
        m_menuItem->setChecked(false);
    if (m_check->isNoticeDue()) {
        const QUrl homePage(App::Endpoints::helpHost() + u'/');
        // showOnce returns nullptr when a notice was already created in this run, so m_popup can
        // stay empty even when a notice is due.
        m_popup = UpdatePopup::showOnce(m_check->newestVersion(), m_check->downloadPage(), homePage,
                                        m_window);
    }
    emit checkDone();
}

} // namespace Gui
