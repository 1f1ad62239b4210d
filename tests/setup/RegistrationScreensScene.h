#pragma once
// The registration screens under test: the drawer list as the delegate of each, recorded, and
// a device identified over Bluetooth (the devkit's simulated device in process behind the fake
// radio, on the virtual clock) with the bind screen made for it. The registry reaches no
// server unless the scene is given a running prosody, whose settings it then uses.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ProsodyFixture.h"

#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"

#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"

#include <QStringList>

namespace setuptest {

inline constexpr uint32_t kQueryWifiState = 0x0602;
inline constexpr uint32_t kQueryProductInfo = 0x0607;

class BindDelegate : public RegisteDeviceBLEViewDelegate, public NewVXDeviceIDAddInAppDelegate {
public:
    QStringList backs;
    QList<std::shared_ptr<VXDevID>> added;
    void RegistViewBackSuccess(bool success, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi) override
    {
        backs << QStringLiteral("%1 %2 %3").arg(success).arg(device ? device->uuidString() : QStringLiteral("-")).arg(needsetWifi);
    }
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& id) override { added << id; }
};

class ManualDelegate : public RegisteDeviceManualViewDelegate {
public:
    QList<std::shared_ptr<VXDevID>> added;
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& id) override { added << id; }
};

// A device identified over Bluetooth, and the bind screen for it.
struct BindScene {
    platform::VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> offline = useOfflineServices();
    std::shared_ptr<qbtest::FakeBleRadioHub> hub = qbtest::FakeBleRadioHub::install();
    InProcessDevice device;
    std::shared_ptr<VXBleCentralManager> central;
    std::shared_ptr<bleRemoteVirtualDevice> link;
    Stage stage;
    std::shared_ptr<BindDelegate> delegate = std::make_shared<BindDelegate>();
    std::shared_ptr<RegisteDeviceBLEView> screen;

    BindScene(const QJsonObject& description, const QString& name, const qbtest::ProsodyFixture* server = nullptr)
        : device(hub, description, name)
    {
        if (server)
            server->writeSettings();
        device.route();
        AppCoreData::sharedAppCoreData();
        central = VXBleCentralManager::initWithPowerAlert(false);
        clock.runPending();
        link = central->bleRemoteDeviceArray().value(0);
        central->connectPeripheral(link->activePeripheral());
        clock.advanceUntilIdle(1.0);
        link->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
        clock.advanceUntilIdle(0.5);
        link->remoteVirtualDev()->DeviceID()->setDevName(QStringLiteral("客厅"));
        screen = makeScreen();
    }

    // A bind screen for the link, as the drawer list makes one.
    std::shared_ptr<RegisteDeviceBLEView> makeScreen()
    {
        const auto identity = link->remoteVirtualDev()->DeviceID();
        auto made = std::make_shared<RegisteDeviceBLEView>();
        made->setDeviceSN(identity->devSN());
        made->setDeviceName(identity->devName());
        made->setCurrentBlePurify(link);
        made->setDelegate(delegate);
        return made;
    }
};

} // namespace setuptest
