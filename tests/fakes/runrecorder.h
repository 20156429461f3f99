/*
 * Records every signal a RunDriver emits into plain lists and counters, so a test can drive a run
 * and then compare what the window would have been told. The constructor connects one lambda per
 * signal, with the driver as context, so recording stops when the driver is destroyed. The lambdas
 * capture this, so the recorder must outlive every emission. finished sets done and outcome, and
 * wait() checks done both before and after it runs its own event loop.
 */
#pragma once

#include "engines/rundriver.h"

#include <QEventLoop>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>

/// Everything a run driver told the window, in order; wait() runs the event loop until the
/// run has finished.
struct RunRecorder {
    QStringList panel0;
    QStringList panel1;
    QList<int> started;
    QList<int> translated;
    QList<int> failed;
    QStringList warnings; // title + "|" + text
    QStringList errorBoxes;
    // Each pair is kept as emitted, in order.
    QList<QPair<int, int>> progress;
    QList<bool> running;
    int resultViewRequests = 0;
    int notReady = 0;
    Engines::Readiness readiness;
    QString readinessTitle;
    bool done = false;
    Engines::RunOutcome outcome;

    // Kept only so that wait() can connect to finished.
    Engines::RunDriver *driver;

    explicit RunRecorder(Engines::RunDriver &d)
        : driver(&d) {
        QObject::connect(&d, &Engines::RunDriver::statusText, &d,
                         [this](int panel, const QString &text) {
                             (panel == 0 ? panel0 : panel1).append(text);
                         });
        QObject::connect(&d, &Engines::RunDriver::rowStarted, &d,
                         [this](int row) { started.append(row); });
        QObject::connect(&d, &Engines::RunDriver::rowTranslated, &d,
                         [this](int row, const QString &) { translated.append(row); });
        QObject::connect(&d, &Engines::RunDriver::rowFailed, &d,
                         [this](int row, const QString &) { failed.append(row); });
        QObject::connect(
            &d, &Engines::RunDriver::warning, &d,
            [this](const QString &t, const QString &x) { warnings.append(t + u'|' + x); });
        QObject::connect(
            &d, &Engines::RunDriver::errorBox, &d,
            [this](const QString &t, const QString &x) { errorBoxes.append(t + u'|' + x); });
        QObject::connect(&d, &Engines::RunDriver::progress, &d, [this](int a, int b) {
            progress.append({a, b});
        });
        QObject::connect(&d, &Engines::RunDriver::runningChanged, &d,
                         [this](bool on) { running.append(on); });
        QObject::connect(&d, &Engines::RunDriver::resultViewRequested, &d,
                         [this] { ++resultViewRequests; });
        QObject::connect(&d, &Engines::RunDriver::notReady, &d,
                         [this](const Engines::Readiness &r, const QString &title) {
                             // Each emission is counted, but only the last readiness and title are
                             // kept.
                             ++notReady;
                             readiness = r;
                             readinessTitle = title;
                         });
        QObject::connect(&d, &Engines::RunDriver::finished, &d,
                         [this](const Engines::RunOutcome &o) {
                             done = true;
                             outcome = o;
                         });
    }
    // A real event loop: qWaitFor() sleeps between turns, which would slow long runs down.
    bool wait(int timeoutMs = 10000) {
        // A run that finished before wait() was called will not emit finished again, so the loop
        // would end only at the timeout.
        if (done)
            return true;
        QEventLoop loop;
        QObject::connect(driver, &Engines::RunDriver::finished, &loop, &QEventLoop::quit);
        // Whichever comes first, finished or the timeout, quits the loop; the result is then read
        // from done, so a timeout returns false.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return done;
    }
};
