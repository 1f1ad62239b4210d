// The drawer list's adding and removing: the city list, the chain of screens that adds a
// device, what the registration and settings screens report back, and the page the main
// screen shows after each change (see LeftListViewController.h).
#include "screens/LeftListViewController.h"

#include "screens/AppViewsPlacingOrderMgr.h"

#include "ble/VXBleCentralManager.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Localization.h"

using namespace platform;

namespace {

// Short names for the shared singletons; each call fetches the shared instance again rather than
// keeping one.
std::shared_ptr<AppViewsPlacingOrderMgr> order()
{
    return AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr();
}

std::shared_ptr<AppUser> user()
{
    return AppUser::sharedAppUser();
}

std::shared_ptr<AppCoreData> core()
{
    return AppCoreData::sharedAppCoreData();
}

// The identity behind a Bluetooth link, or none when the link or its remote virtual device is
// missing, so callers need only check the result.
std::shared_ptr<VXDevID> identityOfLink(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    const auto model = device ? device->remoteVirtualDev() : nullptr;
    return model ? model->DeviceID() : nullptr;
}

// Disconnects by the link's UUID string; a missing link does nothing.
void dropBluetoothLink(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    if (device)
        core()->DisconnectPurifyBleWithBleSN(device->uuidString());
}

} // namespace

// ---- the page after a removal ------------------------------------------------------------------

PlaceOrderBlockIndex LeftListViewController::pageAfterRemoval(int64_t block, int64_t index, int64_t shown)
{
    // The removed item's position among all pages, computed by the order manager at call time;
    // callers pass the page number they read before the change.
    const int64_t removed = order()->indexOfTotalblockTransFromBlockIndex({block, index});
    // A page at or after the removed one steps back one, page 0 never does. Example: removed 3,
    // shown 5 gives 4 (the same item); shown 3 gives 2; shown 2 stays 2; removed 0, shown 0 stays
    // 0.
    const int64_t next = (shown >= removed && shown != 0) ? shown - 1 : shown;
    return order()->blockIndexTransFromTotalIndex(next);
}

void LeftListViewController::showAlert(const QString& titleKey, const QString& messageKey)
{
    // Title and message are localization keys, translated here.
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(titleKey), TZLocalizedString(messageKey), 1);
    // A single OK button with no handler.
    alert->addCancelButtonTitle(QStringLiteral("OK"), nullptr);
    alert->showOnViewController(self(), true);
}

// ---- cities ------------------------------------------------------------------------------------

bool LeftListViewController::SelectNewCity(const CityWoeIDPtr& city)
{
    // Answers true (implemented) whether or not the user's list changed, so the city screen always
    // shows its notice.
    AddCityWithCityWoeID(city);
    return true;
}

bool LeftListViewController::DeselectCity(const CityWoeIDPtr& city)
{
    RemoveCityWithCityWoeID(city);
    return true;
}

void LeftListViewController::AddCityWithCityWoeID(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    // The new city's row in the followed list; a negative result means nothing was added, and
    // nothing is redrawn.
    const int64_t rc = user()->addAttentionCityID(city);
    if (rc < 0)
        return;
    if (m_citylistTable)
        m_citylistTable->reloadData();
    reloadCollapseClick();
    // The new city becomes the default page and the main screen scrolls to it; its section is
    // opened next.
    SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockCity, rc});
    setSectionOpenFlag(PlaceOrderBlockCity, true);
    // Also clears the mark of the row remembered when the tables were last drawn.
    markRowOfShownPage();
    m_infoPage->RefreshView();
    // Reopens the saved sections; every path in this file calls it after reloadCollapseClick.
    openCollapseClickCellsaved();
}

void LeftListViewController::RemoveCityWithCityWoeID(const CityWoeIDPtr& city)
{
    if (!city)
        return;
    // -1 also for a city that is not followed: nothing was removed, so page and default stay.
    const int64_t rc = user()->removeAttentionCityID(city);
    if (rc < 0)
        return;
    // Read before reloadCollapseClick and the page move, so it is the page shown before the
    // removal, which pageAfterRemoval needs.
    const int64_t shown = m_infoPage->getCurrentShowViewNum();
    reloadCollapseClick();
    if (m_citylistTable)
        m_citylistTable->reloadData();
    // The city section stays open only while followed cities remain.
    setSectionOpenFlag(PlaceOrderBlockCity, !user()->attentionCityids().isEmpty());
    openCollapseClickCellsaved();
    // The shown page moves with the removal; see pageAfterRemoval.
    SetDefaultAndScrollerInfoViewToIndex(pageAfterRemoval(PlaceOrderBlockCity, rc, shown));
    markRowOfShownPage();
    m_infoPage->RefreshView();
}

