// The engines' answers: the first byte picks the reader (Azure, IBM, OpenAI's chat
// completions, completions or responses, DeepL, LibreTranslate, LibreTranslate's languages) and,
// for the readers of batches, how many texts the request carried; the rest is the body of a
// status-200 answer. A list of languages read must hold together and read back the same.

#include "engines/languageentry.h"
#include "engines/web/azureengine.h"
#include "engines/web/deeplengine.h"
#include "engines/web/ibmengine.h"
#include "engines/web/libretranslateengine.h"
#include "engines/web/libretranslatelanguages.h"
#include "engines/web/openaiengine.h"
#include "formats/worksizes.h"
#include "fuzzsupport.h"

#include <QSet>

namespace {

// A list read is bounded, names each language once, offers what its entries say, and reads
// back the same from where it is kept.
void checkLanguages(const QByteArray &body) {
    using Engines::LibreTranslateLanguages;
    const auto languages = LibreTranslateLanguages::fromAnswer(body);
    if (!languages)
        return;
    const QStringList &from = languages->fromEntries();
    const QStringList &to = languages->toEntries();
    const qsizetype most = Formats::WorkSizes::current().languages;
    Fuzz::check(from.size() <= most && to.size() <= most, "a list is bounded");
    Fuzz::check(QSet<QString>(from.cbegin(), from.cend()).size() == from.size() &&
                    QSet<QString>(to.cbegin(), to.cend()).size() == to.size(),
                "each language is named once");
    const QSet<QString> targets(to.cbegin(), to.cend());
    for (const QString &entry : from) {
        const QString code = Engines::languageCodeOf(entry);
        Fuzz::check(!code.isEmpty(), "an entry names its code");
        for (const QString &target : languages->toEntriesFor(entry)) {
            Fuzz::check(targets.contains(target), "a language's targets are targets");
            Fuzz::check(languages->offers(code, Engines::languageCodeOf(target)),
                        "a target is offered");
        }
    }
    const int index = languages->defaultToIndex();
    Fuzz::check(to.isEmpty() ? index == -1 : index >= 0 && index < to.size(),
                "a target is chosen at first");
    const QString file = Fuzz::folder().filePath(QStringLiteral("languages.json"));
    QFile::remove(file);
    Fuzz::check(languages->store(QStringLiteral("http://fuzz"), nullptr, file), "a list is kept");
    const auto kept = LibreTranslateLanguages::cached(QStringLiteral("http://fuzz"), file);
    Fuzz::check(kept && kept->fromEntries() == from && kept->toEntries() == to,
                "a kept list reads back the same");
}

} // namespace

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
        checkLanguages(body);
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
