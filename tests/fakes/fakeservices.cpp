/*
 * Builds request handlers for FakeHttpServer that imitate the checks and answers of the Azure,
 * IBM, OpenAI, DeepL and LibreTranslate translation services. Each factory returns a lambda that
 * the server calls for every request its queue does not answer. The lambda tests path, method,
 * headers and JSON body in a fixed order, returns the first error that applies as a JSON Answer,
 * and otherwise builds the success body from translated(); every answer carries the configured
 * latency through after(). DeepL glossaries live in one function-static hash shared by all DeepL
 * handlers, while each LibreTranslate handler keeps its own rate-limit window.
 */
#include "fakeservices.h"

#include "engines/languagelists.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <memory>
#include <optional>

namespace FakeServices {

using namespace Qt::StringLiterals;

namespace {
using Answer = FakeHttpServer::Answer;

// Puts the numeric code and the message under "error", so the HTTP status and the service's own
// code can differ, as the 400 answers with several different codes below show.
Answer azureError(int status, int code, const char *message) {
    const QJsonObject error{{u"code"_s, code}, {u"message"_s, QString::fromLatin1(message)}};
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson(QJsonDocument::Compact));
}

// Azure's dynamic dictionary: with English on one side, each marked phrase becomes the
// translation it names; other pairs ignore the markup and keep the phrase. Markup left over
// after that is malformed, and the service refuses it.
std::optional<QString> applyDictionary(QString text, const QString &from, const QString &to) {
    // The lazy (.*?) makes two marked phrases on one line match one by one instead of as one span,
    // and the attribute cannot hold a quote, so quotes inside a translation arrive as &quot; and
    // are turned back at the substitution below. Static, so it is compiled only once.
    static const QRegularExpression markup(
        uR"re(<mstrans:dictionary translation="([^"]*)">(.*?)</mstrans:dictionary>)re"_s);
    // When the query has no "from", only the target decides, so a request to "de" without a source
    // drops the markup and keeps the phrase.
    const bool english = from == u"en" || to == u"en";
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = markup.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the end of the previous match and the start of this one.
        out += text.mid(at, m.capturedStart() - at);
        // For example, translation="wordomatic" around "WordoMatic" gives "wordomatic" for en to
        // de, and "WordoMatic" for fr to de.
        out += english ? m.captured(1).replace(u"&quot;"_s, u"\""_s) : m.captured(2);
        at = m.capturedEnd();
    }
    out += text.mid(at);
    // Anything the pattern could not match, such as an unclosed tag or a single-quoted attribute,
    // still contains "mstrans:" and makes the whole request fail. Plain text that happens to
    // contain that word fails too.
    if (out.contains(u"mstrans:"_s))
        return std::nullopt;
    return out;
}

// The "code" field repeats the HTTP status, and the message goes under "error".
Answer ibmError(int status, const char *message) {
    return Answer::json(
        status,
        QJsonDocument(QJsonObject{{u"code"_s, status}, {u"error"_s, QString::fromLatin1(message)}})
            .toJson(QJsonDocument::Compact));
}
} // namespace

// Checks in order: a JSON array body, 1 to 1000 items, an object with a string "Text" in each
// item, valid dictionary markup, then at most 50,000 characters in total. Every answer, error or
// not, is delayed by latencyMs.
FakeHttpServer::Handler azure(int latencyMs) {
    return [latencyMs](const FakeHttpServer::Request &r) {
        const QString to = r.query.queryItemValue(u"to"_s);
        const QString from = r.query.queryItemValue(u"from"_s);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        // Body text that is not JSON at all also lands here, because fromJson then yields a null
        // document, which is not an array.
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
            // The key is "Text" with a capital T. An item that is not an object becomes an empty
            // object, so its value is undefined and the request is refused.
            const QJsonValue text = item.toObject().value(u"Text");
            if (!text.isString())
                return azureError(400, 400074, "The body of the request is not valid JSON.")
                    .after(latencyMs);
            // Counts UTF-16 units of the raw text, markup included, before the dictionary is
            // applied.
            characters += text.toString().size();
            const std::optional<QString> dictionary = applyDictionary(text.toString(), from, to);
            if (!dictionary)
                return azureError(400, 400000, "One of the request inputs is not valid.")
                    .after(latencyMs);
            // Each item gets one translations array with a single entry for the one "to" taken
            // from the query.
            const QJsonObject translation{{u"text"_s, translated(*dictionary, to)}, {u"to"_s, to}};
            answer.append(QJsonObject{{u"translations"_s, QJsonArray{translation}}});
        }
        // The total is checked only after the loop, so a malformed item or bad markup is reported
        // before an oversized request.
        if (characters > 50000)
            return azureError(400, 400050, "The input text is too long.").after(latencyMs);
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
            .after(latencyMs);
    };
}

