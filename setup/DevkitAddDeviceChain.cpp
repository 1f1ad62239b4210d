/*
 * Runs the add-device screens over one host screen, and each step is opened only while that host
 * is still alive. The nearby-device list hands over a chosen Bluetooth link; the chain dismisses
 * the list and then, after short timed delays, opens the bind screen or an error alert. The bind
 * screen's answer leads either to Wi-Fi provisioning or to disconnecting the link. Completions
 * capture the chain weakly, so a chain released mid-flow does nothing further. The list is the
 * only screen held strongly.
 */
#include "setup/DevkitAddDeviceChain.h"

#include "core/QNCompatibleAlert.h"
#include "core/QNTimer.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

using namespace platform;

std::shared_ptr<DevkitAddDeviceChain> DevkitAddDeviceChain::create(const std::weak_ptr<UIViewController>& host)
{
    // The constructor is private, so std::make_shared cannot reach it; every chain is therefore
    // owned by a shared_ptr, which the shared_from_this and weak_from_this calls below depend on.
    return std::shared_ptr<DevkitAddDeviceChain>(new DevkitAddDeviceChain(host));
}

DevkitAddDeviceChain::DevkitAddDeviceChain(const std::weak_ptr<UIViewController>& host) : m_host(host) {}

// ---- opening screens ------------------------------------------------------------------------------

void DevkitAddDeviceChain::PushBleDeviceListViewFront(int64_t kind)
{
    // The host is held weakly; once it is gone, no screen is opened.
    auto presenter = host();
    if (!presenter)
        return;
    // The list is kept strongly in m_list until going back or a selection resets it; the other
    // screens are kept only as weak handles.
    m_list = std::make_shared<VXDeviceBleListViewController>();
    m_list->setDelegate(shared_from_this());
    m_list->setShowProductType(kind);
    // The list starts from the scan results AppCoreData already holds.
    m_list->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
    presenter->presentViewController(m_list, true);
}

void DevkitAddDeviceChain::ShowRegisteDeviceViewWithBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    auto presenter = host();
    if (!presenter)
        return;
    auto bind = std::make_shared<RegisteDeviceBLEView>();
    // A missing link, model or identity makes identity null, and so does an empty serial; the bind
    // screen then opens without serial, name, link or cross-dissolve style, but still with this
    // chain as its delegate.
    const auto model = device ? device->remoteVirtualDev() : nullptr;
    const auto identity = model ? model->DeviceID() : nullptr;
    if (identity && !identity->devSN().isEmpty()) {
        bind->setDeviceSN(identity->devSN());
        bind->setDeviceName(identity->devName());
        bind->setCurrentBlePurify(device);
        bind->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    }
    bind->setDelegate(shared_from_this());
    m_bind = bind;
    presenter->presentViewController(bind, true);
}

void DevkitAddDeviceChain::ShowRegisteDeviceManualView()
{
    auto presenter = host();
    if (!presenter)
        return;
    auto manual = std::make_shared<RegisteDeviceManualView>();
    manual->setDelegate(shared_from_this());
    manual->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    m_manual = manual;
    presenter->presentViewController(manual, true);
}

void DevkitAddDeviceChain::PushBleDeviceWifiSettingViewFront(const std::shared_ptr<bleRemoteVirtualDevice>& device,
                                                             bool needKnowResult)
{
    auto presenter = host();
    if (!presenter)
        return;
    auto wifi = std::make_shared<VXWifiSettingViewController>();
    wifi->setOwner(shared_from_this());
    wifi->setBleDevice(device);
    wifi->setNeedKnowResult(needKnowResult);
    m_wifi = wifi;
    presenter->presentViewController(wifi, true);
}

// ---- the nearby-device list -----------------------------------------------------------------------

void DevkitAddDeviceChain::VXDeviceBleListViewWillBackKeepBLEConnect(bool keep)
{
    // Dismisses only while the chain still has the list; m_list is cleared either way.
    if (auto presenter = host(); presenter && m_list)
        presenter->dismissViewControllerAnimated(true);
    m_list.reset();
    // Passing keep as false closes the Bluetooth manager, dropping every link; passing true leaves
    // the links for the next screen.
    if (!keep)
        AppCoreData::sharedAppCoreData()->CloseBluetoothManager();
}

