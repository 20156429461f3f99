#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace Services {

/// One field of an HTML form: name and value, sent in list order.
using FormField = std::pair<QString, QString>;
using FormFields = QList<FormField>;

/// Which of the two choices the user marked, if any.
enum class FeedbackChoice { None, Like, Dislike };

/// The English captions of the two choices; the composed text always carries them, so the
/// maker can read every feedback whatever the user's interface language.
inline constexpr auto LikeCaption = "I like it!";
inline constexpr auto DislikeCaption = "I dislike it!";

/// The marker for a choice: the English caption, followed by " (" shown ")" when the caption
/// the user saw is a translation.
QString choiceMarker(const QString &englishCaption, const QString &shownCaption);

/// The text sent as "feedback": the chosen marker and a single CR, then the body. The captions
/// are those the window shows (possibly translated); the body is used as given.
QString composeFeedbackText(FeedbackChoice choice, const QString &shownLikeCaption,
                            const QString &shownDislikeCaption, const QString &body);

/// True when the address matches the accepted e-mail pattern as a whole.
bool isValidEmail(const QString &address);

/// The fields of a feedback post in the order the maker's endpoint reads them: "cmd",
/// "appname", "version", "feedback" and, only when @p email is not empty, "email".
FormFields feedbackFields(const QString &feedbackText, const QString &email);

/// application/x-www-form-urlencoded in UTF-8: names and values percent-encoded, a space as
/// "+", pairs joined by "&".
QByteArray encodeForm(const FormFields &fields);

/// The endpoint confirms delivery by answering "OK" (letter case significant); spaces and
/// control characters around it do not matter.
bool isDeliveryConfirmed(const QString &response);

} // namespace Services
