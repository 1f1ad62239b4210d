/*
 * Drives the model of one remote purifier or ventilation unit. It covers set-up from a stored
 * identity or a Bluetooth advertisement, user commands guarded by per-field lock timers, merging
 * of reported live state, and three server requests (location city, filter-notice flag, AQI
 * history) whose replies are routed by connection tag. A user setter snapshots the four control
 * fields, changes them and sends them; on success it starts that field's lock, and while a lock
 * runs the report handlers leave the locked field alone. Both set-up paths end in commonSetUp,
 * which resets the environment to -1 placeholders, makes fresh locks and asks the server for
 * whatever is missing. The model must already be owned by a shared_ptr at set-up, because sending
 * and requests call shared_from_this.
 */
#include "DeviceModule/VXDeviceModel.h"

#include "weather/AQITimeNode.h"
#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "core/QNURLRequest.h"
#include "weather/VXCityList.h"
#include "DeviceModule/VXDevID.h"
#include "core/VXLockTimer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLReply.h"
#include "platform/foundation/ValueConversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <cmath>

using platform::integerValue;
using platform::stringValue;

namespace {

// Indexed by span 0..2. The same table drives LastAQITypeToString and its reverse lookup, so the
// two always agree.
const QString kSpanTexts[] = {QStringLiteral("type_m_10"), QStringLiteral("type_m_60"), QStringLiteral("type_h_24")};

constexpr double kLocationTimeout = 15.0;
constexpr double kHistoryTimeout = 10.0;

// Percent-encodes a query value: every character outside letters, digits and -._~ becomes %XX, so
// a space becomes %20.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

VXDeviceModel::VXDeviceModel(RequestTags tags) : m_tags(tags)
{
    setDeviceState(-1); // offline until the device reports
}

VXDeviceModel::~VXDeviceModel() = default;

// ---- set-up -------------------------------------------------------------------------------

void VXDeviceModel::setUpFromIdentity(const std::shared_ptr<VXDevID>& identity)
{
    m_DeviceID = identity; // a followed device shares the very record of the user's list
    if (identity) {
        // Copies the stored span and line type into the model, so the first chart and history
        // request use the user's last choices.
        m_tag = identity->tag();
        VXDevice::setName(identity->devName());
        m_lastAQIType = identity->AQIListType();
        m_AQILineType = identity->AQILineType();
    }
    // Runs after the identity is in place, because commonSetUp may start server requests that read
    // it.
    commonSetUp();
    m_isRegisted = true;
}

void VXDeviceModel::setUpFromBluetooth(const QString& peripheralID, const QString& advertisedName)
{
    // A fresh identity that no list shares. With no cloud id and no serial, every server request
    // started by commonSetUp returns early.
    m_DeviceID = std::make_shared<VXDevID>();
    m_DeviceID->setDevBleUUID(peripheralID);
    m_DeviceID->setDevBleName(advertisedName); // derives the type number
    VXDevice::setName(peripheralID);             // the link sets the advertised name later
    // The same span and line type that a plain VXDevID starts with.
    m_lastAQIType = 0;
    m_AQILineType = 1;
    commonSetUp();
    m_isRegisted = false;
}

void VXDeviceModel::commonSetUp()
{
    // Always a new environment. Each -1 marks a reading that has not been reported yet, and the
    // empty history list makes the reload below ask for it.
    m_EnvironmentAir = std::make_shared<WeatherParameters>();
    m_EnvironmentAir->setTemperatureNow(-1);
    m_EnvironmentAir->setAtmosphereHumidity(-1);
    m_EnvironmentAir->setAQI(-1);
    m_EnvironmentAir->setRanking(-1);
    m_EnvironmentAir->setDustAQI(-1);
    m_EnvironmentAir->setSmellAQI(-1);
    m_EnvironmentAir->setAQIArrayType(m_lastAQIType);
    m_EnvironmentAir->setAQILineArray(m_AQILineType);

    // Notices hidden and fresh locks made, so no field is held when set-up finishes.
    m_FilterShowState = {0, 0, 0};
    makeLockTimers();

    m_LocationCity.reset();
    // -1 marks the filter-display flag as unknown, which makes the reload below request it.
    m_filterDisplayFlag = -1;
    m_hadGetRealtimeInfo = false;
    setDeviceState(-1);

    // Runs last, so every field the reload checks (city, flag, history list) has already been
    // reset.
    ReloadDeviceParamFromNetWorkServer();
}

void VXDeviceModel::makeLockTimers()
{
    m_powerLock = newLock();
    m_runModeLock = newLock();
    m_childLockLock = newLock();
    m_fanSpeedLock = newLock();
    // One lock per filter, indexed by filter number minus one.
    for (auto& filterLock : m_filterLocks)
        filterLock = newLock();
}

void VXDeviceModel::stopLockTimers()
{
    // A running lock is held by its run-loop timer; stopping it lets it go with the model.
    for (const auto& timer : {m_powerLock, m_runModeLock, m_childLockLock, m_fanSpeedLock, m_filterLocks[0],
                              m_filterLocks[1], m_filterLocks[2]})
        if (timer)
            timer->stopTimer();
}

std::shared_ptr<VXLockTimer> VXDeviceModel::newLock()
{
    return std::make_shared<VXLockTimer>();
}

void VXDeviceModel::lock(const std::shared_ptr<VXLockTimer>& timer, uint32_t seconds)
{
    if (timer)
        timer->startTimerTimingSecond(seconds, nullptr); // a running lock starts its time again
}

bool VXDeviceModel::isLocked(const std::shared_ptr<VXLockTimer>& timer)
{
    // A null timer counts as unlocked, so no field is held before set-up makes the locks.
    return timer && timer->isLock();
}

bool VXDeviceModel::isPowerLocked() const { return isLocked(m_powerLock); }
bool VXDeviceModel::isRunModeLocked() const { return isLocked(m_runModeLock); }
bool VXDeviceModel::isChildLockLocked() const { return isLocked(m_childLockLock); }
bool VXDeviceModel::isFanSpeedLocked() const { return isLocked(m_fanSpeedLock); }

bool VXDeviceModel::isFilterLocked(int filter) const
{
    // Filter numbers outside 1..3 answer false, so isFilterLocked(0) and isFilterLocked(4) are
    // both false.
    return filter >= 1 && filter <= 3 && isLocked(m_filterLocks[filter - 1]);
}

// ---- base device fields ---------------------------------------------------------------------

void VXDeviceModel::setBleSNString(const QString& text)
{
    // A null text is ignored and the previous serial text stays; an empty non-null text still
    // replaces it.
    if (!text.isNull())
        VXDevice::setBleSNString(text);
}

void VXDeviceModel::setName(const QString& name)
{
    // Also renames the identity, which the user's list shares for a followed device, so the list
    // shows the new name.
    VXDevice::setName(name);
    if (m_DeviceID)
        m_DeviceID->setDevName(name);
}

// ---- user setters ---------------------------------------------------------------------------

int32_t VXDeviceModel::UserSetDeviceFanSpeed(uint32_t level)
{
    // Levels above 100 are refused with 1 and nothing changes. Any accepted level also forces run
    // mode 3 before sending.
    if (level > 100)
        return 1;
    const UserControls before = userControls();
    m_RunMode = 3;
    m_LocalAirQuantity = static_cast<int32_t>(level);
    sendUserControl(before, m_fanSpeedLock);
    return 0;
}

// Mode 2 takes its level from highSpeedFanLevel(). Any other mode keeps the current level capped
// at 100, so 120 becomes 100. Always returns 0.
int32_t VXDeviceModel::UserSetDeviceWorkMod(int8_t mode)
{
    const UserControls before = userControls();
    m_RunMode = mode;
    if (mode == 2)
        m_LocalAirQuantity = highSpeedFanLevel();
    else if (m_LocalAirQuantity > 100)
        m_LocalAirQuantity = 100;
    sendUserControl(before, m_runModeLock);
    return 0;
}

int32_t VXDeviceModel::UserSetDeviceChildLock(int8_t lockState)
{
    const UserControls before = userControls();
    m_LockState = lockState;
    sendUserControl(before, m_childLockLock);
    return 0;
}

// Snapshot of the four fields a command can change; restoreUserControls writes back exactly these
// four.
VXDeviceModel::UserControls VXDeviceModel::userControls() const
{
    UserControls controls;
    controls.PowerState = m_PowerState;
    controls.LockState = m_LockState;
    controls.RunMode = m_RunMode;
    controls.LocalAirQuantity = m_LocalAirQuantity;
    return controls;
}

void VXDeviceModel::restoreUserControls(const UserControls& controls)
{
    m_PowerState = controls.PowerState;
    m_LockState = controls.LockState;
    m_RunMode = controls.RunMode;
    m_LocalAirQuantity = controls.LocalAirQuantity;
}

void VXDeviceModel::sendUserControl(const UserControls& before, const std::shared_ptr<VXLockTimer>& fieldLock)
{
    const auto keep = shared_from_this(); // the delegate may let go of this model
    // The send result is kept in m_lastUserControlSent. Only a successful send starts the field's
    // lock, for the default number of seconds.
    m_lastUserControlSent = SendLocalUserControlToRemoteDevice();
    if (m_lastUserControlSent) {
        lock(fieldLock);
        return;
    }
    // The device was told nothing: a field held as the user set it would show the command as
    // carried out until a report after the lock, and the screens redraw from these fields.
    restoreUserControls(before);
}

int32_t VXDeviceModel::UserSetFilterStateToHadBeingReplaceForce(int32_t filter)
{
    // A forced confirmation always sends 1 for the chosen filter, because cleaned is false.
    return confirmFilter(filter, false);
}

int32_t VXDeviceModel::confirmFilter(int32_t filter, bool cleaned)
{
    const auto keep = shared_from_this(); // the delegate may let go of this model
    const bool known = filter >= 1 && filter <= 3;
    std::array<int32_t, 3> values{0, 0, 0};
    if (known) {
        const size_t i = size_t(filter - 1);
        // Only the chosen filter gets a non-zero value. Filter 2, cleaned while its state is 3,
        // sends (0, 5, 0); otherwise it sends (0, 1, 0). An unknown number sends (0, 0, 0) and
        // changes nothing locally.
        values[i] = (cleaned && m_FilterState[i] == 3) ? 5 : 1;
    }
    // A confirmation that did not go out leaves the notice up: the device still counts the
    // filter as it did and would show the notice again after the hold.
    if (!sendForceSetFilterState(values[0], values[1], values[2]))
        return 0;
    // The notice is hidden and held for FilterLockSeconds, so later reports that still carry the
    // old show state cannot bring it back.
    if (known) {
        m_FilterShowState[size_t(filter - 1)] = 0;
        lock(m_filterLocks[size_t(filter - 1)], FilterLockSeconds);
    }
    // Returns 0 whether or not the command went out.
    return 0;
}

// ---- live-state reports ---------------------------------------------------------------------

bool VXDeviceModel::isReportForThisDevice(const QString& productID) const
{
    // Compares case-insensitively against the cloud id. With no identity, no report matches.
    return m_DeviceID && isEqualIgnoreCaseToString(productID, m_DeviceID->devID());
}

void VXDeviceModel::applyReportedControls(const Controls& state)
{
    // The power state and the device state change together: power 1 gives device state 1, and any
    // other power value gives 0.
    if (!isLocked(m_powerLock)) {
        m_PowerState = state.PowerState;
        setDeviceState(m_PowerState == 1 ? 1 : 0);
    }
    if (!isLocked(m_childLockLock))
        m_LockState = state.LockState;
    if (!isLocked(m_runModeLock))
        m_RunMode = state.RunMode;
    if (!isLocked(m_fanSpeedLock))
        m_LocalAirQuantity = state.LocalAirQuantity;
    // The level always follows the run mode now held, the user's or the device's.
    if (m_RunMode == 2)
        m_LocalAirQuantity = highSpeedFanLevel();
    else if (m_LocalAirQuantity > 100)
        m_LocalAirQuantity = 100;
}

void VXDeviceModel::applyReportedEnvironment(const ReportedState& state)
{
    // AQI arrives as an integer and is stored as a float. Temperature and humidity arrive in
    // tenths and are rounded to whole units, so 236 becomes 24 and -26 becomes -3.
    environment()->setAQI(float(state.AQI));
    environment()->setDustAQI(state.DustAQI);
    environment()->setSmellAQI(state.SmellAQI);
    environment()->setTemperatureNow(roundedTenths(state.TemperatureTenths));
    environment()->setAtmosphereHumidity(roundedTenths(state.HumidityTenths));
    // The raw filter state is always taken, even while a filter lock runs. Only the shown notice
    // is held, so confirmFilter still sees the device's current state.
    m_FilterState = state.FilterState;
    for (size_t i = 0; i < 3; ++i)
        if (!isLocked(m_filterLocks[i]))
            m_FilterShowState[i] = state.FilterShowState[i];
}

void VXDeviceModel::finishReport()
{
    // The ranking is copied only when the located city and its weather are both known; otherwise
    // the previous ranking, or -1, stays.
    if (m_LocationCity && m_LocationCity->Weather())
        environment()->setRanking(m_LocationCity->Weather()->Ranking());
    // Listeners notified here still see m_hadGetRealtimeInfo as it was before this report, which
    // is false on the first report.
    notifyRealtimeInfoChange();
    m_hadGetRealtimeInfo = true;
    environment()->setHaveAverageAQIData(true);
    environment()->setHaveWeatherData(true);
    environment()->setHaveAQIOrderData(true);
}

// Recreates the environment when it is missing, so callers can use the returned reference without
// a null check.
const WeatherParametersPtr& VXDeviceModel::environment()
{
    if (!m_EnvironmentAir)
        m_EnvironmentAir = std::make_shared<WeatherParameters>();
    return m_EnvironmentAir;
}

float VXDeviceModel::roundedTenths(int32_t tenths)
{
    // Half up on both sides of zero: a plain truncation would turn -2.6 into -2.
    return float(std::floor(double(float(tenths) / 10.0f) + 0.5));
}

// ---- server data ----------------------------------------------------------------------------

QString VXDeviceModel::deviceLocationLink()
{
    return AppParameter::apiServerLink(QStringLiteral("quellbreeze/location"));
}

QString VXDeviceModel::filterDisplayLink()
{
    return AppParameter::apiServerLink(QStringLiteral("quellbreeze/filterDisplay"));
}

QString VXDeviceModel::chartHistoryLink()
{
    return AppParameter::apiServerLink(QStringLiteral("quellbreeze/get_chart_values"));
}

// Requests only what is still missing: no city, a filter flag of -1, or no history list. Once all
// three have arrived, a call sends nothing.
void VXDeviceModel::ReloadDeviceParamFromNetWorkServer()
{
    if (!m_DeviceID)
        return;
    if (!m_LocationCity)
        GetCurrentLocation();
    if (m_filterDisplayFlag == -1)
        GetDeviceFilterNotifState();
    // Passes the current span, so no span change happens; only the history request is made.
    if (!environment()->lastAQIArray())
        GetLastAQIValueFromNetWorkServer(m_lastAQIType);
}

void VXDeviceModel::GetCurrentLocation()
{
    // Needs the cloud id. The request is a form-encoded POST whose only field is productID.
    if (!m_DeviceID || m_DeviceID->devID().isEmpty())
        return;
    platform::URLRequest request(QUrl(deviceLocationLink()),
                                 platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, kLocationTimeout);
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(QByteArrayLiteral("productID=") + QUrl::toPercentEncoding(m_DeviceID->devID()));
    startConnection(request, m_tags.location);
}

void VXDeviceModel::GetDeviceFilterNotifState()
{
    if (!m_DeviceID || m_DeviceID->devSN().isEmpty())
        return;
    // If the builder or its request cannot be made, the call ends without a request.
    auto builder = QNURLRequest::requestWithURL(filterDisplayLink(), QStringLiteral("GET"));
    if (!builder)
        return;
    builder->addValue(m_DeviceID->devSN(), QStringLiteral("sn"));
    if (const auto request = builder->request())
        startConnection(*request, m_tags.filterDisplay);
}

void VXDeviceModel::GetLastAQIValueFromNetWorkServer(int32_t span)
{
    if (!m_DeviceID)
        return;
    // Only a valid span that differs from the current one changes state: it is stored in the
    // model, the environment and the identity, the old list is cleared and observers are told. An
    // out-of-range span, such as -1, just fetches the current span again.
    if (span >= 0 && span <= 2 && span != m_lastAQIType) {
        m_lastAQIType = span;
        environment()->setAQIArrayType(span);
        m_DeviceID->setAQIListType(span);
        environment()->setLastAQIArray({});
        notifyIDInfoChange();
    }
    // A device met over Bluetooth has no id yet: its history would match no device.
    if (m_DeviceID->devID().isEmpty())
        return;
    // Span 1 with an id of "ab c" gives ?type=type_m_60&productID=ab%20c after the link.
    const QString url = chartHistoryLink() + QStringLiteral("?type=") + encoded(LastAQITypeToString(m_lastAQIType))
        + QStringLiteral("&productID=") + encoded(m_DeviceID->devID());
    platform::URLRequest request(QUrl(url, QUrl::StrictMode), platform::URLRequestCachePolicy::UseProtocolCachePolicy,
                                 kHistoryTimeout);
    startConnection(request, m_tags.history);
}

void VXDeviceModel::startConnection(const platform::URLRequest& request, int64_t tag)
{
    // The model itself is the delegate. The tag is set before start(), so
    // connectionDidFinishLoading can tell which reply arrived.
    auto connection = platform::URLConnection::connectionWithRequest(request, shared_from_this(), false);
    connection->setTag(tag);
    connection->start();
}

QString VXDeviceModel::LastAQITypeToString(int32_t span)
{
    if (span >= 0 && span <= 2)
        return kSpanTexts[span];
    // Any span outside 0..2 gives this fixed text, which LastAQITypeStringToValue maps back to -1.
    return QStringLiteral("unknow type");
}

int32_t VXDeviceModel::LastAQITypeStringToValue(const QString& text)
{
    // Case-insensitive, so "TYPE_M_10" gives 0. No match gives -1.
    for (int32_t span = 0; span <= 2; ++span)
        if (isEqualIgnoreCaseToString(text, kSpanTexts[span]))
            return span;
    return -1;
}

// The number of points expected for each span; -1 for an unknown span.
int32_t VXDeviceModel::CountForType(int32_t span)
{
    switch (span) {
    case 0: return 10;
    case 1: return 60;
    case 2: return 24;
    default: return -1;
    }
}

QDateTime VXDeviceModel::DateFormEndtimeStr(const QString& text)
{
    // The shortest form that can match, yy-MM-dd HH:mm:ss, has 17 characters, so 16 or fewer fail
    // at once.
    if (text.isNull() || text.size() <= 16)
        return {};
    // A two-digit year lies in 1950-2049, as the platform's date formatter reads it; a
    // four-digit year is taken as it is.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{2}|\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    int year = match.captured(1).toInt();
    // A two-digit 49 becomes 2049 and 50 becomes 1950.
    if (match.capturedLength(1) == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    // Impossible calendar values, such as February 30 or hour 25, give no result.
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime result(date, time, Qt::LocalTime);
    return result.isValid() ? result : QDateTime();
}

// ---- replies --------------------------------------------------------------------------------

void VXDeviceModel::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse&)
{
    // Each new response starts an empty buffer, so only the body of the last response is parsed.
    connection.receiveData() = QByteArray();
}

void VXDeviceModel::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void VXDeviceModel::connectionDidFinishLoading(platform::URLConnection& connection)
{
    const std::optional<int64_t> tag = connection.tag();
    // Untagged connections, and bodies that are not a JSON object, are dropped.
    if (!tag)
        return;
    const std::optional<QJsonObject> reply = platform::replyJsonObject(connection.receiveData());
    if (!reply)
        return;
    // A tag that matches none of the three requests is ignored.
    if (*tag == m_tags.location)
        handleLocationReply(*reply);
    else if (*tag == m_tags.filterDisplay)
        handleFilterDisplayReply(*reply);
    else if (*tag == m_tags.history)
        handleHistoryReply(*reply);
}

void VXDeviceModel::connectionDidFailWithError(platform::URLConnection&, const platform::URLError&)
{
    // Dropped without retry: the next creation or span selection asks again.
}

void VXDeviceModel::handleLocationReply(const QJsonObject& reply)
{
    // Needs result 1 and a city name. The first match in the city list wins, and observers are
    // told only once the city is set.
    if (integerValue(reply.value(QStringLiteral("result"))) != 1)
        return;
    const QString name = stringValue(reply.value(QStringLiteral("city")));
    if (name.isNull())
        return;
    const QList<CityWoeIDPtr> matches = VXCityList::getCitywoeidsByName(name);
    if (matches.isEmpty())
        return;
    auto city = CityInfo::initByID(matches.first());
    if (!city)
        return;
    m_LocationCity = city;
    notifyRealtimeInfoChange();
}

void VXDeviceModel::handleFilterDisplayReply(const QJsonObject& reply)
{
    if (integerValue(reply.value(QStringLiteral("code"))) != 200)
        return;
    // Any integer is stored as the flag, so the reload asks again only if the server's value is
    // -1.
    m_filterDisplayFlag = static_cast<int32_t>(integerValue(reply.value(QStringLiteral("data"))));
}

void VXDeviceModel::handleHistoryReply(const QJsonObject& reply)
{
    // A reply that names a different id is dropped.
    if (!m_DeviceID || !isEqualIgnoreCaseToString(stringValue(reply.value(QStringLiteral("productID"))), m_DeviceID->devID()))
        return;
    // Without an end time the points have no dates to count from.
    if (!reply.contains(QStringLiteral("endTime")))
        return;

    if (reply.contains(QStringLiteral("type"))) {
        // An unknown type text sets the span to -1, which the next request sends as the fixed
        // unknown text. The identity's stored span is not changed here.
        m_lastAQIType = LastAQITypeStringToValue(stringValue(reply.value(QStringLiteral("type"))));
        environment()->setAQIArrayType(m_lastAQIType);
    }
    QDateTime end = DateFormEndtimeStr(stringValue(reply.value(QStringLiteral("endTime"))));
    // An unreadable end time falls back to the current time, so the reply is still used.
    if (!end.isValid())
        end = platform::Clock::now();
    // The step is in seconds and negative, because each later point is older. A timeInterval of
    // 600000 gives -600, so point k is dated 600·k seconds before the end; with no interval, every
    // point gets the end time.
    const int64_t step = reply.contains(QStringLiteral("timeInterval"))
        ? -(integerValue(reply.value(QStringLiteral("timeInterval"))) / 1000)
        : 0;

    const QJsonArray values = reply.value(QStringLiteral("values")).toArray();
    AQITimeNodeList nodes;
    for (qsizetype k = 0; k < values.size(); ++k) {
        const QJsonObject element = values.at(k).toObject();
        AQITimeNode node;
        // -1 and -99 mark a missing aqi and status; a point that lacks either is skipped below.
        node.setAqivalue(-1);
        node.setDevState(-99);
        node.setNdate(end.addSecs(int64_t(k) * step));
        if (element.contains(QStringLiteral("aqi")))
            node.setAqivalue(integerValue(element.value(QStringLiteral("aqi"))));
        if (element.contains(QStringLiteral("status")))
            node.setDevState(static_cast<int32_t>(integerValue(element.value(QStringLiteral("status")))));
        if (element.contains(QStringLiteral("wind")))
            node.setWindvalue(integerValue(element.value(QStringLiteral("wind"))));
        // Temperature and humidity come in tenths, so 236 becomes 23.6.
        if (element.contains(QStringLiteral("temperature")))
            node.setTemperature(float(integerValue(element.value(QStringLiteral("temperature")))) / 10.0f);
        if (element.contains(QStringLiteral("humidity")))
            node.setHumidify(float(integerValue(element.value(QStringLiteral("humidity")))) / 10.0f);
        if (node.ndate().isValid() && node.aqivalue() != -1 && node.devState() != -99)
            nodes.prepend(node); // the reply runs newest first; the list oldest first
    }
    // An empty result keeps the previous list, but observers are told in both cases.
    if (!nodes.isEmpty())
        environment()->setLastAQIArray(std::make_shared<AQITimeNodeList>(std::move(nodes)));
    notifyAQIListRefresh();
}
