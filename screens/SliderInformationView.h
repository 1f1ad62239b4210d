#pragma once
// One page of the main screen's pager, showing one source: a followed city, a purifier, a
// ventilation unit or a dust detector. Four stacked areas:
//   - the air-quality area (cities and purifiers; refreshed for every source and lying under
//     the others): the band-coloured background with the AQI value, the level text and
//     picture, a ranking or smell-and-dust panel, the monitoring-point caption and the date;
//   - the ventilation area (ventilation units): AQI, CO2 with its picture, temperature,
//     humidity, TVOC and PM2.5 on a background coloured by PM2.5;
//   - the detector area (connected detectors): value, level text and picture;
//   - the mask, a grey cover with a picture, a text and a question button, in front when the
//     source cannot be shown (an offline device, a detector not connected, a city the server
//     has no AQI for).
// The main screen makes the pages, is their delegate (held weakly: it owns the pager that
// holds the pages) and hands each its source with setWeatherSource whenever it fills or
// refreshes it. A band colour is set at once the first time a page shows one and fades over
// 1.5 s afterwards. Main thread.

#include "screens/AppViewsPlacingOrderMgr.h"

#include "core/VXDBaseViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

class SliderInformationView;

// What the page's buttons ask of the main screen. Every operation is optional: the defaults
// do nothing.
class SliderInformationViewDlegate {
public:
    virtual ~SliderInformationViewDlegate() = default;
    virtual void ShowMonitorPointsListButton(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnAQIDetailButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnPurifyDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnVentilationDustCameraButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnPurifyAQIConstrastButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
    virtual void OnVextoraStoreButtonClicked(platform::UIControl* sender, SliderInformationView* page) {}
};

// A white ring: an ellipse inscribed in the view's bounds, 1 point in from every side.
class VentilationCycleView : public platform::UIView {
    Q_OBJECT

public:
    explicit VentilationCycleView(const QRectF& frame = QRectF());
    void drawRect(QPainter& painter, const QRectF& rect) override;
};

class SliderInformationView : public VXDBaseViewController {
    Q_OBJECT

public:
    // Band colours 1 to 7 and the mask's grey, as hexadecimal texts.
    static constexpr const char* kBandColour1 = "0x0098E1";
    static constexpr const char* kBandColour2 = "0x70c129";
    static constexpr const char* kBandColour3 = "0xcfc520";
    static constexpr const char* kBandColour4 = "0xe59e27";
    static constexpr const char* kBandColour5 = "0xc14a3a";
    static constexpr const char* kBandColour6 = "0x833a81";
    static constexpr const char* kBandColour7 = "0x725135";
    static constexpr const char* kMaskGrey = "0xb4b4b4";
    // How long a band colour takes to fade to the next one.
    static constexpr double kColourFadeSeconds = 1.5;
    // A ventilation reading the unit did not take.
    static constexpr int32_t kNoVentilationReading = 32767;
    // A purifier's smell index while the sensor has none.
    static constexpr int32_t kNoPurifierSmellReading = 65535;
    // The first purifier firmware with a smell and dust sensor.
    static constexpr int32_t kSmellSensorFirmware = 240;
    // The page's size when the main screen does not give one.
    static QSizeF defaultPageSize() { return QSizeF(375, 340); }

    // The page's view is built at this size (the pager's).
    explicit SliderInformationView(const QSizeF& pageSize = defaultPageSize());
    ~SliderInformationView() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- the source ------------------------------------------------------------------------
    // Chooses the source by its kind; none changes nothing.
    void setWeatherSource(const PageModel& source);
    void setSourceCity(const CityInfoPtr& city);
    void setSourceCleaner(const VXSuperCleanerPtr& cleaner);
    void setSourceVentilation(const VXAirVentilationerPtr& ventilation);
    void setSourceDetector(const VXDustDetectorPtr& detector);
    CityInfoPtr sourceCity() const { return mSourceCity; }
    VXSuperCleanerPtr sourceCleaner() const { return mSourceCleaner; }
    VXAirVentilationerPtr sourceVentilation() const { return mSourceVentilation; }
    VXDustDetectorPtr sourceDetector() const { return mSourceDetector; }

    std::shared_ptr<SliderInformationViewDlegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<SliderInformationViewDlegate>& delegate) { m_delegate = delegate; }

