/*
 * Reads the update service's JSON answer, builds the request address and decides whether the named
 * version is worth a notice; the functions keep no state.
 */
#include "services/updateanswer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace Services {

namespace {

constexpr int NoticesPerDay = 3;

bool isWholeNumber(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

std::optional<UpdateAnswer> parseUpdateAnswer(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(u"version");
    if (!version.isString())
        return std::nullopt;

    UpdateAnswer answer;
    answer.version = version.toString();
    // The page is opened in the browser: only a web address may come from the network.
    const QUrl page(object.value(u"url").toString(), QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    // A missing or non-string "url" becomes an empty QUrl with no host, so only downloadPage stays
    // empty and the answer still counts.
    if (page.isValid() && !page.host().isEmpty() && (scheme == u"https" || scheme == u"http"))
        answer.downloadPage = page;
    return answer;
}

QUrl updateRequestUrl(const QUrl &serviceUrl, const QString &applicationTitle,
                      const QString &versionString) {
    QUrl url = serviceUrl;
    // The service address keeps its existing query items, and the two new ones are added after
    // them.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("appname"), applicationTitle);
    query.addQueryItem(QStringLiteral("version"), versionString);
    url.setQuery(query);
    return url;
}

bool isUpdateNoticeDue(const QString &newestVersion, const QString &runningVersion,
                       int checkCount) {
    // checkCount is 1 on the day's first check, so counts 1 to 3 may notify. "4.10" becomes "410"
    // and qualifies; "4.9b" does not, and neither does ".", which is empty once its dot is
    // removed.
    if (newestVersion == runningVersion || checkCount > NoticesPerDay)
        return false;
    QString digits = newestVersion;
    digits.remove(u'.');
    return isWholeNumber(digits);
}

} // namespace Services
