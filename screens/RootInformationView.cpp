// The main screen's spine: life cycle, the shown model, page binding, the refresh, the
// timers, the title and the unread dot. The pads and the lower area live in the files named
// after them.
#include "screens/RootInformationView.h"

#include "screens/MMDrawerController.h"
#include "screens/MMDrawerGestureFilter.h"
#include "screens/UserFeedbackMgr.h"

#include "core/AppViewsManager.h"
#include "core/QNColorHelper.h"
#include "core/VextoraSystem.h"
#include "registry/AppCoreData.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/UIColor.h"

#include <cmath>

using namespace platform;

namespace {

// Short name for the shared placing-order manager, which supplies the page count, the model at
// each overall index and the translation between overall index and block/index.
std::shared_ptr<AppViewsPlacingOrderMgr> order()
{
    return AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr();
}

} // namespace

QColor RootInformationView::selectedButtonColour()
{
    // Light blue at 20% opacity.
    return UIColor::colorWithRGBA(39 / 255.0, 165 / 255.0, 249 / 255.0, 0.2);
}

QString RootInformationView::servicePhoneNumber()
{
    // Read from the settings key service/phone, falling back to the built-in number when the key
    // is unset.
    return Settings::string(QStringLiteral("service/phone"), QStringLiteral("400-000-1234"));
}

RootInformationView::RootInformationView() = default;

RootInformationView::~RootInformationView()
{
    // The lock timers run their completions when they go; nothing may redraw any more.
    m_tearingDown = true;
    // The flag is set before the resets, so that completions run by the lock timers, queued
    // later/afterSeconds tasks and the refresh and polling callbacks all see it and skip.
    for (auto* lock : {&mLockUIPowerButtonTimer, &mLockUIModButtonTimer, &mLockUIChildLockTimer, &mLockUIFanSliderExpTimer,
                       &mLockUICirculationModButtonTimer, &mLockUIHeaterSwitcherButtonTimer})
        lock->reset();
    for (const auto& timer : {m_cycleQueryRemoteNoticeTimer, m_refreshTimer, m_versionCycleStartTimer})
        if (timer)
            timer->stopTimer();
    cancelPreviousPerformRequests();
    if (cycleQueryDeviceRealtimeInfoTimer)
        cycleQueryDeviceRealtimeInfoTimer->invalidate();
    // A raw pointer is used because shared_from_this no longer works inside a destructor; the two
    // flags limit removal to the managers this screen actually joined.
    const QNListener* listener = static_cast<QNListener*>(this);
    if (m_listensToManagers) {
        AppViewsManager::sharedAppViewsManager()->removeDelegate(listener);
        RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->removeDelegate(listener);
    }
    if (m_listensToReachability)
        NetworkReachability::sharedNetworkReachability()->removeDelegate(listener);
}

// Requires the screen to be owned by a std::shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<QNListener> RootInformationView::asListener()
{
    return std::dynamic_pointer_cast<QNListener>(shared_from_this());
}

// Runs the task on the main queue later, and only if the screen still exists and is not being torn
// down.
void RootInformationView::later(std::function<void(RootInformationView*)> task)
{
    QPointer<RootInformationView> self(this);
    DispatchQueue::main()->async([self, task = std::move(task)] {
        if (self && !self->m_tearingDown)
            task(self.data());
    });
}

// Same guard as later, after a delay of the given number of seconds.
void RootInformationView::afterSeconds(double seconds, std::function<void(RootInformationView*)> task)
{
    QPointer<RootInformationView> self(this);
    DispatchQueue::main()->after(seconds, [self, task = std::move(task)] {
        if (self && !self->m_tearingDown)
            task(self.data());
    });
}

// ---- life cycle -----------------------------------------------------------------------------

