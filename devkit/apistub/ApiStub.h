#pragma once
// qb-apistub: a stand-in for the maker's HTTP JSON API, served over HTTPS on loopback with
// the devkit's certificate.
//
// Endpoints are registered per area by one function each (see Endpoints.h), as a path
// relative to the API base ("quellbreeze/time") and a handler that turns the request into
// a reply. Data is deterministic: the same request gives the same reply.
//
// Every request is appended to the request log (JSON lines, one object per request:
// "seq", "method", "path", "query" (the raw query string as sent), "params" (decoded
// name/value pairs in order) and "body"), which tests read.
//
// Tests and the devkit can replace replies without restarting the server through the
// overrides file (a JSON array, read again for every request). Each entry has "path",
// optional "params" (an object; every listed name must be present with that value),
// "status" (default 200), "contentType" (default application/json), "body" (a string, or a
// JSON value that is sent as JSON) or "bodyBase64" (raw bytes), or "hold": true to accept
// the request and never answer.
// The first matching entry wins.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace apistub {

struct ApiRequest {
    QString method;                         // "GET", "POST", ...
    QString path;                           // without the leading "/"
    QByteArray rawQuery;                    // as sent, still percent-encoded
    QList<QPair<QString, QString>> params;  // decoded, in order, repeated names kept
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in order

    // The last value of a parameter, or a null string.
    QString param(const QString& name) const;
    bool hasParam(const QString& name) const;
    // The last value of a header (name in lower case), or an empty one.
    QByteArray header(const QByteArray& name) const;
};

struct ApiReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool hold = false; // never answer

    static ApiReply json(const QJsonObject& object, int status = 200);
    static ApiReply json(const QJsonArray& array, int status = 200);
    static ApiReply text(const QByteArray& text, int status = 200);
    // The maker's usual error envelope: {"code": code, "msg": message}.
    static ApiReply error(int code, const QString& message, int status = 200);
};

using Handler = std::function<ApiReply(const ApiRequest&)>;

class ApiStub : public QAbstractHttpServer {
public:
    ApiStub(QString logFile, QString overridesFile, QObject* parent = nullptr);
    ~ApiStub() override;

    // The file of notices a test or a person adds for the notice service (see
    // UserEndpoints.cpp); read again for every request of the service.
    void setNoticesFile(const QString& file) { m_noticesFile = file; }
    const QString& noticesFile() const { return m_noticesFile; }
    // The application key and secret the feedback service accepts (FeedbackEndpoints.cpp).
    void setFeedbackCredentials(const QString& key, const QString& secret)
    {
        m_feedbackKey = key;
        m_feedbackSecret = secret;
    }
    const QString& feedbackKey() const { return m_feedbackKey; }
    const QString& feedbackSecret() const { return m_feedbackSecret; }

    // Registers the handler for a path (any method). A later registration replaces it.
    void add(const QString& path, Handler handler);
    QStringList paths() const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    ApiReply dispatch(const ApiRequest& request) const;
    bool overrideFor(const ApiRequest& request, ApiReply* reply) const;
    void log(const ApiRequest& request);

    QHash<QString, Handler> m_handlers;
    QString m_overridesFile;
    QString m_noticesFile;
    QString m_feedbackKey;
    QString m_feedbackSecret;
    std::unique_ptr<QFile> m_log;
    qint64 m_sequence = 0;
};

} // namespace apistub
