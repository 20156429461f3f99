/*
 * Posts a feedback form one request at a time and reports the outcome through finished(bool),
 * keeping the reason in m_errorString and the endpoint's answer in m_response. post() drops any
 * request still running and checks the address against the transport rule. It then wires the reply
 * so that redirects are checked again, oversized answers are cut off and completion lands in
 * onReplyFinished. m_reply is the only link to the running reply, and both abort() and
 * onReplyFinished() clear it first.
 */
#include "services/feedbacksender.h"

#include "app/productinfo.h"
#include "app/transportpolicy.h"
#include "services/httpanswer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Services {

namespace {
// An endpoint that says "OK" needs a few bytes; anything much larger is not our endpoint.
constexpr qint64 MaxAnswerBytes = 1 << 20;
} // namespace

FeedbackSender::FeedbackSender(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network) {}

// Abandons a running reply so it cannot report to a destroyed sender.
FeedbackSender::~FeedbackSender() {
    abort();
}

void FeedbackSender::setSslConfiguration(const QSslConfiguration &configuration) {
    m_sslConfiguration = configuration;
    m_hasSslConfiguration = true;
}

bool FeedbackSender::isAllowedUrl(const QUrl &url) {
    return App::isSecretAllowedOver(url);
}

void FeedbackSender::post(const QUrl &url, const FormFields &fields) {
    // An earlier request is abandoned without emitting finished, and the previous answer and error
    // are cleared.
    abort();
    m_response.clear();
    m_errorString.clear();

    if (!isAllowedUrl(url)) {
        m_errorString = QStringLiteral("Refused to send feedback to %1: only https is allowed")
                            .arg(url.toDisplayString());
        // Deferred to the event loop, so finished arrives after post() returns, as it does for a
        // real reply.
        QTimer::singleShot(0, this, [this] { emit finished(false); });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, App::ProductInfo::userAgent());
    request.setRawHeader("Connection", "close");
    // setTransferTimeout takes milliseconds.
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // Every redirect is checked against the same transport rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_hasSslConfiguration)
        request.setSslConfiguration(m_sslConfiguration);

    QNetworkReply *reply = m_network->post(request, encodeForm(fields));
    m_reply = reply;
    // Under the user-verified policy, Qt follows a redirect only once redirectAllowed is emitted.
    // Otherwise the reply is aborted, and the saved reason takes precedence over the network error
    // in onReplyFinished.
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (isAllowedUrl(target)) {
            emit reply->redirectAllowed();
            return;
        }
        m_errorString =
            QStringLiteral("Refused to follow a redirect to %1").arg(target.toDisplayString());
        reply->abort();
    });
    // Aborts once more than MaxAnswerBytes (1 MiB) has arrived.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &FeedbackSender::onReplyFinished);
}

void FeedbackSender::abort() {
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        // Disconnected before aborting, so the abandoned reply's finished signal never reaches
        // onReplyFinished.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void FeedbackSender::onReplyFinished() {
    QNetworkReply *reply = m_reply.data();
    // Ignores a reply that abort() has already dropped.
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();

    const auto answer = readHttpAnswer(reply, MaxAnswerBytes);
    // Over https an error status still carries the endpoint's words; the plain-http path is
    // only for local endpoints, where an error status is a failure of its own.
    const bool statusCounts = reply->url().scheme().compare(u"https", Qt::CaseInsensitive) != 0;
    // When nothing was received, a reason saved by the redirect check wins over the transport
    // error.
    if (!answer.received) {
        fail(m_errorString.isEmpty() ? answer.errorString : m_errorString);
        return;
    }
    if (statusCounts && answer.status >= 400) {
        fail(QStringLiteral("The feedback endpoint answered with status %1").arg(answer.status));
        return;
    }
    // m_response keeps the body even when it does not confirm delivery.
    m_response = answer.body;
    const bool arrived = isDeliveryConfirmed(m_response);
    if (!arrived)
        m_errorString = QStringLiteral("The feedback endpoint did not confirm delivery");
    emit finished(arrived);
}

void FeedbackSender::fail(const QString &why) {
    m_errorString = why;
    emit finished(false);
}

} // namespace Services
