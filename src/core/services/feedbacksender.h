#pragma once

#include "services/feedbackform.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace Services {

/// Posts a feedback form to the maker's endpoint without blocking the event loop and tells
/// whether the endpoint confirmed delivery.
///
/// The form goes over https only; plain http is accepted for a loopback address alone (local
/// servers and tests) and there is no fallback from https to http. The connection is closed
/// after the answer; the request gives up when nothing moves for the time-out (3 s by default,
/// once for connecting and once for the answer).
class FeedbackSender : public QObject {
    Q_OBJECT
public:
    explicit FeedbackSender(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~FeedbackSender() override;

    /// How long the exchange may stand still before it counts as failed.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    /// TLS settings for the request, such as extra trusted certificates; certificate checks
    /// stay on.
    void setSslConfiguration(const QSslConfiguration &configuration);

    /// True when @p url may carry a feedback: https, or http to a loopback address.
    static bool isAllowedUrl(const QUrl &url);

    /// Starts one post. finished() follows exactly once, also when the address is refused
    /// (then after returning to the event loop, nothing having been sent). A post still
    /// running is abandoned first.
    void post(const QUrl &url, const FormFields &fields);

    /// Abandons a running post; finished() is not emitted for it.
    void abort();

    bool isBusy() const { return m_reply != nullptr; }

    /// The answer of the last post, decoded by the character set it names (UTF-8 when it
    /// names none); empty when no answer arrived.
    QString response() const { return m_response; }
    /// Why the last post failed, for logs and tests; empty when an answer arrived.
    QString errorString() const { return m_errorString; }

signals:
    /// @p arrived is true when the endpoint answered "OK".
    void finished(bool arrived);

private:
    void onReplyFinished();
    void fail(const QString &why);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_timeout{3000};
    QSslConfiguration m_sslConfiguration;
    bool m_hasSslConfiguration = false;
    QString m_response;
    QString m_errorString;
};

} // namespace Services