void RootInformationView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    // setupLayout creates the views used below, such as the mask views, so it must come first.
    setupLayout();
    LocalizedLabelString();
    // asListener already needs shared_ptr ownership at this point.
    const auto listener = asListener();
    AppViewsManager::sharedAppViewsManager()->addDelegateInMainQueue(listener);
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->addDelegateInMainQueue(listener);
    // Tells the destructor that these two managers must be left.
    m_listensToManagers = true;
    // Polling starts only once a cleaner or ventilation unit is shown, so a timer left over from
    // before is dropped.
    if (cycleQueryDeviceRealtimeInfoTimer) {
        cycleQueryDeviceRealtimeInfoTimer->invalidate();
        cycleQueryDeviceRealtimeInfoTimer.reset();
    }
    mLastUserClickMod = kNoModePressed;
    mLastUserClickVentilationMod = kNoModePressed;
    mLastUserClickVentilationCirculMod = kNoCirculationPressed;
    // Fresh lock timers on every load; the destructor resets the same six.
    for (auto* lock : {&mLockUIPowerButtonTimer, &mLockUIModButtonTimer, &mLockUIChildLockTimer, &mLockUIFanSliderExpTimer,
                       &mLockUICirculationModButtonTimer, &mLockUIHeaterSwitcherButtonTimer})
        *lock = std::make_shared<VXLockTimer>();
    // Asking makes the feedback manager, which keeps the unread-reply count from then on.
    UserFeedbackMgr::sharedUserFeedbackMgr()->UnreadCount();
    m_isFanSliderTouching = false;
    m_isModeButtonTouching = false;
    m_isChildLockButtonTouching = false;
    m_isPowerButtonTouching = false;
    m_isCirculModeButtonTouching = false;
    m_isHeaterSwitcherButtonTouching = false;
    m_isUpdateActivityTimeout = false;
    m_DeviceOfflineMaskView->setHidden(true);
    m_FilterErrorMaskView->setHidden(true);
    m_TopMessageContentView->setHidden(true);
    m_isTopMessageViewAnimationRunning = false;
    showVentilationFanLevelValueInformation();

    QPointer<RootInformationView> self(this);
    // The notice download captures nothing from the screen, so unlike the refresh timer it needs
    // no guard.
    m_cycleQueryRemoteNoticeTimer = QNTimer::newTimer();
    m_cycleQueryRemoteNoticeTimer->startTimerTimingSecond(
        kNoticeDownloadSeconds, [] { RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->downloadNoticeList(); },
        true);
    m_refreshTimer = QNTimer::newTimer();
    m_refreshTimer->startTimerTimingSecond(
        kRefreshSeconds,
        [self] {
            if (self && !self->m_tearingDown)
                self->RefreshView();
        },
        true);
    checkAppUpdate();
}

void RootInformationView::viewDidLayoutSubviews()
{
    VXDBaseViewController::viewDidLayoutSubviews();
    // The pads and the pager are built once the first layout has placed the lower area.
    if (m_viewInitialised)
        return;
    // Set before InitView, so that the layout pass InitView itself triggers through layoutIfNeeded
    // returns early instead of building everything twice.
    m_viewInitialised = true;
    InitView();
    view()->layoutIfNeeded();
    RefreshView();
}

void RootInformationView::InitView()
{
    // The pager must exist before page 0 is bound, because the set* methods reload the current
    // pager page.
    CreateUpCycleScrollerView();
    ReloadPageDateSourceAtIndex(0);
    const QRectF r = m_CityWeatherView->bounds();
    // Parks each pad just above the weather view; bounds of 320×200 give a frame of (0, -200, 320,
    // 200), which matches the hidden flags set next.
    for (UIView* pad : {m_PurifierControlView.data(), m_VentilationControlView.data(), m_DetectorInfoView.data()}) {
        m_CityWeatherView->addSubview(pad);
        pad->setFrame(QRectF(r.x(), -r.height(), r.width(), r.height()));
    }
    view()->layoutIfNeeded();
    m_isCleanerControlPadHide = true;
    m_isVentilationControlPadHide = true;
    m_isDetectorInfoPadHide = true;
    CreateCircleWindPowerSlider();
    CreateVentilationCircleWindPowerSlider();
    m_VentilationAirVolumeUnitLabel->setHidden(true);
    isShareViewShowing = false;
    mIsControlPadOfflineMaskViewHide = true;
    mIsControlPadFilterErrMaskViewHide = true;
    mIsVentilationControlPadOfflineMaskViewHide = true;
    m_FilterLightErrorView->setHidden(true);
    m_VentFilterLightErrorView->setHidden(true);
}

