/*
 * Translates lines through the IBM service's version 3 translate address, posting a compact JSON
 * body with a text array and one model id, and reading the translations array back by position.
 * beginRun fixes the address and the model chain once per run, and send and onAnswer both index
 * that chain by job.step. send halves any batch whose body would pass MaxRequestBytes. onAnswer
 * finishes lines on the chain's last step; on an earlier step it queues the English texts as a new
 * job one step further on, so a pair without a model of its own takes two rounds.
 */
#include "engines/web/ibmengine.h"

#include "batch/textlines.h"
#include "engines/languagelists.h"
#include "engines/rundriver.h"
#include "engines/web/webservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Engines {

// Lines per request are capped at MaxElements before WebEngine sees them, so a setting of 2000
// gives batches of at most 1000 texts.
IbmEngine::IbmEngine(QNetworkAccessManager *network, const IbmSettings &settings, QObject *parent)
    : WebEngine(network, settings.timeoutMs, settings.retry, settings.limits, settings.key,
                {settings.throughput.parallel,
                 std::min(settings.throughput.linesPerRequest, MaxElements)},
                parent)
    , m_settings(settings) {
    // The fallback is stored in m_settings, so isDirect and modelChain test against the list
    // actually in use.
    if (m_settings.models.isEmpty())
        m_settings.models = LanguageLists::ibmModels();
}

QString IbmEngine::credentialsPrompt() {
    return QStringLiteral("Please enter your credentials for IBM Cloud.\r\r"
                          "(1,000,000 characters per month is free)");
}

QString IbmEngine::displayName() const {
    return QStringLiteral("IBM Cloud Language Translator");
}

EngineTraits IbmEngine::traits() const {
    EngineTraits t = baseTraits();
    t.responseTitle = QStringLiteral("IBM Cloud Response:");
    return t;
}

Readiness IbmEngine::readiness() const {
    // The checks run in a fixed order: the first that fails decides both the message and the field
    // it points to, Edit2 for the key and Edit1 for the address.
    if (key().isEmpty() || Batch::isBlank(m_settings.serviceUrl))
        return Readiness::needsCredentials(credentialsPrompt(), QStringLiteral("Edit2"));
    if (auto refusal = keyRefusal(QStringLiteral("Edit2")))
        return *refusal;
    const QUrl url = requestUrl();
    // An address without a host is a setting to correct, like a missing key: nothing starts.
    if (!url.isValid() || url.host().isEmpty())
        return Readiness::refused(QStringLiteral("The address of %1 has no host name: %2")
                                      .arg(displayName(), m_settings.serviceUrl),
                                  QStringLiteral("WARNING"), QStringLiteral("Edit1"));
    // An empty string means the address may carry the key.
    const QString problem = WebService::keyTransportProblem(url, displayName());
    if (!problem.isEmpty())
        return Readiness::refused(problem, QStringLiteral("WARNING"), QStringLiteral("Edit1"));
    return Readiness::ready();
}

bool IbmEngine::isDirect() const {
    // Exact text match: from "fr" to "de" looks up "fr-de" as written, and any other spelling
    // makes the pair a pivot.
    const QString pair = m_settings.fromCode + u'-' + m_settings.toCode;
    return m_settings.models.contains(pair, Qt::CaseSensitive);
}

QStringList IbmEngine::modelChain() const {
    if (isDirect())
        return {m_settings.fromCode + u'-' + m_settings.toCode};
    // Pivot example: fr to de gives {"fr-en", "en-de"}, and job.step 0 and 1 pick the model for
    // each round.
    return {m_settings.fromCode + QStringLiteral("-en"), QStringLiteral("en-") + m_settings.toCode};
}

QUrl IbmEngine::requestUrl() const {
    return QUrl(m_settings.serviceUrl + QStringLiteral("/v3/translate?version=2018-05-01"));
}

QByteArray IbmEngine::requestBody(const QStringList &texts, const QString &modelId) {
    QJsonObject body;
    body.insert(QStringLiteral("text"), QJsonArray::fromStringList(texts));
    body.insert(QStringLiteral("model_id"), modelId);
    // Compact output keeps the size that is measured here the same as the bytes that are posted.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QList<std::optional<QString>> IbmEngine::translationsIn(const QByteArray &body, qsizetype count) {
    // A body that is not JSON, or has no translations array, gives an empty array; every position
    // then reads as undefined and becomes nullopt, so the lines fail one by one rather than the
    // job failing as a whole.
    const QJsonArray items =
        QJsonDocument::fromJson(body).object().value(u"translations").toArray();
    QList<std::optional<QString>> texts;
    texts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonValue text = items.at(i).toObject().value(u"translation");
        texts.append(text.isString() ? std::optional<QString>(text.toString()) : std::nullopt);
    }
    return texts;
}

qsizetype IbmEngine::jsonBytes(const QString &text) {
    return WebService::jsonBytes(text);
}

