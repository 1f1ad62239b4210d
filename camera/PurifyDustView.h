#pragma once
// The full-screen virtual-dust screen of one purifier, ventilation unit or city: the live back
// camera picture, a drifting particle cloud over it, a dark smoke mask and labels with the
// attached object's name and AQI. The AQI decides the number of particles, the smoke's opacity
// and the AQI label's colour. Share composes a picture of three times the screen (camera
// still, particles, smoke and a caption) and hands it to the share service.
//
// Values are read when an object is attached and when the screen appears; later changes of
// the device or city are not followed. Main thread; made per opening by the main screen,
// which presents it and dismisses it when the close button asks.

#include "camera/DustCameraScreenBase.h"

#include "platform/ui/UILabel.h"

#include <QImage>
#include <QPointer>

#include <memory>

class CityInfo;
class DustVirCameraView;
class PurifyDustView;
class VXAirVentilationer;
class VXSuperCleaner;

// Process-wide state of the camera dust screens, read by the application's background and
// foreground handlers: whether a camera dust screen is on screen, and which ones are. On
// entering the background the handler stops the animation of the shown screens, on returning
// it starts it again.
extern bool g_dustViewShown;
extern std::weak_ptr<PurifyDustView> g_purifyDustView;
extern std::weak_ptr<DustVirCameraView> g_dustVirCameraView;

class PurifyDustViewPageDelegate {
public:
    virtual ~PurifyDustViewPageDelegate() = default;
    // The screen's close button: the main screen dismisses it.
    virtual void backOfPurifyDustCameraView() = 0;
};

class PurifyDustView : public DustCameraScreenBase {
    Q_OBJECT

public:
    // The AQI bands: lower bounds and what each band shows.
    struct AQIBand {
        int lowerBound;
        const char* labelColor; // "0x0098E1" and the like
        double smokeAlpha;
    };
    static const AQIBand kAQIBands[7];

    PurifyDustView();
    ~PurifyDustView() override;

    // ---- the attached object (the first non-null of device, ventilation unit, city wins) ------
    void setShowDevice(const std::shared_ptr<VXSuperCleaner>& device);
    std::shared_ptr<VXSuperCleaner> ShowDevice() const { return mCurrentCleaner; }
    void setShowVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation);
    std::shared_ptr<VXAirVentilationer> ShowVentilation() const { return mCurrentVentilation; }
    void setShowCity(const std::shared_ptr<CityInfo>& city);
    std::shared_ptr<CityInfo> ShowCity() const { return mCurrentCity; }

    // The attached object's AQI (truncated toward zero), temperature and humidity; -99 when
    // nothing is attached.
    int AQIValue() const;
    float TemperatureValue() const;
    float HumidifyValue() const;

    // The AQI bands: label text and colour, smoke opacity and, with a particle system, the
    // particle-count move. Negative values count as 0.
    void setAQIValue(int value);
    // The particle target of a (non-negative) AQI, before the 20..20020 limit.
    static int particleTargetForAQI(int value);

    std::shared_ptr<PurifyDustViewPageDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<PurifyDustViewPageDelegate>& delegate) { m_delegate = delegate; }

    // ---- buttons -----------------------------------------------------------------------------
    void OnCloseButtonClicked(platform::UIControl* sender);
    void OnShareButtonClicked(platform::UIControl* sender);

    // ---- camera ------------------------------------------------------------------------------
    void CameraGetSnapShotImage(const QImage& image) override;
    void CameraSnapShotFailed(const QString& error) override;

    // The share picture for a still (null: the plain background): 3 x the screen's width by
    // 3 x its height, in pixels.
    QImage composeSharePicture(const QImage& still);

    // ---- labels ------------------------------------------------------------------------------
    platform::UILabel* DeviceNameLabel() const { return m_DeviceNameLabel.data(); }
    platform::UILabel* AQIValueTitle() const { return m_AQIValueTitle.data(); }
    platform::UILabel* AQIValueLabel() const { return m_AQIValueLabel.data(); }
    platform::UIView* ScreenShort2View() const { return m_ScreenShort2View.data(); }
    platform::UILabel* Screenshort2TitleLabel() const { return m_Screenshort2TitleLabel.data(); }
    platform::UILabel* Screenshort2AQILabel() const { return m_Screenshort2AQILabel.data(); }
    platform::UILabel* Screenshort2TimeLabel() const { return m_Screenshort2TimeLabel.data(); }
    platform::UILabel* Screenshort22DBtitle() const { return m_Screenshort22DBtitle.data(); }
    platform::UIView* ScreenShortView() const { return m_ScreenShortView.data(); }
    bool isInitCameraViewSize() const { return m_isInitCameraViewSize; }

    // ---- life cycle ----------------------------------------------------------------------------
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupLayout();
    void layoutCaption(const QSizeF& size, double scale);
    void applyAttachedObject();
    void shareStep(const QImage& picture);
    std::shared_ptr<PurifyDustView> self();

    std::shared_ptr<VXSuperCleaner> mCurrentCleaner;
    std::shared_ptr<VXAirVentilationer> mCurrentVentilation;
    std::shared_ptr<CityInfo> mCurrentCity;
    std::weak_ptr<PurifyDustViewPageDelegate> m_delegate;
    bool m_isInitCameraViewSize = false;

    QPointer<platform::UILabel> m_DeviceNameLabel;
    QPointer<platform::UILabel> m_AQIValueTitle;
    QPointer<platform::UILabel> m_AQIValueLabel;
    QPointer<platform::UIView> m_ScreenShort2View;
    QPointer<platform::UILabel> m_Screenshort2TitleLabel;
    QPointer<platform::UILabel> m_Screenshort2AQILabel;
    QPointer<platform::UILabel> m_Screenshort2TimeLabel;
    QPointer<platform::UILabel> m_Screenshort22DBtitle;
    QPointer<platform::UIView> m_ScreenShortView;
};