void RootInformationView::LocalizedLabelString()
{
    m_NoCityAndDeviceTitle->setText(TZLocalizedString(QStringLiteral("没有城市或设备记录\n请点击右上角添加按钮添加")));
    m_LastBuildTimeTitleLabel->setText(TZLocalizedString(QStringLiteral("MainPage_WeatherPad_LastUpdateTime")));
    // The same four keys, in the same order, title both the purifier and the ventilation mode
    // labels; each label array must hold at least four entries.
    const char* modeKeys[] = {"MainPage_ControlPad_RunmodeAuto", "MainPage_ControlPad_RunmodeSleep",
                              "MainPage_ControlPad_RunmodeManual", "MainPage_ControlPad_RunmodeHighSleep"};
    for (int i = 0; i < 4; ++i) {
        m_ControlPadTableLabels[i]->setText(TZLocalizedString(QString::fromLatin1(modeKeys[i])));
        m_VentilationControlPadTableLabels[i]->setText(TZLocalizedString(QString::fromLatin1(modeKeys[i])));
    }
    m_WindSpeedUILable->setText(TZLocalizedString(QStringLiteral("MainPage_ControlPad_Windspeed")));
}

void RootInformationView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    m_isViewInTheForeground = true;
    // Before the first layout the pads do not exist yet, so the refresh waits for
    // viewDidLayoutSubviews.
    if (m_viewInitialised)
        RefreshView();
    if (!m_versionCycleStartTimer)
        m_versionCycleStartTimer = QNTimer::newTimer();
    QPointer<RootInformationView> self(this);
    // Cleared by the timer's callback or by cancelVersionCycleStart, whichever comes first.
    m_versionCycleStartPending = true;
    m_versionCycleStartTimer->startTimerTimingSecond(
        kVersionCycleDelaySeconds,
        [self] {
            if (self)
                self->m_versionCycleStartPending = false;
            AppCoreData::sharedAppCoreData()->startCycleUpdateDeviceVersino();
        },
        false);
    const auto reachability = NetworkReachability::sharedNetworkReachability();
    // Registered on each appearance and removed in viewWillDisappear; the flag tells the
    // destructor whether removal is still due.
    reachability->addDelegateInMainQueue(asListener());
    m_listensToReachability = true;
    reachability->startMonitorNetwork();
}

void RootInformationView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // A start still pending would run the version cycle while the screen is gone.
    cancelVersionCycleStart();
    AppCoreData::sharedAppCoreData()->stopCycleUpdateVersion();
    hideFilterLightErrorView();
    hideVentilationFilterLightErrorView();
    const auto reachability = NetworkReachability::sharedNetworkReachability();
    reachability->removeDelegate(static_cast<QNListener*>(this));
    m_listensToReachability = false;
    reachability->stopMonitorNetwork();
}

void RootInformationView::cancelVersionCycleStart()
{
    if (m_versionCycleStartTimer)
        m_versionCycleStartTimer->stopTimer();
    m_versionCycleStartPending = false;
}

void RootInformationView::AppDidEnterBackground()
{
    // Does the same as disappearing, apart from the network monitoring, and marks the screen as in
    // the background.
    cancelVersionCycleStart();
    AppCoreData::sharedAppCoreData()->stopCycleUpdateVersion();
    hideFilterLightErrorView();
    hideVentilationFilterLightErrorView();
    m_isViewInTheForeground = false;
}

