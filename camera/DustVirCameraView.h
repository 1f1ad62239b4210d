#pragma once
// The camera dust screen of a portable dust detector: the live camera picture, the particle
// cloud and the smoke mask of PurifyDustView, fed from the detector's readings (dust, PM2.5,
// AQI) over its Bluetooth link, with the connection state in the dust label, a query-interval
// slider, and a request for readings (0x0101) each time the screen appears. Share composes a
// picture of the screen's size.
//
// Main thread; opened by the main screen's detector page with the detector's link, which the
// screen knows weakly.

#include "camera/DustCameraScreenBase.h"

#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"

#include <QColor>
#include <QPointer>

#include <memory>

class VXDustDetector;
class bleRemoteDetectorDevice;

// How often the detector should be asked for readings, in whole seconds; shown and set by the
// slider of the detector dust screen.
extern int g_detectorQueryInterval;

class dustViewPageDelegate {
public:
    virtual ~dustViewPageDelegate() = default;
    // The screen's close button, or the detector lost after a connection: the main screen
    // dismisses it.
    virtual void backOfDustCameraView() = 0;
};

class DustVirCameraView : public DustCameraScreenBase {
    Q_OBJECT

public:
    // The dust bands: upper bounds (inclusive) and what each band shows.
    struct DustBand {
        int upperBound; // the last band has none
        QColor labelColor;
        double smokeAlpha;
    };
    static QList<DustBand> dustBands();
    static constexpr int kInitialQueryInterval = 6;
    static constexpr int kMinQueryInterval = 1;
    static constexpr int kMaxQueryInterval = 60;

    // Connection states.
    enum : int { kFlagUnknown = -1, kFlagNotConnected = 0, kFlagConnecting = 1, kFlagConnected = 2 };

    DustVirCameraView();
    ~DustVirCameraView() override;

    void setCurrentPeripheral(const std::shared_ptr<bleRemoteDetectorDevice>& link) { m_currentPeripheral = link; }
    std::shared_ptr<bleRemoteDetectorDevice> currentPeripheral() const { return m_currentPeripheral.lock(); }
    std::shared_ptr<dustViewPageDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<dustViewPageDelegate>& delegate) { m_delegate = delegate; }

    // Stores the detector and shows its readings (queued); none shows "not connected".
    void setShowDetector(const std::shared_ptr<VXDustDetector>& detector);
    std::shared_ptr<VXDustDetector> ShowDetector() const { return mCurrentDetector; }

    // The detector's readings; -99 without one.
    int DustValue() const;
    int Dust25Value() const;
    int AQIValue() const;

    // The dust bands: label text and colours, smoke opacity and, with a particle system, the
    // particle-count move. Negative values count as 0.
    void setDustValue(int value);
    // The particle target of a (non-negative) dust value, before the 20..20020 limit.
    static int particleTargetForDust(int value);
    void setDust25Value(int value);
    void setAQIValue(int value);
    void setLabelColor(const QColor& color);

    // ---- connection ------------------------------------------------------------------------
    int connectedFlag() const { return mConnectedFlag; }
    void setConnectedFlag(int flag);
    void CheckDetectorConnectedState();
    void CBUpdataShowStringBuffer();
    void CBPeripheralStateChange();

    // ---- controls ----------------------------------------------------------------------------
    void OnQueryIntervalSliderChanged(platform::UIControl* sender);
    void OnQueryIntervalSliderEditEnd(platform::UIControl* sender);
    void OnCloseButtonClicked(platform::UIControl* sender);
    void OnShareButtonClicked(platform::UIControl* sender);

    // ---- camera ------------------------------------------------------------------------------
    void CameraGetSnapShotImage(const QImage& image) override;
    void CameraSnapShotFailed(const QString& error) override;
    // The share picture for a still (null: the plain background), at the screen's size.
    QImage composeSharePicture(const QImage& still);

    platform::UILabel* DustValueLabel() const { return m_DustValueLabel.data(); }
    platform::UILabel* Dust25ValueLabel() const { return m_Dust25ValueLabel.data(); }
    platform::UILabel* AQIValueLabel() const { return m_AQIValueLabel.data(); }
    platform::UISlider* QuerySetingSlider() const { return m_QuerySetingSlider.data(); }
    platform::UILabel* QueryIntervelLabel() const { return m_QueryIntervelLabel.data(); }
    platform::UIButton* VideoTapeButton() const { return m_VideoTapeButton.data(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void setupLayout();
    void shareStep(const QImage& picture);
    std::shared_ptr<DustVirCameraView> self();

    std::weak_ptr<bleRemoteDetectorDevice> m_currentPeripheral;
    std::shared_ptr<VXDustDetector> mCurrentDetector;
    int mConnectedFlag = kFlagUnknown;
    int mDetectorState = 0;
    bool flagforNotification = false;
    std::weak_ptr<dustViewPageDelegate> m_delegate;

    QPointer<platform::UIButton> m_VideoTapeButton;
    QPointer<platform::UILabel> m_DustValueLabel;
    QPointer<platform::UILabel> m_Dust25ValueLabel;
    QPointer<platform::UILabel> m_AQIValueLabel;
    QPointer<platform::UISlider> m_QuerySetingSlider;
    QPointer<platform::UILabel> m_QueryIntervelLabel;
};
