#include "fakeservices.h"

#include "engines/languagelists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace FakeServices {

using namespace Qt::StringLiterals;

namespace {
using Answer = FakeHttpServer::Answer;

Answer azureError(int status, int code, const char *message) {
    const QJsonObject error{{u"code"_s, code}, {u"message"_s, QString::fromLatin1(message)}};
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson(QJsonDocument::Compact));
}

// Azure's dynamic dictionary: with English on one side, each marked phrase becomes the
// translation it names; other pairs ignore the markup and keep the phrase. Markup left over
// after that is malformed, and the service refuses it.
std::optional<QString> applyDictionary(QString text, const QString &from, const QString &to) {
    static const QRegularExpression markup(
        uR"re(<mstrans:dictionary translation="([^"]*)">(.*?)</mstrans:dictionary>)re"_s);
    const bool english = from == u"en" || to == u"en";
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = markup.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += english ? m.captured(1).replace(u"&quot;"_s, u"\""_s) : m.captured(2);
        at = m.capturedEnd();
    }
    out += text.mid(at);
    if (out.contains(u"mstrans:"_s))
        return std::nullopt;
    return out;
}

Answer ibmError(int status, const char *message) {
    return Answer::json(
        status,
        QJsonDocument(QJsonObject{{u"code"_s, status}, {u"error"_s, QString::fromLatin1(message)}})
            .toJson(QJsonDocument::Compact));
}
} // namespace

FakeHttpServer::Handler azure(int latencyMs) {
    return [latencyMs](const FakeHttpServer::Request &r) {
        const QString to = r.query.queryItemValue(u"to"_s);
        const QString from = r.query.queryItemValue(u"from"_s);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (!doc.isArray())
            return azureError(400, 400074, "The body of the request is not valid JSON.")
                .after(latencyMs);
        const QJsonArray items = doc.array();
        if (items.isEmpty() || items.size() > 1000)
            return azureError(400, 400077, "The maximum request size has been exceeded.")
                .after(latencyMs);
        qsizetype characters = 0;
        QJsonArray answer;
        for (const QJsonValue &item : items) {
            const QJsonValue text = item.toObject().value(u"Text");
            if (!text.isString())
                return azureError(400, 400074, "The body of the request is not valid JSON.")
                    .after(latencyMs);
            characters += text.toString().size();
            const std::optional<QString> dictionary = applyDictionary(text.toString(), from, to);
            if (!dictionary)
                return azureError(400, 400000, "One of the request inputs is not valid.")
                    .after(latencyMs);
            const QJsonObject translation{{u"text"_s, translated(*dictionary, to)}, {u"to"_s, to}};
            answer.append(QJsonObject{{u"translations"_s, QJsonArray{translation}}});
        }
        if (characters > 50000)
            return azureError(400, 400050, "The input text is too long.").after(latencyMs);
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
            .after(latencyMs);
    };
}

FakeHttpServer::Handler ibm(int latencyMs) {
    return [latencyMs](const FakeHttpServer::Request &r) {
        if (r.body.size() > 50 * 1024)
            return ibmError(413, "Request Entity Too Large").after(latencyMs);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString model = body.value(u"model_id").toString();
        if (!Engines::LanguageLists::ibmModels().contains(model))
            return ibmError(404, "Model not found.").after(latencyMs);
        const QString to = model.section(u'-', 1);
        QJsonArray translations;
        for (const QJsonValue &text : body.value(u"text").toArray())
            translations.append(QJsonObject{{u"translation"_s, translated(text.toString(), to)}});
        if (translations.isEmpty())
            return ibmError(400, "No text given.").after(latencyMs);
        const QJsonObject answer{{u"translations"_s, translations},
                                 {u"word_count"_s, translations.size()},
                                 {u"character_count"_s, r.body.size()}};
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Indented))
            .after(latencyMs);
    };
}

FakeHttpServer::Handler openAI(int latencyMs) {
    return [latencyMs](const FakeHttpServer::Request &r) {
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString prompt =
            body.value(u"messages").toArray().at(0).toObject().value(u"content").toString();
        const qsizetype split = prompt.indexOf(u"\r\r");
        const QString head = prompt.left(split);
        const QString language = head.section(u" to "_s, -1).section(u'.', 0, 0);
        // An obedient model: terms the prompt requires come out as it says.
        QString line = prompt.mid(split + 2);
        static const QRegularExpression required(uR"re("([^"]+)" as "([^"]+)")re"_s);
        const qsizetype terms = head.indexOf(u"Translate these terms exactly as given:"_s);
        if (terms >= 0) {
            QRegularExpressionMatchIterator it = required.globalMatch(head.mid(terms));
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                line.replace(m.captured(1), m.captured(2));
            }
        }
        const QJsonObject message{{u"role"_s, u"assistant"_s},
                                  {u"content"_s, translated(line, language)}};
        const QJsonObject answer{
            {u"choices"_s,
             QJsonArray{QJsonObject{{u"message"_s, message}, {u"finish_reason"_s, u"stop"_s}}}},
            {u"usage"_s, QJsonObject{{u"prompt_tokens"_s, 10},
                                     {u"completion_tokens"_s, 5},
                                     {u"total_tokens"_s, 15}}}};
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
            .after(latencyMs);
    };
}

} // namespace FakeServices
