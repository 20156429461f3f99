#pragma once

#include "fakehttpserver.h"

#include <QString>

/// Handlers for FakeHttpServer that answer as the web services do, limits included, so that
/// batched and parallel runs meet what the real services would refuse. Every handler
/// "translates" a text into "<target code>:<text>", so a test knows what each row must get.
namespace FakeServices {

/// Azure Translator v3 /translate: a JSON array of {"Text": ...} elements, at most 1,000 of
/// them and 50,000 characters in all; each element answered on its own. Dynamic dictionary
/// markup is honoured when the pair has English on one side (else the phrase is kept);
/// malformed markup is refused.
FakeHttpServer::Handler azure(int latencyMs = 0);
/// IBM Language Translator v3 /v3/translate: {"text": [...], "model_id": "xx-yy"}, bodies of at
/// most 50 KB; model ids from the program's list only.
FakeHttpServer::Handler ibm(int latencyMs = 0);
/// OpenAI, as its API reference describes it: POST /v1/chat/completions (messages),
/// /v1/completions (prompt) and /v1/responses (input). The line after the prompt's two carriage
/// returns is translated into the language the prompt names last ("... to Japanese." gives
/// "Japanese:<line>"); terms the prompt requires ("invoice" as "Rechnung") come out as required.
/// Models answer where the service serves them, and refuse anything else in its words:
/// - "-pro" and "codex" models on /v1/responses only ("This model is only supported in
///   v1/responses and not in v1/chat/completions."), instruct models ("-instruct",
///   "davinci-002", "babbage-002") on /v1/completions only, other models not there;
/// - reasoning models ("o1", "o3", "o4", "gpt-5" at the start) refuse max_tokens and any
///   temperature, think before they answer (`reasoningTokens` at effort "medium", a quarter of
///   it at "low", a tenth at "minimal", twice at "high") within the same token budget as their
///   answer, and end "length" (chat) or "incomplete" (responses) with no text when it is spent;
///   "gpt-5-pro" takes effort "high" only;
/// - other models refuse a reasoning effort.
struct OpenAIOptions {
    int latencyMs = 0;
    int reasoningTokens = 2000; ///< what a reasoning model thinks at effort "medium"
};
FakeHttpServer::Handler openAI(int latencyMs = 0);
FakeHttpServer::Handler openAI(const OpenAIOptions &options);

/// DeepL API v2 POST /v2/translate, as its documentation describes it: a JSON body with a
/// `text` array of 1 to 50 strings and at most 128 KiB, `target_lang` from the target list,
/// `source_lang` (optional) from the source list (the languages of "Languages supported"),
/// `formality` only where the target has one; header "Authorization: DeepL-Auth-Key <key>"
/// (403 otherwise). Errors as {"message": ...}. Translations are "<TARGET_LANG>:<text>".
///
/// Glossaries (v2): POST /v2/glossaries with name, source_lang, target_lang (languages alone,
/// "en", both with glossary support), TSV entries (one tab a line; terms not empty, without
/// control characters or white space at their ends, at most 1,024 UTF-8 bytes; no repeated
/// source) answers 201 with a glossary_id and "ready"; GET /v2/glossaries/<id> tells it again;
/// /v2/translate with that glossary_id (and a source_lang, which a glossary needs) puts each
/// entry's target for its source; DELETE /v2/glossaries/<id> answers 204, and 404 for an id it
/// does not hold.
struct DeepLOptions {
    QString key;
    int latencyMs = 0;
    /// A new glossary says "ready": false to this many answers about it (its making included).
    int glossaryNotReadyAnswers = 0;
    /// Which API the stand-in is: keys of the other plan get 403 "Wrong endpoint. Use ...".
    enum class Plan { Any, Free, Pro } plan = Plan::Any;
};
FakeHttpServer::Handler deepL(const QString &key, int latencyMs = 0);
FakeHttpServer::Handler deepL(const DeepLOptions &options);
/// The glossaries the DeepL stand-ins hold now (created and not deleted), over all of them.
int deepLGlossaryCount();
/// DeepL's language codes as its documentation lists them, for the stand-in's checks.
const QStringList &deepLSourceCodes();
const QStringList &deepLTargetCodes();

/// A LibreTranslate server as its API documentation and server code describe it: GET
/// /languages with the languages below, GET /frontend/settings with its limits (charLimit,
/// keyRequired), POST /translate with a JSON body {q, source, target, format[, api_key]}; `q` a
/// text or a list of them, answered in kind as translatedText. Errors as {"error": ...}: 400 for
/// a bad request, a language it does not offer or a request over its limits ("Invalid request:
/// request (6000) exceeds text limit (5000)", for the number of texts or for one text's
/// characters, counted as code points). Keys: a server without them ignores any given; with
/// one, an unknown key is 403 "Invalid API key" and, where keys are required, a missing one 400
/// "Please contact the server operator to get an API key". A rate limit answers 429
/// "Slowdown: N per 1 minute" without Retry-After, each text of a request counting one.
struct LibreTranslateOptions {
    QString key;         ///< empty: the server has no keys and ignores any given
    int charLimit = -1;  ///< characters of one text; -1: none
    int batchLimit = -1; ///< texts in one request; -1: none
    int latencyMs = 0;
    bool requireKey = false;      ///< with a key: a request without one is refused
    bool sumCharacters = false;   ///< older servers: charLimit counts a request's texts together
    bool frontendSettings = true; ///< answers GET /frontend/settings (older servers do not)
    int rateLimit = -1;           ///< texts per window; -1: none
    int rateWindowMs = 60000;     ///< the window of the rate limit (a minute on a real server)
};
FakeHttpServer::Handler libreTranslate(const LibreTranslateOptions &options = {});
/// The stand-in's GET /languages answer: en, de, fr, es and ja, each into every other but
/// ja, which only goes into en.
QByteArray libreTranslateLanguages();

/// What the stand-ins make of `text` for target `to`.
inline QString translated(const QString &text, const QString &to) {
    return to + u':' + text;
}

} // namespace FakeServices
