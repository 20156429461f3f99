#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Services {

/// What the maker's update service says about the newest version.
///
/// The service answers a GET of its address (with the query items "appname" and "version"
/// naming the asking program) with a JSON object:
///     {"version": "4.9", "url": "https://example.com/download/"}
/// "version" (a string) is required; "url" (a string, http or https) is optional.
struct UpdateAnswer {
    QString version;
    /// The download page; empty when the answer names none or names one that is not a web
    /// address.
    QUrl downloadPage;
};

/// The answer read from the service's JSON document, or nothing when it is not usable.
std::optional<UpdateAnswer> parseUpdateAnswer(const QByteArray &json);

/// The service address with the asking program's name and version added as query items.
QUrl updateRequestUrl(const QUrl &serviceUrl, const QString &applicationTitle,
                      const QString &versionString);

/// True when @p newestVersion should be announced to a program running @p runningVersion on
/// its @p checkCount-th check of the day: it differs from the running version as text (older
/// ones count too), reads as a whole number once its dots are removed, and the check is one of
/// the first three of the day.
bool isUpdateNoticeDue(const QString &newestVersion, const QString &runningVersion, int checkCount);

} // namespace Services
