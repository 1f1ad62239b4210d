/*
 * Runs the qb-apistub server for a test and talks to it only through files in a private temporary
 * folder. The fixture writes overrides.json (reply rules) and notices.json, and rewrites each
 * whole file on every change. The server appends one JSON line per request to requests.jsonl,
 * which every query here re-reads from disk. It also writes a ready file holding its port. start()
 * must succeed before baseURL(), the request log or the settings it writes mean anything.
 */
#include "tests/support/ApiStubFixture.h"

#include "tests/support/ChildLifetime.h"
#include "tests/support/TestSupport.h"

#include "platform/foundation/Settings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace qbtest {

// Returns the value of the last pair with that name, because the loop does not stop at the first
// match: params ("a","1"),("a","2") give "2". A missing name gives an empty string.
QString LoggedRequest::param(const QString& name) const
{
    QString value;
    for (const auto& [n, v] : params)
        if (n == name)
            value = v;
    return value;
}

// Tells a parameter sent with an empty value apart from a missing one, which param() cannot do.
bool LoggedRequest::hasParam(const QString& name) const
{
    for (const auto& pair : params)
        if (pair.first == name)
            return true;
    return false;
}

// The folder lives under the system temp path and goes away with the fixture, together with all
// the files the server reads and writes.
ApiStubFixture::ApiStubFixture() : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qbapistub-XXXXXX")))
{
}

ApiStubFixture::~ApiStubFixture()
{
    stop();
}

QString ApiStubFixture::program()
{
    return buildDir() + QStringLiteral("/qb-apistub");
}

QString ApiStubFixture::certificates(const QString& certificateSet)
{
    const QString runDir = buildDir() + QStringLiteral("/devkit/run");
    QDir().mkpath(runDir);
    const QString dir = runDir + QLatin1Char('/') + certificateSet;
    // A set counts as made only once its marker exists: another test process may be writing
    // its files right now.
    const QString complete = dir + QStringLiteral(".complete");
    if (QFile::exists(complete))
        return dir;
    // Test processes run in parallel: one makes the set while the others wait on the lock
    // (and then find it made).
    QProcess make;
    // flock holds the set's lock file while make-certs runs, so processes that arrive meanwhile
    // block here (for at most 120 s) until the maker is done.
    make.start(QStringLiteral("flock"), {dir + QStringLiteral(".lock"), sourceDir() + QStringLiteral("/devkit/ca/make-certs"), dir});
    // On a timeout or a non-zero exit no marker is written, so a later call tries again.
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        qWarning("make-certs failed: %s", make.readAllStandardError().constData());
        return dir;
    }
    // Opening for writing creates the empty marker; the file closes when `marker` goes out of
    // scope.
    QFile marker(complete);
    marker.open(QIODevice::WriteOnly);
    return dir;
}

bool ApiStubFixture::start(const QString& certificateSet)
{
    // Stopping first makes a second start() a restart. Removing the ready file keeps a stale one
    // from a previous run from counting as readiness.
    stop();
    const QString certs = certificates(certificateSet);
    const QString ready = m_dir->filePath(QStringLiteral("ready"));
    QFile::remove(ready);
    // Both files exist before launch, so the server finds them at its first read.
    writeOverrides();
    writeNotices();

    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Only stdout is discarded; stderr goes straight to the test's own stderr.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // On the first start m_port is 0, which lets the server choose any free port; the ready file
    // then reports the real one.
    QStringList arguments{
        QStringLiteral("--certs"), certs,
        QStringLiteral("--port"), QString::number(m_port),
        QStringLiteral("--log"), m_dir->filePath(QStringLiteral("requests.jsonl")),
        QStringLiteral("--overrides"), m_dir->filePath(QStringLiteral("overrides.json")),
        QStringLiteral("--ready-file"), ready,
        QStringLiteral("--notices"), m_dir->filePath(QStringLiteral("notices.json")),
    };
    if (m_logSecrets)
        arguments << QStringLiteral("--log-secrets");
    m_process->start(program(), arguments);
    if (!m_process->waitForStarted(10000)) {
        m_process.reset();
        return false;
    }
    // The wait ends early if the server exits, but only the ready file counts as up.
    const bool up = waitUntil([&] { return QFile::exists(ready) || m_process->state() == QProcess::NotRunning; }, 15000)
        && QFile::exists(ready);
    // This retries at most once: m_port becomes 0, so a second failure reaches the branch below.
    // For example, old port 54321 is now taken, the server exits, and the restart takes any free
    // port.
    if (!up && m_port != 0) {
        // The old port was taken in the meantime: any free one will do.
        m_process->kill();
        m_process->waitForFinished(3000);
        m_port = 0;
        return start(certificateSet);
    }
    if (!up) {
        stop();
        return false;
    }
    QFile file(ready);
    file.open(QIODevice::ReadOnly);
    // The ready file holds the port as decimal text. Anything unparsable gives 0, and start() then
    // returns false.
    m_port = static_cast<quint16>(file.readAll().trimmed().toUInt());

    // caFile() always names the "certs" set, so after start("other") the application does not
    // trust the server's certificate.
    platform::Settings::write(QStringLiteral("tls/caFile"), caFile());
    platform::Settings::write(QStringLiteral("api/baseURL"), baseURL());
    return m_port != 0;
}

