#include "fakeservices.h"

#include "engines/languagelists.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace FakeServices {

using namespace Qt::StringLiterals;

namespace {
using Answer = FakeHttpServer::Answer;

// A text "translated" in a service's markup mode keeps its tags; outside it, tags are words
// like any other, and the service spaces them out as it would.
QString translatedInMode(const QString &text, const QString &to, bool markup) {
    if (markup)
        return translated(text, to);
    static const QRegularExpression tag(uR"re(<(/?[gx]\b[^>]*)>)re"_s);
    QString spaced = text;
    spaced.replace(tag, u"< \\1 >"_s);
    return translated(spaced, to);
}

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
            const bool html = r.query.queryItemValue(u"textType"_s) == u"html";
            const QJsonObject translation{{u"text"_s, translatedInMode(*dictionary, to, html)},
                                          {u"to"_s, to}};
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
        const bool keepsTags = head.contains(u"Keep every tag exactly as written"_s);
        const QJsonObject message{{u"role"_s, u"assistant"_s},
                                  {u"content"_s, translatedInMode(line, language, keepsTags)}};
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

namespace {

Answer deepLError(int status, const QString &message) {
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"message"_s, message}}).toJson(QJsonDocument::Compact));
}

const QStringList &deepLSources() {
    static const QStringList codes{u"AR"_s, u"BG"_s, u"CS"_s, u"DA"_s, u"DE"_s, u"EL"_s, u"EN"_s,
                                   u"ES"_s, u"ET"_s, u"FI"_s, u"FR"_s, u"HE"_s, u"HU"_s, u"ID"_s,
                                   u"IT"_s, u"JA"_s, u"KO"_s, u"LT"_s, u"LV"_s, u"NB"_s, u"NL"_s,
                                   u"PL"_s, u"PT"_s, u"RO"_s, u"RU"_s, u"SK"_s, u"SL"_s, u"SV"_s,
                                   u"TH"_s, u"TR"_s, u"UK"_s, u"VI"_s, u"ZH"_s};
    return codes;
}

const QStringList &deepLTargets() {
    static const QStringList codes{u"AR"_s, u"BG"_s, u"CS"_s, u"DA"_s, u"DE"_s, u"EL"_s, u"EN-GB"_s,
                                   u"EN-US"_s, u"ES"_s, u"ES-419"_s, u"ET"_s, u"FI"_s, u"FR"_s,
                                   u"HE"_s, u"HU"_s, u"ID"_s, u"IT"_s, u"JA"_s, u"KO"_s, u"LT"_s,
                                   u"LV"_s, u"NB"_s, u"NL"_s, u"PL"_s, u"PT-BR"_s, u"PT-PT"_s,
                                   u"RO"_s, u"RU"_s, u"SK"_s, u"SL"_s, u"SV"_s, u"TH"_s, u"TR"_s,
                                   u"UK"_s, u"VI"_s, u"ZH-HANS"_s, u"ZH-HANT"_s,
                                   // Kept by the service for older clients.
                                   u"EN"_s, u"PT"_s, u"ZH"_s};
    return codes;
}

const QStringList &deepLFormalTargets() {
    static const QStringList codes{u"DE"_s, u"FR"_s,    u"IT"_s,    u"ES"_s, u"ES-419"_s, u"NL"_s,
                                   u"PL"_s, u"PT-BR"_s, u"PT-PT"_s, u"JA"_s, u"RU"_s};
    return codes;
}

Answer libreError(int status, const QString &error) {
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson(QJsonDocument::Compact));
}

} // namespace

