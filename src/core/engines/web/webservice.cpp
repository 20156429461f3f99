#include "engines/web/webservice.h"

#include "app/productinfo.h"
#include "app/transportpolicy.h"
#include "batch/textlines.h"
#include "engines/engine.h"
#include "engines/web/httpexchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace Engines::WebService {

namespace {
constexpr qsizetype MaxShownBody = 4000;

} // namespace

QNetworkRequest jsonRequest(const QUrl &url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, App::ProductInfo::userAgent());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Charset", "utf-8");
    return request;
}

QString keyTransportProblem(const QUrl &url, const QString &serviceName) {
    if (App::isSecretAllowedOver(url))
        return {};
    return QStringLiteral("The address of %1 must begin with https:// so that your key is not "
                          "sent in clear text:\r\r%2")
        .arg(serviceName, url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
}

QString bodyText(const QByteArray &body) {
    QString text = QString::fromUtf8(body);
    if (text.size() > MaxShownBody)
        text = text.left(MaxShownBody) + QStringLiteral("...");
    return text;
}

QString errorMessageOf(const QByteArray &body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject root = doc.object();
        const QJsonValue error = root.value(u"error");
        if (error.isObject()) {
            const QString message = error.toObject().value(u"message").toString();
            if (!message.isEmpty())
                return message;
        }
        if (error.isString() && !error.toString().isEmpty())
            return error.toString();
        for (const auto key : {u"message", u"errorMessage"}) {
            const QString message = root.value(key).toString();
            if (!message.isEmpty())
                return message;
        }
    }
    return Batch::trimmed(bodyText(body));
}

QString failureMessage(const QString &serviceName, const HttpResult &result) {
    if (!result.answered())
        return serviceName + QStringLiteral(": ") + result.errorText;
    QString message =
        QStringLiteral("%1 answered with the status %2.").arg(serviceName).arg(result.status);
    const QString detail = errorMessageOf(result.body);
    if (!detail.isEmpty())
        message += QStringLiteral("\r\r") + detail;
    return message;
}

void redactSecret(LineResult &result, const QString &secret) {
    const QString key = Batch::trimmed(secret);
    if (key.size() < 4)
        return;
    const QString mask = QStringLiteral("***");
    result.message.replace(key, mask);
    result.responseBody.replace(key, mask);
    result.warningText.replace(key, mask);
}

QString endpointBase(const QString &endpoint, const QString &fallback) {
    QString base = Batch::trimmed(endpoint);
    if (base.isEmpty())
        base = fallback;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

} // namespace Engines::WebService
