/*
 * Builds a feedback post. A marker for the user's choice is put before the body, the fields are
 * gathered in order and encoded as application/x-www-form-urlencoded. Helpers also check an e-mail
 * address and the endpoint's delivery answer.
 */
#include "services/feedbackform.h"

#include "app/productinfo.h"
#include "batch/textlines.h"

#include <QRegularExpression>
#include <QUrl>

namespace Services {

QString choiceMarker(const QString &englishCaption, const QString &shownCaption) {
    if (shownCaption == englishCaption)
        return englishCaption;
    return englishCaption + u" (" + shownCaption + u')';
}

QString composeFeedbackText(FeedbackChoice choice, const QString &shownLikeCaption,
                            const QString &shownDislikeCaption, const QString &body) {
    switch (choice) {
    case FeedbackChoice::Like:
        return choiceMarker(QString::fromLatin1(LikeCaption), shownLikeCaption) + u'\r' + body;
    case FeedbackChoice::Dislike:
        return choiceMarker(QString::fromLatin1(DislikeCaption), shownDislikeCaption) + u'\r' +
               body;
    // With no choice, the body is sent alone, without marker or CR.
    case FeedbackChoice::None:
        break;
    }
    return body;
}

bool isValidEmail(const QString &address) {
    // In the last class the "-" after a range stands for itself: letters, digits, "-" and ".".
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$)")));
    return pattern.match(address).hasMatch();
}

FormFields feedbackFields(const QString &feedbackText, const QString &email) {
    FormFields fields{
        {QStringLiteral("cmd"), QStringLiteral("feedback")},
        {QStringLiteral("appname"), App::ProductInfo::applicationTitle()},
        {QStringLiteral("version"), App::ProductInfo::versionString()},
        {QStringLiteral("feedback"), feedbackText},
    };
    if (!email.isEmpty())
        fields.append({QStringLiteral("email"), email});
    return fields;
}

static QByteArray encodeFormPart(const QString &text) {
    // Spaces are kept out of the percent-encoding and then written as "+".
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    // "a b&c" becomes "a b%26c" and then "a+b%26c".
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray encodeForm(const FormFields &fields) {
    QByteArray body;
    for (const auto &[name, value] : fields) {
        // An empty field list gives an empty body.
        if (!body.isEmpty())
            body += '&';
        body += encodeFormPart(name) + '=' + encodeFormPart(value);
    }
    return body;
}

bool isDeliveryConfirmed(const QString &response) {
    // Letter case is compared exactly, so "ok" is no confirmation.
    return Batch::trimmed(response) == u"OK";
}

} // namespace Services