// Refuses bodies over 50 KiB of raw bytes, then unknown model_id values. It then answers every
// entry of "text", with the target taken from the model id.
FakeHttpServer::Handler ibm(int latencyMs) {
    return [latencyMs](const FakeHttpServer::Request &r) {
        if (r.body.size() > 50 * 1024)
            return ibmError(413, "Request Entity Too Large").after(latencyMs);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString model = body.value(u"model_id").toString();
        if (!Engines::LanguageLists::ibmModels().contains(model))
            return ibmError(404, "Model not found.").after(latencyMs);
        // The target is everything after the first dash, e.g. "en-de" gives "de".
        const QString to = model.section(u'-', 1);
        QJsonArray translations;
        // Entries that are not strings are translated as empty strings. A missing or non-array
        // "text" leaves the list empty and leads to the 400 below.
        for (const QJsonValue &text : body.value(u"text").toArray())
            translations.append(QJsonObject{{u"translation"_s, translated(text.toString(), to)}});
        if (translations.isEmpty())
            return ibmError(400, "No text given.").after(latencyMs);
        // word_count is the number of translations, not of words, and character_count is the
        // request body's size in bytes. This answer is indented, while the other services answer
        // in compact JSON.
        const QJsonObject answer{{u"translations"_s, translations},
                                 {u"word_count"_s, translations.size()},
                                 {u"character_count"_s, r.body.size()}};
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Indented))
            .after(latencyMs);
    };
}

namespace {

// param and code are JSON values so that either can be sent as null, as the endpoint errors below
// do.
Answer openAIError(int status, const QString &message, const QString &type, const QJsonValue &param,
                   const QJsonValue &code) {
    const QJsonObject error{
        {u"message"_s, message}, {u"type"_s, type}, {u"param"_s, param}, {u"code"_s, code}};
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson(QJsonDocument::Compact));
}

// Any model name starting with one of these prefixes counts, so "o1-mini", "gpt-5-nano" and
// "gpt-5-pro" are reasoning models and "gpt-4o" is not.
bool isReasoningModel(const QString &model) {
    for (const auto prefix : {u"o1", u"o3", u"o4", u"gpt-5"}) {
        if (model.startsWith(prefix))
            return true;
    }
    return false;
}

// The model's answer to a prompt: the line translated into the language the prompt names.
QString answerTo(const QString &prompt) {
    // The prompt is expected as instructions, then "\r\r", then the one line to translate.
    const qsizetype split = prompt.indexOf(u"\r\r");
    const QString head = prompt.left(split);
    // The language is the text after the last " to " up to the first full stop, e.g. "Translate
    // from English to German." gives "German", passed on by name.
    const QString language = head.section(u" to "_s, -1).section(u'.', 0, 0);
    // An obedient model: terms the prompt requires come out as it says.
    QString line = prompt.mid(split + 2);
    // Captures pairs written as "source" as "target" inside the instructions.
    static const QRegularExpression required(uR"re("([^"]+)" as "([^"]+)")re"_s);
    // Only pairs after this sentence are applied, each as a case-sensitive plain substring
    // replacement, in the order they appear.
    const qsizetype terms = head.indexOf(u"Translate these terms exactly as given:"_s);
    if (terms >= 0) {
        QRegularExpressionMatchIterator it = required.globalMatch(head.mid(terms));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            line.replace(m.captured(1), m.captured(2));
        }
    }
    return translated(line, language);
}

} // namespace

// Uses default options for everything except the latency.
FakeHttpServer::Handler openAI(int latencyMs) {
    OpenAIOptions options;
    options.latencyMs = latencyMs;
    return openAI(options);
}

