#pragma once
// What the live models of a purifier (VXSuperCleaner) and of a ventilation unit
// (VXAirVentilationer) share: the last known state, the field locks that hold back device
// reports after a user change, the common user setters, the common part of applying a
// live-state report, and the three fetches from the maker's API server (the city the device
// stands in, whether its filter notices are shown, its AQI history).
//
// A user change that the info delegate refuses to send (the XMPP client is not logged in)
// reached nobody: the fields stay as they were before it (what the device last reported, or
// what a command that did go out still holds) and the change holds nothing against the
// device's reports. A refused filter confirmation leaves the filter's notice as it was.
//
// The two models differ in their control records, their delegates, their connection tags,
// the power switch and the high-speed fan level; those live in the subclasses.
//
// Make a model with its class's initByID / initByBleSN (never directly): the set-up starts
// fetches whose connections keep the model alive until they end. Main thread.

#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXDeviceStructs.h"

#include "weather/CityInfo.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/URLConnection.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QJsonObject;
class VXDevID;
class VXLockTimer;

class VXDeviceModel : public VXDevice,
                      public platform::URLConnectionDelegate,
                      public std::enable_shared_from_this<VXDeviceModel> {
public:
    // Seconds a user change holds a field against device reports.
    static constexpr uint32_t FieldLockSeconds = 3;
    static constexpr uint32_t FilterLockSeconds = 300;

    ~VXDeviceModel() override;
    VXDeviceModel(const VXDeviceModel&) = delete;
    VXDeviceModel& operator=(const VXDeviceModel&) = delete;

    // ---- the base device's fields -------------------------------------------------------------
    // Ignores none.
    void setBleSNString(const QString& text) override;
    // Also the identity's devName.
    void setName(const QString& name) override;

    // ---- state ---------------------------------------------------------------------------
    const WeatherParametersPtr& EnvironmentAir() const { return m_EnvironmentAir; }
    void setEnvironmentAir(const WeatherParametersPtr& air) { m_EnvironmentAir = air; }
    // The city the API server places the device in; none until known.
    const CityInfoPtr& LocationCity() const { return m_LocationCity; }

    int8_t PowerState() const { return m_PowerState; }
    void setPowerState(int8_t v) { m_PowerState = v; }
    int8_t LockState() const { return m_LockState; }
    void setLockState(int8_t v) { m_LockState = v; }
    // 2 high speed, 3 manual fan speed.
    int8_t RunMode() const { return m_RunMode; }
    void setRunMode(int8_t v) { m_RunMode = v; }
    // Fan level 0-100, or the high-speed level in high-speed mode.
    int32_t LocalAirQuantity() const { return m_LocalAirQuantity; }
    void setLocalAirQuantity(int32_t v) { m_LocalAirQuantity = v; }

    uint8_t Filter1State() const { return m_FilterState[0]; }
    void setFilter1State(uint8_t v) { m_FilterState[0] = v; }
    uint8_t Filter2State() const { return m_FilterState[1]; }
    void setFilter2State(uint8_t v) { m_FilterState[1] = v; }
    uint8_t Filter3State() const { return m_FilterState[2]; }
    void setFilter3State(uint8_t v) { m_FilterState[2] = v; }
    uint8_t Filter1ShowState() const { return m_FilterShowState[0]; }
    void setFilter1ShowState(uint8_t v) { m_FilterShowState[0] = v; }
    uint8_t Filter2ShowState() const { return m_FilterShowState[1]; }
    void setFilter2ShowState(uint8_t v) { m_FilterShowState[1] = v; }
    uint8_t Filter3ShowState() const { return m_FilterShowState[2]; }
    void setFilter3ShowState(uint8_t v) { m_FilterShowState[2] = v; }

    // -1 until the server answered, then its value.
    int32_t filterDisplayFlag() const { return m_filterDisplayFlag; }
    // YES exactly when the server said 1.
    bool ShowFilterNotification() const { return m_filterDisplayFlag == 1; }
    // A flag of its own, which ShowFilterNotification does not read.
    void setShowFilterNotification(bool show) { m_showFilterNotification = show; }
    bool showFilterNotificationFlag() const { return m_showFilterNotification; }

    // The AQI history span: 0 ten minutes, 1 one hour, 2 one day (-1 after a reply of an
    // unknown span).
    int32_t lastAQIType() const { return m_lastAQIType; }
    int32_t AQILineType() const { return m_AQILineType; }
    void setAQILineType(int32_t v) { m_AQILineType = v; }

    bool isRegisted() const { return m_isRegisted; }
    void setIsRegisted(bool v) { m_isRegisted = v; }
    bool hadGetRealtimeInfo() const { return m_hadGetRealtimeInfo; }
    void setHadGetRealtimeInfo(bool v) { m_hadGetRealtimeInfo = v; }
    const QDateTime& debugLastTimeGetRealtimeInfo() const { return m_debugLastTimeGetRealtimeInfo; }
    void setDebugLastTimeGetRealtimeInfo(const QDateTime& v) { m_debugLastTimeGetRealtimeInfo = v; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }

    // Copied whole on read and write; the model never fills them.
    _productManufcconfig factoryConfig() const { return m_factoryConfig; }
    void setFactoryConfig(const _productManufcconfig& v) { m_factoryConfig = v; }
    _purifydebuginfo debugInfo() const { return m_debugInfo; }
    void setDebugInfo(const _purifydebuginfo& v) { m_debugInfo = v; }

    // ---- user setters (result 0, or 1 for a refused value) ---------------------------------
    // Whether the command went out is not in the result (see lastUserControlSent): one the
    // info delegate refuses leaves the fields as they were and starts no lock.
    // Above 100: nothing at all, result 1. Else run mode 3 and that level.
    int32_t UserSetDeviceFanSpeed(uint32_t level);
    // Run mode 2 sets the high-speed level; any other mode brings a level above 100 to 100.
    int32_t UserSetDeviceWorkMod(int8_t mode);
    int32_t UserSetDeviceChildLock(int8_t lock);
    // The user replaced filter 1, 2 or 3: tells the device, hides the filter's notice and
    // holds it hidden for 300 s. Another index sends (0, 0, 0) and hides nothing.
    int32_t UserSetFilterStateToHadBeingReplaceForce(int32_t filter);
    // Whether the last command of the power, fan speed, run mode, child lock (and a ventilation
    // unit's heater and circulation) setters went out: true until one is refused, and when
    // there is no info delegate to refuse it; a fan speed above 100 leaves it as it was. The
    // screens tell from it whether to hold what the user chose.
    bool lastUserControlSent() const { return m_lastUserControlSent; }
    // Builds the control record and hands it to the info delegate (nothing without one).
    // False only when the delegate refused it: nothing went out.
    virtual bool SendLocalUserControlToRemoteDevice() = 0;

    // ---- server data ------------------------------------------------------------------------
    // Starts the fetches still missing: location, filter display, AQI history.
    virtual void ReloadDeviceParamFromNetWorkServer();
    void GetCurrentLocation();
    void GetDeviceFilterNotifState();
    // Selects the span (0-2; another value keeps the current one) and fetches its history.
    void GetLastAQIValueFromNetWorkServer(int32_t span);

    static QString LastAQITypeToString(int32_t span);
    static int32_t LastAQITypeStringToValue(const QString& text);
    static int32_t CountForType(int32_t span);
    // The local date of a "yy-MM-dd HH:mm:ss" text; invalid for none, for 16 characters or
    // fewer, and for a text that does not parse.
    static QDateTime DateFormEndtimeStr(const QString& text);

    // Tenths of a degree or of a percent as whole units, rounded half up: 235 -> 24,
    // 234 -> 23, -25 -> -2, -26 -> -3.
    static float roundedTenths(int32_t tenths);

    // The server links (on the API server of "api/baseURL").
    static QString deviceLocationLink();
    static QString filterDisplayLink();
    static QString chartHistoryLink();

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

    // Whether a field's lock is holding (tests and screens).
    bool isPowerLocked() const;
    bool isRunModeLocked() const;
    bool isChildLockLocked() const;
    bool isFanSpeedLocked() const;
    bool isFilterLocked(int filter) const; // 1-3

protected:
    // The connection tags of the three fetches.
    struct RequestTags {
        int64_t location;
        int64_t history;
        int64_t filterDisplay;
    };

    explicit VXDeviceModel(RequestTags tags);

    // Creation from a followed device's identity / from a nearby Bluetooth peripheral, up to
    // the version objects, which each model makes itself afterwards.
    void setUpFromIdentity(const std::shared_ptr<VXDevID>& identity);
    void setUpFromBluetooth(const QString& peripheralID, const QString& advertisedName);
    // Step 3 of the set-up: the lock timers, the shared ones and those the model adds.
    virtual void makeLockTimers();
    // Stops every lock; each model calls it first thing in its destructor.
    void stopLockTimers();

    static std::shared_ptr<VXLockTimer> newLock();
    static void lock(const std::shared_ptr<VXLockTimer>& timer, uint32_t seconds = FieldLockSeconds);
    static bool isLocked(const std::shared_ptr<VXLockTimer>& timer);

    // The level high-speed mode runs at.
    virtual int32_t highSpeedFanLevel() const = 0;

    // The controls both kinds have: what a user command sets and a live-state report carries.
    struct Controls {
        int8_t PowerState = 0;
        int8_t LockState = 0;
        int8_t RunMode = 0;
        int32_t LocalAirQuantity = 0;
    };
    // The fields a user command sets; the heater and circulation only a ventilation unit has.
    struct UserControls : Controls {
        int8_t HeaterState = 0;
        uint8_t CirculationMod = 0;
    };
    virtual UserControls userControls() const;
    virtual void restoreUserControls(const UserControls& controls);
    // Sends the command that changed the fields from `before`: when it goes out, `fieldLock`
    // holds the field against reports for 3 s; when the delegate refuses it, the fields go
    // back to `before` and nothing is held, so the next report is taken whole.
    void sendUserControl(const UserControls& before, const std::shared_ptr<VXLockTimer>& fieldLock);

    // Filter confirmation: the values for the device (1 for the filter, or 5 when it was
    // cleaned while its state is 3), then, once sent, the notice hidden and held for 300 s.
    int32_t confirmFilter(int32_t filter, bool cleaned);
    // False only when the info delegate refused it.
    virtual bool sendForceSetFilterState(int32_t filter1, int32_t filter2, int32_t filter3) = 0;

    // The parts of a live-state report both records carry.
    struct ReportedState : Controls {
        int32_t AQI = 0;
        int32_t DustAQI = 0;
        int32_t SmellAQI = 0;
        int32_t TemperatureTenths = 0;
        int32_t HumidityTenths = 0;
        std::array<uint8_t, 3> FilterState{};
        std::array<uint8_t, 3> FilterShowState{};
    };
    // Whether a report's device id is this device's.
    bool isReportForThisDevice(const QString& productID) const;
    // Power, child lock, run mode and air quantity where their locks are off, then the
    // air quantity brought in line with the run mode.
    void applyReportedControls(const Controls& state);
    // AQI, dust, smell, temperature, humidity, filter states, and filter show states whose
    // locks are off.
    void applyReportedEnvironment(const ReportedState& state);
    // Ranking from the location city, the delegate told, the report flags set.
    void finishReport();

    // The info delegate's optional operations and the AQI list delegate, each model's own.
    virtual void notifyIDInfoChange() = 0;
    virtual void notifyRealtimeInfoChange() = 0;
    virtual void notifyAQIListRefresh() = 0;

    // The environment record, made again should someone have set none.
    const WeatherParametersPtr& environment();

    std::shared_ptr<VXLockTimer> m_powerLock;
    std::shared_ptr<VXLockTimer> m_runModeLock;
    std::shared_ptr<VXLockTimer> m_childLockLock;
    std::shared_ptr<VXLockTimer> m_fanSpeedLock;
    std::array<std::shared_ptr<VXLockTimer>, 3> m_filterLocks;

private:
    void commonSetUp();
    void startConnection(const platform::URLRequest& request, int64_t tag);
    void handleLocationReply(const QJsonObject& reply);
    void handleFilterDisplayReply(const QJsonObject& reply);
    void handleHistoryReply(const QJsonObject& reply);

    RequestTags m_tags;

    WeatherParametersPtr m_EnvironmentAir;
    CityInfoPtr m_LocationCity;
    int8_t m_PowerState = 0;
    int8_t m_LockState = 0;
    int8_t m_RunMode = 0;
    int32_t m_LocalAirQuantity = 0;
    std::array<uint8_t, 3> m_FilterState{};
    std::array<uint8_t, 3> m_FilterShowState{};
    int32_t m_filterDisplayFlag = -1;
    bool m_showFilterNotification = false;
    int32_t m_lastAQIType = 0;
    int32_t m_AQILineType = 0;
    bool m_isRegisted = false;
    bool m_hadGetRealtimeInfo = false;
    QDateTime m_debugLastTimeGetRealtimeInfo;
    int64_t m_tag = 0;
    bool m_lastUserControlSent = true;
    _productManufcconfig m_factoryConfig{};
    _purifydebuginfo m_debugInfo{};
};
