// qb-blesim: the devkit's Bluetooth peripheral simulator. It stands for the purifiers,
// ventilation units and dust detectors near the phone, behind the app's simulated radio
// (QUELLBREEZE_BLE=sim).
// See README.md for the device description and the socket protocol.

#include "devkit/blesim/BleSimServer.h"

#include "platform/bluetooth/SimBleProtocol.h"
#include "platform/bluetooth/SimBleRadio.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

// Reads the device description named by --devices, builds one simulated peripheral per entry of
// its "devices" array, and serves them at the socket path through BleSimServer until the event
// loop ends. Every problem with the input (no --devices, an unreadable file, a JSON document that
// is not an object, a device that fails BleSimPeripheral::fromJson) stops it with exit code 2
// before anything listens. A failure to listen gives exit code 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qb-blesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Bluetooth purifiers, ventilation units and dust detectors."));
    parser.addHelpOption();
    QCommandLineOption devicesOption(QStringLiteral("devices"), QStringLiteral("Device description (JSON)."),
                                     QStringLiteral("file"));
    QCommandLineOption socketOption(QStringLiteral("socket"),
                                    QStringLiteral("Socket path (default: the app's \"ble/simSocket\" setting)."),
                                    QStringLiteral("path"));
    QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Log the commands on stderr."));
    parser.addOptions({devicesOption, socketOption, verboseOption});
    parser.process(app);

    QTextStream err(stderr);
    if (!parser.isSet(devicesOption)) {
        err << "qb-blesim: --devices is required" << Qt::endl;
        return 2;
    }
    QFile file(parser.value(devicesOption));
    if (!file.open(QIODevice::ReadOnly)) {
        err << "qb-blesim: cannot read " << file.fileName() << Qt::endl;
        return 2;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        err << "qb-blesim: " << file.fileName() << ": " << parseError.errorString() << Qt::endl;
        return 2;
    }
    const QJsonObject root = doc.object();
    std::vector<std::unique_ptr<BleSimPeripheral>> devices;
    // A missing or non-array "devices" value reads as an empty array, so the server then starts
    // with no peripherals. The first failing device ends the whole run.
    for (const auto& v : root.value(QStringLiteral("devices")).toArray()) {
        QString error;
        auto device = BleSimPeripheral::fromJson(v.toObject(), &error);
        if (!device) {
            err << "qb-blesim: " << error << Qt::endl;
            return 2;
        }
        devices.push_back(std::move(device));
    }
    // toString falls back to "poweredOn" both when "radio" is absent and when it is not a string.
    const auto radio = platform::SimBleProtocol::stateFromName(root.value(QStringLiteral("radio")).toString(QStringLiteral("poweredOn")));

    BleSimServer server(std::move(devices), radio, parser.isSet(verboseOption));
    // --socket overrides the path the app itself would use, so both ends meet at the same socket
    // by default.
    const QString path = parser.isSet(socketOption) ? parser.value(socketOption) : platform::SimBleRadio::defaultSocketPath();
    QString error;
    if (!server.listen(path, &error)) {
        err << "qb-blesim: cannot listen at " << path << ": " << error << Qt::endl;
        return 1;
    }
    // Fixtures wait for this line.
    QTextStream(stdout) << "qb-blesim: listening at " << path << Qt::endl;
    // Everything from here on happens in BleSimServer's slots on the event loop.
    return app.exec();
}
