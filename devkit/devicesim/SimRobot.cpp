/*
 * Runs the server robot account: it answers product information requests with data from a device
 * table that is copied at construction and never changed. handle() accepts only JSON bodies whose
 * command is productInfoReq, takes the serial from the details (an object, or text that holds
 * one), and asks productInfoReply() for the body. A null reply means the serial is unknown, and
 * the request then gets only a log line. Replies go to the sender's full address.
 */
#include "devkit/devicesim/SimRobot.h"

#include "core/NSStringAdditions.h"
#include "DeviceModule/ServerJsonTranslator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

using namespace platform;

namespace devicesim {

namespace {

void say(const QString& what)
{
    QTextStream(stderr) << "qb-devicesim: admin_robot: " << what << "\n";
}

// For example, the text a"b becomes ["a\"b"], then "a\"b" with the brackets stripped: a quoted
// JSON string.
QString compact(const QJsonValue& value)
{
    // A lone value goes through an array so that the writer escapes it.
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// The user and resource are fixed, so there is one robot account per process.
SimRobot::SimRobot(QList<DeviceEntry> table, const QString& password, const QString& host, uint16_t port)
    : m_table(std::move(table)),
      m_account(std::make_shared<SimAccount>(QStringLiteral("admin_robot"), QStringLiteral("robot"), password, host, port))
{
}

void SimRobot::start()
{
    m_account->onMessage = [this](const XmppMessage& message) { handle(message); };
    m_account->start();
}

QString SimRobot::productInfoReply(const QString& sn) const
{
    // The serial is matched case-insensitively, and the first matching entry wins.
    for (const DeviceEntry& device : m_table) {
        if (isEqualIgnoreCaseToString(device.serial, sn)) {
            // "details" travels as a text that holds the JSON object.
            const QString detailsText = QString::fromUtf8(QJsonDocument(device.product).toJson(QJsonDocument::Compact));
            // The product object is serialised and then quoted, so "details" arrives as a string,
            // not a nested object.
            return ServerJsonTranslator::combinServerCmdV2StringUseCmdtype(QStringLiteral("productInfoRes"), compact(detailsText));
        }
    }
    // A default QString is null, which lets the caller tell "not found" apart from an empty reply.
    return {};
}

void SimRobot::handle(const XmppMessage& message)
{
    if (!message.isChatMessageWithBody() || message.wasDelayed())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(message.body().toUtf8(), &error);
    // doc.object() gives an empty object for a non-object document, so reading it before the check
    // yields only empty values.
    const QJsonObject request = doc.object();
    if (error.error != QJsonParseError::NoError || !doc.isObject()
        || !isEqualIgnoreCaseToString(request.value("command").toString(), QStringLiteral("productInfoReq"))) {
        say(QStringLiteral("ignored a message from ") + message.fromStr());
        return;
    }
    // Requests carry the details as an object; accept the text form too.
    QJsonValue details = request.value("details");
    // Text that does not parse becomes an empty object, so the serial is empty and the request
    // ends at the "no device" log line.
    if (details.isString())
        details = QJsonDocument::fromJson(details.toString().toUtf8()).object();
    const QString sn = details.toObject().value("sn").toString();
    const QString reply = productInfoReply(sn);
    if (reply.isNull()) {
        say(QStringLiteral("no device with the serial number ") + sn);
        return;
    }
    // The reply goes to the full address of the request's sender.
    m_account->sendChat(message.from(), reply);
}

} // namespace devicesim
