#pragma once
// The watch's live model of one followed purifier: its last known state (power, child lock,
// run mode, fan level, filter states, online state), its indoor air, the city the maker's
// server places it in and its AQI history. The purifier page's commands become a 16-byte
// control block that the model hands its info delegate (the data hub) to send; for 3 s
// after each command the changed field ignores the device's reports, so the page shows the
// user's choice until the device has acted on it. A command the delegate refuses (its XMPP
// client is not logged in) reached nobody: the fields stay as the purifier last reported
// them and nothing is held against its reports.
//
// At creation it asks the API server once for its location ("quellbreeze/location", POST
// "productID=<id>") and its AQI history ("quellbreeze/get_chart_values", GET "type" and
// "productID"); nothing repeats them.
//
// Main thread. Made with initByID (or initByBleSN) and owned by the data hub's table for the
// life of the process; its delegates are held weakly, its questions hold it weakly.

#include "watch/extenCityInfo.h"

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDeviceStructs.h"
#include "DeviceModule/VXSSIDNode.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/URLConnection.h"
#include "platform/foundation/URLReply.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <memory>

class VXLockTimer;

Q_DECLARE_LOGGING_CATEGORY(lcWatchDevice)

namespace watch {

class extenVextoraDevice;

// What a model tells its owner. Sending is required; the change notices are optional and do
// nothing unless overridden.
class DeviceInfoDelegate {
public:
    virtual ~DeviceInfoDelegate() = default;
    // Send the control block to the device; the block is the model's and lives only for the
    // call. The answer: whether it went out.
    virtual bool DeviceUserCtrlChange(const std::shared_ptr<extenVextoraDevice>& device, const _usercontrolinfo* info) = 0;
    // The identity's AQI history span changed.
    virtual void CleanerIDInfoChange(const std::shared_ptr<extenVextoraDevice>& device) {}
    // Product information was applied.
    virtual void CleanerProductInfoChange(const std::shared_ptr<extenVextoraDevice>& device) {}
    // The live state or the location changed.
    virtual void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device) {}
};

class DeviceAQIListShowDelegate {
public:
    virtual ~DeviceAQIListShowDelegate() = default;
    // An AQI history reply for the device was handled.
    virtual void RefreshAQIListOfDevice(const std::shared_ptr<extenVextoraDevice>& device) = 0;
};

class extenVextoraDevice : public std::enable_shared_from_this<extenVextoraDevice> {
public:
    static constexpr uint32_t FieldLockSeconds = 3;
    // The fan level of high-speed mode; the highest level the user sets is 100.
    static constexpr int8_t HighSpeedFanLevel = 120;
    static constexpr int8_t MaxFanLevel = 100;
    // Connection tags of the two questions.
    static constexpr int64_t TagLocation = 101;
    static constexpr int64_t TagHistory = 102;
    static constexpr double LocationTimeout = 15.0;
    static constexpr double HistoryTimeout = 10.0;

    // The model of a followed purifier; the identity is kept, not copied. None for none.
    static std::shared_ptr<extenVextoraDevice> initByID(const std::shared_ptr<VXDevID>& identity);
    // A model of a nearby device known only by its Bluetooth peripheral id.
    static std::shared_ptr<extenVextoraDevice> initByBleSN(const QString& bleSN);

    // Use initByID / initByBleSN: they finish the set-up and ask the server.
    extenVextoraDevice();
    ~extenVextoraDevice();
    extenVextoraDevice(const extenVextoraDevice&) = delete;
    extenVextoraDevice& operator=(const extenVextoraDevice&) = delete;

    // ---- the user's commands (result 0; the fan setter refuses above 100 with 1) ---------
    // Whether the command went out is not in the result (see lastUserControlSent): a refused
    // one leaves the fields unchanged.
    // 0 also stops the fan; switching on returns to auto mode.
    int32_t UserSetDevicePowerSwitch(int8_t power);
    // Manual mode at that level.
    int32_t UserSetDeviceFanSpeed(uint32_t level);
    // High speed (2) runs the fan at 120; any other mode brings a level above 100 to 100.
    int32_t UserSetDeviceWorkMod(int8_t mode);
    int32_t UserSetDeviceChildLock(int8_t lock);
    // Whether the last of those commands went out (true until one is refused, and when there
    // is no info delegate to refuse it); a fan level above 100 leaves it as it was.
    bool lastUserControlSent() const { return m_lastUserControlSent; }
    // The control block of the current fields to the info delegate (nothing without one).
    // False only when the delegate refused it: nothing went out.
    bool SendLocalUserControlToRemoteDevice();
    // 12 device-id bytes (zeros without a usable id), then power, child lock, run mode and
    // fan level.
    std::unique_ptr<_usercontrolinfo> getDeviceUserControlState() const;