// Checks in order: endpoint against model family, unknown paths, parameters a reasoning model
// refuses, reasoning effort, then builds the answer with token accounting. Every answer is delayed
// by options.latencyMs.
FakeHttpServer::Handler openAI(const OpenAIOptions &options) {
    return [options](const FakeHttpServer::Request &r) {
        const int latency = options.latencyMs;
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString model = body.value(u"model").toString();
        // A "-pro" suffix or "codex" anywhere in the name marks a model served only on
        // /v1/responses.
        const bool responsesOnly = model.endsWith(u"-pro") || model.contains(u"codex");
        // These models are served only on /v1/completions.
        const bool instruct =
            model.contains(u"-instruct") || model == u"davinci-002" || model == u"babbage-002";
        const bool reasoning = isReasoningModel(model);
        // The endpoint checks come before the unknown-path check, so the model's family decides
        // which error a request gets.
        const QString path = r.path;
        // Each model on the endpoints that serve it.
        if (path == u"/v1/chat/completions" && responsesOnly)
            return openAIError(404,
                               u"This model is only supported in v1/responses and not in "
                               "v1/chat/completions."_s,
                               u"invalid_request_error"_s, u"model"_s, QJsonValue::Null)
                .after(latency);
        // For example "gpt-3.5-turbo-instruct" sent to chat completions gets this 404.
        if (path == u"/v1/chat/completions" && instruct)
            return openAIError(404,
                               u"This is not a chat model and thus not supported in the "
                               "v1/chat/completions endpoint. Did you mean to use "
                               "v1/completions?"_s,
                               u"invalid_request_error"_s, u"model"_s, QJsonValue::Null)
                .after(latency);
        // Every model not in the instruct group, reasoning ones included, is refused on
        // /v1/completions.
        if (path == u"/v1/completions" && !instruct)
            return openAIError(404,
                               u"This is a chat model and not supported in the v1/completions "
                               "endpoint. Did you mean to use v1/chat/completions?"_s,
                               u"invalid_request_error"_s, u"model"_s, QJsonValue::Null)
                .after(latency);
        // Instruct models get a 400 here rather than a 404.
        if (path == u"/v1/responses" && instruct)
            return openAIError(400, u"The model does not support the Responses API."_s,
                               u"invalid_request_error"_s, u"model"_s, QJsonValue::Null)
                .after(latency);
        // A path is unknown only after the model-specific checks pass, and the answer quotes the
        // path.
        if (path != u"/v1/chat/completions" && path != u"/v1/completions" &&
            path != u"/v1/responses")
            return openAIError(404, u"Invalid URL (POST %1)"_s.arg(path),
                               u"invalid_request_error"_s, QJsonValue::Null, QJsonValue::Null)
                .after(latency);

        // The parameters the model takes.
        if (reasoning && body.contains(u"max_tokens"))
            return openAIError(400,
                               u"Unsupported parameter: 'max_tokens' is not supported with this "
                               "model. Use 'max_completion_tokens' instead."_s,
                               u"invalid_request_error"_s, u"max_tokens"_s,
                               u"unsupported_parameter"_s)
                .after(latency);
        // An explicit temperature of 1 passes. A value that is not a number reads as 0 and is
        // refused.
        if (reasoning && body.contains(u"temperature") &&
            body.value(u"temperature").toDouble() != 1)
            return openAIError(400,
                               u"Unsupported value: 'temperature' does not support %1 with this "
                               "model. Only the default (1) value is supported."_s.arg(
                                   body.value(u"temperature").toDouble()),
                               u"invalid_request_error"_s, u"temperature"_s, u"unsupported_value"_s)
                .after(latency);
        // The Responses API nests the effort as reasoning.effort, while the other endpoints take a
        // top-level reasoning_effort, and errors name the form the endpoint uses.
        const bool responses = path == u"/v1/responses";
        const QString effortParameter = responses ? u"reasoning.effort"_s : u"reasoning_effort"_s;
        const QJsonValue effortValue = responses
                                           ? body.value(u"reasoning").toObject().value(u"effort")
                                           : body.value(u"reasoning_effort");
        // A non-reasoning model is refused as soon as it is given any effort, whatever its value.
        if (!reasoning && !effortValue.isUndefined())
            return openAIError(
                       400,
                       u"Unsupported parameter: '%1' is not supported with this model."_s.arg(
                           effortParameter),
                       u"invalid_request_error"_s, effortParameter, u"unsupported_parameter"_s)
                .after(latency);
        // Without an effort a model takes its own: "medium", or the only one it has.
        const QString effort =
            effortValue.toString(model == u"gpt-5-pro" ? u"high"_s : u"medium"_s);
        // gpt-5-pro defaults to "high", so leaving the effort out passes, while any other value is
        // refused.
        if (model == u"gpt-5-pro" && effort != u"high")
            return openAIError(400,
                               u"Unsupported value: '%1' is not supported with this model. "
                               "Supported values are: 'high'."_s.arg(effort),
                               u"invalid_request_error"_s, effortParameter, u"unsupported_value"_s)
                .after(latency);

        // The prompt comes from "input" on responses, "prompt" on completions, and the first
        // message's content on chat. An "input" that is not a string reads as empty.
        QString prompt;
        if (responses)
            prompt = body.value(u"input").toString();
        else if (path == u"/v1/completions")
            prompt = body.value(u"prompt").toString();
        else
            prompt =
                body.value(u"messages").toArray().at(0).toObject().value(u"content").toString();
        // Computed before the budget check, which may clear it.
        QString text = answerTo(prompt);

        // A reasoning model thinks within the budget of its answer.
        const int budget = body.value(responses                      ? u"max_output_tokens"
                                      : reasoning                    ? u"max_completion_tokens"
                                      : body.contains(u"max_tokens") ? u"max_tokens"
                                                                     : u"max_completion_tokens")
                               .toInt(1 << 30);
        // Thinking cost applies only to reasoning models and scales with effort: with
        // reasoningTokens 200, low gives 50, minimal 20, medium 200 and high 400.
        int thinking = 0;
        if (reasoning) {
            thinking = options.reasoningTokens;
            if (effort == u"low")
                thinking /= 4;
            else if (effort == u"minimal")
                thinking /= 10;
            else if (effort == u"high")
                thinking *= 2;
        }
        // About one token per four UTF-16 units plus one, e.g. a 10-character answer costs 3.
        const int answerTokens = int(text.size() / 4) + 1;
        // Without a budget parameter the default of 1 << 30 is never reached. With thinking 400,
        // answer 3 and max tokens 300, the answer is cut off: the text is emptied and 300 tokens
        // are reported.
        const bool cutOff = thinking + answerTokens > budget;
        if (cutOff)
            text.clear();
        // Output is capped at the budget when cut off, and otherwise is thinking plus answer.
        const int output = cutOff ? budget : thinking + answerTokens;

        // The reasoning item always comes first. The assistant message follows only when the
        // answer fits, and a cut-off answer is marked incomplete with max_output_tokens as its
        // reason.
        if (responses) {
            QJsonArray out{QJsonObject{{u"type"_s, u"reasoning"_s}, {u"summary"_s, QJsonArray{}}}};
            if (!cutOff)
                out.append(QJsonObject{
                    {u"type"_s, u"message"_s},
                    {u"role"_s, u"assistant"_s},
                    {u"status"_s, u"completed"_s},
                    {u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"output_text"_s},
                                                          {u"text"_s, text},
                                                          {u"annotations"_s, QJsonArray{}}}}}});
            // Input tokens are fixed at 10. "store" echoes the request and defaults to true.
            const QJsonObject answer{
                {u"object"_s, u"response"_s},
                {u"model"_s, model},
                {u"status"_s, cutOff ? u"incomplete"_s : u"completed"_s},
                {u"incomplete_details"_s,
                 cutOff ? QJsonValue(QJsonObject{{u"reason"_s, u"max_output_tokens"_s}})
                        : QJsonValue(QJsonValue::Null)},
                {u"output"_s, out},
                {u"store"_s, body.value(u"store").toBool(true)},
                {u"usage"_s, QJsonObject{{u"input_tokens"_s, 10},
                                         {u"output_tokens"_s, output},
                                         {u"total_tokens"_s, 10 + output}}}};
            return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
                .after(latency);
        }
        // A cut-off chat or completions answer has finish_reason "length" and empty text.
        const QString finish = cutOff ? u"length"_s : u"stop"_s;
        QJsonObject choice{{u"index"_s, 0}, {u"finish_reason"_s, finish}};
        // Completions carry the text directly in the choice, while chat wraps it in an assistant
        // message.
        if (path == u"/v1/completions")
            choice.insert(u"text"_s, text);
        else
            choice.insert(u"message"_s,
                          QJsonObject{{u"role"_s, u"assistant"_s}, {u"content"_s, text}});
        const QJsonObject answer{{u"choices"_s, QJsonArray{choice}},
                                 {u"usage"_s, QJsonObject{{u"prompt_tokens"_s, 10},
                                                          {u"completion_tokens"_s, output},
                                                          {u"total_tokens"_s, 10 + output}}}};
        return Answer::json(200, QJsonDocument(answer).toJson(QJsonDocument::Compact))
            .after(latency);
    };
}