    // ---- refreshing ------------------------------------------------------------------------
    void RefreshViewInfo();
    void UIHiddenMaskView();
    void RefreshDeviceAndCityView();
    void RefreshVentilationInfoView();
    void RefreshDetectorView();
    // The outdoor AQI caption of a device's location city; null hides it.
    void setTopLeftMonitorAQIString(const QString& text);

    // The ventilation area's colour on a ventilation page, else the air-quality area's.
    QColor BackgroundViewColor() const;

    // ---- rules -----------------------------------------------------------------------------
    // "0x0098E1" or "0098E1"; a null text gives opaque black.
    static QColor colorFromHexRGB(const QString& text);
    // The date as year/month/day ("2026/06/01"); "----/--/--" for none.
    static QString DateOfFormatYYYYMMdd(const QDateTime& date);
    static QColor colorForVentilationPM25Value(int64_t value);
    static platform::UIImage imageForVentilationCO2ValueLevel(float co2);
    // The bundle name of the CO2 picture for a reading.
    static QString imageNameForVentilationCO2ValueLevel(float co2);

    // ---- actions ---------------------------------------------------------------------------
    void OnMonitorPointListButttonClicked(platform::UIControl* sender);
    void OnAQIDetailButtonClicked(platform::UIControl* sender);
    void OnCameraViewBtnClicked(platform::UIControl* sender);
    void OnPurifyCameraViewBtnClicked(platform::UIControl* sender);
    void OnVentilationCameraViewBtnClicked(platform::UIControl* sender);
    void OnAQIConstrastButtonClicked(platform::UIControl* sender);
    void OnVXStoreBtnClicked(platform::UIControl* sender);
    void OnVentilationAQIDetailButtonClicked(platform::UIControl* sender);
    // Explains the mask: tag 1 an offline device, 2 a city without AQI, 3 a detector.
    void OnQuestionButtonClicked(platform::UIControl* sender);

    // ---- state -----------------------------------------------------------------------------
    const WeatherParametersPtr& weather() const { return mWeather; }
    QString dateString() const { return mDateString; }
    QString monitorPointString() const { return mMonitorPointString; }
    QString monitorAQIString() const { return mMonitorAQIString; }
    QString AQIString() const { return mAQIString; }
    QColor selectColor() const { return mSelectColor; }
    bool isFirstLoadView() const { return Debug_isFirstLoadView; }
    bool isFirstLoadVentilationInfoView() const { return Debug_isFirstLoadVentilationInfoView; }
    // The band colour the air-quality area shows (or fades to).
    QColor airQualityColour() const;
    // Whether the mask is up.
    bool isMaskShown() const;

