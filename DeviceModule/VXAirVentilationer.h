#pragma once
// The live model of one fresh-air ventilation unit: the purifier's twin (see VXDeviceModel),
// with what differs kept here:
//   - an auxiliary heater and a circulation mode, set by the user and by reports, each with a
//     lock of its own (nine locks in all);
//   - report-only fields: pipe temperature, hardware fault, anion, valve mode, heater enable,
//     and CO2 and PM2.5 in the environment record;
//   - the air-volume limits of its type (all ones: not reported), replaced by a factory
//     configuration reply;
//   - switching power clears air quantity, child lock and heater as well;
//   - high speed runs at the level of the product type (150 for ventilation types);
//   - a 24-byte control record with the heater and circulation bytes and a 32-bit air
//     quantity; no "cleaned" filter confirmation; connection tags 201, 202, 203;
//   - the factory password comparison ignores letter case.
// Main thread.

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXCleanerHardwareParameters.h"
#include "DeviceModule/VXDeviceModel.h"

#include <cstdint>
#include <functional>
#include <memory>

class QNTimer;
class VXAirVentilationer;
class VXVentilationerVersionState;

// The ventilation unit's info delegate (the registry); called as the purifier's, and a false
// result means the same: nothing was sent.
class VentilationInfoDelegate {
public:
    virtual ~VentilationInfoDelegate() = default;
    virtual bool VentilationerUserCtrlChange(const std::shared_ptr<VXAirVentilationer>& device,
                                             const _ventilationusercontrolinfo* info) = 0;
    virtual bool VentilationerUserForceSetFilterState(const std::shared_ptr<VXAirVentilationer>& device,
                                                      int32_t filter1, int32_t filter2, int32_t filter3) = 0;
};

// Optional operations of the info delegate.
class VentilationerIDInfoChangeDelegate {
public:
    virtual ~VentilationerIDInfoChangeDelegate() = default;
    virtual void VentilationerIDInfoChange(const std::shared_ptr<VXAirVentilationer>& device) = 0;
};

class VentilationerProductInfoChangeDelegate {
public:
    virtual ~VentilationerProductInfoChangeDelegate() = default;
    virtual void VentilationerProductInfoChange(const std::shared_ptr<VXAirVentilationer>& device) = 0;
};

class VentilationerRealtimeInfoChangeDelegate {
public:
    virtual ~VentilationerRealtimeInfoChangeDelegate() = default;
    virtual void VentilationerRealtimeInfoChange(const std::shared_ptr<VXAirVentilationer>& device) = 0;
};

class VentilationAQIListShowDelegate {
public:
    virtual ~VentilationAQIListShowDelegate() = default;
    virtual void RefreshAQIListOfVentilation(const std::shared_ptr<VXAirVentilationer>& device) = 0;
};

class VXAirVentilationer : public VXDeviceModel {
public:
    enum RequestTag : int64_t {
        TagLocation = 201,
        TagHistory = 202,
        TagFilterDisplay = 203,
    };
    static constexpr uint64_t VolumeNotReported = ~uint64_t(0);
    static constexpr double AirVolumeQueryInterval = 10.0;

    static std::shared_ptr<VXAirVentilationer> initByID(const std::shared_ptr<VXDevID>& identity);
    static std::shared_ptr<VXAirVentilationer> initByBleSN(const QString& peripheralID, const QString& advertisedName);

    ~VXAirVentilationer() override;

    // Off clears air quantity, child lock and heater; on does the same and sets run mode 0.
    int32_t UserSetDevicePowerSwitch(int8_t power);
    int32_t UserSetDeviceHeaterSwitch(int8_t heater);
    int32_t UserSetDeviceCirculationMod(uint8_t mode);

    bool SendLocalUserControlToRemoteDevice() override;
    std::unique_ptr<_ventilationusercontrolinfo> getDeviceUserControlState() const;

