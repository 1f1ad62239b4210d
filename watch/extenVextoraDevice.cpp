/*
 * Keeps one purifier's state, which three sources change: the page's commands, the device's live
 * reports and two replies from the API server. Each factory fills the identity first and then
 * calls commonSetUp. That call puts placeholders into the indoor readings, creates one lock timer
 * per field and asks the server for whatever is missing. A command takes a snapshot of the four
 * control fields, changes them and goes through sendUserControl, which either locks the changed
 * field or restores the snapshot. Reply bytes collect in each connection's own buffer and are sent
 * on by connection tag to the location or history handler.
 */
#include "watch/extenVextoraDevice.h"

#include "watch/extenGlobalDefine.h"
#include "watch/extenVXCityList.h"

#include "core/AppParameter.h"
#include "core/NSStringAdditions.h"
#include "core/VXLockTimer.h"
#include "DeviceModule/VXDeviceModel.h"
#include "weather/WeatherValues.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

// Info messages of this category are shown unless logging rules say otherwise.
Q_LOGGING_CATEGORY(lcWatchDevice, "qb.watch.device", QtInfoMsg)

namespace watch {

namespace {

// The index is the span value. LastAQITypeToString and LastAQITypeStringToValue both read this
// table, so its order is the protocol's 0, 1, 2.
const QString kSpanTexts[] = {QStringLiteral("type_m_10"), QStringLiteral("type_m_60"), QStringLiteral("type_h_24")};

// Percent-encoding keeps a device id containing "&", "=" or spaces from breaking the form body or
// the query string.
QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}

} // namespace

// ---- creation ------------------------------------------------------------------------------

extenVextoraDevice::extenVextoraDevice() = default;

// The questions still in flight are cancelled with m_connections.
extenVextoraDevice::~extenVextoraDevice() = default;

// A null identity gives no model, and nothing is asked of the server.
std::shared_ptr<extenVextoraDevice> extenVextoraDevice::initByID(const std::shared_ptr<VXDevID>& identity)
{
    if (!identity)
        return nullptr;
    auto device = std::make_shared<extenVextoraDevice>();
    device->m_DeviceID = identity;
    device->m_Name = identity->devName();
    device->m_tag = identity->tag();
    device->m_lastAQIType = identity->AQIListType();
    // A model built from an identity counts as registered; the Bluetooth factory below marks its
    // model unregistered.
    device->m_isRegisted = true;
    // This call comes last because it reads m_lastAQIType and m_DeviceID, which are set above.
    device->commonSetUp();
    return device;
}

std::shared_ptr<extenVextoraDevice> extenVextoraDevice::initByBleSN(const QString& bleSN)
{
    // The identity carries only the peripheral id and span 0. While its device id is empty, both
    // server questions in commonSetUp return without asking.
    auto identity = std::make_shared<VXDevID>();
    identity->setDevBleUUID(bleSN);
    identity->setAQIListType(0);
    auto device = std::make_shared<extenVextoraDevice>();
    device->m_DeviceID = identity;
    device->m_Name = bleSN;
    device->m_lastAQIType = 0;
    device->m_isRegisted = false;
    device->commonSetUp();
    return device;
}

void extenVextoraDevice::commonSetUp()
{
    m_DeviceWeather = std::make_shared<WeatherParameters>();
    // Each indoor reading starts at -1 until the first live report replaces it; the ranking is
    // filled only from a known location city.
    m_DeviceWeather->setTemperatureNow(-1);
    m_DeviceWeather->setAtmosphereHumidity(-1);
    m_DeviceWeather->setAQI(-1);
    m_DeviceWeather->setRanking(-1);
    m_DeviceWeather->setAQIArrayType(m_lastAQIType);
    // Each field has its own timer, so a command locks only its field while the others keep
    // following the device's reports.
    mPowerStateLock = std::make_shared<VXLockTimer>();
    mModeStateLock = std::make_shared<VXLockTimer>();
    mChildLockStateLock = std::make_shared<VXLockTimer>();
    mFanSpeedLock = std::make_shared<VXLockTimer>();
    m_LocationCity.reset();
    m_hadGetRealtimeInfo = false;
    m_DeviceState = -1;
    // This call must come after the weather object exists, because it reads the weather's AQI
    // history to decide whether to ask for it.
    ReloadDeviceParamFromNetWorkServer();
}

