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
/// OpenAI chat completions: the line after the prompt's two carriage returns, translated into
/// the language the prompt names last ("... to Japanese." gives "Japanese:<line>"); terms the
/// prompt requires ("invoice" as "Rechnung") come out as required.
FakeHttpServer::Handler openAI(int latencyMs = 0);

/// DeepL API v2 POST /v2/translate, as its documentation describes it: a JSON body with a
/// `text` array of 1 to 50 strings and at most 128 KiB, `target_lang` from the target list,
/// `source_lang` (optional) from the source list, `formality` only where the target has one;
/// header "Authorization: DeepL-Auth-Key <key>" (403 otherwise). Errors as {"message": ...}.
/// Translations are "<TARGET_LANG>:<text>".
///
/// Glossaries (v2): POST /v2/glossaries with name, source_lang, target_lang (languages alone,
/// "en"), TSV entries (one tab a line, no empty or repeated source) answers 201 with a
/// glossary_id; /v2/translate with that glossary_id (and a source_lang, which a glossary
/// needs) puts each entry's target for its source; DELETE /v2/glossaries/<id> answers 204,
/// and 404 for an id it does not hold.
FakeHttpServer::Handler deepL(const QString &key, int latencyMs = 0);
/// The glossaries the DeepL stand-ins hold now (created and not deleted), over all of them.
int deepLGlossaryCount();

/// A LibreTranslate server: GET /languages with the languages below, POST /translate with a
/// JSON body {q, source, target, format[, api_key]}; `q` a text or a list of them, answered in
/// kind as translatedText. Errors as {"error": ...}: 400 for a bad request, a language it does
/// not offer or a request over the limits, 403 for a wrong or missing key when it has one.
struct LibreTranslateOptions {
    QString key;         ///< empty: the server takes requests without a key
    int charLimit = -1;  ///< characters of all texts in one request; -1: none
    int batchLimit = -1; ///< texts in one request; -1: none
    int latencyMs = 0;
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
