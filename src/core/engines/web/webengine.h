#pragma once

#include "engines/engine.h"
#include "engines/web/httpexchange.h"

#include <QStringList>

#include <optional>

class QNetworkAccessManager;

namespace Engines {

/// An engine that translates each line with one or more requests to a web service. Holds what
/// such a run keeps: the lines, the current one, the exchange with the service, and the key,
/// which never shows in a result; a subclass builds the requests and reads the answers.
class WebEngine : public Engine {
    Q_OBJECT
public:
    void translate(const QStringList &lines) final;
    void cancel() final;
    void endRun() final { cancel(); }

protected:
    /// `key` as typed; the engine uses it without the white space around it.
    WebEngine(QNetworkAccessManager *network, int timeoutMs, const RetryPolicy &retry,
              const AnswerLimits &limits, const QString &key, QObject *parent);

    /// Called before each line is sent, for engines that read their settings for every line.
    virtual void refreshSettings() {}
    /// Sends the (first) request for currentLine().
    virtual void sendLine() = 0;
    /// The answer to the last request.
    virtual void onAnswer(const HttpResult &result) = 0;

    /// Reports the current line's result, with the key taken out of it, and goes on with the
    /// next line when this one was translated or failed on its own.
    void finishLine(LineResult result);
    /// Ends the current line as failed on its own; the run goes on.
    void failLine(const QString &message) {
        finishLine(LineResult::failure(LineResult::Kind::LineFailed, message));
    }

    /// The key without surrounding white space.
    const QString &key() const { return m_key; }
    /// Takes a key changed during the run; the earlier one stays out of messages too.
    void setKey(const QString &key);
    /// A refusal when the key holds a control character (it would break the request's
    /// headers), naming the service and focusing `keyField`; nullopt when the key is usable.
    std::optional<Readiness> keyRefusal(const QString &keyField) const;

    /// The result of an answer that was stopped, never came, or is a server error (a status
    /// of 500 or more); nullopt for any other answer.
    std::optional<LineResult> failedExchange(const HttpResult &result) const;
    /// The result of an answer without a translation: the service's error message, or for a
    /// status of 200 the body, shown as the warning about the line.
    static LineResult noTranslation(const HttpResult &result, const QString &line);

    HttpExchange &exchange() { return m_exchange; }
    const QString &currentLine() const { return m_lines.at(m_index); }
    /// Changes with every cancel: a step that emits signals checks it has not changed before it
    /// goes on, since a receiver may have cancelled the run.
    quint64 generation() const { return m_generation; }

private:
    void startLine();

    HttpExchange m_exchange;
    QString m_key;
    QStringList m_secretForms;
    QStringList m_lines;
    int m_index = 0;
    quint64 m_generation = 0;
};

} // namespace Engines
