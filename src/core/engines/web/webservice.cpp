/*
 * Helpers that web engines share for talking to a service: building a JSON request, checking that
 * a key may travel to an address, pulling the service's words out of an error answer, wording
 * failures, and shortening text for messages. Key handling runs in a chain: cleanKey() gives the
 * key as used, secretForms() lists every encoded form of it, and redacted()/redactSecret() replace
 * those forms in anything shown. errorMessageOf() falls back on bodyText(), failureMessage()
 * builds on errorMessageOf(), tooLongMessage() on shownLine(), and oneLine() on joinedLines(). No
 * function keeps state between calls.
 */
#include "engines/web/webservice.h"

#include "app/productinfo.h"
#include "app/transportpolicy.h"
#include "batch/textlines.h"
#include "engines/engine.h"
#include "engines/web/httpexchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace Engines::WebService {

namespace {
// A body longer than this many UTF-16 units is cut, and "..." is added: a 5000-character body is
// shown as 4003.
constexpr qsizetype MaxShownBody = 4000;
constexpr qsizetype MaxShownLine = 200;
// A key shorter than this gives no forms at all, and any shorter encoded form is dropped, so
// nothing that short is ever replaced.
constexpr qsizetype MinSecretForm = 4;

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
    // Said first: "https://" alone would otherwise read as the wrong scheme.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name:\r\r%2")
            .arg(serviceName, url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
    // Empty means the key may go; otherwise the address is shown without its query and user info,
    // where a key could sit.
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

// The first non-empty source wins, in this order: error.message, error as a text, message,
// errorMessage. Anything that is not a JSON object falls through to the trimmed body text.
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
        // Whichever key matches, "detail" is added in brackets: {"message":"Bad","detail":"x"}
        // gives "Bad (x)".
        for (const auto key : {u"message", u"errorMessage"}) {
            const QString message = root.value(key).toString();
            if (message.isEmpty())
                continue;
            // DeepL says what is wrong in general and, in "detail", where.
            const QString detail = root.value(u"detail").toString();
            return detail.isEmpty() ? message : message + QStringLiteral(" (") + detail + u')';
        }
    }
    return Batch::trimmed(bodyText(body));
}

QString failureMessage(const QString &serviceName, const HttpResult &result) {
    // With no HTTP answer, the network's error text follows the name; otherwise the status line
    // comes first, then the service's words after a blank line.
    if (!result.answered())
        return serviceName + QStringLiteral(": ") + result.errorText;
    QString message =
        QStringLiteral("%1 answered with the status %2.").arg(serviceName).arg(result.status);
    const QString detail = errorMessageOf(result.body);
    if (!detail.isEmpty())
        message += QStringLiteral("\r\r") + detail;
    return message;
}

QString triesNote(const HttpResult &result) {
    // The time is rounded to the nearest second: 118400 ms gives (118400+500)/1000 = 118.
    if (result.tries <= 1)
        return {};
    return QStringLiteral("\r\rIt was sent %1 times in %2 s; the rows translated so far are "
                          "kept.")
        .arg(result.tries)
        .arg((result.elapsedMs + 500) / 1000);
}

QString cleanKey(const QString &key) {
    // Batch::trimmed takes the control characters at the ends, QString::trimmed the
    // Unicode blanks (a no-break space from a web page); either may hide the other.
    QString cleaned = key;
    // Each pass applies both trims, and the loop stops at the first pass that removes nothing.
    // Trimming only shortens, so an unchanged size means an unchanged text, whatever order the two
    // kinds of characters stand in.
    for (;;) {
        const QString next = Batch::trimmed(cleaned).trimmed();
        if (next.size() == cleaned.size())
            return cleaned;
        cleaned = next;
    }
}