void RootInformationView::AppWillEnterForeground()
{
    m_isViewInTheForeground = true;
    if (m_viewInitialised)
        RefreshView();
}

// ---- the shown model ----------------------------------------------------------------------------

void RootInformationView::setCleaner(const VXSuperCleanerPtr& cleaner)
{
    // A null model is stored but changes nothing else; a non-null one clears the other three, so
    // at most one model is set when a setter succeeds, which RefreshView's separate branches rely
    // on.
    mCleaner = cleaner;
    if (!cleaner)
        return;
    mCity.reset();
    mVentilationer.reset();
    mDetector.reset();
    setTitleString(cleaner->Name());
    UpdateControlPadofCleaner(cleaner);
    DeviceControlPadViewHide(false);
    VentilationControlPadViewHide(true);
    ReloadCurrentUpslider();
    // Realtime polling runs only for cleaners and ventilation units; setCity and setDetector stop
    // it.
    StartCircleQueryRealtimeInfo();
}

void RootInformationView::setVentilationer(const VXAirVentilationerPtr& ventilationer)
{
    mVentilationer = ventilationer;
    if (!ventilationer)
        return;
    mCity.reset();
    mCleaner.reset();
    mDetector.reset();
    setTitleString(ventilationer->Name());
    UpdateControlPadofVentilation(ventilationer);
    DeviceControlPadViewHide(true);
    VentilationControlPadViewHide(false);
    ReloadCurrentUpslider();
    StartCircleQueryRealtimeInfo();
}

void RootInformationView::setCity(const CityInfoPtr& city)
{
    mCity = city;
    if (!city)
        return;
    mCleaner.reset();
    mVentilationer.reset();
    mDetector.reset();
    setTitleString(city->Name());
    UpdateWeatherPadofCity(city);
    DeviceControlPadViewHide(true);
    VentilationControlPadViewHide(true);
    // A city page hides all three pads.
    DetectorInfoPadViewHide(true);
    ReloadCurrentUpslider();
    StopCircleQueryRealtimeInfo();
}

void RootInformationView::setDetector(const VXDustDetectorPtr& detector)
{
    mDetector = detector;
    if (!detector)
        return;
    mCleaner.reset();
    mCity.reset();
    mVentilationer.reset();
    setTitleString(detector->detectorName());
    UpdateInfoPadofDetector(detector);
    DetectorInfoPadViewHide(false);
    ReloadCurrentUpslider();
    // A connection attempt still waiting for another detector goes with its overlay.
    if (m_isUpdateActivityRunning)
        removeUpdateActivityView();
    StopCircleQueryRealtimeInfo();
}

void RootInformationView::setViewDelegate(const std::weak_ptr<RootInformationViewDelegate>& delegate)
{
    // Stored weakly; if the pager already exists it is pointed back at this screen, otherwise
    // CreateUpCycleScrollerView does that later.
    mViewDelegate = delegate;
    if (m_cyclescrollView) {
        m_cyclescrollView->setDelegate(this);
        m_cyclescrollView->setDataource(this);
    }
}

// ---- refresh and page binding ------------------------------------------------------------------

void RootInformationView::RefreshView()
{
    // Safe to call before the view exists; it then does nothing.
    if (!isViewLoaded())
        return;
    const int64_t pages = order()->TotalInfoDatasNumber();
    // With at least one page the pager and mask show, and the pad of whichever model is set gets
    // redrawn.
    if (pages >= 1) {
        if (m_cyclescrollView)
            m_cyclescrollView->setHidden(false);
        m_BlackMaskView->setHidden(false);
        bringNodeviceViewFront(false);
        ReloadCurrentUpslider();
        if (mCleaner) {
            setTitleString(mCleaner->Name());
            UpdateControlPadofCleaner(mCleaner);
        }
        if (mVentilationer) {
            setTitleString(mVentilationer->Name());
            UpdateControlPadofVentilation(mVentilationer);
        }
        if (mCity) {
            setTitleString(mCity->Name());
            UpdateWeatherPadofCity(mCity);
        }
        if (mDetector) {
            setTitleString(mDetector->detectorName());
            UpdateInfoPadofDetector(mDetector);
        }
    } else {
        if (m_cyclescrollView)
            m_cyclescrollView->setHidden(true);
        m_BlackMaskView->setHidden(true);
        bringNodeviceViewFront(true);
        // A literal empty string is non-null, so setTitleString accepts it and clears the title.
        setTitleString(QStringLiteral(""));
    }
    // The unread dot follows AppCoreData's count of unread messages on each refresh.
    if (AppCoreData::sharedAppCoreData()->numberNotReadMessages() >= 1)
        showBadgeOnMessageButton();
    else
        removeBadgeOnMessageButton();
}

