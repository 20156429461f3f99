#pragma once

#include "engines/web/libretranslatelanguages.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QNetworkAccessManager;

namespace Engines {

/// Asks a LibreTranslate server for its languages (GET /languages) on the event loop, keeps
/// the list in the data folder's cache and says how it went. One question at a time: a new
/// start() drops the one going.
class LibreTranslateLanguageFetch : public QObject {
    Q_OBJECT
public:
    explicit LibreTranslateLanguageFetch(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~LibreTranslateLanguageFetch() override;

    /// The cache file to keep lists in (tests); default: the data folder's.
    void setCacheFile(const QString &file) { m_cacheFile = file; }
    void setTimeout(int ms) { m_timeoutMs = ms; }

    /// Asks @p server ("http://127.0.0.1:5000"); finished() follows.
    void start(const QString &server);
    bool isBusy() const { return m_reply != nullptr; }
    /// The server of the last start().
    QString server() const { return m_server; }

    /// The message for a server that did not give its languages, naming it and the reason.
    static QString unreachableMessage(const QString &server, const QString &reason);

signals:
    /// The list the server gave, or nullopt and a message a user can read.
    void finished(const std::optional<Engines::LibreTranslateLanguages> &languages,
                  const QString &message);

private:
    void onReplyFinished();
    void dropReply();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QString m_server;
    QString m_cacheFile;
    int m_timeoutMs = 15000;
};

} // namespace Engines