bool holdsControlCharacter(QStringView text) {
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        // Other_Control covers tab, CR and LF; the two separator categories are U+2028 and U+2029.
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

QStringList secretForms(const QString &key) {
    if (key.size() < MinSecretForm)
        return {};
    const QByteArray utf8 = key.toUtf8();
    QList<QByteArray> encoded;
    // Two plain texts times four base64 variants give eight encoded forms; with the key itself,
    // that is nine.
    for (const QByteArray &plain : {QByteArray(QByteArrayLiteral("apikey:") + utf8), utf8}) {
        encoded.append(plain.toBase64());
        encoded.append(plain.toBase64(QByteArray::Base64UrlEncoding));
        encoded.append(plain.toBase64(QByteArray::OmitTrailingEquals));
        encoded.append(
            plain.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    }
    QStringList forms{key};
    for (const QByteArray &e : std::as_const(encoded))
        forms.append(QString::fromLatin1(e));
    // The count is fixed first, so the percent-encoded forms added below are not encoded again:
    // each of the nine gets an upper-case and a lower-case percent form, for 27 in all.
    const qsizetype plainForms = forms.size();
    for (qsizetype i = 0; i < plainForms; ++i) {
        QByteArray percent = QUrl::toPercentEncoding(forms.at(i));
        forms.append(QString::fromLatin1(percent));
        // %2f as well as %2F: only the digits after a percent sign change case.
        for (qsizetype at = percent.indexOf('%'); at >= 0; at = percent.indexOf('%', at + 1)) {
            for (qsizetype d = at + 1; d <= at + 2 && d < percent.size(); ++d)
                percent[d] = char(QChar::toLower(uchar(percent.at(d))));
        }
        forms.append(QString::fromLatin1(percent));
    }
    // The count is fixed here too: all 27 get a copy with "/" written as "\/". Forms without a
    // slash repeat themselves, and removeDuplicates() drops those copies.
    for (qsizetype i = 0, n = forms.size(); i < n; ++i) {
        QString escaped = forms.at(i);
        forms.append(escaped.replace(u'/', QStringLiteral("\\/")));
    }
    forms.removeDuplicates();
    forms.removeIf([](const QString &f) { return f.size() < MinSecretForm; });
    // A longer form may hold a shorter one; it goes first so that it is found whole.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return forms;
}

QString redacted(QString text, const QStringList &forms) {
    // The forms are replaced in list order (longest first), so a shorter form never breaks up a
    // longer one.
    for (const QString &form : forms)
        text.replace(form, QStringLiteral("***"));
    return text;
}

// These are the three texts of a result that can carry a service's echo of the key.
void redactSecret(LineResult &result, const QStringList &forms) {
    result.message = redacted(std::move(result.message), forms);
    result.responseBody = redacted(std::move(result.responseBody), forms);
    result.warningText = redacted(std::move(result.warningText), forms);
}

QString shownLine(const QString &line) {
    if (line.size() <= MaxShownLine)
        return line;
    qsizetype cut = MaxShownLine;
    // If unit 199 is a high surrogate, the cut moves to 199 so that a surrogate pair is not split.
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    return line.left(cut) + QStringLiteral("... (%1 characters)").arg(line.size());
}

QString tooLongMessage(const QString &serviceName, const QString &line, const QString &limit) {
    return QStringLiteral("This line was not sent: %1 takes %2.\r\r%3")
        .arg(serviceName, limit, shownLine(line));
}

QString joinedLines(const QString &text) {
    QString joined;
    // Each line is trimmed, and even an empty line adds one blank: "a\n\nb" gives "a", then "a ",
    // then "a  b".
    Batch::forEachLine(Batch::trimmed(text), [&](QStringView line) {
        if (joined.isEmpty())
            joined = Batch::trimmed(line);
        else
            joined += u' ' + Batch::trimmed(line);
    });
    return Batch::trimmed(joined);
}

QString oneLine(const QString &translation) {
    // A translation with no line break is returned untouched, not even trimmed.
    if (translation.contains(u'\n') || translation.contains(u'\r'))
        return joinedLines(translation);
    return translation;
}

qsizetype jsonBytes(const QString &text) {
    // For example, a"é counts 3 + 1 + 2 + 2 = 8, the same as its compact JSON with the quotes and
    // a comma. A control character such as U+0001 counts 6.
    qsizetype bytes = 3; // the quotes and a comma
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\' || u == u'\b' || u == u'\f' || u == u'\n' || u == u'\r' ||
            u == u'\t')
            bytes += 2;
        else if (u < 0x20)
            bytes += 6; // \u00XX
        else if (u < 0x80)
            bytes += 1;
        else if (u < 0x800)
            bytes += 2;
        else
            bytes += 3; // a surrogate half counts 3, more than its share of a 4-byte pair
    }
    return bytes;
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