    void updateDeviceRealtimeInfo(const std::shared_ptr<VentilationRealtimeInfo>& info);
    void updateDeviceProductInfo(const std::shared_ptr<VXVentilationAndControllerAnd9331Info>& info);
    void updateDeviceProductC1ModuleInfo(const _ventilationproductinfo* info);
    // Both air volumes as the record gives them (all ones included); none is ignored.
    void updateDeviceFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info);

    // The starts and reloads of the product table, then the volumes of the identity's type.
    void ReloadDeviceParamFromNetWorkServer() override;

    // Asks the unit for its factory configuration every 10 s, the first time at once, until
    // the maximum volume is known. Nothing without an identity.
    void GetVentilationAirVolumeDefine();
    void stopGetVentilationAirVolumeDefine();
    bool isQueryingAirVolumeDefine() const;
    // How the query asks the unit (the XMPP client's factory-configuration query with the
    // device id); the registry sets it. Without one a firing asks nothing.
    using FactoryConfigQuery = std::function<bool(const QString& deviceID)>;
    void setFactoryConfigQuery(FactoryConfigQuery query) { m_factoryConfigQuery = std::move(query); }

    // Case-insensitive comparison with the factory password.
    bool isBleSetPasswordForConnect() const override;

    int8_t HeaterState() const { return m_HeaterState; }
    void setHeaterState(int8_t v) { m_HeaterState = v; }
    uint8_t CirculationMod() const { return m_CirculationMod; }
    void setCirculationMod(uint8_t v) { m_CirculationMod = v; }
    int32_t PipeTemp() const { return m_PipeTemp; }
    void setPipeTemp(int32_t v) { m_PipeTemp = v; }
    int32_t HardwareFault() const { return m_HardwareFault; }
    void setHardwareFault(int32_t v) { m_HardwareFault = v; }
    int8_t AnionState() const { return m_AnionState; }
    void setAnionState(int8_t v) { m_AnionState = v; }
    uint8_t ValveMode() const { return m_ValveMode; }
    void setValveMode(uint8_t v) { m_ValveMode = v; }
    int8_t HeaterEnableState() const { return m_HeaterEnableState; }
    void setHeaterEnableState(int8_t v) { m_HeaterEnableState = v; }
    uint64_t MaxVentilationAirVolume() const { return m_MaxVentilationAirVolume; }
    void setMaxVentilationAirVolume(uint64_t v) { m_MaxVentilationAirVolume = v; }
    uint64_t HighSpeedVentilationAirVolume() const { return m_HighSpeedVentilationAirVolume; }
    void setHighSpeedVentilationAirVolume(uint64_t v) { m_HighSpeedVentilationAirVolume = v; }

    bool isHeaterLocked() const;
    bool isCirculationLocked() const;

    const std::shared_ptr<VXVentilationHardwareParameter>& HwParameters() const { return m_HwParameters; }
    void setHwParameters(const std::shared_ptr<VXVentilationHardwareParameter>& v) { m_HwParameters = v; }
    const std::shared_ptr<VXVentilationerVersionState>& UpdateState() const { return m_UpdateState; }

    std::shared_ptr<VentilationInfoDelegate> infoDelegate() const { return m_infoDelegate.lock(); }
    void setInfoDelegate(const std::shared_ptr<VentilationInfoDelegate>& delegate) { m_infoDelegate = delegate; }
    std::shared_ptr<VentilationAQIListShowDelegate> AQIListDelegate() const { return m_AQIListDelegate.lock(); }
    void setAQIListDelegate(const std::shared_ptr<VentilationAQIListShowDelegate>& delegate) { m_AQIListDelegate = delegate; }

private:
    // Only initByID and initByBleSN make a model: it must be owned by a shared pointer.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit VXAirVentilationer(Passkey);

protected:
    void makeLockTimers() override;
    // The high-speed level of the identity's product type.
    int32_t highSpeedFanLevel() const override;
    // With the heater and the circulation.
    UserControls userControls() const override;
    void restoreUserControls(const UserControls& controls) override;
    bool sendForceSetFilterState(int32_t filter1, int32_t filter2, int32_t filter3) override;
    void notifyIDInfoChange() override;
    void notifyRealtimeInfoChange() override;
    void notifyAQIListRefresh() override;

private:
    std::shared_ptr<VXAirVentilationer> self();
    void makeVersionRecords();
    void onAirVolumeQuery();

    int8_t m_HeaterState = 0;
    uint8_t m_CirculationMod = 0;
    int32_t m_PipeTemp = 0;
    int32_t m_HardwareFault = 0;
    int8_t m_AnionState = 0;
    uint8_t m_ValveMode = 0;
    int8_t m_HeaterEnableState = 0;
    uint64_t m_MaxVentilationAirVolume = VolumeNotReported;
    uint64_t m_HighSpeedVentilationAirVolume = VolumeNotReported;
    std::shared_ptr<VXLockTimer> m_heaterLock;
    std::shared_ptr<VXLockTimer> m_circulationLock;
    std::shared_ptr<QNTimer> m_airVolumeQuery;
    FactoryConfigQuery m_factoryConfigQuery;

    std::shared_ptr<VXVentilationHardwareParameter> m_HwParameters;
    std::shared_ptr<VXVentilationerVersionState> m_UpdateState;
    std::weak_ptr<VentilationInfoDelegate> m_infoDelegate;
    std::weak_ptr<VentilationAQIListShowDelegate> m_AQIListDelegate;
};

using VXAirVentilationerPtr = std::shared_ptr<VXAirVentilationer>;
