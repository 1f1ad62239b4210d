#pragma once
// Starts the devkit's API stand-in (qb-apistub) on a free loopback port for a test and
// points the application at it through the settings file: "tls/caFile" (the devkit CA)
// and "api/baseURL" (the stand-in's address). Stops it when destroyed.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace qbtest {

// One request as the stand-in logged it.
struct LoggedRequest {
    int seq = 0;
    QString method;
    QString path;                          // without the leading "/"
    QString query;                         // raw, as sent
    QList<QPair<QString, QString>> params; // decoded, in order
    QString body;

    QString param(const QString& name) const;
    bool hasParam(const QString& name) const;
};

class ApiStubFixture {
public:
    ApiStubFixture();
    ~ApiStubFixture();
    ApiStubFixture(const ApiStubFixture&) = delete;
    ApiStubFixture& operator=(const ApiStubFixture&) = delete;

    // Starts the stand-in with the server certificate of the named devkit CA set ("certs",
    // the one the settings trust; any other name makes an unrelated CA) and writes the
    // settings. A restart keeps the port when it is still free.
    bool start(const QString& certificateSet = QStringLiteral("certs"));
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString baseURL() const; // "https://127.0.0.1:<port>/"
    QString caFile() const;  // the trusted devkit CA

    // The request log, in order.
    QList<LoggedRequest> requests() const;
    QList<LoggedRequest> requests(const QString& path) const;
    // Waits (real time, processing events) until the log holds `count` requests for the path.
    bool waitForRequests(const QString& path, int count, int timeoutMs = 10000) const;

    // Replaces the reply for the path (and, when given, only for requests carrying these
    // parameter values). `body` is a JSON value or a string.
    void setReply(const QString& path, const QVariantMap& params, int status, const QJsonValue& body);
    // Replaces the reply with raw bytes.
    void setRawReply(const QString& path, const QVariantMap& params, int status, const QByteArray& body);
    // The stand-in accepts such requests and never answers.
    void holdReplies(const QString& path);
    void clearReplies();

    // Gives the notice service's account a notice (an object as "user/get_notice" lists it,
    // with a numeric "id"); the account sees it from its next request on.
    void addNotice(const QString& account, const QJsonObject& notice);

    // Makes (once, shared by all tests) the devkit CA and server certificate of the set in
    // the build tree's devkit run folder and returns that folder.
    static QString certificates(const QString& certificateSet);
    static QString program();

private:
    void writeOverrides();
    void writeNotices();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QJsonArray m_overrides;
    QJsonObject m_notices;
};

} // namespace qbtest
