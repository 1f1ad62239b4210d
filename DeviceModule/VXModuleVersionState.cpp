/*
 * Keeps firmware version state for one device's three modules (c1, c2, 9331) and refreshes it from
 * two server queries. Each query builds a URL from the device id or serial number, starts a URL
 * connection with this object as its delegate and tags it with the request kind. The delegate
 * callbacks collect the body in the connection's own buffer and, on finish, route the parsed JSON
 * object by tag to applyUpdateStepReply or applyLatestVersionReply. Requests go out only while the
 * object is owned by a shared pointer, and a reply naming another device is dropped.
 */
#include "DeviceModule/VXModuleVersionState.h"

#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLReply.h"
#include "platform/foundation/ValueConversion.h"

#include <QJsonArray>
#include <QUrl>

using platform::integerValue;
using platform::stringValue;

namespace {

// Percent-encodes so characters such as & or spaces in an id cannot break the query string; the
// result is ASCII, so Latin-1 decoding is exact.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

// All three module states exist from the start, so moduleNamed never returns null for a known
// name.
VXDeviceVersionState::VXDeviceVersionState(const std::shared_ptr<VXDevice>& device)
    : m_device(device),
      m_C1Version(std::make_shared<VXModuleVersionState>()),
      m_C2Version(std::make_shared<VXModuleVersionState>()),
      m_N9331Version(std::make_shared<VXModuleVersionState>())
{
}

VXDeviceVersionState::~VXDeviceVersionState() = default;

QString VXDeviceVersionState::deviceIDText() const
{
    // Empty text when the device or its id object is gone; the queries below then send nothing.
    const auto owner = device();
    const auto identity = owner ? owner->DeviceID() : nullptr;
    return identity ? identity->devID() : QString();
}

QString VXDeviceVersionState::serialText() const
{
    const auto owner = device();
    const auto identity = owner ? owner->DeviceID() : nullptr;
    return identity ? identity->devSN() : QString();
}

void VXDeviceVersionState::queryDeviceVersionUpdateStepFromNetworkServer()
{
    const QString id = deviceIDText();
    if (id.isEmpty())
        return;
    send(AppParameter::apiServerLink(QStringLiteral("quellbreeze/")) + QStringLiteral("upgrade?productID=") + encoded(id),
         TagUpdateStep);
}

void VXDeviceVersionState::queryDeviceLatestVersionFromNetworkServer()
{
    const QString sn = serialText();
    if (sn.isEmpty())
        return;
    send(AppParameter::apiBaseURL() + QStringLiteral("version_query/?sn=") + encoded(sn) + QStringLiteral("&latest=yes"),
         TagLatestVersion);
}

void VXDeviceVersionState::send(const QString& url, RequestTag tag)
{
    // StrictMode parsing rejects malformed URL text rather than correcting it.
    platform::URLRequest request(QUrl(url, QUrl::StrictMode), platform::URLRequestCachePolicy::UseProtocolCachePolicy,
                                 RequestTimeout);
    const auto self = weak_from_this().lock();
    if (!self)
        return; // not owned by a shared pointer: nothing could receive the reply
    auto connection = platform::URLConnection::connectionWithRequest(request, self, false);
    // The tag travels with the connection and is how connectionDidFinishLoading tells the two
    // replies apart.
    connection->setTag(tag);
    connection->start();
}

VXModuleVersionStatePtr VXDeviceVersionState::moduleNamed(const QString& module) const
{
    // Case-insensitive, so "C1" also matches; any other name gives null, which both reply handlers
    // skip.
    if (isEqualIgnoreCaseToString(module, QStringLiteral("c1")))
        return m_C1Version;
    if (isEqualIgnoreCaseToString(module, QStringLiteral("c2")))
        return m_C2Version;
    if (isEqualIgnoreCaseToString(module, QStringLiteral("9331")))
        return m_N9331Version;
    return nullptr;
}

void VXDeviceVersionState::applyUpdateStepReply(const QJsonObject& reply)
{
    // A reply without productID is accepted; one naming a different device is ignored as a whole.
    if (reply.contains(QStringLiteral("productID"))
        && !isEqualIgnoreCaseToString(stringValue(reply.value(QStringLiteral("productID"))), deviceIDText()))
        return;
    for (const QJsonValue& value : reply.value(QStringLiteral("moduleState")).toArray()) {
        const QJsonObject element = value.toObject();
        const VXModuleVersionStatePtr module = moduleNamed(stringValue(element.value(QStringLiteral("module"))));
        if (!module)
            continue;
        // Only fields present in an element are changed; versions arrive as integers and are
        // stored as floats.
        if (element.contains(QStringLiteral("curFwVer")))
            module->setCurrentVersion(float(integerValue(element.value(QStringLiteral("curFwVer")))));
        if (element.contains(QStringLiteral("newFwVer")))
            module->setUpdateToVersion(float(integerValue(element.value(QStringLiteral("newFwVer")))));
        if (element.contains(QStringLiteral("step")))
            module->setUpdateStep(static_cast<int32_t>(integerValue(element.value(QStringLiteral("step")))));
        if (element.contains(QStringLiteral("state")))
            module->setUpdateState(static_cast<int32_t>(integerValue(element.value(QStringLiteral("state")))));
        if (element.contains(QStringLiteral("timeStamp"))) {
            // The time stamp is in milliseconds; integer division drops the rest, e.g. 1500
            // becomes 1 second.
            const int64_t seconds = integerValue(element.value(QStringLiteral("timeStamp"))) / 1000;
            module->setStateUpdateTime(QDateTime::fromSecsSinceEpoch(seconds));
        }
    }
    // Set whenever the id check passes, even when moduleState is absent or empty.
    m_latestUpdateTime = platform::Clock::now();
}

void VXDeviceVersionState::applyLatestVersionReply(const QJsonObject& reply)
{
    if (reply.contains(QStringLiteral("sn"))
        && !isEqualIgnoreCaseToString(stringValue(reply.value(QStringLiteral("sn"))), serialText()))
        return;
    for (const QJsonValue& value : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject element = value.toObject();
        // Elements lacking either key are skipped; this reply does not touch m_latestUpdateTime.
        if (!element.contains(QStringLiteral("module")) || !element.contains(QStringLiteral("firmwareVer")))
            continue;
        if (const auto module = moduleNamed(stringValue(element.value(QStringLiteral("module")))))
            module->setLatestVersion(float(integerValue(element.value(QStringLiteral("firmwareVer")))));
    }
}

void VXDeviceVersionState::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse&)
{
    // Each response starts with an empty buffer, so only the last response's body is parsed.
    connection.receiveData() = QByteArray();
}

void VXDeviceVersionState::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void VXDeviceVersionState::connectionDidFinishLoading(platform::URLConnection& connection)
{
    const std::optional<int64_t> tag = connection.tag();
    const std::optional<QJsonObject> reply = platform::replyJsonObject(connection.receiveData());
    // A connection without a tag or a body that is not a JSON object changes nothing; an unknown
    // tag is ignored too.
    if (!tag || !reply)
        return;
    if (*tag == TagUpdateStep)
        applyUpdateStepReply(*reply);
    else if (*tag == TagLatestVersion)
        applyLatestVersionReply(*reply);
}

// Module states keep their previous values after a failed request.
void VXDeviceVersionState::connectionDidFailWithError(platform::URLConnection&, const platform::URLError&)
{
    // Nothing changes and nothing is reported.
}
