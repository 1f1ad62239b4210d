#pragma once
// A devkit aid, not a screen of the product: the chain that adds a device, as the drawer list
// runs it, for use before the drawer exists (QUELLBREEZE_DEVKIT_ADD_DEVICE, see the README)
// and by the set-up tests. It opens the nearby-device list over a host screen, and as the
// delegate of the set-up screens it opens the Bluetooth bind screen for the link the list hands
// over, the manual serial screen on request, and Wi-Fi provisioning (result wanted) after a
// bind that asks for it; a new device goes into the user's followed purifiers or ventilation
// units by the class of its type number; links that are no longer needed are disconnected.
//
// Make it with create(host); keep it for as long as the chain may run (the screens hold it
// weakly, except the list). Main thread.

#include "setup/RegisteDeviceBLEView.h"
#include "setup/RegisteDeviceManualView.h"
#include "setup/VXDeviceBleListViewController.h"
#include "setup/VXWifiSettingViewController.h"

#include "platform/ui/UIViewController.h"

#include <memory>

class DevkitAddDeviceChain : public VXDeviceBleListViewDelegate,
                             public RegisteDeviceBLEViewDelegate,
                             public RegisteDeviceManualViewDelegate,
                             public WifiSettingViewDelegate,
                             public std::enable_shared_from_this<DevkitAddDeviceChain> {
public:
    static constexpr double kListRefreshDelay = 2.0;
    static constexpr double kBindScreenDelay = 0.5;

    static std::shared_ptr<DevkitAddDeviceChain> create(const std::weak_ptr<platform::UIViewController>& host);

    // ---- opening screens ----------------------------------------------------------------------
    // The nearby-device list of a kind (1000 purifiers, 1200 ventilation units, 1 all).
    void PushBleDeviceListViewFront(int64_t kind);
    void ShowRegisteDeviceViewWithBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device);
    void ShowRegisteDeviceManualView();
    void PushBleDeviceWifiSettingViewFront(const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needKnowResult);

    // ---- the screens' delegate --------------------------------------------------------------
    void VXDeviceBleListViewWillBackKeepBLEConnect(bool keep) override;
    void VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list) override;
    void BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>& list) override;
    void switchToManualRegisteOf() override;
    void VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;
    void RegistViewBackSuccess(bool success, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi) override;
    void OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& deviceID) override;
    void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device) override;

    // The screens the chain has open (tests).
    std::shared_ptr<VXDeviceBleListViewController> listScreen() const { return m_list; }
    std::shared_ptr<RegisteDeviceBLEView> bindScreen() const { return m_bind.lock(); }
    std::shared_ptr<RegisteDeviceManualView> manualScreen() const { return m_manual.lock(); }
    std::shared_ptr<VXWifiSettingViewController> wifiScreen() const { return m_wifi.lock(); }

private:
    explicit DevkitAddDeviceChain(const std::weak_ptr<platform::UIViewController>& host);
    std::shared_ptr<platform::UIViewController> host() const { return m_host.lock(); }

    std::weak_ptr<platform::UIViewController> m_host;
    std::shared_ptr<VXDeviceBleListViewController> m_list;
    std::weak_ptr<RegisteDeviceBLEView> m_bind;
    std::weak_ptr<RegisteDeviceManualView> m_manual;
    std::weak_ptr<VXWifiSettingViewController> m_wifi;
};
