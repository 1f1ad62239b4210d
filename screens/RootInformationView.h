#pragma once
// The main screen: a horizontal pager with one page per followed city, ventilation unit,
// purifier and known dust detector (in the order of AppViewsPlacingOrderMgr), each drawn by a
// SliderInformationView; below it the lower area, which shows the weather pad of a city page
// or, slid over it, the purifier, ventilation or detector pad of the device on the page; a
// title, a menu button that opens the drawer and a "+" button with the unread-notice dot.
//
// The model of the page on screen (the shown model) is one of city(), cleaner(),
// ventilationer() and detector(); the others are empty. The screen does not follow the
// registry itself: its view delegate (the drawer list) listens to AppCoreData and calls
// RefreshView when the shown model changes or a device goes on or off line, and sends the
// realtime queries the screen asks for.
//
// Timers: while a purifier or ventilation unit is shown its state is asked for every 10 s;
// the screen refreshes every 15 s; the notice list is downloaded every 60 s; 6 s after the
// screen appears the registry's firmware-version cycle starts (leaving the screen or going
// to the background first cancels that start). A control the user changed on a pad ignores
// the device's reports for 3 s (purifier) or 8 s (ventilation unit); when that lock ends the
// screen redraws and asks the device for its state. A command that did not go out is held by
// no lock: the pad shows the device as its model has it at once.
//
// Made once (std::make_shared) by its owner and kept for the life of the application. Main
// thread: actions, timers and broadcasts all run there. The pads, the weather pad, the
// lower area, the "+" menu with its actions and the page buttons are parts of this class, in
// files of their own.

#include "screens/AQIContrastView.h"
#include "screens/AQIDetailView.h"
#include "screens/AppViewsPlacingOrderMgr.h"
#include "screens/SliderInformationView.h"

#include "setup/ImportDeviceListView.h"

#include "camera/DustVirCameraView.h"
#include "camera/PurifyDustView.h"

#include "controls/EFCircularSlider.h"
#include "controls/OrlFireView.h"
#include "controls/XLCycleScrollView.h"
#include "core/NetworkReachability.h"
#include "core/QNTimer.h"
#include "core/VXDBaseViewController.h"
#include "core/VXLockTimer.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIActivityOverlayView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <variant>

// What the main screen asks of its owner, the drawer list. Every operation is optional: the
// defaults do nothing.
class RootInformationViewDelegate {
public:
    virtual ~RootInformationViewDelegate() = default;
    // The "+" menu: the nearby-device list for a product kind (1 every kind, 1000 purifiers,
    // 1200 ventilation units), the add-city screen, the dust-detector list.
    virtual void PushBleDeviceListViewFront(int64_t productKind) {}
    virtual void PushAddcityViewFront() {}
    virtual void PushDustDetectorListViewFront() {}
    // The settings screen of a device, from its pad.
    virtual void PushSettingViewFrontForPurifyDevice(const VXSuperCleanerPtr& cleaner) {}
    virtual void PushSettingViewFrontForVentilationDevice(const VXAirVentilationerPtr& ventilationer) {}
    // A Bluetooth rescan without an alert (the detector pad).
    virtual void rootViewNeedRefreshBle() {}
    // Asks the device (24 hexadecimal digits) for its state over XMPP.
    virtual void RootViewNeedUpdateRealtimeInfoAboutDeviceID(const QString& deviceID) {}
    // The device-list import added devices.
    virtual void OnNewDeviceIDAddInApp() {}
};