namespace {

// DeepL errors carry only a top-level "message".
Answer deepLError(int status, const QString &message) {
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"message"_s, message}}).toJson(QJsonDocument::Compact));
}

// From DeepL's "Languages supported" page: languages for text translation, the variants only
// as targets, and those its glossaries cover.
const QStringList &docsLanguages() {
    // Codes are upper case and split on single spaces. The static builds the list only once.
    static const QStringList codes =
        u"AR BG CS DA DE EL EN ES ET FI FR HE HU ID IT JA KO LT LV NB NL PL PT RO RU SK SL SV "
        "TH TR UK VI ZH ACE AF AN AS AY AZ BA BE BHO BN BR BS CA CEB CKB CY EO EU FA GA GL GN "
        "GOM GU HA HI HR HT HY IG IS JV KA KK KMR KY LA LB LMO LN MAI MG MI MK ML MN MR MS MT "
        "MY NE OC OM PA PAG PAM PRS PS QU SA SCN SQ SR ST SU SW TA TE TG TK TL TN TS TT UR UZ "
        "WO XH YI YUE ZU"_s.split(u' ');
    return codes;
}

// Glossaries accept only these base languages; request codes are upper-cased before the lookup.
const QStringList &glossaryLanguages() {
    static const QStringList codes =
        u"AR BG CS DA DE EL EN ES ET FI FR HE HU ID IT JA KO LT LV NB NL PL PT RO RU SK SL SV "
        "TR UK VI ZH"_s.split(u' ');
    return codes;
}

