#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

/// A network access manager that remembers every request handed to it, before any connection
/// is made: what a test checks when nothing may go out, or only one request.
class RecordingNetwork : public QNetworkAccessManager {
public:
    QList<QUrl> urls;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *data) override {
        urls.append(request.url());
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};
