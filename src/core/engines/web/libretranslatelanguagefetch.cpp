/*
 * Fetches a server's language list with GET /languages, caps the answer's size, turns each kind of
 * failure into a message a user can read, and keeps a good list in the cache file. start() checks
 * the address and either reports a bad one through a queued finished() or sends the request. A
 * download-progress handler aborts answers that grow too large and marks the reply, so that
 * onReplyFinished can tell a size abort from a time-out. m_reply is the one live reply: a new
 * start() or the destructor lets it go, and a finish from any other reply is ignored.
 */
#include "engines/web/libretranslatelanguagefetch.h"

#include "app/productinfo.h"
#include "engines/web/httpexchange.h"
#include "engines/web/webservice.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Engines {

namespace {
// A list of languages is a few kilobytes; anything far larger is not one.
constexpr qint64 MaxAnswerBytes = 4 * 1024 * 1024;
// Set on a reply ended for its size, so that the message says so instead of calling the
// cut-off answer no list.
constexpr char TooLargeProperty[] = "mirelundTooLarge";
} // namespace

LibreTranslateLanguageFetch::LibreTranslateLanguageFetch(QNetworkAccessManager *network,
                                                         QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_cacheFile(LibreTranslateLanguages::cacheFile()) {}

// A reply still going is let go of the same way a new start() lets go of it.
LibreTranslateLanguageFetch::~LibreTranslateLanguageFetch() {
    dropReply();
}

void LibreTranslateLanguageFetch::dropReply() {
    if (!m_reply)
        return;
    // Nothing of it may reach a receiver any more.
    QNetworkReply *reply = m_reply;
    // m_reply is cleared before the reply is handed off, so isBusy() turns false at once and a
    // finish of this reply, should one come, fails the reply != m_reply test in onReplyFinished.
    m_reply = nullptr;
    HttpExchange::dropReply(reply);
}

QString LibreTranslateLanguageFetch::unreachableMessage(const QString &server,
                                                        const QString &reason) {
    return QStringLiteral("The LibreTranslate server at %1 did not give its languages: %2.\r\r"
                          "Check that the server runs and that its address in the "
                          "LibreTranslate settings is right.")
        .arg(server, reason);
}

void LibreTranslateLanguageFetch::start(const QString &server) {
    dropReply();
    // m_server is set before the address is checked, so server() and the message below name the
    // address even when it is refused.
    m_server = WebService::endpointBase(server, {});
    const QUrl url(m_server + QStringLiteral("/languages"));
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https")) {
        const QString message = unreachableMessage(
            m_server.isEmpty() ? QStringLiteral("(no address)") : m_server,
            QStringLiteral("the address is not an http:// or https:// address with a host"));
        // Said from the event loop, as an answer would be.
        QMetaObject::invokeMethod(
            this, [this, message] { emit finished(std::nullopt, message); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, App::ProductInfo::userAgent());
    request.setRawHeader("Accept", "application/json");
    // The transfer time-out aborts a request that moves no data for m_timeoutMs; that abort ends
    // as OperationCanceledError, which the status-0 branch reports as no answer in time.
    request.setTransferTimeout(m_timeoutMs);
    // Redirects are not followed: a server that sends elsewhere is not the one set.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // m_reply is a QPointer, so it becomes null by itself if the reply is deleted elsewhere.
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    // Once more than 4 MiB (4194304 bytes) has arrived, the reply is marked and aborted. The mark
    // makes the abort happen once, and it lets onReplyFinished report the size instead of a failed
    // transfer.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > MaxAnswerBytes && !reply->property(TooLargeProperty).toBool()) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &LibreTranslateLanguageFetch::onReplyFinished);
}

void LibreTranslateLanguageFetch::onReplyFinished() {
    // The reply is taken from sender(): one from an earlier start() can still arrive here, and it
    // is told apart from the current one by comparing it with m_reply.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // deleteLater runs on every path, stale replies included; the reply stays readable until
    // control returns to the event loop, so the reads below are still valid.
    reply->deleteLater();
    if (reply != m_reply)
        return; // dropped by a later start()
    m_reply = nullptr;
    // The size mark is checked before the status, because an aborted reply may carry no status or
    // a partial one, and either would hide the real reason.
    if (reply->property(TooLargeProperty).toBool()) {
        emit finished(std::nullopt,
                      unreachableMessage(m_server, QStringLiteral("its answer to /languages is "
                                                                  "larger than %1 MB, more than "
                                                                  "any server's list")
                                                       .arg(MaxAnswerBytes >> 20)));
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // Status 0 means no HTTP answer came at all: no connection, a time-out or an abort.
    if (status == 0) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("no answer in time, or an answer too large")
                                   : reply->errorString();
        emit finished(std::nullopt, unreachableMessage(m_server, reason));
        return;
    }
    // Any other status ends here, redirects included, since they are not followed: a 301 is
    // reported as "not a LibreTranslate server".
    if (status != 200) {
        emit finished(std::nullopt,
                      unreachableMessage(m_server, QStringLiteral("it answered with the status "
                                                                  "%1, so it is probably not a "
                                                                  "LibreTranslate server")
                                                       .arg(status)));
        return;
    }
    QString problem;
    std::optional<LibreTranslateLanguages> languages =
        LibreTranslateLanguages::fromAnswer(body, &problem);
    if (!languages) {
        emit finished(std::nullopt,
                      unreachableMessage(m_server, problem + QStringLiteral(", so it is probably "
                                                                            "not a LibreTranslate "
                                                                            "server")));
        return;
    }
    QString cacheError;
    // A cache that cannot be written does not fail the fetch: the list is still given, with the
    // write error as the message. On success cacheError stays empty.
    languages->store(m_server, &cacheError, m_cacheFile);
    emit finished(languages, cacheError);
}

} // namespace Engines