void RootInformationView::ReloadPageDateSourceAtIndex(int64_t index)
{
    // Tries city, cleaner, ventilation unit and detector in that order and binds the first match;
    // a model matching none leaves the current one in place.
    const PageModel model = order()->infoAtIndex(index);
    if (auto city = pagemodel::city(model))
        setCity(city);
    else if (auto cleaner = pagemodel::cleaner(model))
        setCleaner(cleaner);
    else if (auto unit = pagemodel::ventilation(model))
        setVentilationer(unit);
    else if (auto detector = pagemodel::detector(model))
        setDetector(detector);
}

void RootInformationView::setScrollerViewToIndex(const PlaceOrderBlockIndex& blockIndex)
{
    // An index outside 0..count-1 hides the pager and mask and keeps the model that was shown.
    const int64_t index = order()->indexOfTotalblockTransFromBlockIndex(blockIndex);
    if (index < 0 || index >= order()->TotalInfoDatasNumber()) {
        if (m_cyclescrollView)
            m_cyclescrollView->setHidden(true);
        if (m_BlackMaskView)
            m_BlackMaskView->setHidden(true);
        return;
    }
    if (m_cyclescrollView) {
        m_cyclescrollView->setHidden(false);
        m_BlackMaskView->setHidden(false);
        // The current page is set before reloadData, so the reload builds its pages around the new
        // index.
        m_cyclescrollView->setCurrentPage(index);
        m_cyclescrollView->reloadData();
    }
    ReloadPageDateSourceAtIndex(index);
}

int32_t RootInformationView::getCurrentShowViewNum() const
{
    // Returns -1 while no pager exists.
    return m_cyclescrollView ? m_cyclescrollView->getCurPageNum() : -1;
}

SliderInformationView* RootInformationView::currentPage() const
{
    if (!m_cyclescrollView)
        return nullptr;
    // Null when the current page is not a SliderInformationView.
    return dynamic_cast<SliderInformationView*>(m_cyclescrollView->getCurView().get());
}

void RootInformationView::ReloadCurrentUpslider()
{
    if (!m_cyclescrollView)
        return;
    ReloadUpsliderViewDataAtIndex(currentPage(), m_cyclescrollView->currentPage());
}

void RootInformationView::ReloadUpsliderViewDataAtIndex(SliderInformationView* page, int64_t index)
{
    ReloadUpsliderViewWithData(page, order()->infoAtIndex(index));
}

void RootInformationView::ReloadUpsliderViewWithData(SliderInformationView* page, const PageModel& model)
{
    if (!page)
        return;
    page->setWeatherSource(model);
    // The mask behind the pager takes the page's background colour.
    m_BlackMaskView->setBackgroundColor(page->BackgroundViewColor());
    handShownDeviceToOpenPages();
}

void RootInformationView::CreateUpCycleScrollerView()
{
    // The old pager is cut off from this screen before removal, so it cannot call back into it
    // afterwards.
    if (m_cyclescrollView) {
        m_cyclescrollView->setDelegate(nullptr);
        m_cyclescrollView->setDataource(nullptr);
        m_cyclescrollView->removeFromSuperview();
        m_cyclescrollView = nullptr;
    }
    auto* pager = new XLCycleScrollView(m_UpScrollerContentView->bounds());
    m_cyclescrollView = pager;
    pager->setDelegate(this);
    m_UpScrollerContentView->addSubview(pager);
    pager->setDataource(this);
    m_UpScrollerContentView->bringSubviewToFront(pager);
}

