/*
 * Runs a development HTTP stub. handleRequest converts each request into an ApiRequest holding the
 * method, the path without leading slashes, the raw and decoded query, the body and the
 * lower-cased headers. It logs that request and then asks dispatch for an ApiReply. dispatch
 * re-reads the overrides file on every request, so edits take effect without a restart; otherwise
 * it uses the handler registered under the exact path, or a JSON 404. A reply marked hold is never
 * written, and logging goes to stderr plus an optional file with one JSON line per request.
 */
#include "devkit/apistub/ApiStub.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrlQuery>

namespace apistub {

// With repeated names the last value wins, so "a=1&a=2" gives "2"; a missing name gives a null
// string.
QString ApiRequest::param(const QString& name) const
{
    QString value;
    for (const auto& [n, v] : params)
        if (n == name)
            value = v;
    return value;
}

// This check is needed because param returns the same empty text for a missing name and for "a=".
bool ApiRequest::hasParam(const QString& name) const
{
    for (const auto& pair : params)
        if (pair.first == name)
            return true;
    return false;
}

// Stored header names are lower-cased in handleRequest, so the name passed here must be lower-case
// too; the last duplicate wins.
QByteArray ApiRequest::header(const QByteArray& name) const
{
    QByteArray value;
    for (const auto& [n, v] : headers)
        if (n == name)
            value = v;
    return value;
}

ApiReply ApiReply::json(const QJsonObject& object, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::json(const QJsonArray& array, int status)
{
    ApiReply reply;
    reply.status = status;
    reply.body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return reply;
}

ApiReply ApiReply::text(const QByteArray& text, int status)
{
    ApiReply reply;
    reply.status = status;
    // This content type replaces whatever default ApiReply carries.
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = text;
    return reply;
}

ApiReply ApiReply::error(int code, const QString& message, int status)
{
    // For example, error(404, "x", 404) gives the body {"code":404,"msg":"x"} with HTTP status
    // 404.
    return json(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("msg"), message}}, status);
}

ApiStub::ApiStub(QString logFile, QString overridesFile, QObject* parent)
    : QAbstractHttpServer(parent), m_overridesFile(std::move(overridesFile))
{
    // An empty path means no file log, and a file that fails to open is reported once, after which
    // logging goes to stderr only.
    if (!logFile.isEmpty()) {
        m_log = std::make_unique<QFile>(logFile);
        if (!m_log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            QTextStream(stderr) << "qb-apistub: cannot open the request log " << logFile << "\n";
            m_log.reset();
        }
    }
}

ApiStub::~ApiStub() = default;

void ApiStub::add(const QString& path, Handler handler)
{
    // Registering a path a second time replaces its handler.
    m_handlers.insert(path, std::move(handler));
}

QStringList ApiStub::paths() const
{
    // Sorting gives a stable listing, because the order of the hash keys is not fixed.
    QStringList list = m_handlers.keys();
    list.sort();
    return list;
}

static QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    // Methods not listed are logged as OTHER but are still dispatched by path.
    default: return QStringLiteral("OTHER");
    }
}

bool ApiStub::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ApiRequest r;
    r.method = methodName(request.method());
    r.path = request.url().path(QUrl::FullyDecoded);
    // Both "/api/x" and "api/x" become the key "api/x", so handlers and override entries are
    // written without a leading slash.
    while (r.path.startsWith(QLatin1Char('/')))
        r.path.remove(0, 1);
    // The query is kept still encoded, for the log only; params holds the decoded pairs.
    r.rawQuery = request.url().query(QUrl::FullyEncoded).toLatin1();
    const QUrlQuery query(request.url());
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded))
        r.params.append({name, value});
    r.body = request.body();
    for (const auto& [name, value] : request.headers())
        r.headers.append({name.toLower(), value});
    log(r);

    ApiReply reply = dispatch(r);
    // No responder is created, so the connection stays open with no answer.
    if (reply.hold)
        return true; // accepted, never answered: the client's time-out decides
    auto responder = makeResponder(request, socket);
    responder.write(reply.body, reply.contentType, static_cast<QHttpServerResponder::StatusCode>(reply.status));
    return true;
}

void ApiStub::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

ApiReply ApiStub::dispatch(const ApiRequest& request) const
{
    ApiReply reply;
    // An override entry takes priority over any registered handler for the same path.
    if (overrideFor(request, &reply))
        return reply;
    auto it = m_handlers.constFind(request.path);
    if (it == m_handlers.constEnd())
        return ApiReply::error(404, QStringLiteral("no such endpoint: ") + request.path, 404);
    return (*it)(request);
}

bool ApiStub::overrideFor(const ApiRequest& request, ApiReply* reply) const
{
    if (m_overridesFile.isEmpty())
        return false;
    QFile file(m_overridesFile);
    // No file configured, or one that cannot be opened, means no override applies.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Invalid JSON, or a top-level value that is not an array, gives an empty list, so nothing
    // matches.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("path")).toString() != request.path)
            continue;
        const QJsonObject params = entry.value(QStringLiteral("params")).toObject();
        bool match = true;
        // Every listed parameter must be present with an equal string value, and extra request
        // parameters are allowed. An entry without params matches any query. Values must be
        // written as JSON strings, because a number reads as an empty string.
        for (auto it = params.begin(); it != params.end() && match; ++it)
            match = request.hasParam(it.key()) && request.param(it.key()) == it.value().toString();
        if (!match)
            continue;
        // Unset fields fall back to no hold, status 200 and application/json.
        reply->hold = entry.value(QStringLiteral("hold")).toBool();
        reply->status = entry.value(QStringLiteral("status")).toInt(200);
        reply->contentType = entry.value(QStringLiteral("contentType")).toString(QStringLiteral("application/json")).toUtf8();
        const QJsonValue body = entry.value(QStringLiteral("body"));
        // bodyBase64 wins over body, which lets binary replies be written; a body that is missing,
        // numeric or null gives an empty reply.
        if (entry.contains(QStringLiteral("bodyBase64")))
            reply->body = QByteArray::fromBase64(entry.value(QStringLiteral("bodyBase64")).toString().toLatin1());
        else if (body.isString())
            reply->body = body.toString().toUtf8();
        else if (body.isObject())
            reply->body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            reply->body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        else
            reply->body.clear();
        // The first matching entry in file order decides the reply.
        return true;
    }
    return false;
}

void ApiStub::log(const ApiRequest& request)
{
    // The count starts at 1 and includes held requests, so seq in the log matches the order of
    // arrival.
    ++m_sequence;
    QTextStream(stderr) << "qb-apistub: " << request.method << " /" << request.path << "\n";
    if (!m_log)
        return;
    QJsonArray params;
    for (const auto& [name, value] : request.params)
        params.append(QJsonArray{name, value});
    const QJsonObject line{
        {QStringLiteral("seq"), m_sequence},
        {QStringLiteral("method"), request.method},
        {QStringLiteral("path"), request.path},
        {QStringLiteral("query"), QString::fromLatin1(request.rawQuery)},
        {QStringLiteral("params"), params},
        {QStringLiteral("body"), QString::fromUtf8(request.body)},
    };
    m_log->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    // Flushing after every line makes each request visible in the file as soon as it arrives.
    m_log->flush();
}

} // namespace apistub
