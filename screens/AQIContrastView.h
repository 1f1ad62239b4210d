#pragma once
// The landscape page that sets the outdoor air beside the indoor air for one followed device
// (a purifier or a ventilation unit): on the left the city the API server placed the device in
// (its name, AQI, band text and band picture), on the right the device (its name and the AQI
// of its environment record, with the device bands); the page's background darkens when the
// outdoor AQI is above 100. While shown it follows the registry's change broadcasts and
// redraws when its device, or a followed city with the same notice-service city id as the
// device's city, changes.
//
// Opening it (the main screen's comparison button): make it, give it the device
// (setShowCleaner or setShowVentilation), present it animated, and when the presentation has
// finished set the device orientation value to 1 and then 3
// (platform::UIDevice::currentDevice().setValueForKey(n, "orientation")), so that the
// interface turns to landscape. The close button dismisses the page and turns the interface
// back to portrait by itself.
//
// Main thread; the registry delivers its broadcasts here on the main queue. Owned by its
// presenter.

#include "core/VXDBaseViewController.h"

#include "registry/AppCoreDataDelegate.h"

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QPointer>

#include <memory>

class CityInfo;

class AQIContrastView : public VXDBaseViewController,
                        public AppCoreDataCleanerInfoListener,
                        public AppCoreDataVentilationInfoListener,
                        public AppCoreDataCityInfoListener {
    Q_OBJECT

public:
    // The background pictures: clean and polluted outdoor air (AQI above 100).
    static constexpr const char* kCleanBackground = "RunningViewBG01.jpg";
    static constexpr const char* kPollutedBackground = "RunningViewBG02.jpg";
    // The band text's caption; the outdoor AQI 0 (station maintenance) shows the band alone.
    static constexpr const char* kAQILevelFormat = "空气质量：%@";

    AQIContrastView();
    ~AQIContrastView() override;

    // ---- the device shown: setting one clears the other, and a redraw follows on the main
    // queue while the same device is still set ------------------------------------------------
    VXSuperCleanerPtr ShowCleaner() const { return mCurrentCleaner; }
    void setShowCleaner(const VXSuperCleanerPtr& cleaner);
    std::shared_ptr<VXAirVentilationer> ShowVentilation() const { return mCurrentVentilationer; }
    void setShowVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation);

    // ---- life cycle ----------------------------------------------------------------------
    void viewDidLoad() override;
    // Redraws, then listens to the registry until the page disappears.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- orientation: landscape only, presented in landscape right -----------------------------
    bool shouldAutorotate() const override { return true; }
    platform::UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
    platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    // Reads the device and its city again and shows them; nothing without a device or before
    // the device's city is known (the page keeps what it shows).
    void updateViewWidgets();

    // ---- the registry's broadcasts --------------------------------------------------------------
    // The shown purifier (the same serial number, ignoring case) changed: redraw.
    void AttentionCleanerInfoChanged(const std::shared_ptr<VXSuperCleaner>& device) override;
    void AttentionVentilationInfoChanged(const std::shared_ptr<VXAirVentilationer>& device) override;
    // A followed city whose notice-service id equals that of the device's city, ignoring case
    // (a missing id matches nothing): redraw.
    void AttentionCityInfoChanged(const std::shared_ptr<CityInfo>& city) override;

    // The close button: dismisses the page, then turns the interface back to portrait.
    void OnCloseButtonClicked(platform::UIControl* sender);

    // ---- the page's views ----------------------------------------------------------------
    platform::UILabel* CityNameLabel() const { return m_CityNameLabel.data(); }
    platform::UILabel* CityAQILevelLabel() const { return m_CityAQILevelLabel.data(); }
    platform::UIImageView* CityAQIImageView() const { return m_CityAQIImageView.data(); }
    platform::UILabel* CityAQIValueLabel() const { return m_CityAQIValueLabel.data(); }
    platform::UILabel* RoomNameLabel() const { return m_RoomNameLabel.data(); }
    platform::UILabel* RoomAQILevelLabel() const { return m_RoomAQILevelLabel.data(); }
    platform::UIImageView* RoomAQIImageView() const { return m_RoomAQIImageView.data(); }
    platform::UILabel* RoomAQIValueLabel() const { return m_RoomAQIValueLabel.data(); }
    platform::UIImageView* ViewBGImageVIew() const { return m_ViewBGImageVIew.data(); }
    platform::UIButton* closeButton() const { return m_closeButton.data(); }

private:
    void setupLayout();
    // Redraws on the main queue when `device` is still the one shown then.
    void queueRedrawFor(const std::shared_ptr<VXDeviceModel>& device);
    std::shared_ptr<VXDeviceModel> shownDevice() const;
    std::shared_ptr<QNListener> asRegistryListener();

    VXSuperCleanerPtr mCurrentCleaner;
    std::shared_ptr<VXAirVentilationer> mCurrentVentilationer;
    bool m_listening = false;

    QPointer<platform::UIImageView> m_ViewBGImageVIew;
    QPointer<platform::UIView> m_cityPanel;
    QPointer<platform::UIView> m_roomPanel;
    QPointer<platform::UILabel> m_CityNameLabel;
    QPointer<platform::UILabel> m_CityAQILevelLabel;
    QPointer<platform::UIImageView> m_CityAQIImageView;
    QPointer<platform::UILabel> m_CityAQIValueLabel;
    QPointer<platform::UILabel> m_RoomNameLabel;
    QPointer<platform::UILabel> m_RoomAQILevelLabel;
    QPointer<platform::UIImageView> m_RoomAQIImageView;
    QPointer<platform::UILabel> m_RoomAQIValueLabel;
    QPointer<platform::UIButton> m_closeButton;
};