class RootInformationView : public VXDBaseViewController,
                            public XLCycleScrollViewDatasource,
                            public XLCycleScrollViewDelegate,
                            public SliderInformationViewDlegate,
                            public RemotePushNoticeCommunicatMgrDelegate,
                            public NetworkReachabilityListener,
                            public AQIDetailViewDelegate,
                            public PurifyDustViewPageDelegate,
                            public dustViewPageDelegate,
                            public ImportDeviceListSuperContentView {
    Q_OBJECT

public:
    static constexpr double kRealtimePollSeconds = 10.0;
    static constexpr double kRefreshSeconds = 15.0;
    static constexpr double kNoticeDownloadSeconds = 60.0;
    static constexpr double kVersionCycleDelaySeconds = 6.0;
    static constexpr uint32_t kPurifierPadLockSeconds = 3;
    static constexpr uint32_t kVentilationPadLockSeconds = 8;
    static constexpr double kFireDelaySeconds = 0.3;
    static constexpr double kPadSlideOutSeconds = 0.4;
    static constexpr double kPadSlideInSeconds = 0.2;
    static constexpr double kAutoSleepFadeSeconds = 1.0;
    static constexpr double kFilterBlinkSeconds = 0.4;
    // The last-pressed mode bytes before any button was pressed.
    static constexpr int8_t kNoModePressed = static_cast<int8_t>(0x9D);
    static constexpr uint8_t kNoCirculationPressed = 0x9D;
    // Highlight of a pressed or chosen pad button (RGB 39, 165, 249 at alpha 0.2).
    static QColor selectedButtonColour();
    // The maker's service number as shown, in groups ("service/phone").
    static QString servicePhoneNumber();

    RootInformationView();
    ~RootInformationView() override;

    // ---- life cycle ------------------------------------------------------------------------
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void AppDidEnterBackground() override;
    void AppWillEnterForeground() override;
    // Builds the pager and the pads, once, after the first layout pass.
    void InitView();
    void LocalizedLabelString();
    // Whether InitView has run.
    bool isViewInitialised() const { return m_viewInitialised; }

    // ---- the shown model -------------------------------------------------------------------
    // Each makes its model the shown one (clearing the others), updates the title and the
    // pads and refills the page; a null model only clears its own field.
    void setCity(const CityInfoPtr& city);
    void setCleaner(const VXSuperCleanerPtr& cleaner);
    void setVentilationer(const VXAirVentilationerPtr& ventilationer);
    void setDetector(const VXDustDetectorPtr& detector);
    const CityInfoPtr& city() const { return mCity; }
    const VXSuperCleanerPtr& cleaner() const { return mCleaner; }
    const VXAirVentilationerPtr& ventilationer() const { return mVentilationer; }
    const VXDustDetectorPtr& detector() const { return mDetector; }

    std::shared_ptr<RootInformationViewDelegate> viewDelegate() const { return mViewDelegate.lock(); }
    // Kept weakly: the delegate owns the screen. Binds the pager when it exists.
    void setViewDelegate(const std::weak_ptr<RootInformationViewDelegate>& delegate);

    // ---- refresh and page binding ------------------------------------------------------------
    // Redraws the title, the page on screen, the pads and the unread dot.
    void RefreshView() override;
    // Makes the model of the page at the flat index the shown one; no model changes nothing.
    void ReloadPageDateSourceAtIndex(int64_t index);
    // Shows a page chosen outside the pager (the drawer list); an index that does not exist
    // hides the pager.
    void setScrollerViewToIndex(const PlaceOrderBlockIndex& blockIndex);
    // The page on screen; -1 without pages.
    int32_t getCurrentShowViewNum() const;
    void ReloadCurrentUpslider();
    void ReloadUpsliderViewDataAtIndex(SliderInformationView* page, int64_t index);
    void ReloadUpsliderViewWithData(SliderInformationView* page, const PageModel& model);
    void CreateUpCycleScrollerView();
    void setTitleString(const QString& title);

    // ---- pager -----------------------------------------------------------------------------
    int64_t numberOfPages() override;
    std::shared_ptr<platform::UIViewController> pageAtIndex(int64_t index) override;
    void didClickPage(XLCycleScrollView* csView, int64_t index) override;
    void didEndDecelerating(XLCycleScrollView* csView, int64_t index) override;

    // ---- realtime polling ------------------------------------------------------------------
    void StartCircleQueryRealtimeInfo();
    void StopCircleQueryRealtimeInfo();
    void QueryRealTimeInfoPro();
    // Asks the view delegate to query the shown purifier or ventilation unit now.
    void queryDeviceStateFromWeb();
    // Whether the firmware-version cycle is due to start (6 s after the screen appeared).
    bool isVersionCycleStartPending() const { return m_versionCycleStartPending; }
    bool isRealtimePollRunning() const { return cycleQueryDeviceRealtimeInfoTimer && cycleQueryDeviceRealtimeInfoTimer->isValid(); }

    // ---- menu button, "+" button and its dot ----------------------------------------------
    void OnNavLeftBtnClicked(platform::UIControl* sender);
    void showBadgeOnMessageButton();
    void removeBadgeOnMessageButton();
    platform::UIView* notReadMsgBadgeView() const { return m_notReadMsgBadgeView.data(); }
    // The 60 s notice download (the notice list pauses it while it is open).
    const std::shared_ptr<QNTimer>& cycleQueryRemoteNoticeTimer() const { return m_cycleQueryRemoteNoticeTimer; }

    // ---- the "+" menu and the screens it opens (RootInformationViewMenu.cpp) ---------------
    // The "+" button: the menu of six rows (add a city, add a purifier, the store, the notices
    // with the unread count, share, feedback with the unread replies). The menu shows one
    // badge only, the last row's that has one.
    void OnAddBtnClicked(platform::UIControl* sender);
    // Asks the view delegate for the add-city screen.
    void OnAddCityBtnClicked(platform::UIControl* sender);
    // The nearby-device list of every kind through the view delegate; an alert instead when
    // the phone has no Bluetooth LE.
    void OnAddDeviceBtnClicked(platform::UIControl* sender);
    void OnStoreButtonClicked(platform::UIControl* sender);
    // The notice list; the notice download pauses until it closes and then restarts with a
    // full interval.
    void OnCheckNoticeBtnClicked(platform::UIControl* sender);
    // The share sheet with a picture of the screen; nothing while a sheet is up.
    void OnShareTestButtonClicked(platform::UIControl* sender);
    void OnFeedbackButtonClicked(platform::UIControl* sender);
    // The pager area's tool buttons: the dust-detector list (or the Bluetooth alert), the
    // export screen (or an alert when nothing is followed), the import screen filled from the
    // clipboard's text (or an alert when it holds no device list).
    void OnAddDustDetectorBtnClicked(platform::UIControl* sender);
    void OnExportDeviceListButtonClicked(platform::UIControl* sender);
    void OnImportDeviceListButtonClicked(platform::UIControl* sender);
    // Presents the store page (queued on the main queue).
    void showVextoraSotreView();
    // After an import: the view delegate takes the new devices.
    void OnNewDeviceIDAddInApp() override;
    // Whether the phone's Bluetooth supports LE (until the central says otherwise, yes).
    static bool isBlueToothMoreThan40();
    // A picture of the whole window the screen is in; null without a window.
    QImage getScreenShort();
    // The picture taken for the last share, kept until the next share replaces it.
    static QImage lastShareScreenshot();
    // The share service's identifiers of the sheet's platforms, in the sheet's order.
    static QStringList sharePlatformNames();
    // The share service closed its sheet.
    void shareViewDidClose();

    // The application-update check: 7 s after the call the server is asked, and an offer
    // with a name, a text and an http(s) link is shown as an alert ("前往更新" opens the link).
    void checkAppUpdate();
    static constexpr double kUpdateCheckDelaySeconds = 7.0;

    // ---- activity overlay --------------------------------------------------------------------
    // An overlay with the text that times out after 10 s: it then shows the text of
    // "Feedback_WaittingTimeout" and goes 2 s later. Starting one removes the one up.
    void startUpdateActivityView(const QString& text);
    void updateActiveTimeOut();
    void removeUpdateActivityView();
    // Keeps the settings of the next overlay and shows it after the delay.
    void displayActivityViewWithText(const QString& text, bool bezelStyle, bool coverNavBar, bool netActive,
                                     uint64_t labelWidth, double delay);
    void displayActivityView();
    void changeActivityViewWithText(const QString& text);
    // Removes the overlay and cancels every delayed step still pending on the screen (the
    // timeout, a pending removal, a detector connection attempt).
    void removeActivityView();
    bool isUpdateActivityRunning() const { return m_isUpdateActivityRunning; }
    bool isUpdateActivityTimeout() const { return m_isUpdateActivityTimeout; }
    platform::UIActivityOverlayView* activityView() const { return m_activityView.data(); }
    static constexpr double kActivityTimeoutSeconds = 10.0;
    static constexpr double kActivityTimeoutNoticeSeconds = 2.0;

    // ---- network message bar -----------------------------------------------------------------
    // Slides in over 0.8 s (nothing while it shows or slides).
    void showTopMessageContentView();
    // Slides out over 0.4 s; while it slides the call is tried again 0.5 s later.
    void hideTopMessageContentView();
    bool isTopMessageViewAnimationRunning() const { return m_isTopMessageViewAnimationRunning; }
    platform::UIView* TopMessageContentView() const { return m_TopMessageContentView.data(); }
    platform::UILabel* TopMessageLabel() const { return m_TopMessageLabel.data(); }
    const std::shared_ptr<platform::NSLayoutConstraint>& TopMessageViewBottomConstraint() const { return m_TopMessageViewBottomConstraint; }
    static constexpr double kTopMessageShowSeconds = 0.8;
    static constexpr double kTopMessageHideSeconds = 0.4;
    static constexpr double kTopMessageRetrySeconds = 0.5;

    // ---- broadcasts ------------------------------------------------------------------------
    void downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>& notices) override;
    // No network shows the network message bar, any other state hides it.
    void reachableStateChangedNetWork(int32_t networkState, int32_t serverState) override;

    // ---- page buttons (RootInformationViewPageButtons.cpp) -----------------------------------
    // Every button does nothing without the model it needs on the page on screen.
    // The city's monitoring points in a list menu: the city average first, then the points.
    void ShowMonitorPointsListButton(platform::UIControl* sender, SliderInformationView* page) override;
    void OnAQIDetailButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    // The detector's camera dust view needs a detector link, which is never made here.
    void OnDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    // The camera dust views, presented with the curtain (style 0).
    void OnPurifyDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    void OnVentilationDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    // The outdoor/indoor comparison of the shown device, turned to landscape.
    void OnPurifyAQIConstrastButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    void OnVextoraStoreButtonClicked(platform::UIControl* sender, SliderInformationView* page) override;
    // A row of the monitoring-point list: 0 the city average, r the point r - 1; a row past
    // the points (the list changed meanwhile) is ignored. The choice is saved and the city
    // reloaded at once.
    void OnMonitorPointListSelected(int64_t row);
    // The delayed connection attempt of the detector pad; it also ends the overlay.
    void TryConnectBLEWithSN(const QString& bleSN);
    static constexpr double kDetectorConnectDelaySeconds = 2.0;
    // The close requests of the screens the page buttons open.
    void AQIViewBack() override;
    void backOfPurifyDustCameraView() override;
    void backOfDustCameraView() override;
    // The screens last opened from the page buttons (the history and the purifier camera
    // view are cleared when they close; the others are kept until the next open).
    const std::shared_ptr<AQIDetailView>& aqiView() const { return m_aqiView; }
    const std::shared_ptr<DustVirCameraView>& dustviewPage() const { return m_dustviewPage; }
    const std::shared_ptr<PurifyDustView>& purifyDustviewPage() const { return m_purifyDustviewPage; }
    const std::shared_ptr<AQIContrastView>& aqiContrastPage() const { return m_aqiContrastPage; }

    // ---- lower area ------------------------------------------------------------------------
    // Slide a pad out of sight (true) or over the weather pad (false); queued on the main queue.
    void DeviceControlPadViewHide(bool hide);
    void VentilationControlPadViewHide(bool hide);
    void DetectorInfoPadViewHide(bool hide);
    // Orders the empty-state view in front of (true) or behind the lower area.
    void bringNodeviceViewFront(bool front);
    // Fills the weather tables from the city (queued on the main queue).
    void UpdateWeatherPadofCity(const CityInfoPtr& city);
    // Highlights the weather day button with that tag (-1 or 0: none); queued.
    void SetWeatherTableColorSelect(int64_t tag);
    void UpdateInfoPadofDetector(const VXDustDetectorPtr& detector);
    bool isDetectorConnect() const { return mIsDetectorConnect; }
    void setIsDetectorConnect(bool connected);
    void showVentilationFanLevelValueInformation();
    void showVentilationAirVolumeValueInformation();
    void OnFanLevelAndAirVolumeSwitchButtonClicked(platform::UIControl* sender);
    void OnWeatherTableBtnClicked(platform::UIControl* sender);
    void OnWeatherTableBtnTouchDown(platform::UIControl* sender);
    void OnWeatherTableBtnTouchoutside(platform::UIControl* sender);
    // The end of every drawer pan or tap: pressed highlights are cleared.
    void ResetBtnViewClickedState();
    // The detector pad's connect button: ends the connection, or asks the drawer list for a
    // Bluetooth scan, shows the connecting overlay and tries to connect 2 s later. The button
    // shows what was asked for at once.
    void OnDetectorConnectButtonClicked(platform::UIControl* sender);
    int64_t daySelectIndex() const { return DaySelectIndex; }
    bool isCleanerControlPadHide() const { return m_isCleanerControlPadHide; }
    bool isVentilationControlPadHide() const { return m_isVentilationControlPadHide; }
    bool isDetectorInfoPadHide() const { return m_isDetectorInfoPadHide; }

    // ---- weather pad -----------------------------------------------------------------------
    // Table 0 gets the current weather (a WeatherParameters), a forecast day, or nothing.
    using WeatherTableRecord = std::variant<std::monostate, WeatherParametersPtr, WeatherForecastParamPtr>;
    void setTable0Weather(const WeatherTableRecord& record);
    void setTable1WeatherForecast(const WeatherForecastParamPtr& day);
    void setTable2WeatherForecast(const WeatherForecastParamPtr& day);
    void setTable3WeatherForecast(const WeatherForecastParamPtr& day);
    void setTable4WeatherForecast(const WeatherForecastParamPtr& day);
    void setTable5WeatherForecast(const WeatherForecastParamPtr& day);
    // Table 1 .. 5 by number.
    void setTableWeatherForecast(int table, const WeatherForecastParamPtr& day);
    static QString getWeekWithDate(const QDateTime& date);
    static QString compareTodayTomorrowDate(const QDateTime& date);
    // Null for a null pattern or date. "yyyy" is the calendar year.
    static QString getStringFormat(const QString& pattern, const QDateTime& date);
    static QString getWeatherDescriptionWithConditionCode(int32_t code);
    static QString getWindDirectionWithAngle(int32_t angle);
    static int32_t getWindLevelbySpeed(int32_t speed);
    // The update time of a report older than this shows red.
    static constexpr int64_t kStaleReportSeconds = 43200;
    const WeatherParametersPtr& lastTable0Weather() const { return mWeather; }

    // ---- purifier pad ----------------------------------------------------------------------
    void UpdateControlPadofCleaner(const VXSuperCleanerPtr& cleaner);
    void CreateCircleWindPowerSlider();
    void ControlPowerState(int32_t power);
    void updateDevicePowerViewforPower(int32_t power);
    void updateChildLockViewforLockState(int32_t lock);
    void updateWorkModeView(int32_t mode);
    void SetDeviceWorkModeTableColorSelect(int64_t mode);
    void updateFanSpeedSliderView(int64_t level);
    void addHighSpeedFireView();
    void removeHighSpeedFireView();
    void updateFilterStateViewForDevice(const VXSuperCleanerPtr& cleaner);
    void showFilterLightErrorViewWithFilter1State(int32_t filter1, int32_t filter2, int32_t filter3);
    void hideFilterLightErrorView();
    void hideFilterSeriousErrorMaskView();
    void showFilterErrorAlert(int32_t filter, int32_t state, std::function<void()> completion);
    static QString stringForFilterState(int32_t state);
    bool canCallServerPhone() const;
    void CallVextoraServerPhone();
    void toggleSwitcherPowerOn();
    void toggleSwitcherChildLock();
    // Actions.
    void onDevicePowerBtnClicked(platform::UIControl* sender);
    void OnChildLockButtonClicked(platform::UIControl* sender);
    void OnControlPadBtnTouchDown(platform::UIControl* sender);
    void OnControlPadBtnClicked(platform::UIControl* sender);
    void OnControlPadBtnTouchoutside(platform::UIControl* sender);
    void OnSettingViewClicked(platform::UIControl* sender);
    void OnFilterLightErrorButtonClicked(platform::UIControl* sender);
    void WindPowerSlideTouchDown(platform::UIControl* sender);
    void WindPowerSlideChanged(platform::UIControl* sender);
    void WindPowerSlideTouchUp(platform::UIControl* sender);
    // A touch the system took away: the press is over, nothing is sent.
    void WindPowerSlideTouchCancel(platform::UIControl* sender);

    // ---- ventilation pad -------------------------------------------------------------------
    void UpdateControlPadofVentilation(const VXAirVentilationerPtr& ventilationer);
    void CreateVentilationCircleWindPowerSlider();
    void ControlVentilationPowerState(int32_t power);
    void updateVentilationPowerViewforPower(int32_t power);
    void updateVentilationLockViewforLockState(int32_t lock);
    void updateVentilationHeaterViewforHeaterState(int32_t heater);
    void updateVentilationWorkModeView(int32_t mode);
    void SetVentilationWorkModeTableColorSelect(int64_t mode);
    void updateVentilationCirculationModeView(int32_t mode);
    void SetVentilationCirculationModeTableColorSelect(int64_t mode);
    void updateVentilationFanSpeedSliderView(int64_t level);
    void ventilationFanlevelValue(int64_t level);
    void addVentilationHighSpeedFireView();
    void removeVentilationHighSpeedFireView();
    void updateFilterStateViewForVentilation(const VXAirVentilationerPtr& ventilationer);
    void showVentFilterLightErrorViewWithFilter1State(int32_t filter1, int32_t filter2, int32_t filter3);
    void hideVentilationFilterLightErrorView();
    void showVentFilterErrorAlert(int32_t filter, int32_t state, std::function<void()> completion);
    void toggleVentilationSwitcherPowerOn();
    void toggleSwitcherVentilationLock();
    void toggleVentilationSwitcherHeater();
    // Actions.
    void onVentilationPowerBtnClicked(platform::UIControl* sender);
    void OnVentilationLockButtonClicked(platform::UIControl* sender);
    void OnHeaterSwitchButtonClicked(platform::UIControl* sender);
    void OnVentilationControlPadBtnTouchDown(platform::UIControl* sender);
    void OnVentilationWorkModeBtnClicked(platform::UIControl* sender);
    void OnVentilationControlPadBtnTouchoutside(platform::UIControl* sender);
    void OnVentilationCirculationBtnTouchDown(platform::UIControl* sender);
    void OnVentilationCirculationBtnClicked(platform::UIControl* sender);
    void OnVentilationCirculationBtnTouchOutside(platform::UIControl* sender);
    void OnVentilationSettingViewClicked(platform::UIControl* sender);
    void OnVentilationFilterLightErrorButtonClicked(platform::UIControl* sender);
    void VentilationWindPowerSlideTouchDown(platform::UIControl* sender);
    void VentilationWindPowerSlideChanged(platform::UIControl* sender);
    void VentilationWindPowerSlideTouchUp(platform::UIControl* sender);
    void VentilationWindPowerSlideTouchCancel(platform::UIControl* sender);

    // ---- pad state (tests and the other parts of the screen) ---------------------------------
    bool isViewInTheForeground() const { return m_isViewInTheForeground; }
    bool isFanSliderTouching() const { return m_isFanSliderTouching; }
    bool isModeButtonTouching() const { return m_isModeButtonTouching; }
    int8_t lastUserClickMod() const { return mLastUserClickMod; }
    int8_t lastUserClickVentilationMod() const { return mLastUserClickVentilationMod; }
    uint8_t lastUserClickVentilationCirculMod() const { return mLastUserClickVentilationCirculMod; }
    bool isFilterErrorAnimationRunning() const { return m_isFilterErrorAnimationRunning; }
    // The high-speed effect of each pad: the purifier pad's and the ventilation pad's.
    OrlFireView* fireview() const { return m_fireview.data(); }
    OrlFireView* ventilationFireview() const { return m_ventilationFireview.data(); }
    EFCircularSlider* WindPowerCircularSlider() const { return m_WindPowerCircularSlider.data(); }
    EFCircularSlider* VentilationWindPowerCircularSlider() const { return m_VentilationWindPowerCircularSlider.data(); }
    const std::shared_ptr<VXLockTimer>& lockUIPowerButtonTimer() const { return mLockUIPowerButtonTimer; }
    const std::shared_ptr<VXLockTimer>& lockUIModButtonTimer() const { return mLockUIModButtonTimer; }
    const std::shared_ptr<VXLockTimer>& lockUIChildLockTimer() const { return mLockUIChildLockTimer; }
    const std::shared_ptr<VXLockTimer>& lockUIFanSliderExpTimer() const { return mLockUIFanSliderExpTimer; }
    const std::shared_ptr<VXLockTimer>& lockUICirculationModButtonTimer() const { return mLockUICirculationModButtonTimer; }
    const std::shared_ptr<VXLockTimer>& lockUIHeaterSwitcherButtonTimer() const { return mLockUIHeaterSwitcherButtonTimer; }
    // The page controller on screen.
    SliderInformationView* currentPage() const;
    XLCycleScrollView* cyclescrollView() const { return m_cyclescrollView.data(); }

    // ---- the screen's views ----------------------------------------------------------------
    platform::UILabel* TitleLabel() const { return m_TitleLabel.data(); }
    platform::UIButton* MenuButton() const { return m_MenuButton.data(); }
    platform::UIButton* AddDeviceBtn() const { return m_AddDeviceBtn.data(); }
    platform::UILabel* NoCityAndDeviceTitle() const { return m_NoCityAndDeviceTitle.data(); }
    platform::UIView* UpScrollerContentView() const { return m_UpScrollerContentView.data(); }
    platform::UIView* BlackMaskView() const { return m_BlackMaskView.data(); }
    platform::UIView* NavigationView() const { return m_NavigationView.data(); }
    platform::UIImageView* ShadowImageBettowUpAndBottom() const { return m_ShadowImageBettowUpAndBottom.data(); }
    platform::UIView* NotifyForNoDeviceView() const { return m_NotifyForNoDeviceView.data(); }
    platform::UIView* CityWeatherView() const { return m_CityWeatherView.data(); }
    // Weather pad.
    platform::UILabel* TodayWeekLabel() const { return m_TodayWeekLabel.data(); }
    platform::UILabel* TodayDateLabel() const { return m_TodayDateLabel.data(); }
    platform::UILabel* LastBuildTimeLabel() const { return m_LastBuildTimeLabel.data(); }
    platform::UILabel* LastBuildTimeTitleLabel() const { return m_LastBuildTimeTitleLabel.data(); }
    platform::UILabel* TodayTemperatureLabel() const { return m_TodayTemperatureLabel.data(); }
    platform::UIImageView* TodayWeatherImage() const { return m_TodayWeatherImage.data(); }
    platform::UILabel* TodayWeatherDescriptionLabel() const { return m_TodayWeatherDescriptionLabel.data(); }
    platform::UILabel* HeightTemperatureLabel() const { return m_HeightTemperatureLabel.data(); }
    platform::UILabel* LowTemperatureLabel() const { return m_LowTemperatureLabel.data(); }
    platform::UILabel* SunRiseTimeLabel() const { return m_SunRiseTimeLabel.data(); }
    platform::UILabel* SunSetTimeLabel() const { return m_SunSetTimeLabel.data(); }
    platform::UILabel* TodayHumidifyLabel() const { return m_TodayHumidifyLabel.data(); }
    platform::UILabel* TodayWindMsgLabel() const { return m_TodayWindMsgLabel.data(); }
    platform::UILabel* TodayWindLevelLabel() const { return m_TodayWindLevelLabel.data(); }
    platform::UIButton* WeatherToday_ClickBtn() const { return m_WeatherToday_ClickBtn.data(); }
    platform::UIView* LeftWeatherPreInfoContentView() const { return m_LeftWeatherPreInfoContentView.data(); }
    // Table 1 .. 5.
    platform::UIView* TableContentView(int table) const;
    platform::UILabel* TableWeekLabel(int table) const;
    platform::UILabel* TableHighTemperture(int table) const;
    platform::UILabel* TableLowTemperture(int table) const;
    platform::UIImageView* TableWeatherImage(int table) const;
    platform::UIButton* WeatherTableClickBtn(int table) const;
    // Purifier pad.
    platform::UIView* PurifierControlView() const { return m_PurifierControlView.data(); }
    platform::UIView* DeviceOfflineMaskView() const { return m_DeviceOfflineMaskView.data(); }
    platform::UIView* FilterErrorMaskView() const { return m_FilterErrorMaskView.data(); }
    platform::UILabel* FilterErrorMaskLabel() const { return m_FilterErrorMaskLabel.data(); }
    platform::UIImageView* AutoSleepModeImage() const { return m_AutoSleepModeImage.data(); }
    platform::UIView* FilterLightErrorView() const { return m_FilterLightErrorView.data(); }
    platform::UIButton* FilterLightErrorButton() const { return m_FilterLightErrorButton.data(); }
    platform::UIImageView* Filter1LightErrorImage() const { return m_FilterLightImages[0].data(); }
    platform::UIImageView* Filter2LightErrorImage() const { return m_FilterLightImages[1].data(); }
    platform::UIImageView* Filter3LightErrorImage() const { return m_FilterLightImages[2].data(); }
    platform::UIImageView* FilterBoxLightErrorImage() const { return m_FilterLightImages[3].data(); }
    platform::UIButton* DevicePowerButton() const { return m_DevicePowerButton.data(); }
    platform::UIButton* ChildLockButton() const { return m_ChildLockButton.data(); }
    platform::UIButton* SettingButton() const { return m_SettingButton.data(); }
    platform::UILabel* FanLevelLabel() const { return m_FanLevelLabel.data(); }
    platform::UIView* CircleSliderContentView() const { return m_CircleSliderContentView.data(); }
    platform::UILabel* DeviceHumidifyLabel() const { return m_DeviceHumidifyLabel.data(); }
    platform::UILabel* DeviceTemputerLabel() const { return m_DeviceTemputerLabel.data(); }
    // Mode buttons by run mode (0 auto, 1 sleep, 3 manual, 2 high speed).
    platform::UIButton* ControlPadModeButton(int mode) const;
    platform::UIView* ControlPadTable1View() const { return m_ControlPadTableViews[0].data(); }
    platform::UIView* ControlPadTable2View() const { return m_ControlPadTableViews[1].data(); }
    platform::UIView* ControlPadTable3View() const { return m_ControlPadTableViews[2].data(); }
    platform::UIView* ControlPadTable5View() const { return m_ControlPadTableViews[3].data(); }
    platform::UIButton* ControlPadTable1ClickBtn() const { return m_ControlPadTableButtons[0].data(); }
    platform::UIButton* ControlPadTable2ClickBtn() const { return m_ControlPadTableButtons[1].data(); }
    platform::UIButton* ControlPadTable3ClickBtn() const { return m_ControlPadTableButtons[2].data(); }
    platform::UIButton* ControlPadTable5ClickBtn() const { return m_ControlPadTableButtons[3].data(); }
    platform::UILabel* ControlPadTable1Label() const { return m_ControlPadTableLabels[0].data(); }
    platform::UILabel* ControlPadTable2Label() const { return m_ControlPadTableLabels[1].data(); }
    platform::UILabel* ControlPadTable3Label() const { return m_ControlPadTableLabels[2].data(); }
    platform::UILabel* ControlPadTable5Label() const { return m_ControlPadTableLabels[3].data(); }
    platform::UILabel* WindSpeedUILable() const { return m_WindSpeedUILable.data(); }
    platform::UIView* controlPadFanPad() const { return m_controlPadFanPad.data(); }
    // Ventilation pad.
    platform::UIView* VentilationControlView() const { return m_VentilationControlView.data(); }
    platform::UIView* VentilationOfflineMaskView() const { return m_VentilationOfflineMaskView.data(); }
    platform::UIImageView* VentilationAutoSleepModeImage() const { return m_VentilationAutoSleepModeImage.data(); }
    platform::UIButton* VentilationPowerButton() const { return m_VentilationPowerButton.data(); }
    platform::UIButton* VentilationLockButton() const { return m_VentilationLockButton.data(); }
    platform::UIButton* VentilationHeaterButton() const { return m_VentilationHeaterButton.data(); }
    platform::UIButton* VentilationSettingButton() const { return m_VentilationSettingButton.data(); }
    platform::UILabel* VentilationFanLevelLabel() const { return m_VentilationFanLevelLabel.data(); }
    platform::UILabel* VentilationAirVolumeLabel() const { return m_VentilationAirVolumeLabel.data(); }
    platform::UILabel* VentilationAirVolumeUnitLabel() const { return m_VentilationAirVolumeUnitLabel.data(); }
    platform::UIButton* FanLevelAndAirVolumeSwitchButton() const { return m_FanLevelAndAirVolumeSwitchButton.data(); }
    platform::UIView* VentilationCircleSliderContentView() const { return m_VentilationCircleSliderContentView.data(); }
    platform::UIView* VentFilterLightErrorView() const { return m_VentFilterLightErrorView.data(); }
    platform::UIButton* VentFilterLightErrorButton() const { return m_VentFilterLightErrorButton.data(); }
    platform::UIImageView* VentFilter1LightErrorImage() const { return m_VentFilterLightImages[0].data(); }
    platform::UIImageView* VentFilter2LightErrorImage() const { return m_VentFilterLightImages[1].data(); }
    platform::UIImageView* VentFilter3LightErrorImage() const { return m_VentFilterLightImages[2].data(); }
    platform::UIImageView* VentFilterBoxLightErrorImage() const { return m_VentFilterLightImages[3].data(); }
    platform::UIButton* VentilationControlPadModeButton(int mode) const;
    platform::UIButton* VentilationControlPadTable1ClickBtn() const { return m_VentilationControlPadTableButtons[0].data(); }
    platform::UIButton* VentilationControlPadTable2ClickBtn() const { return m_VentilationControlPadTableButtons[1].data(); }
    platform::UIButton* VentilationControlPadTable3ClickBtn() const { return m_VentilationControlPadTableButtons[2].data(); }
    platform::UIButton* VentilationControlPadTable5ClickBtn() const { return m_VentilationControlPadTableButtons[3].data(); }
    platform::UILabel* VentilationControlPadTableLabel(int index) const { return m_VentilationControlPadTableLabels[index].data(); }
    platform::UILabel* VentilationWindSpeedUILable() const { return m_VentilationWindSpeedUILable.data(); }
    platform::UIView* VentilationcontrolPadFanPad() const { return m_VentilationcontrolPadFanPad.data(); }
    // Circulation buttons 1 .. 3 (tags 0, 1, 2).
    platform::UIButton* VentilationCirculModClickBtn(int index) const { return m_VentilationCirculModButtons[index - 1].data(); }
    platform::UIView* VentilationCirculModView(int index) const { return m_VentilationCirculModViews[index - 1].data(); }
    platform::UILabel* VentilationCirculModLabel(int index) const { return m_VentilationCirculModLabels[index - 1].data(); }
    // Detector pad.
    platform::UIView* DetectorInfoView() const { return m_DetectorInfoView.data(); }
    platform::UILabel* DetectorNameLabel() const { return m_DetectorNameLabel.data(); }
    platform::UILabel* DetectorManufactNameLabel() const { return m_DetectorManufactNameLabel.data(); }
    platform::UIButton* DetectorConnectButton() const { return m_DetectorConnectButton.data(); }
    // The pager area's tool buttons: add a dust detector, export and import the device list.
    platform::UIButton* AddDustDetectorButton() const { return m_AddDustDetectorButton.data(); }
    platform::UIButton* ExportDeviceListButton() const { return m_ExportDeviceListButton.data(); }
    platform::UIButton* ImportDeviceListButton() const { return m_ImportDeviceListButton.data(); }