// Both add-city buttons open the same screen.
void LeftListViewController::OnAddCityButtonClicked(UIControl*)
{
    PushAddcityViewFront();
}

void LeftListViewController::OnAddCityBtnClicked(UIControl*)
{
    PushAddcityViewFront();
}

void LeftListViewController::PushAddcityViewFront()
{
    auto cities = std::make_shared<CityListViewViewController>();
    // A view of the user's own list: the city list shows every change made through it.
    const auto u = user();
    // Aliasing pointer: shares the user object's ownership but points at its list, so the screen's
    // weak hold can be locked as long as the user object lives.
    cities->setSelectedCity(std::shared_ptr<const CityListViewViewController::CityList>(u, &u->attentionCityids()));
    cities->setDelegate(std::weak_ptr<CityListViewDelegate>(self()));
    // The screen is captured by value, which keeps it alive until the deferred call presents it.
    later([cities](LeftListViewController* list) { list->presentViewController(cities, true); });
}

// ---- the nearby-device list --------------------------------------------------------------------

int64_t LeftListViewController::nearbyKindOfAddButtonTag(int64_t tag)
{
    // Tag 1 gives purifiers, 2 ventilation; any other tag, including 0 for a missing sender, gives
    // all kinds.
    if (tag == 1)
        return VXDeviceBleListViewController::kKindPurifier;
    if (tag == 2)
        return VXDeviceBleListViewController::kKindVentilation;
    return VXDeviceBleListViewController::kKindAll;
}

bool LeftListViewController::isBlueToothMoreThan40() const
{
    return BleSupportedFlag;
}

void LeftListViewController::OnAddDeviceButtonClicked(UIControl* sender)
{
    if (isBlueToothMoreThan40()) {
        // A missing sender counts as tag 0, so all kinds are listed.
        PushBleDeviceListViewFront(nearbyKindOfAddButtonTag(sender ? sender->tag() : 0));
        return;
    }
    // Without Bluetooth support an alert is shown instead of the list.
    showAlert(QStringLiteral("RegistView_CannotSearchDevice"), QStringLiteral("RegistView_CannotSearchDeviceMsg"));
}

void LeftListViewController::PushBleDeviceListViewFront(int64_t productKind)
{
    // Kept in a member: the list's callbacks below check it to tell whether the list is still
    // open.
    m_bleDevicelistView = std::make_shared<VXDeviceBleListViewController>();
    m_bleDevicelistView->setDelegate(std::static_pointer_cast<VXDeviceBleListViewDelegate>(self()));
    m_bleDevicelistView->setShowProductType(productKind);
    // Filled at once with the devices already found.
    m_bleDevicelistView->setVXPurifyListArray(core()->getVXBleDeviceListArray());
    const auto nearby = m_bleDevicelistView;
    later([nearby](LeftListViewController* list) { list->presentViewController(nearby, true); });
}

void LeftListViewController::VXDeviceBleListViewWillBackKeepBLEConnect(bool keep)
{
    // A callback with no list open is ignored.
    if (!m_bleDevicelistView)
        return;
    later([keep](LeftListViewController* list) {
        list->dismissViewControllerAnimated(true);
        list->m_bleDevicelistView.reset();
        // The Bluetooth manager is closed unless the list asked to keep the connection.
        if (!keep)
            core()->CloseBluetoothManager();
    });
}

void LeftListViewController::VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list)
{
    // Starts a fresh scan, with its alert; the list is refilled after kNearbyListRefillSeconds.
    core()->clearAndReScannerBLEWithAlert(true);
    // A list closed meanwhile is refilled no more.
    const std::weak_ptr<VXDeviceBleListViewController> weak = list;
    afterSeconds(kNearbyListRefillSeconds, [weak](LeftListViewController* self) {
        if (const auto shown = weak.lock())
            self->endRescanPurifyBleWithView(shown);
    });
}

void LeftListViewController::endRescanPurifyBleWithView(const std::shared_ptr<VXDeviceBleListViewController>& list)
{
    // A missing list is skipped.
    if (list)
        list->setVXPurifyListArray(core()->getVXBleDeviceListArray());
}

void LeftListViewController::BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>& list)
{
    // Same refill as after a rescan.
    endRescanPurifyBleWithView(list);
}

