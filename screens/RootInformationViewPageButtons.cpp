// The buttons of the main screen's pages and the detector pad's connect button: the city's
// monitoring-point list and choice, the device AQI history, the camera dust views (with the
// curtain), the outdoor/indoor comparison, the store page, and the detector connection.
#include "screens/RootInformationView.h"

#include "controls/PopListMenu.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"
#include "core/PDUIStyleDefine.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/CurtainTransition.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"

using namespace platform;

namespace {

// The camera dust pages part the main screen like a curtain, top and bottom.
constexpr int kCurtainStyle = 0;

} // namespace

// ---- detector pad ------------------------------------------------------------------------------

void RootInformationView::OnDetectorConnectButtonClicked(UIControl*)
{
    if (!mDetector)
        return;
    const QString serial = mDetector->SNString();
    if (mIsDetectorConnect) {
        AppCoreData::sharedAppCoreData()->peripheralDisconnectWithBleSN(serial);
        setIsDetectorConnect(false);
        return;
    }
    if (const auto delegate = viewDelegate())
        delegate->rootViewNeedRefreshBle();
    startUpdateActivityView(TZLocalizedString(QStringLiteral("RegistView_Dustdetector_Connecting")));
    // The scan needs a moment to find the detector; the attempt goes with the overlay.
    performAfterDelay(kDetectorConnectDelaySeconds, [serial](RootInformationView* self) { self->TryConnectBLEWithSN(serial); });
    setIsDetectorConnect(true);
}

void RootInformationView::TryConnectBLEWithSN(const QString& bleSN)
{
    AppCoreData::sharedAppCoreData()->getPeripheralAndConnectWithBleSN(bleSN);
    if (m_isUpdateActivityRunning)
        removeUpdateActivityView();
}

// ---- monitoring points -------------------------------------------------------------------------

namespace {

// The city of the page on screen, whatever page sent the tap.
CityInfoPtr cityOnScreen(XLCycleScrollView* pager)
{
    if (!pager)
        return nullptr;
    return pagemodel::city(AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr()->infoAtIndex(pager->currentPage()));
}

} // namespace

void RootInformationView::ShowMonitorPointsListButton(UIControl* sender, SliderInformationView*)
{
    const CityInfoPtr city = cityOnScreen(m_cyclescrollView);
    if (!city)
        return;
    const auto points = city->getCityAQIMonitorArray();
    if (!points)
        return;

    auto row = [this](const QString& title, int64_t tag) {
        auto item = PopListMenuItem::menuItem(title, UIImage(), this, [this](int64_t chosen) { OnMonitorPointListSelected(chosen); });
        item->setTag(tag);
        return item;
    };
    const QString cityName = city->woeID() ? city->woeID()->name() : city->Name();
    PopListMenuItems rows{row(Localization::format(TZLocalizedString(QStringLiteral("%@ (均值)")), cityName), 0)};
    for (int64_t i = 0; i < points->size(); ++i)
        rows << row(points->at(i) ? points->at(i)->pointName() : QString(), i + 1);

    const QColor tint = PDUIStyleDefine::colorFromHexRGBA(QStringLiteral("000000b4"));
    PopListMenu::setTintColor(tint);
    PopListMenu::setTintColor2(tint);
    PopListMenu::setFontColor(PDUIStyleDefine::colorFromHexRGB(QStringLiteral("dcdcdc")));
    PopListMenu::setSplitlineColor(PDUIStyleDefine::colorFromHexRGBA(QStringLiteral("ecf3fd32")));

    // The button sits in a page inside the pager area: add up the origins to reach the
    // screen's coordinates.
    QRectF source;
    if (sender) {
        QPointF origin = m_UpScrollerContentView->frame().topLeft() + sender->frame().topLeft();
        if (UIView* holder = sender->superview())
            origin += holder->frame().topLeft();
        source = QRectF(origin, sender->frame().size());
    }
    PopListMenu::showMenuInView(view(), source, rows);
}

void RootInformationView::OnMonitorPointListSelected(int64_t row)
{
    const CityInfoPtr city = cityOnScreen(m_cyclescrollView);
    if (!city || !city->woeID())
        return;
    const auto points = city->getCityAQIMonitorArray();
    // The list may have changed while the menu was open: a row it no longer has is ignored.
    if (!points || row < 0 || row > points->size())
        return;
    city->woeID()->setDefaultAQIPoint(row >= 1 ? points->at(row - 1) : nullptr);
    AppUser::sharedAppUser()->addAttentionCityID(city->woeID());
    city->updateCityWeatherImmediately();
}

// ---- AQI history -------------------------------------------------------------------------------

void RootInformationView::OnAQIDetailButtonClicked(UIControl*, SliderInformationView*)
{
    if (!mCleaner && !mVentilationer)
        return;
    auto history = std::make_shared<AQIDetailView>();
    history->setDelegate(std::dynamic_pointer_cast<AQIDetailViewDelegate>(shared_from_this()));
    if (mCleaner)
        history->setCleaner(mCleaner);
    else
        history->setVentilation(mVentilationer);
    m_aqiView = history;
    if (!isBeingPresented())
        presentLater(history);
}