void DevkitAddDeviceChain::VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list)
{
    // Clears the results and rescans, then reads the new results kListRefreshDelay (2 s) later,
    // skipping the update if the list screen has been released by then.
    AppCoreData::sharedAppCoreData()->clearAndReScannerBLEWithAlert(true);
    std::weak_ptr<VXDeviceBleListViewController> weak = list;
    QNTimer::delayTimingSecond(kListRefreshDelay, [weak] {
        if (auto screen = weak.lock())
            screen->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
    });
}

void DevkitAddDeviceChain::BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>& list)
{
    if (list)
        list->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
}

void DevkitAddDeviceChain::switchToManualRegisteOf()
{
    auto presenter = host();
    // The list is released and scanning restarts without an alert before the dismissal. The manual
    // screen opens only in the completion, after the list is gone.
    m_list.reset();
    AppCoreData::sharedAppCoreData()->clearAndReScannerBLEWithAlert(false);
    if (!presenter)
        return;
    std::weak_ptr<DevkitAddDeviceChain> weak = weak_from_this();
    presenter->dismissViewControllerAnimated(true, [weak] {
        if (auto chain = weak.lock())
            chain->ShowRegisteDeviceManualView();
    });
}

void DevkitAddDeviceChain::VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    auto presenter = host();
    m_list.reset();
    if (!presenter)
        return;
    std::weak_ptr<DevkitAddDeviceChain> weak = weak_from_this();
    // The link is captured by value, so it stays alive until the dismissal finishes.
    presenter->dismissViewControllerAnimated(true, [weak, device] {
        auto chain = weak.lock();
        if (!chain)
            return;
        const auto model = device ? device->remoteVirtualDev() : nullptr;
        const auto identity = model ? model->DeviceID() : nullptr;
        // Only an id that isVextoraPurifyDeviceIDstr accepts gets the bind screen,
        // kBindScreenDelay (0.5 s) after the list has gone. A missing identity or any other id
        // gets the serial-error alert.
        if (identity && VextoraSystem::isVextoraPurifyDeviceIDstr(identity->devID())) {
            QNTimer::delayTimingSecond(kBindScreenDelay, [weak, device] {
                if (auto c = weak.lock())
                    c->ShowRegisteDeviceViewWithBleRemotePurifyDevice(device);
            });
            return;
        }
        // The host is looked up again because it may have been released during the dismissal.
        if (auto presenterNow = chain->host()) {
            auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("BLEDeviceListView_SNErr")),
                                                             TZLocalizedString(QStringLiteral("BLEDeviceListView_SNErrMsg")), 1);
            alert->addCancelButtonTitle(QStringLiteral("OK"), nullptr);
            alert->showOnViewController(presenterNow, true);
        }
    });
}

// ---- binding and Wi-Fi ------------------------------------------------------------------------------

void DevkitAddDeviceChain::RegistViewBackSuccess(bool, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi)
{
    auto presenter = host();
    if (!presenter)
        return;
    std::weak_ptr<DevkitAddDeviceChain> weak = weak_from_this();
    presenter->dismissViewControllerAnimated(true, [weak, device, needsetWifi] {
        auto chain = weak.lock();
        if (!chain)
            return;
        // When Wi-Fi is needed, the link stays open and is handed to provisioning with the result
        // wanted. Otherwise the link is disconnected by its uuidString.
        if (needsetWifi)
            chain->PushBleDeviceWifiSettingViewFront(device, true);
        else if (device)
            AppCoreData::sharedAppCoreData()->DisconnectPurifyBleWithBleSN(device->uuidString());
    });
}

void DevkitAddDeviceChain::OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& deviceID)
{
    if (!deviceID)
        return;
    const auto products = VXProductsList::sharedVXProductsList();
    // The class comes from the product list's mapping of the type number. Only the ventilation and
    // purifier classes are followed; any other class, or an unknown type, adds nothing.
    const int64_t kind = products->deviceTypeClassOfTypeNumber(deviceID->typeNum());
    if (kind == VXDeviceBleListViewController::kKindVentilation)
        AppUser::sharedAppUser()->addAttentionVentilationID(deviceID);
    else if (kind == VXDeviceBleListViewController::kKindPurifier)
        AppUser::sharedAppUser()->addAttentionCleanerID(deviceID);
}

void DevkitAddDeviceChain::WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    if (auto presenter = host())
        presenter->dismissViewControllerAnimated(true);
    // The link is disconnected even when the host is gone and nothing was dismissed.
    if (device)
        AppCoreData::sharedAppCoreData()->DisconnectPurifyBleWithBleSN(device->uuidString());
}
