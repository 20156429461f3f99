#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace Gui {

/// The small notice of a newer version: borderless, on top of other windows, in the top-right
/// corner of the screen. Its link opens the download page; it closes itself 11 seconds after
/// it was created, and it can be dragged about meanwhile.
class UpdatePopup : public QWidget {
    Q_OBJECT
public:
    /// Creates and shows the notice, unless one was created before in this run; then returns
    /// nullptr. @p homePage is opened when the service named no download page.
    static UpdatePopup *showOnce(const QString &newestVersion, const QUrl &downloadPage,
                                 const QUrl &homePage, QWidget *parent = nullptr);

    UpdatePopup(const QString &newestVersion, const QUrl &downloadPage, const QUrl &homePage,
                QWidget *parent = nullptr);

    /// Seconds left before the notice closes itself.
    int closeCountdown() const { return m_closeCountdown; }
    /// The page the link opens.
    QUrl linkTarget() const;

    /// One second of the countdown; at 0 the notice closes. TimerClose calls it.
    void countDown();
    /// Opens the link's page in the browser and closes the notice.
    void openLink();

    /// Lets tests run the notice again in the same process.
    static void resetForTests();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void appear();
    void closeAnimated();
    void placeInCorner();
    void setLinkHovered(bool hovered);
    void revealFromCentre(bool opening);
    bool startDrag(QMouseEvent *event);
    bool dragTo(QMouseEvent *event);
    bool endDrag(QMouseEvent *event);

    QUrl m_downloadPage;
    QUrl m_homePage;
    QLabel *m_icon;
    QLabel *m_heading;
    QLabel *m_link;
    QWidget *m_strip;
    QToolButton *m_closeButton;
    QTimer *m_startTimer;
    QTimer *m_closeTimer;
    QVariantAnimation *m_reveal = nullptr;
    int m_closeCountdown = 11;
    bool m_dragging = false;
    QPoint m_dragLast;
};

} // namespace Gui
