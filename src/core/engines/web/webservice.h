#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QStringView>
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
/// message (with its detail) or errorMessage; else the body as text, cut to a length a
/// message box can show.
QString errorMessageOf(const QByteArray &body);

/// The body as text for a warning, cut to a length a message box can show.
QString bodyText(const QByteArray &body);

/// A message for a request that got no usable HTTP answer, or a status of 500 or more.
QString failureMessage(const QString &serviceName, const HttpResult &result);

/// For a request that was sent more than once: "\r\rIt was sent 6 times in 118 s; the rows
/// translated so far are kept."; else empty.
QString triesNote(const HttpResult &result);

/// The key as it is used: without the white space a paste brings around it.
QString cleanKey(const QString &key);

/// True when the text holds a control character (a line break, a tab, ...) or a line or
/// paragraph separator: such a key would break, or add to, the request's headers.
bool holdsControlCharacter(QStringView text);

/// The forms a key travels in and a service may echo back: as it is, base64 of
/// "apikey:KEY" and of the key (standard and URL alphabets), percent-encoded, and each of
/// these with its slashes escaped as in JSON. Longest first; none shorter than 4 characters.
QStringList secretForms(const QString &key);

/// The text with every form of the key replaced by "***".
QString redacted(QString text, const QStringList &forms);

/// Replaces the key wherever a service echoed it back in a message or body.
void redactSecret(LineResult &result, const QStringList &forms);

/// A line for a message or a warning: as it is when short, else its first 200 characters,
/// an ellipsis and its length ("... (60000 characters)").
QString shownLine(const QString &line);

/// The message of a line that is not sent because the service would refuse its size.
QString tooLongMessage(const QString &serviceName, const QString &line, const QString &limit);

/// Trimmed lines joined by one blank ("a\n\nb" gives "a  b"), the whole trimmed.
QString joinedLines(const QString &text);

/// A translation as one row: joinedLines() when it holds a line break, else unchanged.
QString oneLine(const QString &translation);

/// The bytes a text takes as a JSON string in a compact body, with its quotes and a comma.
qsizetype jsonBytes(const QString &text);

/// The endpoint text without trailing slashes; `fallback` when it is blank.
QString endpointBase(const QString &endpoint, const QString &fallback);

} // namespace WebService
} // namespace Engines