    // ---- the page's views ------------------------------------------------------------------
    platform::UIView* AirQualityView() const { return m_AirQualityView.data(); }
    platform::UILabel* AirQualityLevelTextLabel() const { return m_AirQualityLevelTextLabel.data(); }
    platform::UIImageView* WeatherImage() const { return m_WeatherImage.data(); }
    platform::UILabel* AirQualityValueLabel() const { return m_AirQualityValueLabel.data(); }
    platform::UILabel* AirQualityExplainLabel() const { return m_AirQualityExplainLabel.data(); }
    platform::UIView* QualityPercentView() const { return m_QualityPercentView.data(); }
    platform::UILabel* QualityPercentLabel() const { return m_QualityPercentLabel.data(); }
    platform::UIView* SmellDustValueView() const { return m_SmellDustValueView.data(); }
    platform::UILabel* DustValueLabel() const { return m_DustValueLabel.data(); }
    platform::UILabel* SmellValueLabel() const { return m_SmellValueLabel.data(); }
    platform::UILabel* LastUpdateLabel() const { return m_LastUpdateLabel.data(); }
    platform::UILabel* TopLeftMonitorPointLabel() const { return m_TopLeftMonitorPointLabel.data(); }
    platform::UILabel* TopLeftLocalCityAQILabel() const { return m_TopLeftLocalCityAQILabel.data(); }
    platform::UIView* LeftBackgroundUI() const { return m_LeftBackgroundUI.data(); }
    platform::UIView* RightBackgroundUI() const { return m_RightBackgroundUI.data(); }
    platform::UIButton* AQIDetailButton() const { return m_AQIDetailButton.data(); }
    platform::UIButton* DustCameraButton() const { return m_DustCameraButton.data(); }
    platform::UIButton* ContrastAQIButton() const { return m_ContrastAQIButton.data(); }
    platform::UIButton* PurifierInfoViewStoreButton() const { return m_PurifierInfoViewStoreButton.data(); }
    platform::UIButton* MonitorPointListButton() const { return m_MonitorPointListButton.data(); }
    platform::UIView* MaskView() const { return m_MaskView.data(); }
    platform::UIImageView* MaskLabelImage() const { return m_MaskLabelImage.data(); }
    platform::UILabel* MaskViewLabel() const { return m_MaskViewLabel.data(); }
    platform::UIButton* MaskViewQuestionButton() const { return m_MaskViewQuestionButton.data(); }
    platform::UIView* DetectorView() const { return m_DetectorView.data(); }
    platform::UIView* DetectorbackGroundView() const { return m_DetectorbackGroundView.data(); }
    platform::UILabel* DetectorAirQualityLevelTextLabel() const { return m_DetectorAirQualityLevelTextLabel.data(); }
    platform::UIImageView* DetectorWeatherImage() const { return m_DetectorWeatherImage.data(); }
    platform::UILabel* DetectorAirQualityExplainLabel() const { return m_DetectorAirQualityExplainLabel.data(); }
    platform::UILabel* DetectorAirQualityValueLabel() const { return m_DetectorAirQualityValueLabel.data(); }
    platform::UIButton* CameraViewButton() const { return m_CameraViewButton.data(); }
    platform::UIView* VentilationView() const { return m_VentilationView.data(); }
    platform::UILabel* VentLastUpdateLabel() const { return m_VentLastUpdateLabel.data(); }
    platform::UILabel* VentTopLeftMonitorPointLabel() const { return m_VentTopLeftMonitorPointLabel.data(); }
    platform::UILabel* VentTopLeftLocalCityAQILabel() const { return m_VentTopLeftLocalCityAQILabel.data(); }
    platform::UIView* VentLeftBackgroundUI() const { return m_VentLeftBackgroundUI.data(); }
    platform::UIView* VentRightBackgroundUI() const { return m_VentRightBackgroundUI.data(); }
    platform::UIView* LeftCircleContentView() const { return m_LeftCircleContentView.data(); }
    platform::UILabel* VentilationPM25Label() const { return m_VentilationPM25Label.data(); }
    platform::UILabel* VentilationPM25DescLabel() const { return m_VentilationPM25DescLabel.data(); }
    platform::UIButton* VentDustCameraButton() const { return m_VentDustCameraButton.data(); }
    platform::UILabel* VentilationAQILabel() const { return m_VentilationAQILabel.data(); }
    platform::UILabel* VentilationCO2Label() const { return m_VentilationCO2Label.data(); }
    platform::UIImageView* VentilationCO2Image() const { return m_VentilationCO2Image.data(); }
    platform::UILabel* VentilationTemputerLabel() const { return m_VentilationTemputerLabel.data(); }
    platform::UILabel* VentilationHumidifyLabel() const { return m_VentilationHumidifyLabel.data(); }
    platform::UILabel* VentilationTVOCLabel() const { return m_VentilationTVOCLabel.data(); }
    platform::UIButton* VentAQIDetailButton() const { return m_VentAQIDetailButton.data(); }
    platform::UIButton* VentilationInfoViewStoreButton() const { return m_VentilationInfoViewStoreButton.data(); }

private:
    // The layout, made in one place.
    void setupLayout();
    void setupAirQualityArea(platform::UIView* root);
    void setupVentilationArea(platform::UIView* root);
    void setupDetectorArea(platform::UIView* root);
    void setupMask(platform::UIView* root);
    // The caption block at the top left, for the air-quality and the ventilation area.
    struct Captions {
        QPointer<platform::UILabel> point, date, outdoor;
        QPointer<platform::UIView> left, right;
    };
    Captions makeCaptions(platform::UIView* area);

    // Sizes the monitoring-point caption and its strip ends to the caption's text.
    void fitCaptionStrip(platform::UILabel* point, platform::UIView* left, platform::UIView* right);
    void showMask();
    void hideMask();
    void prepareMask(const QString& text, const QString& picture);
    // Prepares a purifier's or ventilation unit's texts (both go the same way).
    void prepareDevice(const VXDeviceModel& device);
    bool hasAirData() const;
    // Sets the area's background at once or fades it, by the first-load flag.
    void applyBandColour(platform::UIView* view, const QColor& colour, bool& firstLoad);
    void applyRankingPanel(float value, int64_t rank);
    void applySmellDustPanel();
    void applyCameraButton();