void LeftListViewController::switchToManualRegisteOf()
{
    later([](LeftListViewController* list) {
        // Runs only while the nearby list is open.
        if (!list->m_bleDevicelistView)
            return;
        QPointer<LeftListViewController> guard(list);
        // The manual screen is presented in the dismissal's completion, after the list has gone;
        // the guard skips it when the drawer list no longer exists.
        list->dismissViewControllerAnimated(true, [guard] {
            if (guard)
                guard->ShowRegisteDeviceManualView();
        });
        list->m_bleDevicelistView.reset();
        // Rescans without the alert.
        core()->clearAndReScannerBLEWithAlert(false);
    });
}

void LeftListViewController::VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    later([device](LeftListViewController* list) {
        QPointer<LeftListViewController> guard(list);
        list->dismissViewControllerAnimated(true, [guard, device] {
            if (!guard)
                return;
            const auto identity = identityOfLink(device);
            // A link whose identity passes the purifier-ID check opens the bind screen after
            // kBindScreenDelaySeconds; any other link, or one without identity, gets the
            // serial-number alert.
            if (identity && VextoraSystem::isVextoraPurifyDeviceIDstr(identity->devID())) {
                guard->afterSeconds(kBindScreenDelaySeconds, [device](LeftListViewController* self) {
                    self->ShowRegisteDeviceViewWithBleRemotePurifyDevice(device);
                });
                return;
            }
            guard->showAlert(QStringLiteral("BLEDeviceListView_SNErr"), QStringLiteral("BLEDeviceListView_SNErrMsg"));
        });
    });
}

// ---- registration and Wi-Fi --------------------------------------------------------------------

void LeftListViewController::ShowRegisteDeviceViewWithBleRemotePurifyDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    auto bind = std::make_shared<RegisteDeviceBLEView>();
    const auto identity = identityOfLink(device);
    // Serial, name, link and transition are set only for an identity with a serial number;
    // otherwise the bind screen is presented without them.
    if (identity && !identity->devSN().isEmpty()) {
        bind->setDeviceSN(identity->devSN());
        bind->setDeviceName(identity->devName());
        bind->setCurrentBlePurify(device);
        bind->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    }
    bind->setDelegate(std::weak_ptr<RegisteDeviceBLEViewDelegate>(self()));
    later([bind](LeftListViewController* list) { list->presentViewController(bind, true); });
}

void LeftListViewController::ShowRegisteDeviceManualView()
{
    auto manual = std::make_shared<RegisteDeviceManualView>();
    manual->setDelegate(std::weak_ptr<RegisteDeviceManualViewDelegate>(self()));
    manual->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    later([manual](LeftListViewController* list) { list->presentViewController(manual, true); });
}

void LeftListViewController::RegistViewBackSuccess(bool, const std::shared_ptr<bleRemoteVirtualDevice>& device, bool needsetWifi)
{
    later([device, needsetWifi](LeftListViewController* list) {
        QPointer<LeftListViewController> guard(list);
        // The first flag is unused. After dismissal: Wi-Fi setup when asked for (and the drawer
        // list still exists), otherwise the Bluetooth link is dropped; when setup is needed but
        // the list is gone, nothing happens.
        list->dismissViewControllerAnimated(true, [guard, device, needsetWifi] {
            if (needsetWifi && guard)
                guard->PushBleDeviceWifiSettingViewFront(device, true);
            else if (!needsetWifi)
                dropBluetoothLink(device);
        });
    });
}

void LeftListViewController::PushBleDeviceWifiSettingViewFront(const std::shared_ptr<bleRemoteVirtualDevice>& device,
                                                               bool needKnowResult)
{
    later([device, needKnowResult](LeftListViewController* list) {
        // Built inside the deferred call, with the list handed in as its owner.
        auto wifi = std::make_shared<VXWifiSettingViewController>();
        wifi->setOwner(std::weak_ptr<WifiSettingViewDelegate>(list->self()));
        wifi->setBleDevice(device);
        wifi->setNeedKnowResult(needKnowResult);
        list->presentViewController(wifi, true);
    });
}

void LeftListViewController::WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>& device)
{
    // The dismissal is deferred, but the link is dropped at once.
    later([](LeftListViewController* list) { list->dismissViewControllerAnimated(true); });
    dropBluetoothLink(device);
}

void LeftListViewController::OnNewVXDeviceIDAddInApp(const std::shared_ptr<VXDevID>& deviceID)
{
    if (!deviceID)
        return;
    // The product kind is looked up from the type number; kinds other than ventilation and
    // purifier are ignored.
    switch (VXProductsList::sharedVXProductsList()->deviceTypeClassOfTypeNumber(deviceID->typeNum())) {
    case VXDeviceBleListViewController::kKindVentilation:
        OnNewVentilationIDAddInApp(deviceID);
        break;
    case VXDeviceBleListViewController::kKindPurifier:
        OnNewCleanerIDAddInApp(deviceID);
        break;
    default:
        break;
    }
}

