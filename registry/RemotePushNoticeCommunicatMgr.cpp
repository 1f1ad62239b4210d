/*
 * Talks to the notice service with POST requests: it signs the account up and in, uploads the push
 * token, downloads the subscribed device and city lists and the notice list, and subscribes or
 * unsubscribes devices and cities. Replies come back through the URLConnection delegate callbacks,
 * are parsed as JSON and dispatched by request tag in handleReply. That drives the timed chain
 * sign-in, push token, device list, city list, with clean-ups. Token requests go through
 * sendSignedIn: plain ones wait in m_waiting until sign-in, and subscriptions run one at a time
 * through m_waitingInFlight.
 */
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"

#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "core/QNDateHelper.h"
#include "core/QNTimer.h"
#include "core/QNURLRequest.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLReply.h"
#include "platform/foundation/ValueConversion.h"
#include "platform/services/PushService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

Q_LOGGING_CATEGORY(lcNoticeService, "qb.registry.noticeservice")

namespace {

// Operation names, appended after "/" to the service's base link in makeConnection.
const QString kSignUp = QStringLiteral("sign_up");
const QString kSignIn = QStringLiteral("sign_in");
const QString kPushToken = QStringLiteral("push_token");
const QString kSubscribeDevice = QStringLiteral("subscribe_device");
const QString kUnsubscribeDevice = QStringLiteral("un_subscribe_device");
const QString kSubscribeCity = QStringLiteral("subscribe_city");
const QString kUnsubscribeCity = QStringLiteral("un_subscribe_city");
const QString kSubscribedDevices = QStringLiteral("get_subscribed_device");
const QString kSubscribedCities = QStringLiteral("get_subscribed_city");
const QString kNotices = QStringLiteral("get_notice");
const QString kMarkRead = QStringLiteral("mark_notice_read");

// Declared ahead because integerValue uses it before its definition.
bool isNumber(const QVariant& value);

// A value read as an integer, the way the service's numbers and number texts read: numbers
// truncated and held at the 64-bit limits (a reply may carry any JSON number), whole-number
// texts, true and false; none for anything else.
std::optional<int64_t> integerValue(const QVariant& value)
{
    if (isNumber(value) || value.typeId() == QMetaType::Bool)
        return platform::integerValue(value);
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        // Trimmed first, so " 42 " reads as 42; "4.5" or "42abc" fails the conversion and gives
        // none.
        const qlonglong number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<int64_t> integerValue(const QJsonValue& value)
{
    // toVariant turns JSON numbers into doubles, so they take the numeric path above.
    return integerValue(value.toVariant());
}

// A number's decimal text, or a text as it is; null for anything else, and for a whole number
// beyond the 64-bit range, which no id of the service is.
QString idText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        // A text is taken as it is, empty or not numeric included.
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return {};
        // Whole numbers go through the integer conversion so large ids keep all their digits:
        // 1234567890123.0 gives "1234567890123", where the default double text would be
        // "1.23457e+12". A fraction such as 12.5 gives "12.5".
        if (number != std::floor(number))
            return QString::number(number);
        // 2^63 is the first whole double past the range; -2^63 itself is in it.
        if (number >= 9223372036854775808.0 || number < -9223372036854775808.0)
            return {};
        return QString::number(static_cast<qlonglong>(number));
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Unsigned values keep their full range here, unlike the 2^63 limit that applies to
        // doubles.
        return QString::number(value.toULongLong());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    default:
        // Bools, null, lists and maps give a null text, which callers treat as no id.
        return {};
    }
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QStringList idList(const QJsonValue& data)
{
    QStringList ids;
    // A value that is not an array gives an empty list; elements without an id text are dropped,
    // so [1, "a", null] gives ["1", "a"].
    for (const QJsonValue& element : data.toArray()) {
        const QString id = idText(element.toVariant());
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

// Whether one of the records (none skipped) has the id, ignoring case; a null id is in none.
template <class Record, class IdOf>
bool recordsHaveID(const QList<Record>& records, const QString& id, IdOf idOf)
{
    if (id.isNull())
        return false;
    for (const auto& record : records) {
        // Null records are skipped rather than dereferenced.
        if (record && isEqualIgnoreCaseToString(idOf(*record), id))
            return true;
    }
    return false;
}

// What a subscription request is about: one device or one city, whatever the letter case of
// its id.
QString deviceSubject(const QString& deviceID)
{
    // Lowercased so "AB12" and "ab12" share one subject and replace each other in the waiting
    // queue.
    return QStringLiteral("device:") + deviceID.toLower();
}

QString citySubject(const QString& cityID)
{
    return QStringLiteral("city:") + cityID.toLower();
}

// Whether the ids hold the id, ignoring case.
bool idsHaveID(const QStringList& ids, const QString& id)
{
    for (const QString& other : ids) {
        if (isEqualIgnoreCaseToString(id, other))
            return true;
    }
    return false;
}

// The followed record that is the planned one: the same record, or one with its id (ignoring
// case); none when the user no longer follows it.
template <class Record, class IdOf>
Record followedRecord(const QList<Record>& records, const Record& planned, IdOf idOf)
{
    // planned is never null here: syncPushList skips null records before scheduling.
    const QString id = idOf(*planned);
    for (const auto& record : records) {
        // Pointer identity is tried first, so the same object is still found if its id has changed
        // since planning.
        if (record && (record == planned || (!id.isNull() && isEqualIgnoreCaseToString(idOf(*record), id))))
            return record;
    }
    return nullptr;
}

// Schedules, one every SyncSpacing seconds from SyncFirstDelay on, the unsubscription of each
// id the server holds and the user does not follow, then the subscription of each followed
// record the server does not hold. Each step reads the followed list again when it comes due:
// a device or city followed or dropped since has sent its own request, which a step planned
// from the older list would undo.
template <class Record, class IdOf, class Unbind, class Bind>
void syncPushList(const std::function<QList<Record>()>& followed, const QStringList& server,
                  bool (*serverIDIsLocal)(const QString&, const QList<Record>&),
                  bool (*localIsOnServer)(const Record&, const QStringList&), IdOf idOf, Unbind unbind, Bind bind)
{
    // Read once for planning; each timer reads the list again through followed.
    const QList<Record> local = followed();
    // With first delay d and spacing s, two stale server ids and one missing record fire at d, d+s
    // and d+2s, so every unsubscription is scheduled before any subscription.
    double delay = RemotePushNoticeCommunicatMgr::SyncFirstDelay;
    for (const QString& id : server) {
        // A server id the user still follows, compared without letter case, needs no request.
        if (serverIDIsLocal(id, local))
            continue;
        // Captures the getter and the id, not the list, so the check uses the followed list of the
        // moment the timer fires.
        QNTimer::delayTimingSecond(delay, [followed, serverIDIsLocal, unbind, id] {
            if (!serverIDIsLocal(id, followed()))
                unbind(id);
        });
        delay += RemotePushNoticeCommunicatMgr::SyncSpacing;
    }
    for (const auto& record : local) {
        // A followed record whose id the server already holds, ignoring case, needs no request.
        if (!record || localIsOnServer(record, server))
            continue;
        QNTimer::delayTimingSecond(delay, [followed, idOf, bind, record] {
            // Subscribes the record found now, which may be a newer object with the same id.
            if (const auto current = followedRecord(followed(), record, idOf))
                bind(current);
        });
        delay += RemotePushNoticeCommunicatMgr::SyncSpacing;
    }
}

} // namespace

std::shared_ptr<RemotePushNoticeCommunicatMgr> RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance =
        new std::shared_ptr<RemotePushNoticeCommunicatMgr>(std::make_shared<RemotePushNoticeCommunicatMgr>());
    return *instance;
}

RemotePushNoticeCommunicatMgr::RemotePushNoticeCommunicatMgr()
    : QNMultiDelegateObject(QStringLiteral("RemotePushNoticeCommunicatMgr"))
{
}

RemotePushNoticeCommunicatMgr::~RemotePushNoticeCommunicatMgr() = default;

void RemotePushNoticeCommunicatMgr::after(double seconds, void (RemotePushNoticeCommunicatMgr::*step)())
{
    // The lambda holds a shared pointer to the manager, keeping it alive until the step runs; this
    // relies on the manager being owned by a shared_ptr, as the shared instance is.
    QNTimer::delayTimingSecond(seconds, [self = shared_from_this(), step] { ((*self).*step)(); });
}

// ---- account ---------------------------------------------------------------------------------------

bool RemotePushNoticeCommunicatMgr::takeAccountOrRetry(void (RemotePushNoticeCommunicatMgr::*retry)())
{
    // Read again on each attempt; a null id means no account yet, and the same step retries after
    // AccountRetrySeconds with no limit on retries.
    m_PushCommuUserID = AppParameter::sharedAppParameter()->registedXMPPUDIDString();
    if (!m_PushCommuUserID.isNull())
        return true;
    after(AccountRetrySeconds, retry);
    return false;
}

void RemotePushNoticeCommunicatMgr::autoLoginRemoteAlertServer()
{
    // Stops once signed in; until then every call, retries included, may send another sign-in.
    if (isMgrLogin)
        return;
    if (takeAccountOrRetry(&RemotePushNoticeCommunicatMgr::autoLoginRemoteAlertServer))
        loginPushAccountToServerWithAppID(m_PushCommuUserID);
}

void RemotePushNoticeCommunicatMgr::autoLogonRemoteAlertServer()
{
    if (isMgrLogon)
        return;
    if (takeAccountOrRetry(&RemotePushNoticeCommunicatMgr::autoLogonRemoteAlertServer))
        logonPushAccountToServerWithAppID(m_PushCommuUserID);
}

void RemotePushNoticeCommunicatMgr::loginPushAccountToServerWithAppID(const QString& account)
{
    if (account.isNull())
        return;
    // Sign-up and sign-in go straight out without a token and outside the waiting queue, since
    // their replies are what sign the manager in.
    send(account, false, Request{kSignIn, TagSignIn, {}, {}});
}

void RemotePushNoticeCommunicatMgr::logonPushAccountToServerWithAppID(const QString& account)
{
    if (account.isNull())
        return;
    send(account, false, Request{kSignUp, TagSignUp, {}, {}});
}

void RemotePushNoticeCommunicatMgr::uploadPushToken()
{
    const QString deviceId = AppParameter::sharedAppParameter()->aliyunPushToken();
    if (deviceId.isNull()) {
        // Without a push token, asks the platform push service for badge, sound and alert
        // permission and tries again later, with no limit on retries.
        registerApplePushNotification();
        after(AccountRetrySeconds, &RemotePushNoticeCommunicatMgr::uploadPushToken);
        return;
    }
    // A token upload before sign-in is dropped; the sign-in reply schedules it again.
    if (!isMgrLogin || m_PushCommuServerToken.isNull() || m_PushCommuUserID.isNull())
        return;
    send(m_PushCommuUserID, true,
         Request{kPushToken, TagPushToken, {{QStringLiteral("mobileType"), QStringLiteral("0")}, {QStringLiteral("pushToken"), deviceId}}, {}});
}

void RemotePushNoticeCommunicatMgr::registerApplePushNotification()
{
    using platform::PushService;
    PushService::shared()->registerForRemoteNotifications(PushService::Badge | PushService::Sound | PushService::Alert);
}

// ---- lists and notices -----------------------------------------------------------------------------

void RemotePushNoticeCommunicatMgr::downloadSubscribedDeviceList()
{
    sendSignedIn(Request{kSubscribedDevices, TagSubscribedDevices, {}, {}});
}

void RemotePushNoticeCommunicatMgr::downloadSubscribedCityList()
{
    sendSignedIn(Request{kSubscribedCities, TagSubscribedCities, {}, {}});
}

void RemotePushNoticeCommunicatMgr::downloadNoticeList()
{
    sendSignedIn(Request{kNotices, TagNotices, {}, {}});
}

void RemotePushNoticeCommunicatMgr::bindDeviceOnServer(const std::shared_ptr<VXDevID>& device)
{
    if (!device || device->devID().isNull())
        return;
    // The subject makes a later request on the same device replace this one while it still waits.
    sendSignedIn(Request{kSubscribeDevice, TagSubscribeDevice,
                         {{QStringLiteral("deviceID"), device->devID()}, {QStringLiteral("friendlyName"), device->devName()}},
                         deviceSubject(device->devID())});
}

void RemotePushNoticeCommunicatMgr::unbindDeviceOnServer(const std::shared_ptr<VXDevID>& device)
{
    if (!device)
        return;
    unbindDeviceOnServerWithDeviceIDString(device->devID());
}

void RemotePushNoticeCommunicatMgr::unbindDeviceOnServerWithDeviceIDString(const QString& deviceID)
{
    if (deviceID.isNull())
        return;
    // Same subject as the subscription, so follow then drop before sending leaves only the drop.
    sendSignedIn(Request{kUnsubscribeDevice, TagUnsubscribeDevice, {{QStringLiteral("deviceID"), deviceID}}, deviceSubject(deviceID)});
}

void RemotePushNoticeCommunicatMgr::bindCityOnServer(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    sendSignedIn(Request{kSubscribeCity, TagSubscribeCity, {{QStringLiteral("cityID"), city->VXCID()}}, citySubject(city->VXCID())});
}

void RemotePushNoticeCommunicatMgr::unbindCityOnServer(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    unbindCityOnServerWithCityID(city->VXCID());
}

void RemotePushNoticeCommunicatMgr::unbindCityOnServerWithCityID(const QString& cityID)
{
    sendSignedIn(Request{kUnsubscribeCity, TagUnsubscribeCity, {{QStringLiteral("cityID"), cityID}}, citySubject(cityID)});
}

void RemotePushNoticeCommunicatMgr::markReadflagForNotice(const RemoteMessagePtr& notice)
{
    if (!notice || notice->MID().isNull())
        return;
    // No subject: it goes out at once when signed in, and otherwise waits once in m_waiting.
    sendSignedIn(Request{kMarkRead, TagMarkRead, {{QStringLiteral("noticeID"), notice->MID()}}, {}});
}

void RemotePushNoticeCommunicatMgr::autoClearupDevicePushList()
{
    const auto self = shared_from_this();
    // A getter rather than a list, so each delayed step sees the devices followed at that moment.
    const std::function<QList<std::shared_ptr<VXDevID>>()> followed = [] { return AppUser::sharedAppUser()->attentionDevices(); };
    // A device list not downloaded yet counts as empty: nothing is then unsubscribed and every
    // followed device is subscribed.
    syncPushList(followed, m_serverSavedDeviceList.value_or(QStringList()), &isDeviceIDStringInDeviceArray,
                 &isDeviceInDeviceIDStringArray, [](const VXDevID& device) { return device.devID(); },
                 [self](const QString& id) { self->unbindDeviceOnServerWithDeviceIDString(id); },
                 [self](const std::shared_ptr<VXDevID>& device) { self->bindDeviceOnServer(device); });
}

void RemotePushNoticeCommunicatMgr::autoClearupCityPushList()
{
    const auto self = shared_from_this();
    const std::function<QList<CityWoeIDPtr>()> followed = [] { return AppUser::sharedAppUser()->attentionCityids(); };
    syncPushList(followed, m_serverSavedCityList.value_or(QStringList()), &isCityIDStringInCityArray,
                 &isCityInCityIDStringArray, [](const CityWoeID& city) { return city.VXCID(); },
                 [self](const QString& id) { self->unbindCityOnServerWithCityID(id); },
                 [self](const CityWoeIDPtr& city) { self->bindCityOnServer(city); });
}

bool RemotePushNoticeCommunicatMgr::isDeviceIDStringInDeviceArray(const QString& deviceID,
                                                                  const QList<std::shared_ptr<VXDevID>>& devices)
{
    return recordsHaveID(devices, deviceID, [](const VXDevID& device) { return device.devID(); });
}

bool RemotePushNoticeCommunicatMgr::isDeviceInDeviceIDStringArray(const std::shared_ptr<VXDevID>& device,
                                                                  const QStringList& deviceIDs)
{
    return device && idsHaveID(deviceIDs, device->devID());
}

bool RemotePushNoticeCommunicatMgr::isCityIDStringInCityArray(const QString& cityID, const QList<CityWoeIDPtr>& cities)
{
    return recordsHaveID(cities, cityID, [](const CityWoeID& city) { return city.VXCID(); });
}

bool RemotePushNoticeCommunicatMgr::isCityInCityIDStringArray(const CityWoeIDPtr& city, const QStringList& cityIDs)
{
    return city && idsHaveID(cityIDs, city->VXCID());
}

// ---- push payloads ------------------------------------------------------------------------------------

RemoteMessagePtr RemotePushNoticeCommunicatMgr::decodeAPNServerNotification(const std::optional<QVariantMap>& payload)
{
    if (!payload)
        return nullptr;
    // Built empty; each part that is missing or of the wrong type leaves its field at the default.
    auto notice = std::make_shared<RemoteMessage>();
    const QVariant aps = payload->value(QStringLiteral("aps"));
    if (aps.typeId() == QMetaType::QVariantMap) {
        const QVariant alert = aps.toMap().value(QStringLiteral("alert"));
        if (alert.typeId() == QMetaType::QVariantMap) {
            const QVariantMap texts = alert.toMap();
            const auto text = [&texts](const char* key) {
                const QVariant value = texts.value(QString::fromLatin1(key));
                return value.typeId() == QMetaType::QString ? value.toString() : QString();
            };
            notice->setTitle(text("title"));
            notice->setSubTitle(text("subtitle"));
            notice->setMessage(text("body"));
        }
    }
    const QVariant noticeID = payload->value(QStringLiteral("noticeID"));
    // Only a number is taken as the id; a text id leaves MID null, and the payload is dropped
    // below.
    if (isNumber(noticeID))
        notice->setMID(idText(noticeID));
    if (payload->contains(QStringLiteral("type")) && payload->contains(QStringLiteral("data"))) {
        const QVariant typeValue = payload->value(QStringLiteral("type"));
        const QVariantMap data = payload->value(QStringLiteral("data")).toMap();
        const std::optional<int64_t> type = integerValue(typeValue);
        // Payload type 0 becomes stored type 1 with a device id, and 1 becomes 3 with a city id.
        // Example: {"type":"1","data":{"cityID":77}} gives type 3 and content "77"; other types
        // keep type 0 and no content.
        if (type == 0) {
            notice->setMsgType(1);
            notice->setContentData(idText(data.value(QStringLiteral("deviceID"))));
        } else if (type == 1) {
            notice->setMsgType(3);
            notice->setContentData(idText(data.value(QStringLiteral("cityID"))));
        }
    }
    // The receipt time becomes the publish date, so the seven-day expiry counts from when the push
    // arrived.
    notice->setPublishDate(platform::Clock::now());
    notice->setHasBeenRead(false);
    // Without an id the notice cannot be keyed, so it is neither saved nor returned.
    if (notice->MID().isNull())
        return nullptr;
    // The save still does nothing for a deleted id, but the notice is returned either way.
    RemoteMessageMgr::sharedRemoteMessageMgr()->saveOneRemoteMessageToLocal(notice);
    return notice;
}

// ---- requests --------------------------------------------------------------------------------------------

bool RemotePushNoticeCommunicatMgr::isSignedIn() const
{
    return isMgrLogin && !m_PushCommuServerToken.isNull() && !m_PushCommuUserID.isNull();
}

void RemotePushNoticeCommunicatMgr::sendSignedIn(const Request& request)
{
    // Requests without a subject are matched by equality, so a repeated list download that is
    // waiting for sign-in is queued only once.
    if (request.subject.isEmpty()) {
        // Lists, notices and read marks keep no order with the subscriptions: once signed in
        // they go at once, side by side, however slow the subscription queue is.
        if (isSignedIn())
            send(m_PushCommuUserID, true, request);
        else if (!m_waiting.contains(request))
            m_waiting.append(request);
        return;
    }
    // Only the last wish for a device or city waits: follow, drop and follow again sends one
    // subscription, not the three in any order.
    m_waiting.removeIf([&request](const Request& waiting) { return waiting.subject == request.subject; });
    m_waiting.append(request);
    // Starts at once when signed in and nothing is loading; otherwise the request waits for
    // sign-in or for the running one to end.
    flushWaiting();
}

void RemotePushNoticeCommunicatMgr::flushWaiting()
{
    if (!isSignedIn())
        return;
    // What waited only for the sign-in goes now; the subscriptions stay in their queue.
    const QList<Request> waiting = std::exchange(m_waiting, {});
    for (const Request& request : waiting) {
        if (request.subject.isEmpty())
            send(m_PushCommuUserID, true, request);
        else
            m_waiting.append(request);
    }
    // One subscription at a time: the loop stops while one is loading, and connectionEnded comes
    // back here when it ends.
    while (isSignedIn() && !m_waiting.isEmpty() && !isWaitingRequestUnderWay()) {
        // Held before it starts: a connection may end inside its start.
        m_waitingInFlight = makeConnection(m_PushCommuUserID, true, m_waiting.takeFirst());
        // A request makeConnection cannot build is dropped, and the loop goes on to the next.
        if (m_waitingInFlight)
            m_waitingInFlight->start();
    }
}

bool RemotePushNoticeCommunicatMgr::isWaitingRequestUnderWay()
{
    // A connection cancelled from outside ends without a report: it holds nothing up.
    if (m_waitingInFlight && !m_waitingInFlight->isLoading())
        m_waitingInFlight.reset();
    return m_waitingInFlight != nullptr;
}

void RemotePushNoticeCommunicatMgr::connectionEnded(const platform::URLConnection& connection)
{
    // Only the queued subscription's end moves the queue; every other request ends here without
    // effect.
    if (m_waitingInFlight.get() != &connection)
        return;
    // Cleared before flushing so isWaitingRequestUnderWay finds nothing running and the next
    // request can start.
    m_waitingInFlight.reset();
    flushWaiting();
}

void RemotePushNoticeCommunicatMgr::send(const QString& account, bool withToken, const Request& request)
{
    if (const auto connection = makeConnection(account, withToken, request))
        connection->start();
}

platform::URLConnectionPtr RemotePushNoticeCommunicatMgr::makeConnection(const QString& account, bool withToken,
                                                                         const Request& request)
{
    // The URL is the base link, then "/" and the operation name.
    const auto builder = QNURLRequest::requestWithURL(
        AppParameter::sharedAppParameter()->vxUserAccountLinkNew() + QLatin1Char('/') + request.operation, QStringLiteral("POST"));
    if (!builder)
        return nullptr;
    // Every request carries the account id and a millisecond timestamp; the token is added only
    // when withToken is set.
    builder->addValue(account, QStringLiteral("id"));
    builder->addValue(QString::number(QNDateHelper::NowTimeStampMillisecond()), QStringLiteral("timestamp"));
    if (withToken)
        builder->addValue(m_PushCommuServerToken, QStringLiteral("token"));
    for (const auto& [name, value] : request.parameters)
        builder->addValue(value, name);
    const std::optional<platform::URLRequest> urlRequest = builder->request();
    if (!urlRequest)
        return nullptr;
    // The manager is the connection's delegate, so replies come back through the callbacks below;
    // the tag tells handleReply which request it was.
    auto connection = platform::URLConnection::connectionWithRequest(*urlRequest, shared_from_this(), false);
    connection->setTag(request.tag);
    return connection;
}

void RemotePushNoticeCommunicatMgr::connectionDidReceiveResponse(platform::URLConnection& connection,
                                                                 const platform::URLResponse&)
{
    // A new response starts the body over, dropping any data received before it on this
    // connection.
    connection.receiveData() = QByteArray();
}

void RemotePushNoticeCommunicatMgr::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void RemotePushNoticeCommunicatMgr::connectionDidFinishLoading(platform::URLConnection& connection)
{
    const std::optional<int64_t> tag = connection.tag();
    const std::optional<QJsonObject> reply = platform::replyJsonObject(connection.receiveData());
    connection.receiveData() = QByteArray();
    // A missing tag or a body that is not a JSON object is ignored, but the queue still moves on
    // below.
    if (tag && reply)
        handleReply(*tag, *reply);
    connectionEnded(connection);
}

void RemotePushNoticeCommunicatMgr::connectionDidFailWithError(platform::URLConnection& connection,
                                                               const platform::URLError& error)
{
    qCInfo(lcNoticeService) << "a notice-service request failed:" << error.code();
    connection.receiveData() = QByteArray();
    // A failure ends the request as a success does: the next subscription starts, and the failed
    // one is not sent again.
    connectionEnded(connection);
}

void RemotePushNoticeCommunicatMgr::handleReply(int64_t tag, const QJsonObject& reply)
{
    const std::optional<int64_t> code = integerValue(reply.value(QStringLiteral("code")));
    // A reply without a readable code is ignored whatever its tag; the code may come as a number
    // or as a text.
    if (!code)
        return;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    switch (tag) {
    case TagSignUp:
        // Either code counts as signed up; sign-in follows two seconds later.
        if (*code == 200 || *code == 121) {
            isMgrLogon = true;
            after(2.0, &RemotePushNoticeCommunicatMgr::autoLoginRemoteAlertServer);
        }
        break;
    case TagSignIn:
        if (*code == 200) {
            const QJsonValue token = data.toObject().value(QStringLiteral("token"));
            // A 200 reply without a text token leaves the manager signed out, and nothing here
            // tries again.
            if (!token.isString())
                break;
            m_PushCommuServerToken = token.toString();
            isMgrLogin = true;
            // Flushed before the delayed token upload, so the requests that waited for sign-in go
            // first.
            flushWaiting();
            QNTimer::delayTimingSecond(2.0, [self = shared_from_this()] {
                self->uploadPushToken();
                self->downloadNoticeList();
            });
        } else if (*code == 122) {
            // Code 122 leads to sign-up, whose reply schedules sign-in again.
            autoLogonRemoteAlertServer();
        }
        break;
    case TagPushToken:
        // A successful token upload starts the list chain: devices, then cities, each followed by
        // its clean-up.
        if (*code == 200)
            after(1.0, &RemotePushNoticeCommunicatMgr::downloadSubscribedDeviceList);
        break;
    case TagSubscribedDevices:
        if (*code == 200) {
            // Kept even when empty; autoClearupDevicePushList then compares the followed devices
            // against it.
            m_serverSavedDeviceList = idList(data);
            QNTimer::delayTimingSecond(0.2, [self = shared_from_this()] {
                self->downloadSubscribedCityList();
                self->autoClearupDevicePushList();
            });
        }
        break;
    case TagSubscribedCities:
        if (*code == 200) {
            m_serverSavedCityList = idList(data);
            after(0.5, &RemotePushNoticeCommunicatMgr::autoClearupCityPushList);
        }
        break;
    case TagNotices:
        if (*code == 200)
            storeNotices(reply);
        break;
    default:
        break;
    }
}

void RemotePushNoticeCommunicatMgr::storeNotices(const QJsonObject& reply)
{
    const auto store = RemoteMessageMgr::sharedRemoteMessageMgr();
    const QJsonValue data = reply.value(QStringLiteral("data"));
    QSet<QString> listed;
    for (const QJsonValue& value : data.toArray()) {
        const QJsonObject element = value.toObject();
        auto notice = std::make_shared<RemoteMessage>();
        const QJsonValue id = element.value(QStringLiteral("id"));
        // Only a JSON number is taken as the id; a notice without one is not counted as listed,
        // and the store drops it for its null id.
        if (id.isDouble()) {
            notice->setMID(idText(id.toVariant()));
            listed.insert(notice->MID());
        }
        const QJsonValue title = element.value(QStringLiteral("title"));
        if (title.isString())
            notice->setTitle(title.toString());
        const QJsonValue body = element.value(QStringLiteral("notice"));
        if (body.isString())
            notice->setMessage(body.toString());
        // A missing or unreadable mark reads as 0 and so unread; any non-zero value such as "1" or
        // true reads as read. A stored read mark still wins in the store.
        notice->setHasBeenRead(integerValue(element.value(QStringLiteral("mark"))).value_or(0) != 0);
        const QJsonValue created = element.value(QStringLiteral("creationDate"));
        // A notice without a creationDate text keeps no date and so never expires.
        if (created.isString())
            notice->setPublishDate(QNDateHelper::dateFromString(created.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // A type the record cannot hold is no type.
        if (const auto type = integerValue(element.value(QStringLiteral("type")));
            type && *type >= INT32_MIN && *type <= INT32_MAX)
            notice->setMsgType(static_cast<int32_t>(*type));
        // forwardID holds the device or city id as a number or a text, and is kept as text.
        notice->setContentData(idText(element.value(QStringLiteral("forwardID")).toVariant()));
        store->saveOneRemoteMessageToLocal(notice);
    }
    // Only a whole list tells which deleted notices the service has let go.
    if (data.isArray())
        store->forgetDeletedMessagesNotListed(listed);
    // The badge and the delegates get the whole store after every list reply, even one that
    // changed nothing.
    AppCoreData::sharedAppCoreData()->updateAppBadgeNumberWithNotReadMessage();
    multiDelegate()->invoke(&RemotePushNoticeCommunicatMgrDelegate::downloadNewNoticeFinished, store->savedMessages());
}