void RootInformationView::AQIViewBack()
{
    later([](RootInformationView* self) {
        if (self->m_aqiView && self->m_aqiView->presentingViewController())
            self->m_aqiView->dismissViewControllerAnimated(true);
        self->m_aqiView.reset();
    });
}

// ---- camera dust views -------------------------------------------------------------------------

void RootInformationView::OnPurifyDustCameraButtonClicked(UIControl*, SliderInformationView*)
{
    if (!mCleaner && !mCity)
        return;
    auto page = std::make_shared<PurifyDustView>();
    page->setDelegate(std::dynamic_pointer_cast<PurifyDustViewPageDelegate>(shared_from_this()));
    if (mCleaner)
        page->setShowDevice(mCleaner);
    else
        page->setShowCity(mCity);
    page->view()->setFrame(UIScreen::bounds());
    m_purifyDustviewPage = page;
    CurtainTransition::curtainRevealViewController(this, page, kCurtainStyle);
}

void RootInformationView::OnVentilationDustCameraButtonClicked(UIControl*, SliderInformationView*)
{
    if (!mVentilationer && !mCity)
        return;
    auto page = std::make_shared<PurifyDustView>();
    page->setDelegate(std::dynamic_pointer_cast<PurifyDustViewPageDelegate>(shared_from_this()));
    if (mVentilationer)
        page->setShowVentilation(mVentilationer);
    else
        page->setShowCity(mCity);
    page->view()->setFrame(UIScreen::bounds());
    m_purifyDustviewPage = page;
    CurtainTransition::curtainRevealViewController(this, page, kCurtainStyle);
}

void RootInformationView::backOfPurifyDustCameraView()
{
    // The page asks from inside its own button's action: it goes once that has returned.
    later([](RootInformationView* self) {
        const auto page = std::exchange(self->m_purifyDustviewPage, nullptr);
        if (page && page->presentingViewController())
            CurtainTransition::curtainCloseViewController(page.get(), kCurtainStyle);
    });
}

void RootInformationView::OnDustCameraButtonClicked(UIControl*, SliderInformationView*)
{
    if (!mDetector)
        return;
    // The registry makes no detector link in this system, so this stops here.
    const auto link = AppCoreData::sharedAppCoreData()->getPeripheralAndConnectWithBleSN(mDetector->SNString());
    if (!link)
        return;
    auto page = std::make_shared<DustVirCameraView>();
    page->setCurrentPeripheral(link);
    page->setDelegate(std::dynamic_pointer_cast<dustViewPageDelegate>(shared_from_this()));
    page->view()->setFrame(UIScreen::bounds());
    m_dustviewPage = page;
    CurtainTransition::curtainRevealViewController(this, page, kCurtainStyle);
}

void RootInformationView::backOfDustCameraView()
{
    later([](RootInformationView* self) {
        if (self->m_dustviewPage && self->m_dustviewPage->presentingViewController())
            CurtainTransition::curtainCloseViewController(self->m_dustviewPage.get(), kCurtainStyle);
    });
}

// ---- comparison and store ----------------------------------------------------------------------

void RootInformationView::OnPurifyAQIConstrastButtonClicked(UIControl*, SliderInformationView*)
{
    if (!mCleaner && !mVentilationer)
        return;
    auto page = std::make_shared<AQIContrastView>();
    if (mCleaner)
        page->setShowCleaner(mCleaner);
    else
        page->setShowVentilation(mVentilationer);
    m_aqiContrastPage = page;
    // The comparison is a landscape screen: once it is up, the device is turned (from
    // portrait, so that the value changes) to landscape.
    presentViewController(page, true, [] {
        UIDevice::currentDevice().setValueForKey(static_cast<int>(UIDeviceOrientation::Portrait), QStringLiteral("orientation"));
        UIDevice::currentDevice().setValueForKey(static_cast<int>(UIDeviceOrientation::LandscapeLeft), QStringLiteral("orientation"));
    });
}

void RootInformationView::OnVextoraStoreButtonClicked(UIControl*, SliderInformationView*)
{
    showVextoraSotreView();
}

void RootInformationView::handShownDeviceToOpenPages()
{
    // The comparison page is kept after it closed itself; only an open one follows.
    const auto contrast = m_aqiContrastPage && m_aqiContrastPage->presentingViewController() ? m_aqiContrastPage : nullptr;
    if (mCleaner) {
        if (m_purifyDustviewPage)
            m_purifyDustviewPage->setShowDevice(mCleaner);
        if (contrast)
            contrast->setShowCleaner(mCleaner);
    } else if (mVentilationer) {
        if (m_purifyDustviewPage)
            m_purifyDustviewPage->setShowVentilation(mVentilationer);
        if (contrast)
            contrast->setShowVentilation(mVentilationer);
    }
}
