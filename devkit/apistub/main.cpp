// qb-apistub: the devkit's stand-in for the maker's HTTP JSON API (see ApiStub.h).
//
//   qb-apistub --certs DIR [--port N] [--host ADDR] [--log FILE] [--overrides FILE]
//              [--ready-file FILE] [--notices FILE] [--feedback-key KEY] [--feedback-secret SECRET]
//
// DIR holds server.pem and server.key (made by devkit/ca/make-certs). With port 0 (the
// default) a free port is chosen; once listening, the port is written to the ready file
// (atomically) and printed on standard output. The feedback service accepts the application's
// built-in key and secret unless --feedback-key and --feedback-secret name others.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Exit codes: 2 for a missing or unusable certificate folder, 1 when no port can be bound;
    // otherwise the process lives as long as the event loop below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qb-apistub"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the maker's HTTP API, over HTTPS on loopback"));
    parser.addHelpOption();
    // The option has no default, and QCommandLineParser cannot make an option mandatory, so its
    // presence is checked by hand after parsing.
    const QCommandLineOption certs(QStringLiteral("certs"), QStringLiteral("Folder with server.pem and server.key."), QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on."), QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Request log (JSON lines)."), QStringLiteral("file"));
    const QCommandLineOption overrides(QStringLiteral("overrides"), QStringLiteral("Reply overrides (JSON array)."), QStringLiteral("file"));
    const QCommandLineOption ready(QStringLiteral("ready-file"), QStringLiteral("File that receives the port once listening."), QStringLiteral("file"));
    const QCommandLineOption notices(QStringLiteral("notices"), QStringLiteral("Notices for the notice service (JSON object: account -> list)."), QStringLiteral("file"));
    const QCommandLineOption feedbackKey(QStringLiteral("feedback-key"), QStringLiteral("Application key of the feedback service."),
                                         QStringLiteral("key"), QStringLiteral("48062913"));
    const QCommandLineOption feedbackSecret(QStringLiteral("feedback-secret"), QStringLiteral("Application secret of the feedback service."),
                                            QStringLiteral("secret"), QStringLiteral("b1e0b21f804a957425ee854db67bad54"));
    parser.addOptions({certs, port, host, log, overrides, ready, notices, feedbackKey, feedbackSecret});
    // process() handles --help and rejects unknown options by printing a message and ending the
    // process, so nothing below runs in those cases.
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(certs)) {
        err << "qb-apistub: --certs DIR is required\n";
        return 2;
    }
    const QString dir = parser.value(certs);
    QFile certFile(dir + QStringLiteral("/server.pem"));
    QFile keyFile(dir + QStringLiteral("/server.key"));
    // Both files must open. The message names only the folder, so it does not tell which of the
    // two files failed.
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        err << "qb-apistub: cannot read server.pem and server.key in " << dir << "\n";
        return 2;
    }
    // A PEM file may hold several certificates. The whole list is used as the chain, with the
    // first entry as the server's own certificate.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    // The key is read only as an RSA key in PEM form. A key of another algorithm, or one needing a
    // passphrase, comes out null and ends the process with code 2.
    const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        err << "qb-apistub: the certificate or key in " << dir << " is not usable\n";
        return 2;
    }

    // Unset --log and --overrides options yield empty strings, which are passed on as they are.
    apistub::ApiStub stub(parser.value(log), parser.value(overrides));
    stub.setNoticesFile(parser.value(notices));
    stub.setFeedbackCredentials(parser.value(feedbackKey), parser.value(feedbackSecret));
    // Endpoints, notices, credentials and TLS are all configured before listen(), so they are in
    // place before any client can connect.
    apistub::registerAllEndpoints(stub);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    stub.sslSetup(tls);

    const QHostAddress address(parser.value(host));
    // With --port 0 the system picks the port. listen() returns the port actually bound, which is
    // the only place the chosen number can be read, and returns 0 on failure.
    const quint16 listening = stub.listen(address, static_cast<quint16>(parser.value(port).toUInt()));
    if (listening == 0) {
        err << "qb-apistub: cannot listen on " << parser.value(host) << ":" << parser.value(port) << "\n";
        return 1;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a process polling the
    // ready file never sees a partial number. A failure to open it is ignored, and the port is
    // still printed below.
    if (parser.isSet(ready)) {
        QSaveFile file(parser.value(ready));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(listening) + '\n');
            file.commit();
        }
    }
    // The explicit flush matters because stdout may be a pipe. Without it, the line could sit in a
    // buffer while exec() blocks.
    QTextStream(stdout) << "qb-apistub listening on https://" << address.toString() << ":" << listening << "/\n"
                        << Qt::flush;
    return app.exec();
}