// Only these targets take "more" or "less" formality. The "prefer_" values are accepted for every
// target.
const QStringList &deepLFormalTargets() {
    static const QStringList codes{u"DE"_s, u"FR"_s,    u"IT"_s,    u"ES"_s, u"ES-419"_s, u"NL"_s,
                                   u"PL"_s, u"PT-BR"_s, u"PT-PT"_s, u"JA"_s, u"RU"_s};
    return codes;
}

// LibreTranslate errors carry only a top-level "error".
Answer libreError(int status, const QString &error) {
    return Answer::json(
        status, QJsonDocument(QJsonObject{{u"error"_s, error}}).toJson(QJsonDocument::Compact));
}

} // namespace

// Source codes are exactly the base list, so a regional code such as "EN-GB" is refused as a
// source.
const QStringList &deepLSourceCodes() {
    return docsLanguages();
}

// Targets are the base list plus regional variants, built once on first use.
const QStringList &deepLTargetCodes() {
    static const QStringList codes = [] {
        QStringList list = docsLanguages();
        list << u"DE-CH"_s << u"EN-GB"_s << u"EN-US"_s << u"FR-CA"_s << u"PT-BR"_s << u"PT-PT"_s
             << u"ZH-HANS"_s << u"ZH-HANT"_s << u"ES-419"_s;
        return list; // EN, PT and ZH stay: the service keeps them for older clients
    }();
    return codes;
}

