// qb-push: sends one remote-notification payload to a running application, the way the push
// network would deliver it, through the application's push socket (see LocalPushService).
//
//   qb-push [--socket PATH] [--file FILE] [PAYLOAD]
//
// The payload is a JSON object, given as the argument, read from FILE, or read from standard
// input. Without --socket the path comes from the application's settings ("push/socket", so
// QUELLBREEZE_CONFIG or QUELLBREEZE_HOME choose it), for example:
//
//   qb-push '{"aps": {"alert": {"title": "滤网提醒", "body": "请更换滤网"}},
//             "noticeID": 42, "type": 0, "data": {"deviceID": "5a3f0c2e7b9d41e8a6c2f013"}}'
#include "platform/services/LocalPushService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qb-push"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends a push payload to a running application"));
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringLiteral("socket"), QStringLiteral("The application's push socket."),
                                          QStringLiteral("path"));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("Read the payload from a file."),
                                        QStringLiteral("file"));
    parser.addOptions({socketOption, fileOption});
    parser.addPositionalArgument(QStringLiteral("payload"), QStringLiteral("The payload (a JSON object)."));
    parser.process(app);

    QTextStream err(stderr);
    QByteArray text;
    if (parser.isSet(fileOption)) {
        QFile file(parser.value(fileOption));
        if (!file.open(QIODevice::ReadOnly)) {
            err << "qb-push: cannot read " << parser.value(fileOption) << "\n";
            return 2;
        }
        text = file.readAll();
    } else if (!parser.positionalArguments().isEmpty()) {
        text = parser.positionalArguments().join(QLatin1Char(' ')).toUtf8();
    } else {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            err << "qb-push: cannot read standard input\n";
            return 2;
        }
        text = in.readAll();
    }

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        err << "qb-push: the payload is not a JSON object";
        if (error.error != QJsonParseError::NoError)
            err << " (" << error.errorString() << " at " << error.offset << ")";
        err << "\n";
        return 2;
    }
    const QByteArray line = document.toJson(QJsonDocument::Compact) + '\n';
    if (line.size() > platform::LocalPushService::MaxLineBytes) {
        err << "qb-push: the payload is larger than " << platform::LocalPushService::MaxLineBytes << " bytes\n";
        return 2;
    }

    const QString path = parser.isSet(socketOption) ? parser.value(socketOption) : platform::LocalPushService::socketPath();
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000)) {
        err << "qb-push: no application listens on " << path << " (" << socket.errorString() << ")\n";
        return 1;
    }
    socket.write(line);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(5000)) {
            err << "qb-push: the payload could not be sent (" << socket.errorString() << ")\n";
            return 1;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    QTextStream(stdout) << "qb-push: sent " << line.size() << " bytes to " << path << "\n";
    return 0;
}
