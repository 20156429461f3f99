#pragma once

#include <QString>

class QNetworkReply;

namespace Services {

/// What came back from a finished request to one of the maker's services.
struct HttpAnswer {
    /// An HTTP answer arrived (any status); false when the exchange itself failed.
    bool received = false;
    int status = 0;
    /// The body decoded by the character set the answer names, UTF-8 when it names none.
    QString body;
    /// Why nothing usable arrived.
    QString errorString;
};

/// Reads the answer of a finished reply; a body longer than @p maxBytes counts as no answer.
HttpAnswer readHttpAnswer(QNetworkReply *reply, qint64 maxBytes);

} // namespace Services
