/*
 * Wires the window's "Send Feedback" action to open the feedback dialog, and starts an update
 * notifier that is parented to the window and driven by its notifications action.
 */
#include "makerservices.h"

#include "feedbackdialog.h"
#include "mainwindow.h"
#include "updatenotifier.h"

#include <QAction>

namespace Gui {

void installMakerServices(MainWindow &window) {
    QObject::connect(window.sendFeedbackAction(), &QAction::triggered, &window,
                     [&window] { FeedbackDialog::open(&window); });
    auto *notifier = new UpdateNotifier(window.updateNotificationsAction(), &window);
    notifier->start();
}

} // namespace Gui
