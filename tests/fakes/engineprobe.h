/*
 * EngineProbe connects to three of an engine's signals when it is built. Every result, status text
 * and count of characters sent is added to public fields. translate runs one exchange: beginRun,
 * translate, a local event loop until the exchange ends, then endRun. Only results is cleared on
 * each call; the other fields keep adding up. The connections capture `this` and are removed only
 * when the engine is destroyed, so the probe must not be destroyed while the engine can still
 * emit.
 */
#pragma once

#include "engines/engine.h"

#include <QEventLoop>
#include <QList>
#include <QTimer>

/// Drives one engine directly (no run driver) and collects its results.
///
///     EngineProbe probe(engine);
///     const auto results = probe.translate({u"Hello."_s});
struct EngineProbe {
    Engines::Engine &engine;
    QList<Engines::LineResult> results;
    QStringList statusTexts;
    // The sum of every charactersSent across all calls; it is never reset.
    qint64 extraCharacters = 0;

    explicit EngineProbe(Engines::Engine &e)
        : engine(e) {
        QObject::connect(&engine, &Engines::Engine::lineFinished, &engine,
                         [this](int, const Engines::LineResult &r) { results.append(r); });
        QObject::connect(&engine, &Engines::Engine::statusText, &engine,
                         [this](const QString &t) { statusTexts.append(t); });
        QObject::connect(&engine, &Engines::Engine::charactersSent, &engine,
                         [this](qint64 n) { extraCharacters += n; });
    }

    /// beginRun(), translate(lines) and wait until every line has its result, a result ends
    /// the exchange, or the time is up. Returns the results of this call.
    QList<Engines::LineResult> translate(const QStringList &lines, int timeoutMs = 10000) {
        results.clear();
        const QString setup = engine.beginRun();
        // A setup error comes back as a single TransportError result, and no line is sent.
        if (!setup.isEmpty())
            return {Engines::LineResult::failure(Engines::LineResult::Kind::TransportError, setup)};
        QEventLoop loop;
        // This connection is made after the constructor's, so results already holds the new result
        // when this lambda runs. The loop ends when every line has a result or when any result is
        // not translated. The quit is posted through a zero-time timer, so it takes effect inside
        // exec even when the signal comes before exec starts.
        auto conn = QObject::connect(&engine, &Engines::Engine::lineFinished, &loop,
                                     [&](int, const Engines::LineResult &r) {
                                         if (results.size() >= lines.size() || !r.isTranslated())
                                             QTimer::singleShot(0, &loop, &QEventLoop::quit);
                                     });
        // The timer's context is the loop, so it is cancelled when the loop goes out of scope at
        // return.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        engine.translate(lines);
        // If the engine answered all lines, or failed, while inside translate, exec is skipped.
        // Otherwise the loop would run until the timeout.
        if (results.size() < lines.size() &&
            (results.isEmpty() || results.constLast().isTranslated()))
            loop.exec();
        // Disconnecting here keeps the lambda, which refers to locals of this call, from running
        // after return.
        QObject::disconnect(conn);
        engine.endRun();
        return results;
    }

    Engines::LineResult translateOne(const QString &line, int timeoutMs = 10000) {
        const auto r = translate({line}, timeoutMs);
        // An empty result list, as after a timeout, becomes a TransportError with the text "no
        // result in time".
        return r.isEmpty() ? Engines::LineResult::failure(Engines::LineResult::Kind::TransportError,
                                                          QStringLiteral("no result in time"))
                           : r.constFirst();
    }
};