    // ---- reports ---------------------------------------------------------------------------
    // Applies a live-state report of this device (its id compared ignoring case): every
    // field whose lock is off, the run mode's rule on the fan level, the indoor air
    // (tenths / 10), the filter states; then tells the info delegate.
    void updateDeviceRealtimeInfo(const std::shared_ptr<PurifyRealtimeInfo>& info);
    // The product information of the main board into the identity and the version fields.
    void updateDeviceProductInfo(const std::shared_ptr<VXCPurifyProductInfo>& info);

    // ---- server questions ------------------------------------------------------------------
    // Asks what is still missing: the location, the AQI history.
    void ReloadDeviceParamFromNetWorkServer();
    void GetCurrentLocation();
    // Selects the span (0-2; any other keeps the current one) and asks its history.
    void GetLastAQIValueFromNetWorkServer(int32_t span);

    static QString LastAQITypeToString(int32_t span);
    // "type_m_10" 0, "type_m_60" 1, "type_h_24" 2 (exact), anything else -1.
    static int32_t LastAQITypeStringToValue(const QString& text);
    static int64_t CountForType(int32_t span);
    // A "yy-MM-dd HH:mm:ss" text as local time; none for fewer than 17 characters or a text
    // that does not read.
    static QDateTime DateFormEndtimeStr(const QString& text);
    // Whether a Bluetooth password other than the default one is kept.
    bool isBleSetPasswordForConnect() const;

    // ---- state ------------------------------------------------------------------------------
    const std::shared_ptr<VXDevID>& DeviceID() const { return m_DeviceID; }
    const QString& Name() const { return m_Name; }
    // Also the identity's display name.
    void setName(const QString& name);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    int32_t mlastAQIType() const { return m_lastAQIType; }
    bool isRegisted() const { return m_isRegisted; }
    void setIsRegisted(bool v) { m_isRegisted = v; }
    // Indoor AQI, temperature, humidity, ranking of the location city, AQI history.
    const WeatherParametersPtr& DeviceWeather() const { return m_DeviceWeather; }
    const extenCityInfoPtr& LocationCity() const { return m_LocationCity; }
    bool hadGetRealtimeInfo() const { return m_hadGetRealtimeInfo; }
    void setHadGetRealtimeInfo(bool v) { m_hadGetRealtimeInfo = v; }
    // -1 no report yet (off line), 0 on line and switched off, 1 running.
    int32_t DeviceState() const { return m_DeviceState; }
    void setDeviceState(int32_t v) { m_DeviceState = v; }
    int8_t PowerState() const { return m_PowerState; }
    void setPowerState(int8_t v) { m_PowerState = v; }
    int8_t LockState() const { return m_LockState; }
    void setLockState(int8_t v) { m_LockState = v; }
    // 0 auto, 1 sleep, 2 high speed, 3 manual.
    int8_t RunMode() const { return m_RunMode; }
    void setRunMode(int8_t v) { m_RunMode = v; }
    // 0-100, 120 in high speed.
    int8_t LocalAirQuantity() const { return m_LocalAirQuantity; }
    void setLocalAirQuantity(int8_t v) { m_LocalAirQuantity = v; }
    uint8_t Filter1State() const { return m_Filter1State; }
    void setFilter1State(uint8_t v) { m_Filter1State = v; }
    uint8_t Filter2State() const { return m_Filter2State; }
    void setFilter2State(uint8_t v) { m_Filter2State = v; }
    uint8_t Filter3State() const { return m_Filter3State; }
    void setFilter3State(uint8_t v) { m_Filter3State = v; }

    // Whether a field ignores reports right now.
    bool isPowerLocked() const;
    bool isRunModeLocked() const;
    bool isChildLockLocked() const;
    bool isFanSpeedLocked() const;

    std::shared_ptr<DeviceInfoDelegate> infoDelegate() const { return m_infoDelegate.lock(); }
    void setInfoDelegate(const std::weak_ptr<DeviceInfoDelegate>& delegate) { m_infoDelegate = delegate; }
    std::shared_ptr<DeviceAQIListShowDelegate> AQIListDelegate() const { return m_AQIListDelegate.lock(); }
    void setAQIListDelegate(const std::weak_ptr<DeviceAQIListShowDelegate>& delegate) { m_AQIListDelegate = delegate; }

