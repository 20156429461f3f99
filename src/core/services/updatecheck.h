#pragma once

#include <QDate>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace Services {

/// The per-user values of the update check, as read from the user's store (defaults for
/// missing or unreadable values).
struct UpdateCheckRecord {
    /// 0: checks and notices are off; any other value: on.
    int showUpdate = 1;
    /// The day of the last check, in the user's short date format.
    QString lastCheck;
    /// How many checks were made on that day.
    int lastCheckCount = 0;
};

/// Where the update check keeps its per-user values.
class UpdateCheckStore {
public:
    virtual ~UpdateCheckStore() = default;
    virtual UpdateCheckRecord load() = 0;
    virtual void storeLastCheck(const QString &day, int count) = 0;
};

/// Whether to ask the service today, and what to record before asking.
struct UpdateCheckPlan {
    bool ask = false;
    /// The values to store before asking (meaningful when ask is true).
    QString lastCheck;
    int checkCount = 0;
};

/// The service is asked at most five times per calendar day, and never when checks are off.
/// @p today is the current date in the user's short date format, so a change of that format
/// counts as a new day.
UpdateCheckPlan planUpdateCheck(const UpdateCheckRecord &record, const QString &today);

/// One check of the maker's update service, made without blocking the event loop.
///
/// start() reads the per-user values, decides whether the service may be asked today, records
/// the check and sends one GET; finished() follows exactly once, whatever happens. A failure
/// of any kind (no connection, an error status, an unusable answer) only means that no newer
/// version is known; it is never reported to the user.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    UpdateCheck(QNetworkAccessManager *network, UpdateCheckStore *store, QObject *parent = nullptr);
    ~UpdateCheck() override;

    void setServiceUrl(const QUrl &url) { m_serviceUrl = url; }
    /// The running version the answer is compared with ("4.8" by default).
    void setRunningVersion(const QString &version) { m_runningVersion = version; }
    /// How long the exchange may stand still before it counts as failed.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    /// Today's date and the locale whose short date format writes it (tests set both).
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }
    void setLocale(const QLocale &locale) { m_locale = locale; }

    void start();

    bool isDone() const { return m_done; }
    /// False when the user had switched checks and notices off.
    bool showUpdate() const { return m_showUpdate; }
    /// The newest version the service named; empty when unknown.
    QString newestVersion() const { return m_newestVersion; }
    /// The download page the service named; may be empty.
    QUrl downloadPage() const { return m_downloadPage; }
    /// The user is to be told about the newest version.
    bool isNoticeDue() const { return m_noticeDue; }

signals:
    void finished();

private:
    void onReplyFinished();
    void finish();

    QNetworkAccessManager *m_network;
    UpdateCheckStore *m_store;
    QPointer<QNetworkReply> m_reply;
    QUrl m_serviceUrl;
    QString m_runningVersion;
    std::chrono::milliseconds m_timeout{10000};
    std::function<QDate()> m_today;
    QLocale m_locale = QLocale::system();

    int m_checkCount = 0;
    bool m_started = false;
    bool m_done = false;
    bool m_showUpdate = true;
    QString m_newestVersion;
    QUrl m_downloadPage;
    bool m_noticeDue = false;
};

} // namespace Services
