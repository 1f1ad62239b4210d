// qb-devicesim: simulated purifiers and ventilation units, and the server robot "admin_robot",
// on the devkit's XMPP server (see SimDevice.h, SimRobot.h and DeviceFile.h).
//
//   qb-devicesim --devices FILE [--config FILE] [--host HOST] [--port PORT] [--ready-file FILE]
//                [--verbose] [--quiet]
//
// The server and the CA to trust come from the application's settings file (QUELLBREEZE_CONFIG,
// or --config): "xmpp/host", "xmpp/port", "tls/caFile"; --host and --port override the first
// two. The accounts' password is the setting "devicesim/password". Once the robot and every
// device that is on line have logged in for the first time, the number of accounts is written
// to the ready file (atomically) and "ready" is printed on standard output.
#include "devkit/devicesim/DeviceFile.h"
#include "devkit/devicesim/SimDevice.h"
#include "devkit/devicesim/SimRobot.h"

#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmppLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <memory>
#include <vector>

using namespace devicesim;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qb-devicesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated devices and server robot on the devkit's XMPP server"));
    parser.addHelpOption();
    const QCommandLineOption devicesOption(QStringLiteral("devices"), QStringLiteral("Device file (JSON)."), QStringLiteral("file"));
    const QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Settings file (default: QUELLBREEZE_CONFIG)."),
                                          QStringLiteral("file"));
    const QCommandLineOption hostOption(QStringLiteral("host"), QStringLiteral("XMPP server host."), QStringLiteral("host"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("XMPP server port."), QStringLiteral("port"));
    const QCommandLineOption readyOption(QStringLiteral("ready-file"), QStringLiteral("File written once every account is on line."),
                                         QStringLiteral("file"));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Log every stanza (secrets redacted)."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"),
                                         QStringLiteral("Print nothing for the commands that are applied (for benchmarks)."));
    parser.addOptions({devicesOption, configOption, hostOption, portOption, readyOption, verboseOption, quietOption});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(devicesOption)) {
        err << "qb-devicesim: --devices FILE is required\n";
        return 2;
    }
    if (parser.isSet(configOption)) {
        qputenv("QUELLBREEZE_CONFIG", QFileInfo(parser.value(configOption)).absoluteFilePath().toUtf8());
        platform::Settings::reload();
    }
    QList<DeviceEntry> devices;
    QString error;
    if (!loadDeviceFile(parser.value(devicesOption), &devices, &error)) {
        err << "qb-devicesim: " << error << "\n";
        return 2;
    }

    const QString host = parser.isSet(hostOption) ? parser.value(hostOption)
                                                  : platform::Settings::string(QStringLiteral("xmpp/host"), QStringLiteral("127.0.0.1"));
    bool portOk = true;
    const qlonglong port = parser.isSet(portOption) ? parser.value(portOption).toLongLong(&portOk)
                                                    : platform::Settings::integer(QStringLiteral("xmpp/port"), 5222);
    if (!portOk || port <= 0 || port > 65535) {
        err << "qb-devicesim: bad port\n";
        return 2;
    }
    const QString password = platform::Settings::string(QStringLiteral("devicesim/password"), QStringLiteral("vextora-devkit"));
    if (parser.isSet(verboseOption))
        platform::XmppLog::setStanzaLoggingEnabled(true);
    SimDevice::setQuiet(parser.isSet(quietOption));

    SimRobot robot(devices, password, host, static_cast<uint16_t>(port));
    std::vector<std::unique_ptr<SimDevice>> simulated;
    for (const DeviceEntry& entry : devices) {
        if (entry.online)
            simulated.push_back(std::make_unique<SimDevice>(entry, password, host, static_cast<uint16_t>(port)));
    }

    const QString readyFile = parser.value(readyOption);
    bool announced = false;
    auto checkReady = [&] {
        if (announced || !robot.account()->isOnline())
            return;
        for (const auto& device : simulated) {
            if (!device->account()->isOnline())
                return;
        }
        announced = true;
        const int accounts = static_cast<int>(simulated.size()) + 1;
        if (!readyFile.isEmpty()) {
            QSaveFile file(readyFile);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::number(accounts) + '\n');
                file.commit();
            }
        }
        QTextStream(stdout) << "ready: " << accounts << " accounts on " << host << ":" << port << "\n";
    };
    robot.account()->onOnline = checkReady;
    robot.start();
    for (const auto& device : simulated) {
        device->account()->onOnline = checkReady;
        device->start();
    }
    err << "qb-devicesim: " << simulated.size() << " devices and the robot connecting to " << host << ":" << port << "\n"
        << Qt::flush;
    return app.exec();
}
