/*
 * Runs one simulated device on an XMPP account: each incoming chat body is split into a command
 * name and optional JSON details, dispatched by name, applied to the entry's state object, and
 * answered with a state report. start() wires the account's callbacks to handle() and to an
 * immediate report for followers that come on line, then starts the account. The entry's state is
 * the only device state, and every report is rebuilt from it. The callbacks capture this, so the
 * SimDevice must outlive its account's callbacks. A process-wide flag silences the lines that
 * describe applied changes.
 */
#include "devkit/devicesim/SimDevice.h"

#include "core/NSStringAdditions.h"
#include "DeviceModule/ServerJsonTranslator.h"

#include <QJsonDocument>
#include <QTextStream>

#include <atomic>
#include <cmath>

using namespace platform;

namespace devicesim {

namespace {

// Always writes one line to standard error, tagged with the device id; the quiet flag does not
// apply here.
void say(const QString& id, const QString& what)
{
    QTextStream(stderr) << "qb-devicesim: " << id << ": " << what << "\n";
}

// What a command changed, unless told to be quiet (qb-devicesim --quiet): whoever holds the
// simulator's output reads each line in the middle of the command's round trip.
void sayChange(const QString& id, const QString& what)
{
    if (!SimDevice::quiet())
        say(id, what);
}

bool isInteger(const QJsonValue& v)
{
    // Parsed JSON numbers are doubles, so this accepts 2 and 2.0 but rejects 2.5, NaN, infinities,
    // strings and booleans.
    return v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble());
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// Example: "<prefix>:userOption:{\"power\":1}" gives name "userOption" and details {"power":1},
// while "<prefix>:realtimeInfoReq" gives that name and no details.
std::optional<DeviceCommand> parseCommandBody(const QString& body)
{
    const qsizetype colon = body.indexOf(QLatin1Char(':'));
    // The prefix before the first colon is compared case-insensitively, and a body with no colon
    // is not a command.
    if (colon < 0 || !isEqualIgnoreCaseToString(body.left(colon), QStringLiteral("vextora-command")))
        return std::nullopt;
    const QString rest = body.mid(colon + 1);
    // The name ends at the first ":{", so a name may hold colons that are not followed by a brace.
    const qsizetype split = rest.indexOf(QLatin1String(":{"));
    DeviceCommand command;
    // With no details the name is everything after the colon, possibly empty, which later falls
    // through to the ignored branch.
    if (split < 0) {
        command.name = rest;
        return command;
    }
    command.name = rest.left(split);
    QJsonParseError error;
    // The text from the brace onward must be one JSON object; otherwise the whole body is rejected
    // rather than kept as a bare name.
    const QJsonDocument doc = QJsonDocument::fromJson(rest.mid(split + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    command.details = doc.object();
    return command;
}

namespace {
// Shared by every device in the process; it is atomic so main can set it while handlers read it.
std::atomic<bool> g_quiet{false};
}

void SimDevice::setQuiet(bool quiet)
{
    g_quiet = quiet;
}

bool SimDevice::quiet()
{
    return g_quiet;
}

// The account is built from m_entry after the move, which relies on m_entry being declared before
// m_account.
SimDevice::SimDevice(DeviceEntry entry, const QString& password, const QString& host, uint16_t port)
    : m_entry(std::move(entry)), m_account(std::make_shared<SimAccount>(m_entry.id, m_entry.resource(), password, host, port))
{
}

void SimDevice::start()
{
    // Both callbacks are set before the account starts, so no early message or follower event
    // arrives without a handler.
    m_account->onMessage = [this](const XmppMessage& message) { handle(message); };
    m_account->onFollowerOnline = [this](const XmppJID& client) { m_account->sendChat(client, stateReport()); };
    m_account->start();
}

QString SimDevice::stateReport() const
{
    // Built from the current state on each call, so a report always reflects the most recent
    // change.
    return ServerJsonTranslator::combinServerCmdStringUseCmdtype(QStringLiteral("cleanerState"), compact(m_entry.state));
}

void SimDevice::handle(const XmppMessage& message)
{
    // Non-chat or bodiless messages are dropped, and so are messages marked as delayed, so a
    // queued command is not applied late.
    if (!message.isChatMessageWithBody() || message.wasDelayed())
        return;
    const auto command = parseCommandBody(message.body());
    if (!command) {
        say(m_entry.id, QStringLiteral("ignored a message that is not a command from ") + message.fromStr());
        return;
    }
    // Normalising an address is dear; the sender is nearly always the one of the last command.
    if (message.fromStr() != m_lastSender) {
        m_lastSender = message.fromStr();
        m_lastSenderJID = message.from();
    }
    // A copy is taken, so the reply address stays fixed even if the cached sender changes later.
    const XmppJID replyTo = m_lastSenderJID;
    const QString& name = command->name;
    // Command names are matched case-insensitively, and names not listed here reach the ignored
    // branch.
    if (isEqualIgnoreCaseToString(name, QStringLiteral("realtimeInfoReq"))) {
        m_account->sendChat(replyTo, stateReport());
    } else if (isEqualIgnoreCaseToString(name, QStringLiteral("userOption"))) {
        // A userOption without details, or one that is rejected, changes nothing and sends no
        // report.
        if (command->details && applyUserOption(*command->details))
            reportChange(replyTo);
    } else if (isEqualIgnoreCaseToString(name, QStringLiteral("SetFilterForceState"))) {
        // Any details object leads to a report, even when no filter value was 1 or 5.
        if (command->details) {
            applyFilterForce(*command->details);
            reportChange(replyTo);
        }
    } else if (isEqualIgnoreCaseToString(name, QStringLiteral("factoryConfigReq")) && m_entry.kind == DeviceKind::Ventilation) {
        m_account->sendChat(replyTo, ServerJsonTranslator::combinServerCmdStringUseCmdtype(QStringLiteral("factoryConfigRes"),
                                                                                          compact(m_entry.factory)));
    } else {
        say(m_entry.id, QStringLiteral("ignored the command ") + name);
    }
}

void SimDevice::reportChange(const XmppJID& sender)
{
    // The report is built once, so the sender and every follower receive identical text.
    const QString report = stateReport();
    m_account->sendChat(sender, report);
    for (const XmppJID& client : m_account->onlineFollowers()) {
        // Full addresses are compared, so the sender's own client is not sent the report twice,
        // while its other clients still receive it.
        if (client.full() != sender.full())
            m_account->sendChat(client, report);
    }
}

bool SimDevice::applyUserOption(const QJsonObject& details)
{
    // The target is compared case-insensitively with the device id; a missing productID reads as
    // an empty string.
    if (!isEqualIgnoreCaseToString(details.value("productID").toString(), m_entry.id)) {
        say(m_entry.id, QStringLiteral("ignored a user option for ") + details.value("productID").toString());
        return false;
    }
    // The command's members and the state keys they set.
    static const QList<QPair<QString, QString>> purifier{
        {"power", "powerState"}, {"mode", "runMode"}, {"windSpeed", "localAirQuantity"}, {"childLock", "lockState"}};
    static const QList<QPair<QString, QString>> ventilation{
        {"powerState", "powerState"}, {"runMode", "runMode"},     {"airQuantity", "airQuantity"},
        {"lockState", "lockState"},   {"heaterUse", "heaterUse"}, {"circulationMode", "circulationMode"}};
    // Kinds other than Purifier use the ventilation table.
    const auto& members = m_entry.kind == DeviceKind::Purifier ? purifier : ventilation;
    for (const auto& [member, key] : members) {
        // Every member is validated before any is written, so the update is all or nothing. For
        // example, {"power":1,"mode":2.5} on a purifier leaves powerState unchanged.
        if (details.contains(member) && !isInteger(details.value(member))) {
            say(m_entry.id, QStringLiteral("ignored a user option whose \"%1\" is not an integer").arg(member));
            return false;
        }
    }
    // Members outside the table are ignored without notice. For example, a purifier's
    // "windSpeed":3 is stored as localAirQuantity 3.
    for (const auto& [member, key] : members) {
        if (details.contains(member))
            m_entry.state.insert(key, details.value(member).toInt());
    }
    sayChange(m_entry.id, QStringLiteral("user option ") + compact(details));
    return true;
}

void SimDevice::applyFilterForce(const QJsonObject& details)
{
    // Filters 1 to 3 are checked. A missing member reads as 0 and is skipped.
    for (int n = 1; n <= 3; ++n) {
        const int value = details.value(QStringLiteral("forcefilter%1").arg(n)).toInt();
        if (value != 1 && value != 5)
            continue;
        // 1: a new filter; 5: the filter was cleaned. Either way it is fine again.
        m_entry.state.insert(QStringLiteral("filter%1State").arg(n), 0);
        m_entry.state.insert(QStringLiteral("filter%1Display").arg(n), 0);
        // Only a replaced filter on a purifier also gets its life reset, to 180 days and 100
        // percent. Cleaning resets the state and display but not the life.
        if (value == 1 && m_entry.kind == DeviceKind::Purifier) {
            m_entry.state.insert(QStringLiteral("filter%1LeftDays").arg(n), 180);
            m_entry.state.insert(QStringLiteral("filter%1LifePct").arg(n), 100);
        }
    }
    // Logged whether or not any filter changed.
    sayChange(m_entry.id, QStringLiteral("filters ") + compact(details));
}

} // namespace devicesim