namespace {

using GlossaryEntries = QList<std::pair<QString, QString>>;

QHash<QString, GlossaryEntries> &deepLGlossaries() {
    static QHash<QString, GlossaryEntries> glossaries;
    return glossaries;
}

Answer deepLGlossaryRequest(const FakeHttpServer::Request &r) {
    static int made = 0;
    if (r.method == "DELETE") {
        const QString id = r.path.section(u'/', 3);
        return deepLGlossaries().remove(id) > 0 ? Answer::json(204, {})
                                                : deepLError(404, u"Glossary not found"_s);
    }
    if (r.method != "POST" || r.path != u"/v2/glossaries")
        return deepLError(404, u"Not found"_s);
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString from = body.value(u"source_lang").toString();
    const QString to = body.value(u"target_lang").toString();
    if (body.value(u"name").toString().isEmpty() || from.contains(u'-') || to.contains(u'-') ||
        !deepLSources().contains(from.toUpper()) || !deepLSources().contains(to.toUpper()))
        return deepLError(400, u"Unsupported glossary language pair or missing name"_s);
    if (body.value(u"entries_format").toString(u"tsv"_s) != u"tsv")
        return deepLError(400, u"Unsupported entries format"_s);
    GlossaryEntries entries;
    QSet<QString> sources;
    for (const QString &line : body.value(u"entries").toString().split(u'\n')) {
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty() ||
            parts[0] != parts[0].trimmed() || sources.contains(parts[0]))
            return deepLError(400, u"Invalid glossary entries provided"_s);
        sources.insert(parts[0]);
        entries.append({parts[0], parts[1]});
    }
    if (entries.isEmpty())
        return deepLError(400, u"Invalid glossary entries provided"_s);
    const QString id = u"glossary-%1"_s.arg(++made);
    deepLGlossaries().insert(id, entries);
    return Answer::json(201, QJsonDocument(QJsonObject{{u"glossary_id"_s, id},
                                                       {u"ready"_s, true},
                                                       {u"entry_count"_s, entries.size()}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

int deepLGlossaryCount() {
    return int(deepLGlossaries().size());
}

FakeHttpServer::Handler deepL(const QString &key, int latencyMs) {
    return [key, latencyMs](const FakeHttpServer::Request &r) {
        if (r.header("Authorization") != "DeepL-Auth-Key " + key.toUtf8())
            return deepLError(403, u"Authorization failed. Please supply a valid auth_key "
                                   "parameter."_s)
                .after(latencyMs);
        if (r.path.startsWith(u"/v2/glossaries"_s))
            return deepLGlossaryRequest(r).after(latencyMs);
        if (r.method != "POST" || r.path != u"/v2/translate")
            return deepLError(404, u"Not found"_s).after(latencyMs);
        if (r.body.size() > 128 * 1024)
            return deepLError(413, u"Request Entity Too Large"_s).after(latencyMs);
        if (!r.header("Content-Type").startsWith("application/json"))
            return deepLError(400, u"Bad request. Reason: Content-Type not supported"_s)
                .after(latencyMs);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        const QJsonObject body = doc.object();
        const QJsonValue texts = body.value(u"text");
        if (!doc.isObject() || !texts.isArray() || texts.toArray().isEmpty())
            return deepLError(400, u"Parameter 'text' not specified."_s).after(latencyMs);
        if (texts.toArray().size() > 50)
            return deepLError(400, u"Too many texts"_s).after(latencyMs);
        const QString target = body.value(u"target_lang").toString().toUpper();
        if (!deepLTargets().contains(target))
            return deepLError(400, u"Value for 'target_lang' not supported."_s).after(latencyMs);
        const QJsonValue source = body.value(u"source_lang");
        if (!source.isUndefined() && !deepLSources().contains(source.toString().toUpper()))
            return deepLError(400, u"Value for 'source_lang' not supported."_s).after(latencyMs);
        const QJsonValue formality = body.value(u"formality");
        if (!formality.isUndefined()) {
            const QString value = formality.toString();
            if (!QStringList{u"default"_s, u"more"_s, u"less"_s, u"prefer_more"_s, u"prefer_less"_s}
                     .contains(value))
                return deepLError(400, u"Value for 'formality' not supported."_s).after(latencyMs);
            if ((value == u"more" || value == u"less") && !deepLFormalTargets().contains(target))
                return deepLError(400, u"'formality' is not supported for given 'target_lang'."_s)
                    .after(latencyMs);
        }
        const QJsonValue glossaryId = body.value(u"glossary_id");
        GlossaryEntries glossary;
        if (!glossaryId.isUndefined()) {
            if (source.isUndefined())
                return deepLError(400, u"Use of a glossary requires the source_lang parameter "
                                       "to be specified"_s)
                    .after(latencyMs);
            if (!deepLGlossaries().contains(glossaryId.toString()))
                return deepLError(404, u"Glossary not found"_s).after(latencyMs);
            glossary = deepLGlossaries().value(glossaryId.toString());
        }
        QJsonArray translations;
        for (const QJsonValue &text : texts.toArray()) {
            if (!text.isString())
                return deepLError(400, u"Value for 'text' not supported."_s).after(latencyMs);
            QString line = text.toString();
            for (const auto &[from, to] : std::as_const(glossary))
                line.replace(
                    QRegularExpression(u"\\b"_s + QRegularExpression::escape(from) + u"\\b"_s), to);
            QString shown =
                translatedInMode(line, target, body.value(u"tag_handling").toString() == u"xml");
            if (formality.toString() == u"more")
                shown.prepend(u"(formal) "_s);
            translations.append(
                QJsonObject{{u"detected_source_language"_s,
                             source.isUndefined() ? u"EN"_s : source.toString().toUpper()},
                            {u"text"_s, shown}});
        }
        return Answer::json(200, QJsonDocument(QJsonObject{{u"translations"_s, translations}})
                                     .toJson(QJsonDocument::Compact))
            .after(latencyMs);
    };
}

QByteArray libreTranslateLanguages() {
    const QList<std::pair<QString, QString>> languages{{u"en"_s, u"English"_s},
                                                       {u"de"_s, u"German"_s},
                                                       {u"fr"_s, u"French"_s},
                                                       {u"es"_s, u"Spanish"_s},
                                                       {u"ja"_s, u"Japanese"_s}};
    QJsonArray list;
    for (const auto &[code, name] : languages) {
        QJsonArray targets;
        for (const auto &[other, otherName] : languages) {
            Q_UNUSED(otherName)
            if (other != code && (code != u"ja" || other == u"en"))
                targets.append(other);
        }
        list.append(QJsonObject{{u"code"_s, code}, {u"name"_s, name}, {u"targets"_s, targets}});
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

FakeHttpServer::Handler libreTranslate(const LibreTranslateOptions &options) {
    return [options](const FakeHttpServer::Request &r) {
        const int latency = options.latencyMs;
        if (r.path == u"/languages" && r.method == "GET")
            return Answer::json(200, libreTranslateLanguages()).after(latency);
        if (r.path != u"/translate" || r.method != "POST")
            return Answer::text(404,
                                "<!doctype html><title>404 Not Found</title><h1>Not Found</h1>",
                                "text/html; charset=utf-8")
                .after(latency);
        if (!r.header("Content-Type").startsWith("application/json"))
            return libreError(400, u"Invalid request: missing q parameter"_s).after(latency);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        if (!options.key.isEmpty() && body.value(u"api_key").toString() != options.key)
            return libreError(403, u"Invalid API key"_s).after(latency);
        const QJsonValue q = body.value(u"q");
        QStringList texts;
        if (q.isString()) {
            texts.append(q.toString());
        } else if (q.isArray()) {
            for (const QJsonValue &text : q.toArray()) {
                if (!text.isString())
                    return libreError(400, u"Invalid request: q must be a list of texts"_s)
                        .after(latency);
                texts.append(text.toString());
            }
        }
        if (texts.isEmpty())
            return libreError(400, u"Invalid request: missing q parameter"_s).after(latency);
        if (options.batchLimit >= 0 && texts.size() > options.batchLimit)
            return libreError(400, u"Invalid request: request (%1) exceeds text limit (%2)"_s
                                       .arg(texts.size())
                                       .arg(options.batchLimit))
                .after(latency);
        qsizetype characters = 0;
        for (const QString &text : std::as_const(texts))
            characters += text.size();
        if (options.charLimit >= 0 && characters > options.charLimit)
            return libreError(400, u"Invalid request: request (%1) exceeds text limit (%2)"_s
                                       .arg(characters)
                                       .arg(options.charLimit))
                .after(latency);
        const QString source = body.value(u"source").toString();
        const QString target = body.value(u"target").toString();
        const QString format = body.value(u"format").toString(u"text"_s);
        if (format != u"text" && format != u"html")
            return libreError(400, u"%1 format is not supported"_s.arg(format)).after(latency);
        const QJsonArray languages = QJsonDocument::fromJson(libreTranslateLanguages()).array();
        QJsonArray targets;
        bool known = false;
        for (const QJsonValue &language : languages) {
            if (language.toObject().value(u"code").toString() == source) {
                known = true;
                targets = language.toObject().value(u"targets").toArray();
            }
        }
        if (!known)
            return libreError(400, u"%1 is not supported"_s.arg(source)).after(latency);
        if (!targets.contains(QJsonValue(target)))
            return libreError(400, u"%1 is not supported"_s.arg(target)).after(latency);
        if (q.isString())
            return Answer::json(200,
                                QJsonDocument(QJsonObject{{u"translatedText"_s,
                                                           translatedInMode(texts.at(0), target,
                                                                            format == u"html")}})
                                    .toJson(QJsonDocument::Compact))
                .after(latency);
        QJsonArray answer;
        for (const QString &text : std::as_const(texts))
            answer.append(translatedInMode(text, target, format == u"html"));
        return Answer::json(200, QJsonDocument(QJsonObject{{u"translatedText"_s, answer}})
                                     .toJson(QJsonDocument::Compact))
            .after(latency);
    };
}

} // namespace FakeServices