    // Stored for whoever sets them; the model itself does not use them.
    const QString& BleSNString() const { return m_BleSNString; }
    // Ignores none.
    void setBleSNString(const QString& text);
    const QList<std::shared_ptr<VXSSIDNode>>& wifilist() const { return m_wifilist; }
    void setWifilist(const QList<std::shared_ptr<VXSSIDNode>>& list) { m_wifilist = list; }
    const std::shared_ptr<VXSSIDNode>& CurrentSSID() const { return m_CurrentSSID; }
    void setCurrentSSID(const std::shared_ptr<VXSSIDNode>& node) { m_CurrentSSID = node; }
    const QDateTime& debugLastTimeGetRealtimeInfo() const { return m_debugLastTimeGetRealtimeInfo; }
    void setDebugLastTimeGetRealtimeInfo(const QDateTime& v) { m_debugLastTimeGetRealtimeInfo = v; }
    uint16_t ProductModelNo() const { return m_ProductModelNo; }
    void setProductModelNo(uint16_t v) { m_ProductModelNo = v; }
    int16_t ProductHwVer() const { return m_ProductHwVer; }
    void setProductHwVer(int16_t v) { m_ProductHwVer = v; }
    int16_t LocalFwVer() const { return m_LocalFwVer; }
    void setLocalFwVer(int16_t v) { m_LocalFwVer = v; }
    int16_t LocalBLVer() const { return m_LocalBLVer; }
    void setLocalBLVer(int16_t v) { m_LocalBLVer = v; }
    int16_t ProtocolVer() const { return m_ProtocolVer; }
    void setProtocolVer(int16_t v) { m_ProtocolVer = v; }
    int16_t ManfcConfigVer() const { return m_ManfcConfigVer; }
    void setManfcConfigVer(int16_t v) { m_ManfcConfigVer = v; }
    const QString& Filter3ID() const { return m_Filter3ID; }
    void setFilter3ID(const QString& v) { m_Filter3ID = v; }
    const _productManufcconfig& factoryConfig() const { return m_factoryConfig; }
    void setFactoryConfig(const _productManufcconfig& v) { m_factoryConfig = v; }
    const _purifydebuginfo& debugInfo() const { return m_debugInfo; }
    void setDebugInfo(const _purifydebuginfo& v) { m_debugInfo = v; }

    // ---- replies (main thread) ---------------------------------------------------------------
    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response);
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data);
    void connectionDidFinishLoading(platform::URLConnection& connection);
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error);

    // The server links (on the API server of "api/baseURL").
    static QString deviceLocationLink();
    static QString deviceAQIHistoryLink();

private:
    void commonSetUp();
    void startConnection(const platform::URLRequest& request, int64_t tag);
    void handleLocationReply(const QJsonObject& reply);
    void handleHistoryReply(const QJsonObject& reply);
    void notifyRealtimeInfoChange();
    // Sends the command that changed the fields from `before`: when it goes out, the field's
    // lock holds for 3 s; when the delegate refuses it, the fields go back to `before`.
    void sendUserControl(const _usercontrolinfo& before, const std::shared_ptr<VXLockTimer>& fieldLock);
    // Starts the field's lock for 3 s.
    static void lock(const std::shared_ptr<VXLockTimer>& timer);
    static bool isLocked(const std::shared_ptr<VXLockTimer>& timer);

    std::shared_ptr<VXDevID> m_DeviceID;
    QString m_Name;
    int64_t m_tag = 0;
    int32_t m_lastAQIType = 0;
    bool m_isRegisted = false;
    WeatherParametersPtr m_DeviceWeather;
    std::shared_ptr<VXLockTimer> mPowerStateLock;
    std::shared_ptr<VXLockTimer> mModeStateLock;
    std::shared_ptr<VXLockTimer> mChildLockStateLock;
    std::shared_ptr<VXLockTimer> mFanSpeedLock;
    extenCityInfoPtr m_LocationCity;
    bool m_hadGetRealtimeInfo = false;
    int32_t m_DeviceState = -1;
    int8_t m_PowerState = 0;
    int8_t m_LockState = 0;
    int8_t m_RunMode = 0;
    int8_t m_LocalAirQuantity = 0;
    bool m_lastUserControlSent = true;
    uint8_t m_Filter1State = 0;
    uint8_t m_Filter2State = 0;
    uint8_t m_Filter3State = 0;
    std::weak_ptr<DeviceInfoDelegate> m_infoDelegate;
    std::weak_ptr<DeviceAQIListShowDelegate> m_AQIListDelegate;

    QString m_BleSNString;
    QList<std::shared_ptr<VXSSIDNode>> m_wifilist;
    std::shared_ptr<VXSSIDNode> m_CurrentSSID;
    QDateTime m_debugLastTimeGetRealtimeInfo;
    uint16_t m_ProductModelNo = 0;
    int16_t m_ProductHwVer = 0;
    int16_t m_LocalFwVer = 0;
    int16_t m_LocalBLVer = 0;
    int16_t m_ProtocolVer = 0;
    int16_t m_ManfcConfigVer = 0;
    QString m_Filter3ID;
    _productManufcconfig m_factoryConfig{};
    _purifydebuginfo m_debugInfo{};

    // Questions in flight, cancelled when the model goes.
    platform::URLConnectionGroup m_connections;
};

using extenVextoraDevicePtr = std::shared_ptr<extenVextoraDevice>;

} // namespace watch