void RootInformationView::setTitleString(const QString& title)
{
    // A null title is ignored, and so is any title when the label does not exist.
    if (title.isNull() || !m_TitleLabel)
        return;
    m_TitleLabel->setAdjustsFontSizeToFitWidth(true);
    m_TitleLabel->setText(title);
}

// ---- pager --------------------------------------------------------------------------------------

int64_t RootInformationView::numberOfPages()
{
    // Besides counting, this hides the pager and mask when there are no pages, so every pager
    // query also updates visibility.
    const int64_t pages = order()->TotalInfoDatasNumber();
    if (m_cyclescrollView)
        m_cyclescrollView->setHidden(pages < 1);
    if (m_BlackMaskView)
        m_BlackMaskView->setHidden(pages < 1);
    return pages;
}

std::shared_ptr<UIViewController> RootInformationView::pageAtIndex(int64_t index)
{
    // Returns null for an index at or past the page count, or when there is no pager.
    if (index >= numberOfPages() || !m_cyclescrollView)
        return nullptr;
    const QRectF frame = m_cyclescrollView->frame();
    auto page = std::make_shared<SliderInformationView>(frame.size());
    page->view()->setFrame(frame);
    // The page's delegate is this screen; the cast yields null if the screen is not a
    // SliderInformationViewDlegate.
    page->setDelegate(std::dynamic_pointer_cast<SliderInformationViewDlegate>(shared_from_this()));
    ReloadUpsliderViewDataAtIndex(page.get(), index);
    return page;
}

void RootInformationView::didClickPage(XLCycleScrollView*, int64_t) {}

void RootInformationView::didEndDecelerating(XLCycleScrollView* csView, int64_t index)
{
    // The selected day goes back to the first one on every page change.
    DaySelectIndex = 0;
    if (auto* page = csView ? dynamic_cast<SliderInformationView*>(csView->getCurView().get()) : nullptr) {
        ReloadUpsliderViewDataAtIndex(page, index);
        // Converts the overall index into block/index form and stores it as the default selection
        // in AppCoreData.
        const PlaceOrderBlockIndex place = order()->blockIndexTransFromTotalIndex(index);
        AppCoreData::sharedAppCoreData()->SetDefaultSelectedIndex(place.block, place.index);
    }
    // The model is rebound and a query sent even when the current page could not be resolved.
    ReloadPageDateSourceAtIndex(index);
    queryDeviceStateFromWeb();
}

// ---- realtime polling ---------------------------------------------------------------------------

void RootInformationView::StartCircleQueryRealtimeInfo()
{
    // Replaces any running poll, so repeated calls leave a single timer.
    if (cycleQueryDeviceRealtimeInfoTimer)
        cycleQueryDeviceRealtimeInfoTimer->invalidate();
    QPointer<RootInformationView> self(this);
    cycleQueryDeviceRealtimeInfoTimer = RunLoopTimer::schedule(kRealtimePollSeconds, true, [self] {
        if (self && !self->m_tearingDown)
            self->QueryRealTimeInfoPro();
    });
}

void RootInformationView::StopCircleQueryRealtimeInfo()
{
    if (cycleQueryDeviceRealtimeInfoTimer)
        cycleQueryDeviceRealtimeInfoTimer->invalidate();
    cycleQueryDeviceRealtimeInfoTimer.reset();
}

void RootInformationView::QueryRealTimeInfoPro()
{
    queryDeviceStateFromWeb();
}