void extenVextoraDevice::setName(const QString& name)
{
    m_Name = name;
    if (m_DeviceID)
        m_DeviceID->setDevName(name);
}

void extenVextoraDevice::setBleSNString(const QString& text)
{
    if (!text.isNull())
        m_BleSNString = text;
}

bool extenVextoraDevice::isBleSetPasswordForConnect() const
{
    // With no identity the answer is false.
    return m_DeviceID && m_DeviceID->blePassword() != VXDevID::defaultBlePassword();
}

// ---- locks ---------------------------------------------------------------------------------

void extenVextoraDevice::lock(const std::shared_ptr<VXLockTimer>& timer)
{
    if (timer)
        timer->startTimerTimingSecond(FieldLockSeconds, {});
}

bool extenVextoraDevice::isLocked(const std::shared_ptr<VXLockTimer>& timer)
{
    // A missing timer counts as unlocked, so reports are applied.
    return timer && timer->isLock();
}

bool extenVextoraDevice::isPowerLocked() const
{
    return isLocked(mPowerStateLock);
}

bool extenVextoraDevice::isRunModeLocked() const
{
    return isLocked(mModeStateLock);
}

bool extenVextoraDevice::isChildLockLocked() const
{
    return isLocked(mChildLockStateLock);
}

bool extenVextoraDevice::isFanSpeedLocked() const
{
    return isLocked(mFanSpeedLock);
}

// ---- the user's commands -------------------------------------------------------------------

int32_t extenVextoraDevice::UserSetDevicePowerSwitch(int8_t power)
{
    // The snapshot is taken before any field changes, so a refused command can put all four fields
    // back.
    const std::unique_ptr<_usercontrolinfo> before = getDeviceUserControlState();
    m_PowerState = power;
    // Switching off zeroes the fan level, and switching on selects auto mode (0). For example,
    // power 1 in manual mode at level 60 sends mode 0 at level 60.
    if (power == 0)
        m_LocalAirQuantity = 0;
    if (m_PowerState == 1)
        m_RunMode = 0;
    sendUserControl(*before, mPowerStateLock);
    return 0;
}

int32_t extenVextoraDevice::UserSetDeviceFanSpeed(uint32_t level)
{
    // A level of 101 or more returns 1 at once. No field changes, nothing is sent, and
    // lastUserControlSent keeps its earlier value.
    if (level > uint32_t(MaxFanLevel))
        return 1;
    const std::unique_ptr<_usercontrolinfo> before = getDeviceUserControlState();
    // Setting a level always means manual mode (3). The cast cannot overflow because the level is
    // at most 100.
    m_RunMode = 3;
    m_LocalAirQuantity = static_cast<int8_t>(level);
    sendUserControl(*before, mFanSpeedLock);
    return 0;
}

int32_t extenVextoraDevice::UserSetDeviceWorkMod(int8_t mode)
{
    const std::unique_ptr<_usercontrolinfo> before = getDeviceUserControlState();
    m_RunMode = mode;
    // Mode 2 at level 40 sends level 120; mode 0 coming from level 120 sends level 100.
    if (mode == 2)
        m_LocalAirQuantity = HighSpeedFanLevel;
    else if (m_LocalAirQuantity > MaxFanLevel)
        m_LocalAirQuantity = MaxFanLevel;
    qCInfo(lcWatchDevice, "user set mode: %d, winspeed: %d", int(mode), int(m_LocalAirQuantity));
    sendUserControl(*before, mModeStateLock);
    return 0;
}