namespace {

using GlossaryEntries = QList<std::pair<QString, QString>>;

// One glossary as created by a POST: entries in the order sent, and language codes with their
// letter case as given.
struct StoredGlossary {
    GlossaryEntries entries;
    QString from;
    QString to;
    int notReadyAnswers = 0; // answers about it still to say "ready": false
};

// One process-wide table shared by every DeepL handler and every test. Entries stay until a DELETE
// removes them.
QHash<QString, StoredGlossary> &deepLGlossaries() {
    static QHash<QString, StoredGlossary> glossaries;
    return glossaries;
}

// A term DeepL's glossaries hold: not empty, no control characters, no white space at its ends,
// at most 1,024 UTF-8 bytes.
bool glossaryTermTaken(const QString &term) {
    // Checked on UTF-8 size, so a 600-character term of two-byte characters (1,200 bytes) is
    // refused.
    if (term.isEmpty() || term.toUtf8().size() > 1024 || term.front().isSpace() ||
        term.back().isSpace())
        return false;
    for (const QChar c : term) {
        const char16_t u = c.unicode();
        // Refuses C0 controls, DEL and C1 controls, and the Unicode line and paragraph separators.
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

// Each info answer given while notReadyAnswers is positive reports "ready": false and counts down.
// With 2, the POST's own answer and the first GET say false, and the second GET says true.
Answer glossaryInfo(const QString &id, StoredGlossary &glossary, int status) {
    const bool ready = glossary.notReadyAnswers <= 0;
    if (!ready)
        --glossary.notReadyAnswers;
    return Answer::json(status,
                        QJsonDocument(QJsonObject{{u"glossary_id"_s, id},
                                                  {u"name"_s, u"glossary"_s},
                                                  {u"ready"_s, ready},
                                                  {u"source_lang"_s, glossary.from},
                                                  {u"target_lang"_s, glossary.to},
                                                  {u"entry_count"_s, glossary.entries.size()}})
                            .toJson(QJsonDocument::Compact));
}

// The id is everything after "/v2/glossaries/": the path "/v2/glossaries/glossary-1" splits on '/'
// into "", "v2", "glossaries", "glossary-1", so field 3 is the id, and it is empty for
// "/v2/glossaries".
Answer deepLGlossaryRequest(const FakeHttpServer::Request &r, int notReadyAnswers) {
    // Shared by all handlers and raised only when a glossary is created, so ids count up for the
    // whole process and are not reused after a delete.
    static int made = 0;
    const QString id = r.path.section(u'/', 3);
    // Any DELETE under the prefix lands here. An empty or unknown id removes nothing and gets a
    // 404.
    if (r.method == "DELETE") {
        return deepLGlossaries().remove(id) > 0 ? Answer::json(204, {})
                                                : deepLError(404, u"Glossary not found"_s);
    }
    // A GET without an id falls through and gets the generic 404 below.
    if (r.method == "GET" && !id.isEmpty()) {
        auto it = deepLGlossaries().find(id);
        return it == deepLGlossaries().end() ? deepLError(404, u"Glossary not found"_s)
                                             : glossaryInfo(id, *it, 200);
    }
    if (r.method != "POST" || r.path != u"/v2/glossaries")
        return deepLError(404, u"Not found"_s);
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString from = body.value(u"source_lang").toString();
    const QString to = body.value(u"target_lang").toString();
    // A name is required, and both codes must be base languages without a region, compared
    // case-insensitively: "en" passes, "en-GB" is refused.
    if (body.value(u"name").toString().isEmpty() || from.contains(u'-') || to.contains(u'-') ||
        !glossaryLanguages().contains(from.toUpper()) ||
        !glossaryLanguages().contains(to.toUpper()))
        return deepLError(400, u"Unsupported glossary language pair or missing name"_s);
    // A missing entries_format counts as "tsv".
    if (body.value(u"entries_format").toString(u"tsv"_s) != u"tsv")
        return deepLError(400, u"Unsupported entries format"_s);
    GlossaryEntries entries;
    QSet<QString> sources;
    // Empty lines, such as one after a trailing newline, are skipped. With "\r\n" line ends, the
    // '\r' left on each target is a control character, so the entry is refused.
    const QStringList lines = body.value(u"entries").toString().split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(u'\t');
        // The reported index counts from 0 and includes skipped empty lines. A source term
        // repeated in a later line is refused.
        if (parts.size() != 2 || !glossaryTermTaken(parts[0]) || !glossaryTermTaken(parts[1]) ||
            sources.contains(parts[0])) {
            const QJsonObject error{{u"message"_s, u"Invalid glossary entries provided"_s},
                                    {u"detail"_s, u"Entry %1 is not valid"_s.arg(i)}};
            return Answer::json(400, QJsonDocument(error).toJson(QJsonDocument::Compact));
        }
        sources.insert(parts[0]);
        entries.append({parts[0], parts[1]});
    }
    // Entries made only of empty lines count as no entries.
    if (entries.isEmpty())
        return deepLError(400, u"Invalid glossary entries provided"_s);
    const QString newId = u"glossary-%1"_s.arg(++made);
    StoredGlossary &stored = deepLGlossaries()[newId];
    // The new glossary starts with the handler's count of not-ready answers, and the answer to
    // this POST already uses one of them.
    stored = StoredGlossary{entries, from, to, notReadyAnswers};
    return glossaryInfo(newId, stored, 201);
}

} // namespace

// Counts the glossaries left in the shared table.
int deepLGlossaryCount() {
    return int(deepLGlossaries().size());
}

// Builds default options holding only the key and latency.
FakeHttpServer::Handler deepL(const QString &key, int latencyMs) {
    DeepLOptions options;
    options.key = key;
    options.latencyMs = latencyMs;
    return deepL(options);
}

// Checks in order: plan host, key, glossary routes, the translate route, body size, content type,
// texts, target, source, formality and glossary, then translates each text. Every answer is
// delayed by latencyMs.
FakeHttpServer::Handler deepL(const DeepLOptions &options) {
    return [options](const FakeHttpServer::Request &r) {
        const int latencyMs = options.latencyMs;
        const QByteArray auth = r.header("Authorization");
        // Each plan has its own host; a key of the other plan is told where to go.
        if (auth.startsWith("DeepL-Auth-Key ") && options.plan != DeepLOptions::Plan::Any) {
            const bool freeKey = auth.endsWith(":fx");
            if (freeKey && options.plan == DeepLOptions::Plan::Pro)
                return deepLError(403, u"Wrong endpoint. Use https://api-free.deepl.com"_s)
                    .after(latencyMs);
            if (!freeKey && options.plan == DeepLOptions::Plan::Free)
                return deepLError(403, u"Wrong endpoint. Use https://api.deepl.com"_s)
                    .after(latencyMs);
        }
        // The header must be exactly the prefix plus the configured key: key "abc" needs
        // "DeepL-Auth-Key abc".
        if (auth != "DeepL-Auth-Key " + options.key.toUtf8())
            return deepLError(403, u"Authorization failed. Please supply a valid auth_key "
                                   "parameter."_s)
                .after(latencyMs);
        // Glossary routes skip every translate check below but share the latency.
        if (r.path.startsWith(u"/v2/glossaries"_s))
            return deepLGlossaryRequest(r, options.glossaryNotReadyAnswers).after(latencyMs);
        if (r.method != "POST" || r.path != u"/v2/translate")
            return deepLError(404, u"Not found"_s).after(latencyMs);
        // The size limit is 128 KiB of raw body bytes.
        if (r.body.size() > 128 * 1024)
            return deepLError(413, u"Request Entity Too Large"_s).after(latencyMs);
        if (!r.header("Content-Type").startsWith("application/json"))
            return deepLError(400, u"Bad request. Reason: Content-Type not supported"_s)
                .after(latencyMs);
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        const QJsonObject body = doc.object();
        const QJsonValue texts = body.value(u"text");
        // A body that is not an object, or whose "text" is missing, not an array or empty, gets
        // the same error.
        if (!doc.isObject() || !texts.isArray() || texts.toArray().isEmpty())
            return deepLError(400, u"Parameter 'text' not specified."_s).after(latencyMs);
        if (texts.toArray().size() > 50)
            return deepLError(400, u"Too many texts"_s).after(latencyMs);
        // Upper-cased first, so "en-us" is accepted as "EN-US".
        const QString target = body.value(u"target_lang").toString().toUpper();
        if (!deepLTargetCodes().contains(target))
            return deepLError(400, u"Value for 'target_lang' not supported."_s).after(latencyMs);
        const QJsonValue source = body.value(u"source_lang");
        // Source is optional. When given, it is upper-cased and must be a base language.
        if (!source.isUndefined() && !deepLSourceCodes().contains(source.toString().toUpper()))
            return deepLError(400, u"Value for 'source_lang' not supported."_s).after(latencyMs);
        const QJsonValue formality = body.value(u"formality");
        if (!formality.isUndefined()) {
            const QString value = formality.toString();
            if (!QStringList{u"default"_s, u"more"_s, u"less"_s, u"prefer_more"_s, u"prefer_less"_s}
                     .contains(value))
                return deepLError(400, u"Value for 'formality' not supported."_s).after(latencyMs);
            // Only the strict values depend on the target. For example, "less" to "EN-US" is
            // refused, while "prefer_less" passes.
            if ((value == u"more" || value == u"less") && !deepLFormalTargets().contains(target))
                return deepLError(400, u"'formality' is not supported for given 'target_lang'."_s)
                    .after(latencyMs);
        }
        const QJsonValue glossaryId = body.value(u"glossary_id");
        GlossaryEntries glossary;
        if (!glossaryId.isUndefined()) {
            // Any glossary_id requires a source, even before the id is looked up.
            if (source.isUndefined())
                return deepLError(400, u"Use of a glossary requires the source_lang parameter "
                                       "to be specified"_s)
                    .after(latencyMs);
            const auto it = deepLGlossaries().constFind(glossaryId.toString());
            if (it == deepLGlossaries().cend())
                return deepLError(404, u"Glossary not found"_s).after(latencyMs);
            // This check only reads the count. Only info answers count it down, so translating
            // never makes a glossary ready.
            if (it->notReadyAnswers > 0)
                return deepLError(400, u"Glossary is not ready yet"_s).after(latencyMs);
            // The glossary's target is compared with the request target's base, so a glossary for
            // en to de serves "DE-CH" as well.
            if (it->from.compare(source.toString(), Qt::CaseInsensitive) != 0 ||
                it->to.compare(target.section(u'-', 0, 0), Qt::CaseInsensitive) != 0)
                return deepLError(400, u"Language pair of glossary doesn't match the pair of "
                                       "the request"_s)
                    .after(latencyMs);
            glossary = it->entries;
        }
        QJsonArray translations;
        for (const QJsonValue &text : texts.toArray()) {
            if (!text.isString())
                return deepLError(400, u"Value for 'text' not supported."_s).after(latencyMs);
            QString line = text.toString();
            // Each entry replaces whole-word matches before translation, in the stored order, so
            // text produced by one entry can be matched by a later one.
            for (const auto &[from, to] : std::as_const(glossary))
                line.replace(
                    QRegularExpression(u"\\b"_s + QRegularExpression::escape(from) + u"\\b"_s), to);
            // Only "more" is visible in the output, as a "(formal) " prefix. "prefer_more" and the
            // others leave the text as is.
            QString shown = translated(line, target);
            if (formality.toString() == u"more")
                shown.prepend(u"(formal) "_s);
            // Without a source, the detected language is always reported as "EN".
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

// Five languages. Each lists every other one as a target, except "ja", whose only target is "en":
// "en" lists de, fr, es and ja.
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

// The window and clock live in shared pointers captured by the lambda, so copies of one handler
// share a single rate limit, while each call to this factory starts a fresh one.
FakeHttpServer::Handler libreTranslate(const LibreTranslateOptions &options) {
    // The rate limit's moving window: when each accepted request came and what it cost.
    auto window = std::make_shared<QList<std::pair<qint64, int>>>();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return [options, window, clock](const FakeHttpServer::Request &r) {
        const int latency = options.latencyMs;
        // The language list is served to anyone, without key checks.
        if (r.path == u"/languages" && r.method == "GET")
            return Answer::json(200, libreTranslateLanguages()).after(latency);
        // Settings exist only when the option is on; otherwise this path gets the HTML 404 below.
        if (r.path == u"/frontend/settings" && r.method == "GET" && options.frontendSettings) {
            const QJsonObject settings{
                {u"charLimit"_s, options.charLimit},
                {u"frontendTimeout"_s, 500},
                {u"apiKeys"_s, !options.key.isEmpty()},
                {u"keyRequired"_s, !options.key.isEmpty() && options.requireKey},
                {u"suggestions"_s, false},
                {u"filesTranslation"_s, true},
                {u"supportedFilesFormat"_s, QJsonArray{u".txt"_s, u".docx"_s}},
                {u"language"_s,
                 QJsonObject{
                     {u"source"_s, QJsonObject{{u"code"_s, u"en"_s}, {u"name"_s, u"English"_s}}},
                     {u"target"_s, QJsonObject{{u"code"_s, u"es"_s}, {u"name"_s, u"Spanish"_s}}}}}};
            return Answer::json(200, QJsonDocument(settings).toJson(QJsonDocument::Compact))
                .after(latency);
        }
        if (r.path != u"/translate" || r.method != "POST")
            return Answer::text(404,
                                "<!doctype html><title>404 Not Found</title><h1>Not Found</h1>",
                                "text/html; charset=utf-8")
                .after(latency);
        // A non-JSON content type gets the same message as a missing q.
        if (!r.header("Content-Type").startsWith("application/json"))
            return libreError(400, u"Invalid request: missing q parameter"_s).after(latency);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        // A server without keys ignores any; with them, an unknown one is refused, and a
        // missing one where they are required.
        if (!options.key.isEmpty()) {
            // With keys configured, a wrong key gets 403 even when keys are optional, and a
            // missing key gets 400 only when keys are required.
            const QString given = body.value(u"api_key").toString();
            if (!given.isEmpty() && given != options.key)
                return libreError(403, u"Invalid API key"_s).after(latency);
            if (given.isEmpty() && options.requireKey)
                return libreError(400, u"Please contact the server operator to get an API key"_s)
                    .after(latency);
        }
        // q may be one string or an array of strings. Any other type leaves the list empty, and an
        // empty array gets the same error as a missing q.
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
        // A negative limit turns rate limiting off. Hits at or older than rateWindowMs are
        // dropped, and each hit costs its number of texts. A request is refused only when earlier
        // hits already reach the limit, so one that crosses it still passes: with limit 3,
        // requests of 2 and 2 texts pass and the next one gets 429.
        if (options.rateLimit >= 0) {
            const qint64 now = clock->elapsed();
            window->removeIf(
                [&](const auto &hit) { return hit.first <= now - options.rateWindowMs; });
            int used = 0;
            for (const auto &hit : std::as_const(*window))
                used += hit.second;
            if (used >= options.rateLimit)
                return libreError(429, u"Slowdown: %1 per 1 minute"_s.arg(options.rateLimit))
                    .after(latency);
            // Recorded before the batch and character checks, so a request refused by those below
            // still uses up the rate limit. Refused 429 requests are not recorded.
            window->append({now, int(texts.size())});
        }
        // The batch limit applies only to array q, never to a single string.
        if (q.isArray() && options.batchLimit >= 0 && texts.size() > options.batchLimit)
            return libreError(400, u"Invalid request: request (%1) exceeds text limit (%2)"_s
                                       .arg(texts.size())
                                       .arg(options.batchLimit))
                .after(latency);
        // Python's len(): code points.
        const auto characters = [](const QString &text) { return text.toUcs4().size(); };
        // A negative limit turns the check off. Lengths count code points, so an emoji counts as
        // 1. With limit 10 and two 6-character texts, each passes on its own, but the sum of 12 is
        // refused when sumCharacters is set.
        if (options.charLimit >= 0) {
            qsizetype together = 0;
            for (const QString &text : std::as_const(texts)) {
                together += characters(text);
                if (!options.sumCharacters && characters(text) > options.charLimit)
                    return libreError(400,
                                      u"Invalid request: request (%1) exceeds text limit (%2)"_s
                                          .arg(characters(text))
                                          .arg(options.charLimit))
                        .after(latency);
            }
            if (options.sumCharacters && together > options.charLimit)
                return libreError(400, u"Invalid request: request (%1) exceeds text limit (%2)"_s
                                           .arg(together)
                                           .arg(options.charLimit))
                    .after(latency);
        }
        const QString source = body.value(u"source").toString();
        const QString target = body.value(u"target").toString();
        // A missing format counts as "text".
        const QString format = body.value(u"format").toString(u"text"_s);
        if (format != u"text" && format != u"html")
            return libreError(400, u"%1 format is not supported"_s.arg(format)).after(latency);
        // The source must be one of the listed codes exactly, so an upper-case or unlisted code
        // such as "auto" is refused; the target must be among that source's targets.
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
        // A string q gets a string translatedText back. An array q gets an array of translations
        // in the same order.
        if (q.isString())
            return Answer::json(200, QJsonDocument(QJsonObject{{u"translatedText"_s,
                                                                translated(texts.at(0), target)}})
                                         .toJson(QJsonDocument::Compact))
                .after(latency);
        QJsonArray answer;
        for (const QString &text : std::as_const(texts))
            answer.append(translated(text, target));
        return Answer::json(200, QJsonDocument(QJsonObject{{u"translatedText"_s, answer}})
                                     .toJson(QJsonDocument::Compact))
            .after(latency);
    };
}

} // namespace FakeServices