void RootInformationView::queryDeviceStateFromWeb()
{
    // Without a live delegate nothing can send the query.
    const auto delegate = viewDelegate();
    if (!delegate)
        return;
    // Only cleaners and ventilation units are queried; a city or detector page sends nothing.
    std::shared_ptr<VXDevID> identity;
    if (mCleaner)
        identity = mCleaner->DeviceID();
    else if (mVentilationer)
        identity = mVentilationer->DeviceID();
    else
        return;
    if (identity)
        delegate->RootViewNeedUpdateRealtimeInfoAboutDeviceID(identity->devID());
}

// ---- menu, "+" and the unread dot --------------------------------------------------------------

void RootInformationView::OnNavLeftBtnClicked(UIControl*)
{
    // Without a drawer container above the screen there is nothing to open.
    if (const auto drawer = mm_drawerController(this))
        drawer->toggleDrawerSide(DrawerSideLeft, true, nullptr);
}

void RootInformationView::showBadgeOnMessageButton()
{
    // Removing first keeps repeated calls from stacking dots.
    removeBadgeOnMessageButton();
    if (!m_AddDeviceBtn)
        return;
    const float w = static_cast<float>(m_AddDeviceBtn->frameWidth());
    const float h = static_cast<float>(m_AddDeviceBtn->frameHeight());
    // For a 44×44 button the dot sits at x = ceil(22) + 3 = 25, y = ceil(4.4) = 5, 8×8 with radius
    // 4, which makes it a circle.
    auto* dot = new UIView(QRectF(std::ceil(w * 0.5f) + 3, std::ceil(h * 0.1f), 8, 8));
    dot->setCornerRadius(4);
    dot->setBackgroundColor(QNColorHelper::colorFromHexRGBA(QStringLiteral("0xe62c01ff")));
    // The dot lets taps through to the button beneath.
    dot->setUserInteractionEnabled(false);
    m_AddDeviceBtn->addSubview(dot);
    m_notReadMsgBadgeView = dot;
}

void RootInformationView::removeBadgeOnMessageButton()
{
    if (m_notReadMsgBadgeView)
        m_notReadMsgBadgeView->removeFromSuperview();
    m_notReadMsgBadgeView = nullptr;
}

// ---- views by number ----------------------------------------------------------------------------

namespace {

// Table numbers are 1-based: table 1 reads items[0], and 0 or anything above N yields null.
template <typename T, size_t N>
T* tableItem(const std::array<QPointer<T>, N>& items, int table)
{
    return table >= 1 && table <= static_cast<int>(N) ? items[table - 1].data() : nullptr;
}

// The mode buttons in layout order (Table1, Table2, Table3, Table5) carry the modes 0, 1, 3, 2.
int modeSlot(int mode)
{
    switch (mode) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 3:
        return 2;
    case 2:
        return 3;
    default:
        // Any other mode gives -1, which the callers turn into a null button.
        return -1;
    }
}

} // namespace

UIView* RootInformationView::TableContentView(int table) const
{
    return tableItem(m_TableContentViews, table);
}

UILabel* RootInformationView::TableWeekLabel(int table) const
{
    return tableItem(m_TableWeekLabels, table);
}

UILabel* RootInformationView::TableHighTemperture(int table) const
{
    return tableItem(m_TableHighTempertures, table);
}

UILabel* RootInformationView::TableLowTemperture(int table) const
{
    return tableItem(m_TableLowTempertures, table);
}

UIImageView* RootInformationView::TableWeatherImage(int table) const
{
    return tableItem(m_TableWeatherImages, table);
}

UIButton* RootInformationView::WeatherTableClickBtn(int table) const
{
    return tableItem(m_WeatherTableClickBtns, table);
}

UIButton* RootInformationView::ControlPadModeButton(int mode) const
{
    const int slot = modeSlot(mode);
    return slot < 0 ? nullptr : m_ControlPadTableButtons[slot].data();
}

UIButton* RootInformationView::VentilationControlPadModeButton(int mode) const
{
    const int slot = modeSlot(mode);
    return slot < 0 ? nullptr : m_VentilationControlPadTableButtons[slot].data();
}
