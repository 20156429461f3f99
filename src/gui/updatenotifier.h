#pragma once

#include <QObject>
#include <QPointer>

#include "updatepopup.h"

#include <memory>

class QAction;
class QNetworkAccessManager;
class QTimer;
class QWidget;

namespace Services {
class PreferencesUpdateStore;
class UpdateCheck;
} // namespace Services

namespace Gui {

/// Looks for a newer version one second after start-up and hands the outcome to the "Update
/// Notifications" menu item and, when one is due, to the update notice. The menu item stays
/// disabled until the check is done; toggling it then stores the user's choice at once, to take
/// effect at the next start.
class UpdateNotifier : public QObject {
    Q_OBJECT
public:
    /// @p menuItem is "Update Notifications"; @p window is the main window.
    UpdateNotifier(QAction *menuItem, QWidget *window);
    ~UpdateNotifier() override;

    /// Starts the one-second wait (TimerChecker) before the check.
    void start();
    /// Starts the check now (TimerChecker calls it).
    void startCheck();

    bool isDone() const { return m_done; }
    /// The notice this run showed, if any.
    UpdatePopup *popup() const { return m_popup; }

signals:
    /// The check is over and its outcome has been handed on.
    void checkDone();

private:
    void onCheckFinished();

    QAction *m_menuItem;
    QWidget *m_window;
    QTimer *m_timer;
    QNetworkAccessManager *m_network;
    std::unique_ptr<Services::PreferencesUpdateStore> m_store;
    Services::UpdateCheck *m_check = nullptr;
    QPointer<UpdatePopup> m_popup;
    bool m_done = false;
};

} // namespace Gui
