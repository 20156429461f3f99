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

/// What the stand-ins make of `text` for target `to`.
inline QString translated(const QString &text, const QString &to) {
    return to + u':' + text;
}

} // namespace FakeServices
