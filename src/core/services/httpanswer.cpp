/*
 * Turns a finished QNetworkReply into an HttpAnswer. A failure of the exchange yields only an
 * error string. Any reply that carries an HTTP status, even 404 or 500, counts as received, and
 * its body is size-checked and then decoded by the charset named in Content-Type.
 */
#include "services/httpanswer.h"

#include <QNetworkReply>
#include <QStringDecoder>

namespace Services {

namespace {

// Finds the first "charset=" parameter without regard to case and strips one pair of surrounding
// quotes, so text/html; charset="ISO-8859-1" gives ISO-8859-1; with no such parameter the result
// is empty.
QByteArray charsetOf(const QByteArray &contentType) {
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray value = part.mid(8).trimmed();
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

bool isHttpStatusError(QNetworkReply::NetworkError error) {
    // Errors in these ranges stand for an HTTP status; the answer itself arrived.
    const int code = error;
    return (code >= 201 && code < 300) || (code >= 401 && code < 500);
}

} // namespace

HttpAnswer readHttpAnswer(QNetworkReply *reply, qint64 maxBytes) {
    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && !isHttpStatusError(error))) {
        answer.errorString = reply->errorString();
        return answer;
    }
    // Reading one byte past the limit tells an exact fit from an overflow: with maxBytes 65536,
    // 65537 bytes come back only when the body is too long.
    const QByteArray bytes = reply->read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        answer.errorString = QStringLiteral("The answer is too large");
        return answer;
    }
    answer.received = true;
    answer.status = status.toInt();
    const QByteArray charset =
        charsetOf(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    QStringDecoder decoder(charset.isEmpty() ? "UTF-8" : charset.constData());
    // A charset name the decoder does not know leaves it invalid, and UTF-8 is used instead of
    // failing.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    answer.body = decoder.decode(bytes);
    return answer;
}

} // namespace Services
