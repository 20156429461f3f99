/*
 * Runs one rate-limited update check. planUpdateCheck decides from the stored record, start()
 * records the check and sends a GET, and onReplyFinished reads, parses and judges the answer
 * before finish() emits finished(). Results stay in members that callers read after finished().
 * The class does not delete the store or the network manager.
 */
#include "services/updatecheck.h"

#include "app/productinfo.h"
#include "app/transportpolicy.h"
#include "services/httpanswer.h"
#include "services/updateanswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace Services {

namespace {
constexpr int ChecksPerDay = 5;
// A version and an address fit in a few hundred bytes.
constexpr qint64 MaxAnswerBytes = 64 * 1024;
} // namespace

UpdateCheckPlan planUpdateCheck(const UpdateCheckRecord &record, const QString &today) {
    UpdateCheckPlan plan;
    if (record.showUpdate == 0)
        return plan;
    // A negative count in the store would otherwise lift the daily limits for good.
    const int countSoFar = record.lastCheck == today ? std::max(record.lastCheckCount, 0) : 0;
    if (countSoFar >= ChecksPerDay)
        return plan;
    plan.ask = true;
    plan.lastCheck = today;
    plan.checkCount = countSoFar + 1;
    return plan;
}

UpdateCheck::UpdateCheck(QNetworkAccessManager *network, UpdateCheckStore *store, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_store(store)
    , m_runningVersion(App::ProductInfo::versionString())
    , m_today([] { return QDate::currentDate(); }) {}

UpdateCheck::~UpdateCheck() {
    // The handler is disconnected before abort(), so the finished signal that abort raises does
    // not reach an object being destroyed.
    if (QNetworkReply *reply = m_reply.data()) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void UpdateCheck::start() {
    if (m_started)
        return;
    m_started = true;

    const UpdateCheckRecord record = m_store->load();
    m_showUpdate = record.showUpdate != 0;
    const QString today = m_locale.toString(m_today(), QLocale::ShortFormat);
    const UpdateCheckPlan plan = planUpdateCheck(record, today);
    if (!plan.ask || !App::isSecretAllowedOver(m_serviceUrl)) {
        // Finish from the event loop so that callers see the same order on every path.
        QTimer::singleShot(0, this, &UpdateCheck::finish);
        return;
    }
    m_checkCount = plan.checkCount;
    // The check is recorded before sending, so a request that fails or never returns still uses up
    // one of the day's checks.
    m_store->storeLastCheck(plan.lastCheck, plan.checkCount);

    QNetworkRequest request(
        updateRequestUrl(m_serviceUrl, App::ProductInfo::applicationTitle(), m_runningVersion));
    request.setHeader(QNetworkRequest::UserAgentHeader, App::ProductInfo::userAgent());
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // Under this policy a redirect waits for redirectAllowed(). The target must pass the same
    // scheme test as the service address, or the request is aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [reply](const QUrl &target) {
        if (App::isSecretAllowedOver(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    // Aborting once more than MaxAnswerBytes have arrived stops an oversized download early;
    // readHttpAnswer checks the size again.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateCheck::onReplyFinished);
}

void UpdateCheck::onReplyFinished() {
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    // Clearing m_reply first and deleting the reply later keeps it readable below while marking
    // the exchange as over.
    m_reply = nullptr;
    reply->deleteLater();

    const HttpAnswer answer = readHttpAnswer(reply, MaxAnswerBytes);
    if (answer.received && answer.status == 200) {
        // A missing answer, a status other than 200 or unusable JSON all leave the version fields
        // empty and the notice off.
        if (const auto update = parseUpdateAnswer(answer.body.toUtf8())) {
            m_newestVersion = update->version;
            m_downloadPage = update->downloadPage;
            m_noticeDue = isUpdateNoticeDue(m_newestVersion, m_runningVersion, m_checkCount);
        }
    }
    finish();
}

void UpdateCheck::finish() {
    m_done = true;
    emit finished();
}

} // namespace Services
