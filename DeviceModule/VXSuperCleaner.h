#pragma once
// The live model of one air purifier. It holds the purifier's last known state, turns the
// user's changes into a 16-byte control record that its info delegate (the registry) sends
// to the device, holds back device reports for a field the user has just changed (3 s,
// filter notices 300 s), applies live-state and product reports, and fetches from the API
// server its location city, its filter-notice flag and its AQI history (connection tags 101,
// 102, 103).
//
// The registry owns one per followed purifier (initByID), the Bluetooth link one per nearby
// purifier (initByBleSN; it has no device id yet and asks the server nothing). Main thread.

#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXCleanerHardwareParameters.h"
#include "DeviceModule/VXDeviceModel.h"

#include <cstdint>
#include <memory>

class VXCleanerVersionState;
class VXSuperCleaner;

// The purifier's info delegate (the registry). Callbacks come on the main thread.
class CleanerInfoDelegate {
public:
    virtual ~CleanerInfoDelegate() = default;
    // A user setter changed power, fan speed, run mode or child lock; the record is valid
    // only during the call. False when it was not sent (the model then undoes the change).
    virtual bool DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>& device, const _usercontrolinfo* info) = 0;
    // A filter confirmation: the values for filters 1, 2 and 3. False when it was not sent
    // (the model then keeps the notice).
    virtual bool DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>& device, int32_t filter1,
                                               int32_t filter2, int32_t filter3) = 0;
};

// Optional operations of the info delegate: a delegate answers one by deriving from its
// interface as well.
class CleanerIDInfoChangeDelegate {
public:
    virtual ~CleanerIDInfoChangeDelegate() = default;
    // The identity's AQI list type changed and must be saved.
    virtual void CleanerIDInfoChange(const std::shared_ptr<VXSuperCleaner>& device) = 0;
};

class CleanerProductInfoChangeDelegate {
public:
    virtual ~CleanerProductInfoChangeDelegate() = default;
    virtual void CleanerProductInfoChange(const std::shared_ptr<VXSuperCleaner>& device) = 0;
};

class CleanerRealtimeInfoChangeDelegate {
public:
    virtual ~CleanerRealtimeInfoChangeDelegate() = default;
    // After a live-state report was applied, and after the location city arrived.
    virtual void CleanerRealtimeInfoChange(const std::shared_ptr<VXSuperCleaner>& device) = 0;
};

// The AQI history screen while it shows this purifier.
class DeviceAQIListShowDelegate {
public:
    virtual ~DeviceAQIListShowDelegate() = default;
    // After every chart-history reply for this purifier.
    virtual void RefreshAQIListOfDevice(const std::shared_ptr<VXSuperCleaner>& device) = 0;
};

class VXSuperCleaner : public VXDeviceModel {
public:
    enum RequestTag : int64_t {
        TagLocation = 101,
        TagHistory = 102,
        TagFilterDisplay = 103,
    };
    // A purifier's high-speed mode runs at this level, whatever its type.
    static constexpr int32_t HighSpeedFanLevel = 120;

    // A followed purifier: keeps the identity itself and takes its tag, name, AQI list type
    // and line type.
    static std::shared_ptr<VXSuperCleaner> initByID(const std::shared_ptr<VXDevID>& identity);
    // A nearby Bluetooth purifier: a new identity with the peripheral id and advertised name.
    static std::shared_ptr<VXSuperCleaner> initByBleSN(const QString& peripheralID, const QString& advertisedName);

    ~VXSuperCleaner() override;

    // 0 off, 1 on: off sets the air quantity 0, on sets run mode 0.
    int32_t UserSetDevicePowerSwitch(int8_t power);
    // The user cleaned filter 1, 2 or 3 (5 goes to the device when its state is 3, else 1).
    int32_t UserSetFilterStateToHadBeingCleanupForce(int32_t filter);

    bool SendLocalUserControlToRemoteDevice() override;
    // The control record: device id bytes, power, child lock, run mode, air quantity; none
    // when it cannot be made.
    std::unique_ptr<_usercontrolinfo> getDeviceUserControlState() const;

    // Applies a live-state report for this device (others, and none, are ignored).
    void updateDeviceRealtimeInfo(const std::shared_ptr<PurifyRealtimeInfo>& info);
    // Applies the server robot's product information (none is ignored).
    void updateDeviceProductInfo(const std::shared_ptr<VXCPurifyAndControllerAnd9331Info>& info);
    // Applies the product information read over Bluetooth, in host order (null is ignored).
    void updateDeviceProductC1ModuleInfo(const _purifyproductinfo* info);

    // YES when the identity's password is not the factory one (case-sensitive), or missing.
    bool isBleSetPasswordForConnect() const override;

    const std::shared_ptr<VXCleanerHardwareParameters>& HwParameters() const { return m_HwParameters; }
    void setHwParameters(const std::shared_ptr<VXCleanerHardwareParameters>& v) { m_HwParameters = v; }
    const std::shared_ptr<VXCleanerVersionState>& UpdateState() const { return m_UpdateState; }

    std::shared_ptr<CleanerInfoDelegate> infoDelegate() const { return m_infoDelegate.lock(); }
    void setInfoDelegate(const std::shared_ptr<CleanerInfoDelegate>& delegate) { m_infoDelegate = delegate; }
    std::shared_ptr<DeviceAQIListShowDelegate> AQIListDelegate() const { return m_AQIListDelegate.lock(); }
    void setAQIListDelegate(const std::shared_ptr<DeviceAQIListShowDelegate>& delegate) { m_AQIListDelegate = delegate; }

private:
    // Only initByID and initByBleSN make a model: it must be owned by a shared pointer.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit VXSuperCleaner(Passkey);

protected:
    int32_t highSpeedFanLevel() const override { return HighSpeedFanLevel; }
    bool sendForceSetFilterState(int32_t filter1, int32_t filter2, int32_t filter3) override;
    void notifyIDInfoChange() override;
    void notifyRealtimeInfoChange() override;
    void notifyAQIListRefresh() override;

private:
    std::shared_ptr<VXSuperCleaner> self();
    void makeVersionRecords();

    std::shared_ptr<VXCleanerHardwareParameters> m_HwParameters;
    std::shared_ptr<VXCleanerVersionState> m_UpdateState;
    std::weak_ptr<CleanerInfoDelegate> m_infoDelegate;
    std::weak_ptr<DeviceAQIListShowDelegate> m_AQIListDelegate;
};

using VXSuperCleanerPtr = std::shared_ptr<VXSuperCleaner>;
