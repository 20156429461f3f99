// The engines' answers: the first byte picks the reader (Azure, IBM, OpenAI's chat
// completions, completions or responses, DeepL, LibreTranslate, LibreTranslate's languages) and,
// for the readers of batches, how many texts the request carried; the rest is the body of a
// status-200 answer.

#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/libretranslatelanguages.h"
#include "engines/web/openaiengine.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const QByteArray body = Fuzz::bytesOf(data + 1, size - 1).toByteArray();
    using Endpoint = Engines::OpenAIEngine::Endpoint;
    const qsizetype texts = 1 + data[0] / 8;
    switch (data[0] % 8) {
    case 0:
        Engines::AzureEngine::translationIn(body);
        break;
    case 1:
        Engines::IbmEngine::translationIn(body);
        break;
    case 5:
        Engines::DeepLEngine::translationsIn(body, texts);
        break;
    case 6:
        Engines::LibreTranslateEngine::translationsIn(body, texts);
        break;
    case 7:
        if (const auto languages = Engines::LibreTranslateLanguages::fromAnswer(body)) {
            for (const QString &entry : languages->fromEntries())
                languages->toEntriesFor(entry);
            languages->defaultToIndex();
        }
        break;
    default: {
        const Endpoint endpoint = data[0] % 8 == 2   ? Endpoint::ChatCompletions
                                  : data[0] % 8 == 3 ? Endpoint::Completions
                                                     : Endpoint::Responses;
        Engines::OpenAIUsage usage;
        if (const std::optional<Engines::OpenAIAnswer> answer =
                Engines::OpenAIEngine::answerIn(body, endpoint, &usage))
            Engines::OpenAIEngine::joinedLines(answer->text);
        break;
    }
    }
    return 0;
}