    QSizeF m_pageSize;
    WeatherParametersPtr mWeather;
    QString mDateString;
    QString mMonitorPointString;
    QString mMonitorAQIString;
    QString mAQIString;
    QColor mSelectColor;
    CityInfoPtr mSourceCity;
    VXSuperCleanerPtr mSourceCleaner;
    VXAirVentilationerPtr mSourceVentilation;
    VXDustDetectorPtr mSourceDetector;
    bool Debug_isFirstLoadView = true;
    bool Debug_isFirstLoadVentilationInfoView = true;
    std::weak_ptr<SliderInformationViewDlegate> m_delegate;
    double m_captionOffset = 4;

    QPointer<platform::UIView> m_AirQualityView;
    QPointer<platform::UILabel> m_AirQualityLevelTextLabel;
    QPointer<platform::UIImageView> m_WeatherImage;
    QPointer<platform::UILabel> m_AirQualityValueLabel;
    QPointer<platform::UILabel> m_AirQualityExplainLabel;
    QPointer<platform::UIView> m_QualityPercentView;
    QPointer<platform::UILabel> m_QualityPercentLabel;
    QPointer<platform::UIView> m_SmellDustValueView;
    QPointer<platform::UILabel> m_DustValueLabel;
    QPointer<platform::UILabel> m_SmellValueLabel;
    QPointer<platform::UILabel> m_LastUpdateLabel;
    QPointer<platform::UILabel> m_TopLeftMonitorPointLabel;
    QPointer<platform::UILabel> m_TopLeftLocalCityAQILabel;
    QPointer<platform::UIView> m_LeftBackgroundUI;
    QPointer<platform::UIView> m_RightBackgroundUI;
    QPointer<platform::UIButton> m_AQIDetailButton;
    QPointer<platform::UIButton> m_DustCameraButton;
    QPointer<platform::UIButton> m_ContrastAQIButton;
    QPointer<platform::UIButton> m_PurifierInfoViewStoreButton;
    QPointer<platform::UIButton> m_MonitorPointListButton;
    QPointer<platform::UIView> m_MaskView;
    QPointer<platform::UIImageView> m_MaskLabelImage;
    QPointer<platform::UILabel> m_MaskViewLabel;
    QPointer<platform::UIButton> m_MaskViewQuestionButton;
    QPointer<platform::UIView> m_DetectorView;
    QPointer<platform::UIView> m_DetectorbackGroundView;
    QPointer<platform::UILabel> m_DetectorAirQualityLevelTextLabel;
    QPointer<platform::UIImageView> m_DetectorWeatherImage;
    QPointer<platform::UILabel> m_DetectorAirQualityExplainLabel;
    QPointer<platform::UILabel> m_DetectorAirQualityValueLabel;
    QPointer<platform::UIButton> m_CameraViewButton;
    QPointer<platform::UIView> m_VentilationView;
    QPointer<platform::UILabel> m_VentLastUpdateLabel;
    QPointer<platform::UILabel> m_VentTopLeftMonitorPointLabel;
    QPointer<platform::UILabel> m_VentTopLeftLocalCityAQILabel;
    QPointer<platform::UIView> m_VentLeftBackgroundUI;
    QPointer<platform::UIView> m_VentRightBackgroundUI;
    QPointer<platform::UIView> m_LeftCircleContentView;
    QPointer<platform::UILabel> m_VentilationPM25Label;
    QPointer<platform::UILabel> m_VentilationPM25DescLabel;
    QPointer<platform::UIButton> m_VentDustCameraButton;
    QPointer<platform::UILabel> m_VentilationAQILabel;
    QPointer<platform::UILabel> m_VentilationCO2Label;
    QPointer<platform::UIImageView> m_VentilationCO2Image;
    QPointer<platform::UILabel> m_VentilationTemputerLabel;
    QPointer<platform::UILabel> m_VentilationHumidifyLabel;
    QPointer<platform::UILabel> m_VentilationTVOCLabel;
    QPointer<platform::UIButton> m_VentAQIDetailButton;
    QPointer<platform::UIButton> m_VentilationInfoViewStoreButton;
};