private:
    // ---- layout, made in one place -------------------------------------------------------
    void setupLayout();
    void setupNavigation(platform::UIView* root);
    void setupWeatherPad(platform::UIView* area);
    void setupEmptyState(platform::UIView* root);
    void setupPurifierPad();
    void setupVentilationPad();
    void setupDetectorPad();
    void setupTopMessageBar();
    void setupToolButtons();
    // A ring in a content view, with the given targets.
    EFCircularSlider* makeRing(platform::UIView* content, std::function<void(platform::UIControl*)> down,
                               std::function<void(platform::UIControl*)> changed, std::function<void(platform::UIControl*)> up,
                               std::function<void(platform::UIControl*)> cancel);

    // ---- helpers -------------------------------------------------------------------------
    // Runs on the main queue after this call returns, while the screen exists.
    void later(std::function<void(RootInformationView*)> task);
    void afterSeconds(double seconds, std::function<void(RootInformationView*)> task);
    // Locks a pad control; with `refresh` its end redraws the screen and queries the device.
    void lockControl(const std::shared_ptr<VXLockTimer>& lock, uint32_t seconds, bool refresh);
    // After a pad action handed its command to the shown device's model: true when it went
    // out. Otherwise nothing reached the device, so the pad holds nothing for it: the locks of
    // the controls the action changed on screen end now without their refresh, and after the
    // current call (the touch flags down) the pad is drawn again from the model; the caller
    // starts no lock.
    bool padCommandWentOut(const VXDeviceModel* device, std::initializer_list<std::shared_ptr<VXLockTimer>> shownControls);
    void slidePad(platform::UIView* pad, bool hide, bool& hiddenFlag);
    void setButtonImages(platform::UIButton* button, const QString& image);
    void highlightButtons(const QList<QPointer<platform::UIButton>>& buttons, int64_t selected, bool powered);
    void fadeOutAutoSleepImage(platform::UIImageView* image);
    void startFilterBlink(const std::array<QPointer<platform::UIImageView>, 4>& lights);
    void stopFilterBlink(const std::array<QPointer<platform::UIImageView>, 4>& lights);
    // Shows the alerts of the non-zero filter states one after another.
    void chainFilterAlerts(int32_t s1, int32_t s2, int32_t s3, bool ventilation);
    platform::NSAttributedString filterAlertMessage(int32_t filter, int32_t state) const;
    // Puts a high-speed effect under the ring into the pad's slot, unless the slot holds one.
    static void addFireView(QPointer<OrlFireView>& slot, platform::UIView* content, EFCircularSlider* ring);
    static void removeFireView(QPointer<OrlFireView>& slot);
    void drawTable0Weather(const WeatherParametersPtr& weather);
    void drawTable0Forecast(const WeatherForecastParamPtr& day);
    void drawTable0Empty();
    std::shared_ptr<QNListener> asListener();
    void cancelVersionCycleStart();
    // The Bluetooth LE alert of the add actions.
    void showCannotSearchDeviceAlert();
    // An alert with one "OK" button on this screen.
    void showPlainAlert(const QString& titleKey, const QString& messageKey);
    // Presents from a task queued on the main queue, while the screen exists.
    void presentLater(const std::shared_ptr<platform::UIViewController>& screen);
    // The delayed steps that removeActivityView cancels.
    void performAfterDelay(double seconds, std::function<void(RootInformationView*)> call);
    void cancelPreviousPerformRequests();
    // The shown model handed to an open camera dust page and comparison page.
    void handShownDeviceToOpenPages();

    // ---- the shown model ------------------------------------------------------------------
    VXSuperCleanerPtr mCleaner;
    CityInfoPtr mCity;
    VXDustDetectorPtr mDetector;
    VXAirVentilationerPtr mVentilationer;
    std::weak_ptr<RootInformationViewDelegate> mViewDelegate;
    bool m_viewInitialised = false;
    bool m_tearingDown = false;
    bool m_listensToManagers = false;
    bool m_listensToReachability = false;
    int64_t DaySelectIndex = 0;

    // ---- timers ---------------------------------------------------------------------------
    platform::RunLoopTimerPtr cycleQueryDeviceRealtimeInfoTimer;
    std::shared_ptr<QNTimer> m_cycleQueryRemoteNoticeTimer;
    std::shared_ptr<QNTimer> m_refreshTimer;
    std::shared_ptr<QNTimer> m_versionCycleStartTimer;
    bool m_versionCycleStartPending = false;

    // ---- pads' state ----------------------------------------------------------------------
    WeatherParametersPtr mWeather;
    std::array<WeatherForecastParamPtr, 5> mTableWeatherForecast;
    bool m_isViewInTheForeground = false;
    bool m_isCleanerControlPadHide = true;
    bool m_isVentilationControlPadHide = true;
    bool m_isDetectorInfoPadHide = true;
    bool mIsDetectorConnect = false;
    bool m_isFilterErrorAnimationRunning = false;
    bool mIsControlPadOfflineMaskViewHide = true;
    bool mIsControlPadFilterErrMaskViewHide = true;
    bool mIsVentilationControlPadOfflineMaskViewHide = true;
    bool m_isUpdateActivityRunning = false;
    bool m_isUpdateActivityTimeout = false;
    bool useBezelStyle = false;
    bool coverNavBar = false;
    bool useNetworkActivity = false;
    QString labelText1;
    QString labelText2;
    uint64_t labelWidth = 0;
    QPointer<platform::UIActivityOverlayView> m_activityView;
    QHash<uint64_t, platform::RunLoopTimerPtr> m_delayedPerforms;
    uint64_t m_lastDelayedPerform = 0;
    bool m_isTopMessageViewAnimationRunning = false;
    std::shared_ptr<AQIDetailView> m_aqiView;
    std::shared_ptr<DustVirCameraView> m_dustviewPage;
    std::shared_ptr<PurifyDustView> m_purifyDustviewPage;
    std::shared_ptr<AQIContrastView> m_aqiContrastPage;
    std::shared_ptr<VXLockTimer> mLockUIPowerButtonTimer;
    std::shared_ptr<VXLockTimer> mLockUIModButtonTimer;
    std::shared_ptr<VXLockTimer> mLockUIChildLockTimer;
    std::shared_ptr<VXLockTimer> mLockUIFanSliderExpTimer;
    std::shared_ptr<VXLockTimer> mLockUICirculationModButtonTimer;
    std::shared_ptr<VXLockTimer> mLockUIHeaterSwitcherButtonTimer;
    bool m_isFanSliderTouching = false;
    bool m_isModeButtonTouching = false;
    bool m_isChildLockButtonTouching = false;
    bool m_isPowerButtonTouching = false;
    bool m_isCirculModeButtonTouching = false;
    bool m_isHeaterSwitcherButtonTouching = false;
    int8_t mLastUserClickMod = kNoModePressed;
    int8_t mLastUserClickVentilationMod = kNoModePressed;
    uint8_t mLastUserClickVentilationCirculMod = kNoCirculationPressed;

    // ---- views ----------------------------------------------------------------------------
    QPointer<XLCycleScrollView> m_cyclescrollView;
    QPointer<EFCircularSlider> m_WindPowerCircularSlider;
    QPointer<EFCircularSlider> m_VentilationWindPowerCircularSlider;
    // One per pad: the other pad's effect neither blocks nor takes away a pad's own.
    QPointer<OrlFireView> m_fireview;
    QPointer<OrlFireView> m_ventilationFireview;
    QPointer<platform::UIView> m_notReadMsgBadgeView;

    QPointer<platform::UILabel> m_TitleLabel;
    QPointer<platform::UIButton> m_MenuButton;
    QPointer<platform::UIButton> m_AddDeviceBtn;
    QPointer<platform::UILabel> m_NoCityAndDeviceTitle;
    QPointer<platform::UIView> m_UpScrollerContentView;
    QPointer<platform::UIView> m_BlackMaskView;
    QPointer<platform::UIView> m_NavigationView;
    QPointer<platform::UIImageView> m_ShadowImageBettowUpAndBottom;
    QPointer<platform::UIView> m_NotifyForNoDeviceView;
    QPointer<platform::UIView> m_CityWeatherView;

    QPointer<platform::UILabel> m_TodayWeekLabel;
    QPointer<platform::UILabel> m_TodayDateLabel;
    QPointer<platform::UILabel> m_LastBuildTimeLabel;
    QPointer<platform::UILabel> m_LastBuildTimeTitleLabel;
    QPointer<platform::UILabel> m_TodayTemperatureLabel;
    QPointer<platform::UIImageView> m_TodayWeatherImage;
    QPointer<platform::UILabel> m_TodayWeatherDescriptionLabel;
    QPointer<platform::UILabel> m_HeightTemperatureLabel;
    QPointer<platform::UILabel> m_LowTemperatureLabel;
    QPointer<platform::UILabel> m_SunRiseTimeLabel;
    QPointer<platform::UILabel> m_SunSetTimeLabel;
    QPointer<platform::UILabel> m_TodayHumidifyLabel;
    QPointer<platform::UILabel> m_TodayWindMsgLabel;
    QPointer<platform::UILabel> m_TodayWindLevelLabel;
    QPointer<platform::UIButton> m_WeatherToday_ClickBtn;
    QPointer<platform::UIView> m_LeftWeatherPreInfoContentView;
    std::array<QPointer<platform::UIView>, 5> m_TableContentViews;
    std::array<QPointer<platform::UILabel>, 5> m_TableWeekLabels;
    std::array<QPointer<platform::UILabel>, 5> m_TableHighTempertures;
    std::array<QPointer<platform::UILabel>, 5> m_TableLowTempertures;
    std::array<QPointer<platform::UIImageView>, 5> m_TableWeatherImages;
    std::array<QPointer<platform::UIButton>, 5> m_WeatherTableClickBtns;

    QPointer<platform::UIView> m_PurifierControlView;
    QPointer<platform::UIView> m_DeviceOfflineMaskView;
    QPointer<platform::UIView> m_FilterErrorMaskView;
    QPointer<platform::UILabel> m_FilterErrorMaskLabel;
    QPointer<platform::UIImageView> m_AutoSleepModeImage;
    QPointer<platform::UIView> m_FilterLightErrorView;
    QPointer<platform::UIButton> m_FilterLightErrorButton;
    std::array<QPointer<platform::UIImageView>, 4> m_FilterLightImages;
    QPointer<platform::UIButton> m_DevicePowerButton;
    QPointer<platform::UIButton> m_ChildLockButton;
    QPointer<platform::UIButton> m_SettingButton;
    QPointer<platform::UILabel> m_FanLevelLabel;
    QPointer<platform::UIView> m_CircleSliderContentView;
    QPointer<platform::UILabel> m_DeviceHumidifyLabel;
    QPointer<platform::UILabel> m_DeviceTemputerLabel;
    // In the order Table1, Table2, Table3, Table5 (tags 0, 1, 3, 2).
    std::array<QPointer<platform::UIView>, 4> m_ControlPadTableViews;
    std::array<QPointer<platform::UIButton>, 4> m_ControlPadTableButtons;
    std::array<QPointer<platform::UILabel>, 4> m_ControlPadTableLabels;
    QPointer<platform::UILabel> m_WindSpeedUILable;
    QPointer<platform::UIView> m_controlPadFanPad;

    QPointer<platform::UIView> m_VentilationControlView;
    QPointer<platform::UIView> m_VentilationOfflineMaskView;
    QPointer<platform::UIImageView> m_VentilationAutoSleepModeImage;
    QPointer<platform::UIButton> m_VentilationPowerButton;
    QPointer<platform::UIButton> m_VentilationLockButton;
    QPointer<platform::UIButton> m_VentilationHeaterButton;
    QPointer<platform::UIButton> m_VentilationSettingButton;
    QPointer<platform::UILabel> m_VentilationFanLevelLabel;
    QPointer<platform::UILabel> m_VentilationAirVolumeLabel;
    QPointer<platform::UILabel> m_VentilationAirVolumeUnitLabel;
    QPointer<platform::UIButton> m_FanLevelAndAirVolumeSwitchButton;
    QPointer<platform::UIView> m_VentilationCircleSliderContentView;
    QPointer<platform::UIView> m_VentFilterLightErrorView;
    QPointer<platform::UIButton> m_VentFilterLightErrorButton;
    std::array<QPointer<platform::UIImageView>, 4> m_VentFilterLightImages;
    std::array<QPointer<platform::UIView>, 4> m_VentilationControlPadTableViews;
    std::array<QPointer<platform::UIButton>, 4> m_VentilationControlPadTableButtons;
    std::array<QPointer<platform::UILabel>, 4> m_VentilationControlPadTableLabels;
    QPointer<platform::UILabel> m_VentilationWindSpeedUILable;
    QPointer<platform::UIView> m_VentilationcontrolPadFanPad;
    std::array<QPointer<platform::UIView>, 3> m_VentilationCirculModViews;
    std::array<QPointer<platform::UIButton>, 3> m_VentilationCirculModButtons;
    std::array<QPointer<platform::UILabel>, 3> m_VentilationCirculModLabels;

    QPointer<platform::UIView> m_DetectorInfoView;
    QPointer<platform::UILabel> m_DetectorNameLabel;
    QPointer<platform::UILabel> m_DetectorManufactNameLabel;
    QPointer<platform::UIButton> m_DetectorConnectButton;

    QPointer<platform::UIView> m_TopMessageContentView;
    QPointer<platform::UILabel> m_TopMessageLabel;
    std::shared_ptr<platform::NSLayoutConstraint> m_TopMessageViewBottomConstraint;
    QPointer<platform::UIButton> m_AddDustDetectorButton;
    QPointer<platform::UIButton> m_ExportDeviceListButton;
    QPointer<platform::UIButton> m_ImportDeviceListButton;
};