int32_t extenVextoraDevice::UserSetDeviceChildLock(int8_t lockState)
{
    const std::unique_ptr<_usercontrolinfo> before = getDeviceUserControlState();
    m_LockState = lockState;
    sendUserControl(*before, mChildLockStateLock);
    return 0;
}

void extenVextoraDevice::sendUserControl(const _usercontrolinfo& before, const std::shared_ptr<VXLockTimer>& fieldLock)
{
    // The result is kept for lastUserControlSent, which the page reads after the call.
    m_lastUserControlSent = SendLocalUserControlToRemoteDevice();
    if (m_lastUserControlSent) {
        // Only the lock passed in starts, even when the command changed more than one field, as
        // power does.
        lock(fieldLock);
        return;
    }
    // The purifier was told nothing: keep what it last reported, and take its next report
    // whole, so that the page shows the purifier as it is.
    qCInfo(lcWatchDevice) << "command not sent; the fields keep the purifier's last reported state";
    // All four fields go back to the snapshot, not only the one the command targeted.
    m_PowerState = before.PowerState;
    m_LockState = before.LockState;
    m_RunMode = before.RunMode;
    m_LocalAirQuantity = before.LocalAirQuantity;
}

std::unique_ptr<_usercontrolinfo> extenVextoraDevice::getDeviceUserControlState() const
{
    auto block = std::make_unique<_usercontrolinfo>();
    // The 24 hexadecimal digits of the id fill the 12 bytes; for example,
    // "0123456789abcdef01234567" gives 01 23 45 67 89 ab cd ef 01 23 45 67.
    if (m_DeviceID)
        extenGlobalDefine::translatHexString(m_DeviceID->devID(), block->ProductID, sizeof(block->ProductID));
    block->PowerState = m_PowerState;
    block->LockState = m_LockState;
    block->RunMode = m_RunMode;
    block->LocalAirQuantity = m_LocalAirQuantity;
    return block;
}

bool extenVextoraDevice::SendLocalUserControlToRemoteDevice()
{
    const auto delegate = infoDelegate();
    // With no info delegate the command counts as sent, so the field lock still starts and the
    // fields keep the user's values.
    if (!delegate)
        return true;
    const std::unique_ptr<_usercontrolinfo> block = getDeviceUserControlState();
    if (!block)
        return true;
    // shared_from_this needs the model to be owned by a shared_ptr, which the two factories
    // ensure.
    return delegate->DeviceUserCtrlChange(shared_from_this(), block.get());
}

// ---- reports -------------------------------------------------------------------------------

void extenVextoraDevice::updateDeviceRealtimeInfo(const std::shared_ptr<PurifyRealtimeInfo>& info)
{
    // A report carrying a different product id is dropped whole. No field, reading or notice
    // changes.
    if (!info || !m_DeviceID || !isEqualIgnoreCaseToString(info->ProductID(), m_DeviceID->devID()))
        return;
    // While a field's lock runs, that field keeps the user's value and the report's value is
    // ignored. The online state is derived only when the power field is taken from the report.
    if (!isLocked(mPowerStateLock)) {
        m_PowerState = info->PowerState();
        m_DeviceState = m_PowerState == 1 ? 1 : 0;
    }
    if (!isLocked(mChildLockStateLock))
        m_LockState = info->LockState();
    if (!isLocked(mModeStateLock))
        m_RunMode = info->RunMode();
    if (!isLocked(mFanSpeedLock))
        m_LocalAirQuantity = static_cast<int8_t>(info->LocalAirQuantity() & 0xff);
    // The run mode decides the level whoever set it last: high speed runs at 120, the other
    // modes at most at 100.
    if (m_RunMode == 2) {
        if (m_LocalAirQuantity != HighSpeedFanLevel)
            qCInfo(lcWatchDevice, "-------- hight speed with speed: %d", int(m_LocalAirQuantity));
        m_LocalAirQuantity = HighSpeedFanLevel;
    } else if (m_LocalAirQuantity > MaxFanLevel) {
        m_LocalAirQuantity = MaxFanLevel;
    }
    m_DeviceWeather->setAQI(static_cast<float>(info->LocalAQI()));
    // Temperature and humidity arrive in tenths: 235 becomes 23.5.
    m_DeviceWeather->setTemperatureNow(static_cast<float>(info->LocalTemp()) / 10.0f);
    m_DeviceWeather->setAtmosphereHumidity(static_cast<float>(info->LocalHumidity()) / 10.0f);
    m_Filter1State = info->Filter1State();
    m_Filter2State = info->Filter2State();
    m_Filter3State = info->Filter3State();
    // The ranking comes from the location city's weather, not from the report, and keeps its old
    // value while no city is known.
    if (m_LocationCity && m_LocationCity->Weather())
        m_DeviceWeather->setRanking(m_LocationCity->Weather()->Ranking());
    notifyRealtimeInfoChange();
    // The flag is set after the notice, so a delegate handling the first report still reads false.
    m_hadGetRealtimeInfo = true;
}