void ApiStubFixture::stop()
{
    if (!m_process)
        return;
    // The server gets 5 s to end after SIGTERM before it is killed.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

bool ApiStubFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString ApiStubFixture::baseURL() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QString ApiStubFixture::caFile() const
{
    return certificates(QStringLiteral("certs")) + QStringLiteral("/ca.pem");
}

QString ApiStubFixture::requestLogText() const
{
    QFile file(m_dir->filePath(QStringLiteral("requests.jsonl")));
    // Empty until the server has logged its first request.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QList<LoggedRequest> ApiStubFixture::requests() const
{
    QList<LoggedRequest> list;
    QFile file(m_dir->filePath(QStringLiteral("requests.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    // One JSON object per line. The empty piece after the final newline and any unparsable line
    // parse to empty objects and are skipped.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        LoggedRequest r;
        r.seq = o.value(QStringLiteral("seq")).toInt();
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.query = o.value(QStringLiteral("query")).toString();
        r.body = o.value(QStringLiteral("body")).toString();
        // Each parameter is logged as a two-element array [name, value], in request order.
        for (const QJsonValue& p : o.value(QStringLiteral("params")).toArray())
            r.params.append({p.toArray().at(0).toString(), p.toArray().at(1).toString()});
        list.append(r);
    }
    return list;
}

QList<LoggedRequest> ApiStubFixture::requests(const QString& path) const
{
    QList<LoggedRequest> list = requests();
    // An exact match: paths are logged without the leading "/", so "user/get_notice" matches and
    // "/user/get_notice" does not.
    list.removeIf([&](const LoggedRequest& r) { return r.path != path; });
    return list;
}

bool ApiStubFixture::waitForRequests(const QString& path, int count, int timeoutMs) const
{
    // Each poll re-reads and parses the whole log, and `count` is a minimum, not an exact number.
    return waitUntil([&] { return requests(path).size() >= count; }, timeoutMs);
}

void ApiStubFixture::setReply(const QString& path, const QVariantMap& params, int status, const QJsonValue& body)
{
    QJsonObject entry{{QStringLiteral("path"), path}, {QStringLiteral("status"), status}, {QStringLiteral("body"), body}};
    // Without params the entry applies to every request for the path.
    if (!params.isEmpty())
        entry.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(params));
    // Newest first: a later reply for the same request wins.
    m_overrides.prepend(entry);
    writeOverrides();
}

void ApiStubFixture::setRawReply(const QString& path, const QVariantMap& params, int status, const QByteArray& body)
{
    // Base64 carries bytes that are not valid JSON text or UTF-8.
    QJsonObject entry{{QStringLiteral("path"), path},
                      {QStringLiteral("status"), status},
                      {QStringLiteral("bodyBase64"), QString::fromLatin1(body.toBase64())}};
    if (!params.isEmpty())
        entry.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(params));
    m_overrides.prepend(entry);
    writeOverrides();
}

void ApiStubFixture::holdReplies(const QString& path)
{
    // Prepended like the replies: it outranks earlier replies for the path, and a later setReply
    // outranks it.
    m_overrides.prepend(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("hold"), true}});
    writeOverrides();
}

void ApiStubFixture::clearReplies()
{
    m_overrides = QJsonArray();
    writeOverrides();
}

void ApiStubFixture::writeOverrides()
{
    // QSaveFile writes to a temporary file and renames it on commit, so the server never reads a
    // half-written file. If opening fails, the previous file stays.
    QSaveFile file(m_dir->filePath(QStringLiteral("overrides.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(m_overrides).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void ApiStubFixture::addNotice(const QString& account, const QJsonObject& notice)
{
    // Notices are kept per account as an array; an account without notices yields an empty array
    // here.
    QJsonArray list = m_notices.value(account).toArray();
    list.append(notice);
    m_notices.insert(account, list);
    writeNotices();
}

void ApiStubFixture::writeNotices()
{
    QSaveFile file(m_dir->filePath(QStringLiteral("notices.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(m_notices).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

} // namespace qbtest