// ---- devices followed, renamed and unbound -----------------------------------------------------

void LeftListViewController::OnNewCleanerIDAddInApp(const std::shared_ptr<VXDevID>& identity)
{
    if (!identity)
        return;
    // The returned row of the new device, or negative when nothing was added, goes to
    // takeOverDevice.
    takeOverDevice(PlaceOrderBlockPurifier, user()->addAttentionCleanerID(identity));
}

void LeftListViewController::OnNewVentilationIDAddInApp(const std::shared_ptr<VXDevID>& identity)
{
    if (!identity)
        return;
    takeOverDevice(PlaceOrderBlockVentilation, user()->addAttentionVentilationID(identity));
}

// Makes the newly followed device the default page and opens its block; a negative row leaves
// everything as it was.
void LeftListViewController::takeOverDevice(int64_t block, int64_t rc)
{
    if (rc < 0)
        return;
    // May be null; each use is checked.
    UITableView* table = tableOfBlock(block);
    if (table)
        table->reloadData();
    SetDefaultAndScrollerInfoViewToIndex({block, rc});
    setSectionOpenFlag(int32_t(block), true);
    CleanSelectCellFlag();
    reloadCollapseClick();
    // Reloaded again after reloadCollapseClick, as well as before it.
    if (table)
        table->reloadData();
    m_infoPage->RefreshView();
    openCollapseClickCellsaved();
}

void LeftListViewController::OnRemoveCleanerIDFromApp(const std::shared_ptr<VXDevID>& identity)
{
    if (!identity)
        return;
    // Removed by ID and serial number together.
    dropDevice(PlaceOrderBlockPurifier, user()->removeAttentionCleanerID(identity->devID(), identity->devSN()), identity);
}

void LeftListViewController::OnRemoveVentilationIDFromApp(const std::shared_ptr<VXDevID>& identity)
{
    if (!identity)
        return;
    dropDevice(PlaceOrderBlockVentilation, user()->removeAttentionVentilationID(identity->devID(), identity->devSN()),
               identity);
}

// The identity must not be null (both callers check it); a negative row means nothing was removed.
void LeftListViewController::dropDevice(int64_t block, int64_t rc, const std::shared_ptr<VXDevID>& identity)
{
    if (rc < 0)
        return;
    // Dismisses any presented screen, deferred.
    later([](LeftListViewController* list) { list->dismissViewControllerAnimated(true); });
    // The Bluetooth link is dropped only when the identity carries a UUID.
    if (!identity->devBleUUID().isEmpty())
        core()->DisconnectPurifyBleWithBleSN(identity->devBleUUID());
    // Read before the tables change, as the page shown before the removal.
    const int64_t shown = m_infoPage->getCurrentShowViewNum();
    reloadCollapseClick();
    if (UITableView* table = tableOfBlock(block))
        table->reloadData();
    // The block stays open only while it still has entries.
    setSectionOpenFlag(int32_t(block), order()->InfoDatasNumberAtPlaceOrder(block) > 0);
    openCollapseClickCellsaved();
    SetDefaultAndScrollerInfoViewToIndex(pageAfterRemoval(block, rc, shown));
    markRowOfShownPage();
    m_infoPage->RefreshView();
}

// ---- after a device-list import ----------------------------------------------------------------

void LeftListViewController::OnNewDeviceIDAddInApp()
{
    const auto o = order();
    // Purifiers first, then ventilation: with both present, the ventilation block's first device
    // is set last and ends as the default page. Example: 2 purifiers and 1 ventilation unit leave
    // {ventilation, 0} shown, both sections open.
    if (o->CleanerNumber() >= 1) {
        SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockPurifier, 0});
        setSectionOpenFlag(PlaceOrderBlockPurifier, true);
        CleanSelectCellFlag();
        reloadCollapseClick();
        if (m_purifyListTable)
            m_purifyListTable->reloadData();
    }
    if (o->VentilationNumber() >= 1) {
        SetDefaultAndScrollerInfoViewToIndex({PlaceOrderBlockVentilation, 0});
        setSectionOpenFlag(PlaceOrderBlockVentilation, true);
        CleanSelectCellFlag();
        reloadCollapseClick();
        if (m_ventilationListTable)
            m_ventilationListTable->reloadData();
    }
    m_infoPage->RefreshView();
    openCollapseClickCellsaved();
}