qint64 IbmEngine::escapedLength(const QString &line) {
    // Example: the line say "hi" has 8 characters and two double quotes, so it counts 10.
    return line.size() + line.count(u'\\') + line.count(u'"');
}

QString IbmEngine::beginRun() {
    // send and onAnswer use m_url and m_chain, so both must be set here before any job goes out; a
    // message returned instead of an empty string keeps the run from sending.
    m_url = requestUrl();
    if (!m_url.isValid() || m_url.host().isEmpty())
        return QStringLiteral("The address of %1 has no host name: %2")
            .arg(displayName(), m_settings.serviceUrl);
    m_chain = modelChain();
    return {};
}

qsizetype IbmEngine::maxCostPerRequest() const {
    // Room left by the body's frame with the first step's model; each text counts a comma,
    // which the first one does not need.
    return MaxRequestBytes - requestBody(QStringList{}, m_chain.value(0)).size() + 1;
}

QString IbmEngine::tooLongMessage(const QString &line) const {
    // Step 0, since a line found too long before sending is the original text, not its English.
    return tooLargeMessage(line, 0, requestBody(line, m_chain.value(0)).size());
}

QString IbmEngine::tooLargeMessage(const QString &line, int step, qsizetype bodyBytes) const {
    const QString what = step == 0 ? QStringLiteral("this line makes one of %1 bytes")
                                   : QStringLiteral("the English text of this line makes "
                                                    "one of %1 bytes");
    return WebService::tooLongMessage(
        displayName(), line,
        QStringLiteral("requests of at most %1 bytes (50 KB); ").arg(MaxRequestBytes) +
            what.arg(bodyBytes));
}

void IbmEngine::send(HttpExchange &exchange, const Job &job) {
    // The model follows the job's step, so a pivot's second round uses "en-" plus the target code.
    const QByteArray body = requestBody(job.texts, m_chain.at(job.step));
    if (body.size() > MaxRequestBytes) {
        // A pivot's English may be longer than the lines were: the batch goes in halves.
        if (job.size() > 1) {
            // Example: a batch of 5 goes back as 2 and 3 lines; each half is measured again when
            // sent, halving further until a single line is left.
            const qsizetype half = job.size() / 2;
            requeue({Job{job.indexes.first(half), job.texts.first(half), job.step},
                     Job{job.indexes.sliced(half), job.texts.sliced(half), job.step}});
            return;
        }
        // A single line still over the cap cannot be split any further, so it fails alone with the
        // size its body reached.
        const int index = job.indexes.constFirst();
        failLine(index, tooLargeMessage(lineAt(index), job.step, body.size()));
        return;
    }
    QNetworkRequest request = WebService::jsonRequest(m_url);
    // Basic authentication with the fixed user name apikey and the key as the password,
    // base64-encoded as "apikey:" followed by the key.
    const QByteArray credentials = QByteArrayLiteral("apikey:") + key().toUtf8();
    request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    exchange.post(request, body);
}

void IbmEngine::onAnswer(const Job &job, const HttpResult &result) {
    // When settle takes the result the job is over; only otherwise is the body read as
    // translations.
    if (settle(job, result))
        return;
    // translationsIn always returns job.size() entries, so texts.at(i) lines up with
    // job.indexes.at(i).
    const QList<std::optional<QString>> texts = translationsIn(result.body, job.size());
    const bool lastStep = job.step + 1 >= m_chain.size();
    Job next{{}, {}, job.step + 1};
    for (qsizetype i = 0; i < job.size(); ++i) {
        const int index = job.indexes.at(i);
        if (!texts.at(i)) {
            // A false return from finishLine or failLine stops the loop at once, leaving the rest
            // of this answer unread.
            if (!finishLine(index, noTranslation(result, lineAt(index))))
                return;
        } else if (lastStep) {
            if (!finishLine(index, LineResult::translated(WebService::oneLine(*texts.at(i)))))
                return;
        } else if (const qsizetype bytes = requestBody(*texts.at(i), m_chain.at(next.step)).size();
                   bytes > MaxRequestBytes) {
            if (!failLine(index, tooLargeMessage(lineAt(index), next.step, bytes)))
                return;
        } else {
            next.indexes.append(index);
            next.texts.append(*texts.at(i));
        }
    }
    // Every line ended on this step, so no second round is queued.
    if (next.size() == 0)
        return;
    // Through English: the English text goes out next, unless STOP came meanwhile.
    if (stopRequested()) {
        finishJob(next, stoppedLine());
        return;
    }
    // The signals below can reach code that moves the run on; a changed generation means this job
    // no longer belongs to the current run and is not queued again.
    const quint64 before = generation();
    // The characters are counted on the original lines, in their escaped length, not on the
    // English texts that are actually sent.
    qint64 escaped = 0;
    for (int index : std::as_const(next.indexes))
        escaped += escapedLength(lineAt(index));
    emit statusText(RunDriver::translatingText(next.texts.constFirst()));
    emit charactersSent(escaped);
    if (generation() == before)
        requeue({next});
}

} // namespace Engines
