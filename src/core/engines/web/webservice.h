#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace Engines {

struct HttpResult;
struct LineResult;

/// Small pieces the web engines share.
namespace WebService {

/// A POST request for a JSON body with the program's User-Agent.
QNetworkRequest jsonRequest(const QUrl &url);

/// Empty when a key may go to this address (https, or plain http to this machine); else a
/// message that names the service and the address (never the key).
QString keyTransportProblem(const QUrl &url, const QString &serviceName);

/// The service's own error message from an error answer: error.message, error (a text),
/// message or errorMessage; else the body as text, cut to a length a message box can show.
QString errorMessageOf(const QByteArray &body);

/// The body as text for a warning, cut to a length a message box can show.
QString bodyText(const QByteArray &body);

/// A message for a request that got no usable HTTP answer, or a status of 500 or more.
QString failureMessage(const QString &serviceName, const HttpResult &result);

/// Replaces the key wherever a service echoed it back in a message or body.
void redactSecret(LineResult &result, const QString &secret);

/// The endpoint text without trailing slashes; `fallback` when it is blank.
QString endpointBase(const QString &endpoint, const QString &fallback);

} // namespace WebService
} // namespace Engines