void extenVextoraDevice::updateDeviceProductInfo(const std::shared_ptr<VXCPurifyProductInfo>& info)
{
    if (!info)
        return;
    // Unlike live reports, product information is applied without comparing ids, and it overwrites
    // the identity's id and serial.
    if (m_DeviceID) {
        m_DeviceID->setDevID(info->ProductID());
        m_DeviceID->setDevSN(info->ProductSN());
    }
    m_ProductModelNo = info->ProductModelNo();
    // Each version is narrowed to 16 bits as it is stored.
    m_ProductHwVer = static_cast<int16_t>(info->ProductHwVer());
    m_LocalFwVer = static_cast<int16_t>(info->LocalFwVer());
    m_LocalBLVer = static_cast<int16_t>(info->LocalBLVer());
    m_ProtocolVer = static_cast<int16_t>(info->ProtocolVer());
    m_ManfcConfigVer = static_cast<int16_t>(info->ManfcConfigVer());
    m_Filter3ID = info->Filter3ID();
    if (const auto delegate = infoDelegate())
        delegate->CleanerProductInfoChange(shared_from_this());
}

void extenVextoraDevice::notifyRealtimeInfoChange()
{
    if (const auto delegate = infoDelegate())
        delegate->CleanerRealtimeInfoChange(shared_from_this());
}

// ---- server questions ----------------------------------------------------------------------

QString extenVextoraDevice::deviceLocationLink()
{
    return AppParameter::apiServerLink(QStringLiteral("quellbreeze/location"));
}

QString extenVextoraDevice::deviceAQIHistoryLink()
{
    return AppParameter::apiServerLink(QStringLiteral("quellbreeze/get_chart_values"));
}

void extenVextoraDevice::ReloadDeviceParamFromNetWorkServer()
{
    if (!m_DeviceID)
        return;
    // Only what is still missing is asked for; a known city or an existing history array is not
    // fetched again.
    if (!m_LocationCity)
        GetCurrentLocation();
    if (!m_DeviceWeather->lastAQIArray())
        GetLastAQIValueFromNetWorkServer(m_lastAQIType);
}

void extenVextoraDevice::GetCurrentLocation()
{
    // A device known only over Bluetooth has no id the server could place.
    if (!m_DeviceID || m_DeviceID->devID().isEmpty())
        return;
    // Location requests skip every cache and give up after LocationTimeout seconds.
    platform::URLRequest request(QUrl(deviceLocationLink()), platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData,
                                 LocationTimeout);
    request.setHTTPMethod(QStringLiteral("POST"));
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(QByteArrayLiteral("productID=") + encoded(m_DeviceID->devID()));
    startConnection(request, TagLocation);
}

void extenVextoraDevice::GetLastAQIValueFromNetWorkServer(int32_t span)
{
    if (!m_DeviceID)
        return;
    // For example, asking for span 1 while span 0 is current records span 1 in the weather and the
    // identity, clears the cached history and tells the info delegate. Asking for span 5 keeps the
    // current span and asks for its history again.
    if (span >= 0 && span <= 2 && span != m_lastAQIType) {
        m_lastAQIType = span;
        m_DeviceWeather->setAQIArrayType(span);
        m_DeviceID->setAQIListType(span);
        m_DeviceWeather->setLastAQIArray({});
        if (const auto delegate = infoDelegate())
            delegate->CleanerIDInfoChange(shared_from_this());
    }
    // The span change above is kept even for a device without an id, though nothing is asked.
    if (m_DeviceID->devID().isEmpty())
        return;
    // The query text is built encoded, for example "…?type=type_m_60&productID=<encoded id>".
    // StrictMode parsing turns malformed text into an invalid URL, which startConnection drops.
    const QByteArray url = deviceAQIHistoryLink().toUtf8() + "?type=" + encoded(LastAQITypeToString(m_lastAQIType))
                           + "&productID=" + encoded(m_DeviceID->devID());
    platform::URLRequest request(QUrl::fromEncoded(url, QUrl::StrictMode), platform::URLRequestCachePolicy::UseProtocolCachePolicy,
                                 HistoryTimeout);
    request.setHTTPMethod(QStringLiteral("GET"));
    startConnection(request, TagHistory);
}

void extenVextoraDevice::startConnection(const platform::URLRequest& request, int64_t tag)
{
    if (!request.URL().isValid())
        return;
    // The connection holds the model weakly, so a pending question does not keep a dropped model
    // alive. The tag chooses the reply handler.
    m_connections.start(request, tag, weak_from_this());
}

QString extenVextoraDevice::LastAQITypeToString(int32_t span)
{
    // For example, 1 gives "type_m_60", while 7 gives "unknow type", which
    // LastAQITypeStringToValue turns into -1.
    if (span >= 0 && span <= 2)
        return kSpanTexts[span];
    return QStringLiteral("unknow type");
}

int32_t extenVextoraDevice::LastAQITypeStringToValue(const QString& text)
{
    if (text == kSpanTexts[1])
        return 1;
    if (text == kSpanTexts[0])
        return 0;
    if (text == kSpanTexts[2])
        return 2;
    return -1;
}

int64_t extenVextoraDevice::CountForType(int32_t span)
{
    return VXDeviceModel::CountForType(span);
}

QDateTime extenVextoraDevice::DateFormEndtimeStr(const QString& text)
{
    return VXDeviceModel::DateFormEndtimeStr(text);
}

// ---- replies -------------------------------------------------------------------------------

void extenVextoraDevice::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse&)
{
    // Each response starts the body afresh, so bytes from an earlier response are not joined to
    // the new one.
    connection.receiveData().clear();
}

void extenVextoraDevice::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void extenVextoraDevice::connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error)
{
    qCInfo(lcWatchDevice).noquote() << error.localizedDescription();
    // A failed question drops its partial body, and neither reply handler runs.
    connection.receiveData().clear();
}

void extenVextoraDevice::connectionDidFinishLoading(platform::URLConnection& connection)
{
    // The body is copied before the buffer is cleared, so the handlers work on their own copy.
    const QByteArray body = connection.receiveData();
    connection.receiveData().clear();
    const std::optional<int64_t> tag = connection.tag();
    // An untagged connection, a body that is not a JSON object, or an unknown tag ends here
    // without any change.
    if (!tag)
        return;
    const std::optional<QJsonObject> reply = platform::replyJsonObject(body);
    if (!reply)
        return;
    if (*tag == TagLocation)
        handleLocationReply(*reply);
    else if (*tag == TagHistory)
        handleHistoryReply(*reply);
}

void extenVextoraDevice::handleLocationReply(const QJsonObject& reply)
{
    // A missing or non-integer "result" counts as 0 and is rejected like any value other than 1.
    if (WeatherValues::jsonInteger(reply.value(QStringLiteral("result"))).value_or(0) != 1)
        return;
    const std::optional<QString> name = WeatherValues::jsonText(reply.value(QStringLiteral("city")));
    if (!name)
        return;
    // The first match in letter order, then database order, is taken. Once it is set,
    // ReloadDeviceParamFromNetWorkServer no longer asks for the location.
    const QList<CityWoeIDPtr> cities = extenVXCityList::getCitywoeidsByName(*name);
    if (cities.isEmpty())
        return;
    m_LocationCity = extenCityInfo::initByID(cities.first());
    notifyRealtimeInfoChange();
}

void extenVextoraDevice::handleHistoryReply(const QJsonObject& reply)
{
    const std::optional<QString> productID = WeatherValues::jsonText(reply.value(QStringLiteral("productID")));
    // A reply without a product id, or for another device, is ignored, and the history delegate is
    // not told.
    if (!m_DeviceID || !productID || !isEqualIgnoreCaseToString(*productID, m_DeviceID->devID()))
        return;
    if (const auto type = WeatherValues::jsonText(reply.value(QStringLiteral("type")))) {
        // An unknown type text gives -1. A "type" key with a non-text value also gives -1, while a
        // missing key keeps the current span.
        m_lastAQIType = LastAQITypeStringToValue(*type);
        m_DeviceWeather->setAQIArrayType(m_lastAQIType);
    } else if (reply.contains(QStringLiteral("type"))) {
        m_lastAQIType = -1;
        m_DeviceWeather->setAQIArrayType(m_lastAQIType);
    }
    // Without an end time the points have no date and none is kept.
    QDateTime end;
    if (reply.contains(QStringLiteral("endTime"))) {
        end = DateFormEndtimeStr(WeatherValues::jsonText(reply.value(QStringLiteral("endTime"))).value_or(QString()));
        // An end time that is present but unreadable falls back to the current time.
        if (!end.isValid())
            end = platform::Clock::now();
    }
    int64_t stepSeconds = 0;
    if (const auto interval = WeatherValues::jsonInteger(reply.value(QStringLiteral("timeInterval"))))
        stepSeconds = *interval / 1000;

    const QJsonValue values = reply.value(QStringLiteral("values"));
    if (values.isArray() && !values.toArray().isEmpty()) {
        const QJsonArray points = values.toArray();
        AQITimeNodeList nodes;
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QJsonObject point = points.at(i).toObject();
            AQITimeNode node;
            // The values -1 and -99 mark a field the point did not supply, and the check below
            // skips any point still holding either one.
            node.setAqivalue(-1);
            node.setDevState(-99);
            if (end.isValid())
                node.setNdate(end.addSecs(-int64_t(i) * stepSeconds));
            if (const auto aqi = WeatherValues::jsonInteger(point.value(QStringLiteral("aqi"))))
                node.setAqivalue(*aqi);
            if (const auto status = WeatherValues::jsonInteger(point.value(QStringLiteral("status"))))
                node.setDevState(static_cast<int32_t>(*status));
            // The reply runs newest first; the list runs oldest first.
            if (node.ndate().isValid() && node.aqivalue() != -1 && node.devState() != -99)
                nodes.prepend(node);
        }
        // If no point survives, the previous history array stays in place.
        if (!nodes.isEmpty())
            m_DeviceWeather->setLastAQIArray(std::make_shared<AQITimeNodeList>(std::move(nodes)));
    }
    // The history delegate is told after every reply for this device, even when nothing was kept.
    if (const auto delegate = AQIListDelegate())
        delegate->RefreshAQIListOfDevice(shared_from_this());
}

} // namespace watch
