/*
 * Shows the air quality of one source on a page-sized view: a city, an air purifier, a ventilation
 * unit or a dust detector. setupLayout builds three stacked areas and a mask; setWeatherSource
 * clears the other sources and sets one, and each source setter fills the shared strings and
 * mWeather before calling RefreshViewInfo. That refresh first decides which area is visible and
 * whether the mask shows, then redraws the air, ventilation and detector areas from the same
 * state. Nothing is redrawn until viewDidLoad has run setupLayout. Button taps are passed on to
 * the delegate.
 */
#include "screens/SliderInformationView.h"

#include "core/QNColorHelper.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "weather/VXWeather.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <limits>
#include <optional>

using namespace platform;

namespace {

// Whole number of a reading, cut toward zero (a value that is no number gives 0).
int64_t truncated(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return 0;
    // The sentinel -10.0 stays -10 here, so comparisons against it still hold after truncation;
    // 42.9 becomes 42.
    return static_cast<int64_t>(std::trunc(value));
}

QString number(int64_t value)
{
    return QString::number(value);
}

// Turns one of the hex colour constants into a QColor through colorFromHexRGB.
QColor band(const char* hex)
{
    return SliderInformationView::colorFromHexRGB(QString::fromLatin1(hex));
}

// Creates the label, styles it, adds it to parent and returns it, so callers only need to keep the
// pointer; the colour defaults to white.
UILabel* makeLabel(UIView* parent, const QRectF& frame, const QFont& font, NSTextAlignment alignment,
                   const QColor& colour = UIColor::whiteColor())
{
    auto* label = new UILabel(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    parent->addSubview(label);
    return label;
}

UIButton* makeIconButton(UIView* parent, const QRectF& frame, const QString& image)
{
    auto* button = new UIButton(frame);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    parent->addSubview(button);
    return button;
}

} // namespace

// ---- VentilationCycleView ---------------------------------------------------------------------

VentilationCycleView::VentilationCycleView(const QRectF& frame) : UIView(frame)
{
    // The ring is decoration only and takes no touches.
    setUserInteractionEnabled(false);
}

// Draws a one-point white circle inset by one point, so the stroke, which is centred on the path,
// stays inside the bounds.
void VentilationCycleView::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF r = bounds();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(UIColor::whiteColor());
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2));
}

// ---- construction and layout -------------------------------------------------------------------

SliderInformationView::SliderInformationView(const QSizeF& pageSize) : m_pageSize(pageSize) {}

SliderInformationView::~SliderInformationView() = default;

void SliderInformationView::loadView()
{
    // The root spans the whole page and clips its children, so areas and the mask never draw past
    // the page.
    auto* root = new UIView(QRectF(QPointF(0, 0), m_pageSize));
    root->setBackgroundColor(band(kBandColour1));
    root->setClipsToBounds(true);
    setView(root);
}

// Order matters: each later subview sits above the earlier ones, so the detector area covers the
// ventilation area, which covers the air area; the mask is added last but sent to the back until
// showMask raises it.
void SliderInformationView::setupLayout()
{
    UIView* root = view();
    setupAirQualityArea(root);
    setupVentilationArea(root);
    setupDetectorArea(root);
    setupMask(root);
}

// Builds the caption block shared by the air and ventilation areas. The strip is min(200, page
// width - 120) wide, so a 320-wide page gives 200 and a 300-wide page gives 180; the two 4-wide
// bars sit left of the point label at x 12 and right of it, with the date at y 36 and the outdoor
// AQI at y 54.
SliderInformationView::Captions SliderInformationView::makeCaptions(UIView* area)
{
    Captions c;
    const double stripWidth = std::min(200.0, m_pageSize.width() - 120);
    c.left = new UIView(QRectF(12, 10, 4, 22));
    area->addSubview(c.left);
    c.right = new UIView(QRectF(16 + stripWidth, 10, 4, 22));
    area->addSubview(c.right);
    c.point = makeLabel(area, QRectF(16, 10, stripWidth, 22), UIFont::systemFontOfSize(13), NSTextAlignment::Left);
    c.date = makeLabel(area, QRectF(16, 36, stripWidth, 16), UIFont::systemFontOfSize(11), NSTextAlignment::Left,
                       UIColor::withAlpha(UIColor::whiteColor(), 0.85));
    c.outdoor = makeLabel(area, QRectF(16, 54, stripWidth, 16), UIFont::systemFontOfSize(11), NSTextAlignment::Left,
                          UIColor::withAlpha(UIColor::whiteColor(), 0.85));
    return c;
}

void SliderInformationView::setupAirQualityArea(UIView* root)
{
    const double w = m_pageSize.width();
    const double h = m_pageSize.height();
    auto* area = new UIView(QRectF(0, 0, w, h));
    area->setBackgroundColor(band(kBandColour1));
    root->addSubview(area);
    m_AirQualityView = area;

    const Captions c = makeCaptions(area);
    m_LeftBackgroundUI = c.left;
    m_RightBackgroundUI = c.right;
    m_TopLeftMonitorPointLabel = c.point;
    m_LastUpdateLabel = c.date;
    m_TopLeftLocalCityAQILabel = c.outdoor;
    // The button spans from x 12, four points left of the label, to four points past its right
    // edge, so tapping the caption opens the monitor-point list; fitCaptionStrip later resizes the
    // label but not this button.
    m_MonitorPointListButton = new UIButton(QRectF(12, 6, c.point->frameWidth() + 8, 30));
    area->addSubview(m_MonitorPointListButton);
    m_MonitorPointListButton->addTarget([this](UIControl* s) { OnMonitorPointListButttonClicked(s); },
                                        UIControlEventTouchUpInside, this);

    // Top-right icons: detail at w - 50 and the store at w - 94, each 40 square.
    m_AQIDetailButton = makeIconButton(area, QRectF(w - 50, 8, 40, 40), QStringLiteral("MainPage_AQIDetailButton.png"));
    m_AQIDetailButton->addTarget([this](UIControl* s) { OnAQIDetailButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_PurifierInfoViewStoreButton = makeIconButton(area, QRectF(w - 94, 8, 40, 40), QStringLiteral("MainPage_StoreButton.png"));
    m_PurifierInfoViewStoreButton->addTarget([this](UIControl* s) { OnVXStoreBtnClicked(s); }, UIControlEventTouchUpInside, this);

    m_AirQualityExplainLabel = makeLabel(area, QRectF(24, 82, w * 0.55, 18), UIFont::systemFontOfSize(13),
                                         NSTextAlignment::Left, UIColor::withAlpha(UIColor::whiteColor(), 0.85));
    m_AirQualityValueLabel = makeLabel(area, QRectF(20, 98, w * 0.55, 92), UIFont::systemFontOfSize(84, QFont::Light),
                                       NSTextAlignment::Left);
    m_AirQualityValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_AirQualityLevelTextLabel = makeLabel(area, QRectF(24, 190, w * 0.55, 36), UIFont::boldSystemFontOfSize(26),
                                           NSTextAlignment::Left);
    m_AirQualityLevelTextLabel->setAdjustsFontSizeToFitWidth(true);
    m_WeatherImage = new UIImageView(QRectF(w - 172, 64, 150, 150));
    m_WeatherImage->setContentMode(UIViewContentMode::ScaleAspectFit);
    area->addSubview(m_WeatherImage);

    // A rounded panel that holds two alternating contents, the ranking text and the smell-and-dust
    // pair; applyRankingPanel and applySmellDustPanel each show one of them and hide the other.
    auto* panel = new UIView(QRectF(24, 236, w - 96, 40));
    panel->setBackgroundColor(UIColor::withAlpha(UIColor::whiteColor(), 0.2));
    panel->setCornerRadius(20);
    area->addSubview(panel);
    m_QualityPercentView = panel;
    m_QualityPercentLabel = makeLabel(panel, QRectF(8, 0, panel->frameWidth() - 16, 40), UIFont::systemFontOfSize(17),
                                      NSTextAlignment::Center);
    m_QualityPercentLabel->setAdjustsFontSizeToFitWidth(true);
    auto* smell = new UIView(QRectF(0, 0, panel->frameWidth(), 40));
    panel->addSubview(smell);
    m_SmellDustValueView = smell;
    // The dust value takes the left 40 percent of the panel and the smell value the rest, each
    // with a 14-point margin at its outer edge.
    const double dustWidth = smell->frameWidth() * 0.4;
    m_DustValueLabel = makeLabel(smell, QRectF(14, 0, dustWidth - 14, 40), UIFont::systemFontOfSize(13), NSTextAlignment::Left);
    m_DustValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_SmellValueLabel = makeLabel(smell, QRectF(dustWidth, 0, smell->frameWidth() - dustWidth - 14, 40),
                                  UIFont::systemFontOfSize(13), NSTextAlignment::Right);
    m_SmellValueLabel->setAdjustsFontSizeToFitWidth(true);

    // Hidden until applyCameraButton finds a usable reading; the contrast button sits just above
    // it at y 190.
    m_DustCameraButton = makeIconButton(area, QRectF(w - 56, 236, 40, 40), QStringLiteral("MainPage_CameraButton.png"));
    m_DustCameraButton->setHidden(true);
    m_DustCameraButton->addTarget([this](UIControl* s) { OnPurifyCameraViewBtnClicked(s); }, UIControlEventTouchUpInside, this);
    m_ContrastAQIButton = makeIconButton(area, QRectF(w - 56, 190, 40, 40), QStringLiteral("MainPage_AQIDetailButton.png"));
    m_ContrastAQIButton->addTarget([this](UIControl* s) { OnAQIConstrastButtonClicked(s); }, UIControlEventTouchUpInside, this);
}

// The ventilation area covers the air area in full and stays hidden until UIHiddenMaskView sees a
// ventilation source.
void SliderInformationView::setupVentilationArea(UIView* root)
{
    const double w = m_pageSize.width();
    const double h = m_pageSize.height();
    auto* area = new UIView(QRectF(0, 0, w, h));
    area->setBackgroundColor(band(kBandColour2));
    area->setHidden(true);
    root->addSubview(area);
    m_VentilationView = area;

    const Captions c = makeCaptions(area);
    m_VentLeftBackgroundUI = c.left;
    m_VentRightBackgroundUI = c.right;
    m_VentTopLeftMonitorPointLabel = c.point;
    m_VentLastUpdateLabel = c.date;
    m_VentTopLeftLocalCityAQILabel = c.outdoor;

    m_VentAQIDetailButton = makeIconButton(area, QRectF(w - 50, 8, 40, 40), QStringLiteral("MainPage_AQIDetailButton.png"));
    // The unit's history, as the main area's button opens a purifier's: the ventilation
    // area's own detail action does nothing.
    m_VentAQIDetailButton->addTarget([this](UIControl* s) { OnAQIDetailButtonClicked(s); }, UIControlEventTouchUpInside, this);
    m_VentilationInfoViewStoreButton = makeIconButton(area, QRectF(w - 94, 8, 40, 40), QStringLiteral("MainPage_StoreButton.png"));
    m_VentilationInfoViewStoreButton->addTarget([this](UIControl* s) { OnVXStoreBtnClicked(s); }, UIControlEventTouchUpInside, this);

    // PM2.5 in the ring on the left.
    auto* circle = new UIView(QRectF(20, 76, 150, 150));
    area->addSubview(circle);
    m_LeftCircleContentView = circle;
    // Two concentric rings, 150 and 134 wide, the inner one inset by 8 on each side.
    circle->addSubview(new VentilationCycleView(QRectF(0, 0, 150, 150)));
    circle->addSubview(new VentilationCycleView(QRectF(8, 8, 134, 134)));
    auto* pmCaption = makeLabel(circle, QRectF(0, 26, 150, 18), UIFont::systemFontOfSize(13), NSTextAlignment::Center);
    pmCaption->setText(QStringLiteral("PM2.5"));
    m_VentilationPM25Label = makeLabel(circle, QRectF(10, 44, 130, 54), UIFont::systemFontOfSize(46, QFont::Light),
                                       NSTextAlignment::Center);
    m_VentilationPM25Label->setAdjustsFontSizeToFitWidth(true);
    m_VentilationPM25DescLabel = makeLabel(circle, QRectF(10, 98, 130, 20), UIFont::boldSystemFontOfSize(14),
                                           NSTextAlignment::Center);
    m_VentilationPM25DescLabel->setAdjustsFontSizeToFitWidth(true);
    auto* pmUnit = makeLabel(circle, QRectF(0, 118, 150, 14), UIFont::systemFontOfSize(10), NSTextAlignment::Center,
                             UIColor::withAlpha(UIColor::whiteColor(), 0.8));
    pmUnit->setText(QStringLiteral("μg/m³"));

    // The other readings, one row each, on the right.
    const double left = 188;
    const double rowWidth = w - left - 16;
    // Pairs each caption key with the member that will hold its value label, so one loop can build
    // all five rows.
    const struct {
        const char* key;
        QPointer<UILabel>* value;
    } rows[] = {
        {"MainPage_Ventilation_AQI", &m_VentilationAQILabel},
        {"MainPage_Ventilation_CO2", &m_VentilationCO2Label},
        {"MainPage_Ventilation_Temperature", &m_VentilationTemputerLabel},
        {"MainPage_Ventilation_Humidity", &m_VentilationHumidifyLabel},
        {"MainPage_Ventilation_TVOC", &m_VentilationTVOCLabel},
    };
    // Rows start at y 80 and step by 30, so they sit at 80, 110, 140, 170 and 200, with a thin
    // separator two points above each next row.
    double y = 80;
    for (const auto& row : rows) {
        auto* line = new UIView(QRectF(left, y + 28, rowWidth, 1));
        line->setBackgroundColor(UIColor::withAlpha(UIColor::whiteColor(), 0.35));
        area->addSubview(line);
        auto* caption = makeLabel(area, QRectF(left + 24, y, rowWidth * 0.6 - 24, 28), UIFont::systemFontOfSize(12),
                                  NSTextAlignment::Left, UIColor::withAlpha(UIColor::whiteColor(), 0.85));
        caption->setText(TZLocalizedString(QString::fromLatin1(row.key)));
        caption->setAdjustsFontSizeToFitWidth(true);
        *row.value = makeLabel(area, QRectF(left + rowWidth * 0.6, y, rowWidth * 0.4, 28), UIFont::boldSystemFontOfSize(16),
                               NSTextAlignment::Right);
        (*row.value)->setAdjustsFontSizeToFitWidth(true);
        y += 30;
    }
    // Placed at y 114, within the second (CO2) row, in the 24 points left free before that row's
    // caption.
    m_VentilationCO2Image = new UIImageView(QRectF(left, 80 + 30 + 4, 20, 20));
    m_VentilationCO2Image->setContentMode(UIViewContentMode::ScaleAspectFit);
    area->addSubview(m_VentilationCO2Image);

    m_VentDustCameraButton = makeIconButton(area, QRectF(w - 56, 236, 40, 40), QStringLiteral("MainPage_CameraButton.png"));
    m_VentDustCameraButton->setHidden(true);
    m_VentDustCameraButton->addTarget([this](UIControl* s) { OnVentilationCameraViewBtnClicked(s); },
                                      UIControlEventTouchUpInside, this);
}

// The detector area has its own background view, so RefreshDetectorView can fade the colour
// beneath the labels without touching the labels.
void SliderInformationView::setupDetectorArea(UIView* root)
{
    const double w = m_pageSize.width();
    const double h = m_pageSize.height();
    auto* area = new UIView(QRectF(0, 0, w, h));
    area->setHidden(true);
    root->addSubview(area);
    m_DetectorView = area;
    auto* background = new UIView(QRectF(0, 0, w, h));
    background->setBackgroundColor(band(kBandColour1));
    area->addSubview(background);
    m_DetectorbackGroundView = background;
    m_DetectorAirQualityExplainLabel = makeLabel(area, QRectF(24, 82, w * 0.55, 18), UIFont::systemFontOfSize(13),
                                                 NSTextAlignment::Left, UIColor::withAlpha(UIColor::whiteColor(), 0.85));
    m_DetectorAirQualityValueLabel = makeLabel(area, QRectF(20, 98, w * 0.55, 92), UIFont::systemFontOfSize(84, QFont::Light),
                                               NSTextAlignment::Left);
    m_DetectorAirQualityValueLabel->setAdjustsFontSizeToFitWidth(true);
    // Taller than the air area's level label because RefreshDetectorView sets a font of 40 to 50
    // points by band.
    m_DetectorAirQualityLevelTextLabel = makeLabel(area, QRectF(24, 190, w * 0.55, 56), UIFont::boldSystemFontOfSize(50),
                                                   NSTextAlignment::Left);
    m_DetectorAirQualityLevelTextLabel->setAdjustsFontSizeToFitWidth(true);
    m_DetectorWeatherImage = new UIImageView(QRectF(w - 172, 64, 150, 150));
    m_DetectorWeatherImage->setContentMode(UIViewContentMode::ScaleAspectFit);
    area->addSubview(m_DetectorWeatherImage);
    m_CameraViewButton = makeIconButton(area, QRectF(w - 56, 236, 40, 40), QStringLiteral("MainPage_CameraButton.png"));
    m_CameraViewButton->addTarget([this](UIControl* s) { OnCameraViewBtnClicked(s); }, UIControlEventTouchUpInside, this);
}

void SliderInformationView::setupMask(UIView* root)
{
    const double w = m_pageSize.width();
    const double h = m_pageSize.height();
    // Covers the whole page in grey; it starts hidden and at the back, and only showMask raises it
    // above the areas.
    auto* mask = new UIView(QRectF(0, 0, w, h));
    mask->setBackgroundColor(band(kMaskGrey));
    mask->setHidden(true);
    root->addSubview(mask);
    m_MaskView = mask;
    // Centred horizontally: half the page width less half the 110-point image.
    m_MaskLabelImage = new UIImageView(QRectF(w / 2 - 55, 56, 110, 110));
    m_MaskLabelImage->setContentMode(UIViewContentMode::ScaleAspectFit);
    mask->addSubview(m_MaskLabelImage);
    m_MaskViewLabel = makeLabel(mask, QRectF(20, 172, w - 40, 26), UIFont::systemFontOfSize(17), NSTextAlignment::Center);
    m_MaskViewLabel->setAdjustsFontSizeToFitWidth(true);
    m_MaskViewQuestionButton = makeIconButton(mask, QRectF(w / 2 - 20, 204, 40, 40), QStringLiteral("MainPage_QuestionButton.png"));
    m_MaskViewQuestionButton->addTarget([this](UIControl* s) { OnQuestionButtonClicked(s); }, UIControlEventTouchUpInside, this);
    root->sendSubviewToBack(mask);
}

// ---- life cycle -----------------------------------------------------------------------------------

void SliderInformationView::viewDidLoad()
{
    // The base class runs first, then setupLayout builds the areas that RefreshViewInfo needs. The
    // four sources are cleared here, and the first-load flags are armed so the first band colour
    // is set at once instead of faded.
    VXDBaseViewController::viewDidLoad();
    setupLayout();
    mSourceCity.reset();
    mSourceCleaner.reset();
    mSourceVentilation.reset();
    mSourceDetector.reset();
    Debug_isFirstLoadView = true;
    Debug_isFirstLoadVentilationInfoView = true;
    m_AQIDetailButton->setHidden(true);
    m_TopLeftLocalCityAQILabel->setHidden(true);
    m_VentTopLeftLocalCityAQILabel->setHidden(true);
    // Translucent black behind the caption strip, the city default; devices with a location switch
    // it to clear.
    mSelectColor = UIColor::withAlpha(UIColor::blackColor(), 0.2);
    m_ContrastAQIButton->setHidden(true);
    m_VentilationInfoViewStoreButton->setHidden(false);
    m_PurifierInfoViewStoreButton->setHidden(false);
    // With no source set, this refresh hides the mask and the two upper areas and fills the air
    // area with placeholders.
    RefreshViewInfo();
}

void SliderInformationView::viewDidAppear(bool animated)
{
    // Set again once the frame is final, so the panel ends as a pill with a radius of half its
    // height.
    if (m_QualityPercentView)
        m_QualityPercentView->setCornerRadius(m_QualityPercentView->frameHeight() / 2);
    VXDBaseViewController::viewDidAppear(animated);
}

// ---- the source --------------------------------------------------------------------------------

void SliderInformationView::setWeatherSource(const PageModel& source)
{
    if (auto city = pagemodel::city(source)) {
        setSourceCleaner(nullptr);
        setSourceVentilation(nullptr);
        setSourceDetector(nullptr);
        setSourceCity(city);
    } else if (auto cleaner = pagemodel::cleaner(source)) {
        setSourceCity(nullptr);
        setSourceDetector(nullptr);
        setSourceVentilation(nullptr);
        setSourceCleaner(cleaner);
    } else if (auto unit = pagemodel::ventilation(source)) {
        setSourceCity(nullptr);
        setSourceDetector(nullptr);
        setSourceCleaner(nullptr);
        setSourceVentilation(unit);
    } else if (auto detector = pagemodel::detector(source)) {
        setSourceCity(nullptr);
        setSourceCleaner(nullptr);
        setSourceVentilation(nullptr);
        setSourceDetector(detector);
    } else {
        return;
    }
    loadViewIfNeeded();
    m_ContrastAQIButton->setHidden(true);
}

// A null city only clears the source and refreshes. Otherwise the captions are filled from the
// city: the station name and the station's reading time when a default monitoring point exists,
// else the city name formatted as an average and today's date.
void SliderInformationView::setSourceCity(const CityInfoPtr& city)
{
    mSourceCity = city;
    loadViewIfNeeded();
    if (city) {
        // QString() is a null string, which hides the outdoor AQI labels and shows the caption
        // bars; the device path passes an empty but non-null string and gets the opposite.
        setTopLeftMonitorAQIString(QString());
        mWeather = city->Weather();
        const auto& woeID = city->woeID();
        if (woeID && woeID->defaultAQIPoint()) {
            mMonitorPointString = woeID->defaultAQIPoint()->pointName();
            if (mWeather && mWeather->AQIDetail())
                mDateString = mWeather->AQIDetail()->time_point();
            else
                mDateString = DateOfFormatYYYYMMdd(Clock::now());
        } else {
            mDateString = DateOfFormatYYYYMMdd(Clock::now());
            mMonitorPointString = Localization::format(TZLocalizedString(QStringLiteral("%@ (均值)")), city->Name());
        }
        mSelectColor = UIColor::withAlpha(UIColor::blackColor(), 0.2);
        mAQIString = TZLocalizedString(QStringLiteral("空气质量指数"));
        m_AQIDetailButton->setHidden(true);
        // Tag 2 makes the question button explain a missing city reading in
        // OnQuestionButtonClicked.
        m_MaskViewQuestionButton->setTag(2);
    }
    RefreshViewInfo();
}

// Shared by the purifier and ventilation setters. An offline device, with state -1, only prepares
// the mask text and tag 1 and returns, leaving mWeather and the captions as they were; otherwise
// the device's own air record becomes mWeather.
void SliderInformationView::prepareDevice(const VXDeviceModel& device)
{
    if (device.DeviceState() == -1) {
        prepareMask(TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDeviceTitle")), QStringLiteral("DeviceOffLine.png"));
        m_MaskViewQuestionButton->setTag(1);
        return;
    }
    setTopLeftMonitorAQIString(QStringLiteral(""));
    mWeather = device.EnvironmentAir();
    mAQIString = TZLocalizedString(QStringLiteral("室内空气质量指数"));
    if (const CityInfoPtr& location = device.LocationCity()) {
        mSelectColor = UIColor::clearColor();
        mDateString = DateOfFormatYYYYMMdd(Clock::now());
        mMonitorPointString = Localization::format(TZLocalizedString(QStringLiteral("%@ (均值)")), location->Name());
        // The outdoor AQI of the device's city is cut to a whole number, and anything below 1 (0,
        // the negative sentinels or a missing record) leaves the label empty; 57.3 shows "AQI:
        // 57".
        const int64_t outdoor = location->Weather() ? truncated(location->Weather()->AQI()) : 0;
        if (outdoor < 1)
            setTopLeftMonitorAQIString(QStringLiteral(""));
        else
            setTopLeftMonitorAQIString(Localization::format(QStringLiteral("AQI: %d"), outdoor));
    } else {
        mDateString = DateOfFormatYYYYMMdd(Clock::now());
        mMonitorPointString = QStringLiteral("");
    }
    // Devices show the detail button, while a city hides it.
    m_AQIDetailButton->setHidden(false);
}

void SliderInformationView::setSourceCleaner(const VXSuperCleanerPtr& cleaner)
{
    mSourceCleaner = cleaner;
    loadViewIfNeeded();
    if (cleaner)
        prepareDevice(*cleaner);
    RefreshViewInfo();
}

void SliderInformationView::setSourceVentilation(const VXAirVentilationerPtr& ventilation)
{
    mSourceVentilation = ventilation;
    loadViewIfNeeded();
    if (ventilation)
        prepareDevice(*ventilation);
    RefreshViewInfo();
}

void SliderInformationView::setSourceDetector(const VXDustDetectorPtr& detector)
{
    mSourceDetector = detector;
    loadViewIfNeeded();
    // A working detector, with a non-zero workState, gets a fresh record with only its AQI filled
    // in; a detector with workState 0 prepares the mask and tag 3 instead.
    if (detector) {
        if (detector->workState() != 0) {
            auto record = std::make_shared<WeatherParameters>();
            record->setAQI(static_cast<float>(detector->AQIValue()));
            mWeather = record;
            mAQIString = TZLocalizedString(QStringLiteral("室内空气质量指数"));
        } else {
            prepareMask(TZLocalizedString(QStringLiteral("RegistView_Dustdetector_ConnectFaild")), QStringLiteral("DeviceOffLine.png"));
            m_MaskViewQuestionButton->setTag(3);
        }
    }
    RefreshViewInfo();
}

// ---- refreshing --------------------------------------------------------------------------------

void SliderInformationView::RefreshViewInfo()
{
    // m_MaskView exists only after setupLayout, so calls that arrive earlier redraw nothing.
    // Visibility is decided first, and the areas are filled afterwards.
    if (!isViewLoaded() || !m_MaskView)
        return;
    UIHiddenMaskView();
    RefreshDeviceAndCityView();
    RefreshVentilationInfoView();
    RefreshDetectorView();
}

void SliderInformationView::showMask()
{
    // Raising the mask above every area is what makes it visible over whichever area is showing.
    m_MaskView->setHidden(false);
    view()->bringSubviewToFront(m_MaskView);
}

void SliderInformationView::hideMask()
{
    m_MaskView->setHidden(true);
    // Sent back under the air area as well, so both its hidden flag and its stacking keep it out
    // of view.
    view()->sendSubviewToBack(m_MaskView);
}

bool SliderInformationView::isMaskShown() const
{
    return m_MaskView && !m_MaskView->isHidden();
}

void SliderInformationView::prepareMask(const QString& text, const QString& picture)
{
    m_MaskView->setBackgroundColor(band(kMaskGrey));
    m_MaskViewLabel->setText(text);
    m_MaskLabelImage->setImage(UIImage::imageNamed(picture));
}

// Chooses the visible area and the mask for the current source; with no source everything but the
// air area is hidden.
void SliderInformationView::UIHiddenMaskView()
{
    if (mSourceCity) {
        m_DetectorView->setHidden(true);
        m_VentilationView->setHidden(true);
        const WeatherParametersPtr& record = mSourceCity->Weather();
        float aqi = 0;
        if (record)
            aqi = record->AQIDetail() ? record->AQIDetail()->aqi() : record->AQI();
        if (record && aqi == -10)
            showMask();
        else
            hideMask();
    } else if (mSourceCleaner) {
        m_DetectorView->setHidden(true);
        m_VentilationView->setHidden(true);
        if (mSourceCleaner->DeviceState() == -1)
            showMask();
        else
            hideMask();
    } else if (mSourceVentilation) {
        m_DetectorView->setHidden(true);
        m_VentilationView->setHidden(false);
        // The ventilation area is raised above the others, and showMask can still raise the mask
        // above it.
        view()->bringSubviewToFront(m_VentilationView);
        if (mSourceVentilation->DeviceState() == -1)
            showMask();
        else
            hideMask();
    } else if (mSourceDetector) {
        m_VentilationView->setHidden(true);
        if (mSourceDetector->workState() != 0) {
            hideMask();
            m_DetectorView->setHidden(false);
        } else {
            showMask();
            m_DetectorView->setHidden(true);
        }
    } else {
        hideMask();
        m_DetectorView->setHidden(true);
        m_VentilationView->setHidden(true);
    }
}

bool SliderInformationView::hasAirData() const
{
    // Data counts as present only when mWeather exists and holds an average or a monitoring-point
    // AQI.
    return mWeather && (mWeather->haveAverageAQIData() || mWeather->haveMonitorAQIData());
}

// The first call for an area sets its colour at once and clears the given flag; later calls fade
// over kColourFadeSeconds.
void SliderInformationView::applyBandColour(UIView* view, const QColor& colour, bool& firstLoad)
{
    if (firstLoad) {
        firstLoad = false;
        view->setBackgroundColor(colour);
        return;
    }
    // Already that colour (or fading to it): a fade would change nothing on screen and only
    // redraw the page for its whole length at every refresh.
    if (view->backgroundColor() == colour)
        return;
    // The guard makes the fade do nothing if the view is destroyed before the animation block
    // runs.
    QPointer<UIView> target(view);
    UIView::animateWithDuration(kColourFadeSeconds, [target, colour] {
        if (target)
            target->setBackgroundColor(colour);
    });
}

// Redraws the air area from mWeather. The captions at the end are written even without data, so
// the source name and date stay current.
void SliderInformationView::RefreshDeviceAndCityView()
{
    if (!hasAirData()) {
        m_AirQualityLevelTextLabel->setText(QStringLiteral("--"));
        m_WeatherImage->setImage(UIImage::imageNamed(QStringLiteral("icon_air_level_normal.png")));
        m_AirQualityView->setBackgroundColor(band(kBandColour1));
        m_AirQualityValueLabel->setText(QStringLiteral("--"));
        m_QualityPercentView->setHidden(true);
    } else {
        m_TopLeftMonitorPointLabel->setBackgroundColor(mSelectColor);
        m_LeftBackgroundUI->setBackgroundColor(mSelectColor);
        m_RightBackgroundUI->setBackgroundColor(mSelectColor);
        m_QualityPercentView->setHidden(true);
        m_DustCameraButton->setHidden(true);
        m_ContrastAQIButton->setHidden(true);

        // The value and the rank: a chosen station's reading once it has arrived, else the
        // record's own.
        float value = -1;
        int64_t rank = truncated(mWeather->Ranking());
        const bool device = mSourceCleaner || mSourceVentilation;
        if (mSourceCity) {
            const auto& woeID = mSourceCity->woeID();
            if (woeID && woeID->defaultAQIPoint() && mWeather->AQIDetail()) {
                value = mWeather->AQIDetail()->aqi();
                rank = mWeather->AQIDetail()->order();
            } else {
                value = mWeather->AQI();
            }
        } else if (device) {
            value = mWeather->AQI();
        }
        m_AirQualityValueLabel->setText(number(truncated(value)));

        struct Band {
            const char* text;
            const char* picture;
            const char* colour;
        };
        std::optional<Band> chosen;
        // Zero means different things: a device gets the best band, while a city gets the
        // maintenance text. Example: a city reading of 75 falls in the 50 to 100 band and gets
        // kBandColour3 with the good-level picture.
        if (value == 0) {
            chosen = device ? Band{"青禾·蓝", "SunnyDolls_excellent.png", kBandColour1}
                            : Band{"监测点维护中", "SunnyDolls_maintain.png", kBandColour1};
        } else if (value > 0 && value <= 30) {
            chosen = Band{device ? "青禾·蓝" : "优", "SunnyDolls_excellent.png", kBandColour1};
        } else if (value > 30 && value <= 50) {
            chosen = Band{"优", "SunnyDolls_excellent.png", kBandColour2};
        } else if (value > 50 && value <= 100) {
            chosen = Band{"良", "SunnyDolls_good.png", kBandColour3};
        } else if (value > 100 && value <= 150) {
            chosen = Band{"轻度污染", "SunnyDolls_slight.png", kBandColour4};
        } else if (value > 150 && value <= 200) {
            chosen = Band{"中度污染", "SunnyDolls_middlelevel.png", kBandColour5};
        } else if (value > 200 && value <= 300) {
            chosen = Band{"重度污染", "SunnyDolls_bad.png", kBandColour6};
        } else if (value > 300) {
            chosen = Band{"严重污染", "SunnyDolls_VeryBad.png", kBandColour7};
        }
        if (chosen) {
            m_AirQualityLevelTextLabel->setText(TZLocalizedString(QString::fromUtf8(chosen->text)));
            m_WeatherImage->setImage(UIImage::imageNamed(QString::fromLatin1(chosen->picture)));
            applyBandColour(m_AirQualityView, band(chosen->colour), Debug_isFirstLoadView);
        } else {
            // Negative (the city sentinels) or no number at all.
            m_WeatherImage->setImage(UIImage::imageNamed(QStringLiteral("icon_air_level_normal.png")));
            m_AirQualityView->setBackgroundColor(band(kBandColour1));
            if (value == -10) {
                m_AirQualityLevelTextLabel->setText(TZLocalizedString(QStringLiteral("暂无该地空气质量信息")));
                m_AirQualityExplainLabel->setHidden(true);
                prepareMask(TZLocalizedString(QStringLiteral("暂无该地空气质量信息")), QStringLiteral("FoundNoCityInfo.png"));
            } else {
                m_AirQualityLevelTextLabel->setText(QStringLiteral("--"));
                m_AirQualityExplainLabel->setHidden(false);
            }
            m_AirQualityValueLabel->setText(QStringLiteral("--"));
            m_QualityPercentView->setHidden(true);
        }
        // Cities get the ranking panel and devices get the smell-and-dust panel; a detector source
        // reaches applySmellDustPanel, which finds neither device and hides the panel.
        if (mSourceCity)
            applyRankingPanel(value, rank);
        else
            applySmellDustPanel();
        applyCameraButton();
    }
    m_LastUpdateLabel->setText(mDateString);
    m_TopLeftMonitorPointLabel->setText(mMonitorPointString);
    m_TopLeftLocalCityAQILabel->setText(mMonitorAQIString);
    m_AirQualityExplainLabel->setText(mAQIString);
    fitCaptionStrip(m_TopLeftMonitorPointLabel, m_LeftBackgroundUI, m_RightBackgroundUI);
}

// Resizes the point label to its text and places the bars on both sides. Example: max width 200
// and a text measuring 120 give a width of 126, a left bar at x - 4 and a right bar at the label's
// right edge; empty text gives zero widths everywhere.
void SliderInformationView::fitCaptionStrip(UILabel* point, UIView* left, UIView* right)
{
    // The strip is as long as its text: an empty caption leaves no empty bar behind.
    const QString text = point->text();
    const double maxWidth = std::min(200.0, m_pageSize.width() - 120);
    const double width = text.isEmpty() ? 0 : std::min(maxWidth, point->sizeThatFits(QSizeF(maxWidth, 22)).width() + 6);
    QRectF frame = point->frame();
    frame.setWidth(width);
    point->setFrame(frame);
    left->setFrame(QRectF(frame.x() - 4, frame.y(), width > 0 ? 4 : 0, frame.height()));
    right->setFrame(QRectF(frame.right(), frame.y(), width > 0 ? 4 : 0, frame.height()));
}

void SliderInformationView::applyRankingPanel(float value, int64_t rank)
{
    // The rank as the unsigned number it is stored in: the sentinels -1 and -10 are far above 100.
    const uint32_t unsignedRank = static_cast<uint32_t>(rank);
    // Returning leaves the panel hidden, as the caller hid it before calling; a zero value, the
    // maintenance case, also gets no ranking.
    if (unsignedRank > 100 || value == 0)
        return;
    m_QualityPercentView->setHidden(false);
    m_QualityPercentLabel->setHidden(false);
    m_SmellDustValueView->setHidden(true);
    NSAttributedString text;
    // Rank 0 shows a single plain line; any other rank from 1 to 100 shows the rank in bold
    // between two plain texts, so 63 becomes " 63% ".
    if (unsignedRank == 0) {
        NSTextAttributes plain;
        plain.font = UIFont::systemFontOfSize(18);
        text.append(TZLocalizedString(QStringLiteral("全国小伙伴排名垫底")), plain);
    } else {
        NSTextAttributes plain;
        plain.font = UIFont::systemFontOfSize(17);
        NSTextAttributes bold;
        bold.font = UIFont::boldSystemFontOfSize(29);
        text.append(TZLocalizedString(QStringLiteral("已经超过全国")), plain);
        text.append(Localization::format(QStringLiteral(" %d%% "), rank), bold);
        text.append(TZLocalizedString(QStringLiteral("的小伙伴")), plain);
    }
    m_QualityPercentLabel->setAttributedText(text);
}

// A purifier needs a hardware record, firmware of at least kSmellSensorFirmware and a smell
// reading that is neither negative nor kNoPurifierSmellReading; a ventilation unit needs only a
// valid smell reading. Any other case hides the panel.
void SliderInformationView::applySmellDustPanel()
{
    bool show = false;
    if (mSourceCleaner) {
        const auto& hw = mSourceCleaner->HwParameters();
        show = hw && hw->C1FwVer() >= kSmellSensorFirmware && mWeather->SmellAQI() >= 0
               && mWeather->SmellAQI() != kNoPurifierSmellReading;
    } else if (mSourceVentilation) {
        show = mWeather->SmellAQI() >= 0 && mWeather->SmellAQI() != kNoVentilationReading;
    }
    if (!show) {
        m_QualityPercentView->setHidden(true);
        return;
    }
    m_QualityPercentView->setHidden(false);
    m_QualityPercentLabel->setHidden(true);
    m_SmellDustValueView->setHidden(false);
    // These two captions are shown as written in every language.
    m_DustValueLabel->setText(Localization::format(QStringLiteral("颗粒物指数：%d"), mWeather->DustAQI()));
    m_SmellValueLabel->setText(Localization::format(QStringLiteral("TVOC污染等级：%@"),
                                                    VXWeather::qualityDescriptionForSmellAQI(mWeather->SmellAQI())));
}

// Reads each source's own air record rather than mWeather, checking the purifier first, then the
// ventilation unit, then the city. It only ever shows the camera button; hiding is left to the
// caller, which hid it beforehand.
void SliderInformationView::applyCameraButton()
{
    bool show = false;
    if (mSourceCleaner && mSourceCleaner->EnvironmentAir() && mSourceCleaner->EnvironmentAir()->AQI() >= 0)
        show = true;
    else if (mSourceVentilation && mSourceVentilation->EnvironmentAir() && mSourceVentilation->EnvironmentAir()->AQI() >= 0)
        show = true;
    else if (mSourceCity && mSourceCity->Weather() && mSourceCity->Weather()->AQI() >= 0)
        show = true;
    if (show) {
        m_DustCameraButton->setHidden(false);
        m_ContrastAQIButton->setHidden(true);
    }
}

// Runs only for a ventilation source. kNoVentilationReading marks a missing value, and each field
// shows "--" for it instead of the number.
void SliderInformationView::RefreshVentilationInfoView()
{
    if (!mSourceVentilation)
        return;
    if (!hasAirData()) {
        for (UILabel* label : {m_VentilationAQILabel.data(), m_VentilationCO2Label.data(), m_VentilationTemputerLabel.data(),
                               m_VentilationHumidifyLabel.data(), m_VentilationTVOCLabel.data(), m_VentilationPM25Label.data(),
                               m_VentilationPM25DescLabel.data()})
            label->setText(QStringLiteral("--"));
        m_VentilationCO2Image->setImage(UIImage::imageNamed(QStringLiteral("VentilationInfo_CO2.png")));
        m_VentilationView->setBackgroundColor(band(kBandColour2));
        m_VentDustCameraButton->setHidden(true);
    } else {
        m_VentTopLeftMonitorPointLabel->setBackgroundColor(mSelectColor);
        m_VentLeftBackgroundUI->setBackgroundColor(mSelectColor);
        m_VentRightBackgroundUI->setBackgroundColor(mSelectColor);
        m_VentDustCameraButton->setHidden(true);

        const auto reading = [](double value) {
            const int64_t whole = truncated(value);
            // Compared after truncation, so a reading of 412.8 shows as 412.
            return whole == kNoVentilationReading ? QStringLiteral("--") : number(whole);
        };
        m_VentilationAQILabel->setText(reading(mWeather->AQI()));
        m_VentilationCO2Label->setText(reading(mWeather->CO2Concentration()));
        m_VentilationTemputerLabel->setText(reading(mWeather->temperatureNow()));
        m_VentilationHumidifyLabel->setText(reading(mWeather->atmosphereHumidity()));
        m_VentilationCO2Image->setImage(truncated(mWeather->CO2Concentration()) == kNoVentilationReading
                                            ? UIImage::imageNamed(QStringLiteral("VentilationInfo_CO2.png"))
                                            : imageForVentilationCO2ValueLevel(mWeather->CO2Concentration()));
        m_VentilationTVOCLabel->setText(mWeather->SmellAQI() == kNoVentilationReading
                                            ? QStringLiteral("--")
                                            : VXWeather::qualityDescriptionForSmellAQI(mWeather->SmellAQI()));

        const int64_t pm25 = truncated(mWeather->PM25ugperstere());
        if (pm25 == kNoVentilationReading) {
            m_VentilationPM25Label->setText(QStringLiteral("--"));
            m_VentilationPM25DescLabel->setText(QStringLiteral("--"));
        } else {
            m_VentilationPM25Label->setText(number(pm25));
            m_VentilationPM25DescLabel->setText(VXWeather::qualityDescriptionForPM25Concentration(static_cast<float>(pm25)));
            // The background follows the PM2.5 band only when a reading exists; when it is
            // missing, the colour from the previous refresh stays.
            applyBandColour(m_VentilationView, colorForVentilationPM25Value(pm25), Debug_isFirstLoadVentilationInfoView);
        }
        // -1 stands for a missing environment record and keeps the camera button hidden.
        const float environmentPM25 = mSourceVentilation->EnvironmentAir() ? mSourceVentilation->EnvironmentAir()->PM25ugperstere() : -1;
        if (environmentPM25 != float(kNoVentilationReading) && environmentPM25 >= 0)
            m_VentDustCameraButton->setHidden(false);
    }
    m_VentLastUpdateLabel->setText(mDateString);
    m_VentTopLeftMonitorPointLabel->setText(mMonitorPointString);
    m_VentTopLeftLocalCityAQILabel->setText(mMonitorAQIString);
    fitCaptionStrip(m_VentTopLeftMonitorPointLabel, m_VentLeftBackgroundUI, m_VentRightBackgroundUI);
}

// Called on every refresh whatever the source, so the detector area stays filled even while
// hidden.
void SliderInformationView::RefreshDetectorView()
{
    // The animation blocks may run after this view is gone; the guard turns them into no-ops then.
    QPointer<SliderInformationView> self(this);
    if (!mWeather) {
        // With no record, the colour and value fade to their defaults, and the level text and
        // picture change once the fade ends.
        UIView::animateWithDuration(
            kColourFadeSeconds,
            [self] {
                if (!self)
                    return;
                self->m_DetectorbackGroundView->setBackgroundColor(band(kBandColour1));
                self->m_DetectorAirQualityValueLabel->setText(QStringLiteral("--"));
            },
            [self](bool) {
                if (!self)
                    return;
                self->m_DetectorAirQualityLevelTextLabel->setText(QStringLiteral("--"));
                self->m_DetectorWeatherImage->setImage(UIImage::imageNamed(QStringLiteral("icon_air_level_normal.png")));
            });
    } else {
        const float value = mWeather->AQI();
        m_DetectorAirQualityLevelTextLabel->setFont(UIFont::boldSystemFontOfSize(50));
        m_DetectorAirQualityValueLabel->setText(number(truncated(value)));
        struct Band {
            const char* picture;
            const char* colour;
            const char* text;
            double fontSize;
        };
        std::optional<Band> chosen;
        // Unlike the air area, zero falls in the first band here. Longer level texts get smaller
        // fonts: 40 for the polluted bands, 42 for the first and 50 otherwise.
        if (value >= 0 && value <= 30)
            chosen = Band{"SunnyDolls_excellent.png", kBandColour1, "青禾·蓝", 42};
        else if (value > 30 && value <= 50)
            chosen = Band{"SunnyDolls_excellent.png", kBandColour2, "优", 50};
        else if (value > 50 && value <= 100)
            chosen = Band{"SunnyDolls_good.png", kBandColour3, "良", 50};
        else if (value > 100 && value <= 150)
            chosen = Band{"SunnyDolls_slight.png", kBandColour4, "轻度污染", 40};
        else if (value > 150 && value <= 200)
            chosen = Band{"SunnyDolls_middlelevel.png", kBandColour5, "中度污染", 40};
        else if (value > 200 && value <= 300)
            chosen = Band{"SunnyDolls_bad.png", kBandColour6, "重度污染", 40};
        else if (value > 300)
            chosen = Band{"SunnyDolls_VeryBad.png", kBandColour7, "严重污染", 40};
        if (chosen) {
            const Band b = *chosen;
            // The picture and colour fade together, and the text and its font change once the fade
            // completes.
            UIView::animateWithDuration(
                kColourFadeSeconds,
                [self, b] {
                    if (!self)
                        return;
                    self->m_DetectorWeatherImage->setImage(UIImage::imageNamed(QString::fromLatin1(b.picture)));
                    self->m_DetectorbackGroundView->setBackgroundColor(band(b.colour));
                },
                [self, b](bool) {
                    if (!self)
                        return;
                    self->m_DetectorAirQualityLevelTextLabel->setText(TZLocalizedString(QString::fromUtf8(b.text)));
                    self->m_DetectorAirQualityLevelTextLabel->setFont(UIFont::boldSystemFontOfSize(b.fontSize));
                });
        } else {
            m_DetectorAirQualityLevelTextLabel->setText(TZLocalizedString(QStringLiteral("优")));
            m_DetectorAirQualityLevelTextLabel->setFont(UIFont::boldSystemFontOfSize(50));
            // At -10 the level label keeps the text set just above and only the mask text is
            // prepared; other negative or NaN values show "--".
            if (value == -10) {
                prepareMask(TZLocalizedString(QStringLiteral("暂无空气质量信息")), QStringLiteral("FoundNoCityInfo.png"));
            } else {
                m_DetectorAirQualityLevelTextLabel->setText(QStringLiteral("--"));
                m_DetectorAirQualityExplainLabel->setHidden(false);
            }
            m_DetectorWeatherImage->setImage(UIImage::imageNamed(QStringLiteral("icon_air_level_normal.png")));
            m_DetectorbackGroundView->setBackgroundColor(band(kBandColour1));
            m_DetectorAirQualityValueLabel->setText(QStringLiteral("--"));
        }
    }
    m_DetectorAirQualityExplainLabel->setText(mAQIString);
}

// A null string hides the outdoor AQI labels of both areas and shows the four caption bars; any
// non-null string, even an empty one, does the opposite. The offset, 0 or 4, leaves room for the
// left bar.
void SliderInformationView::setTopLeftMonitorAQIString(const QString& text)
{
    mMonitorAQIString = text;
    loadViewIfNeeded();
    const bool shown = !text.isNull();
    m_TopLeftLocalCityAQILabel->setHidden(!shown);
    m_VentTopLeftLocalCityAQILabel->setHidden(!shown);
    for (UIView* strip : {m_LeftBackgroundUI.data(), m_RightBackgroundUI.data(), m_VentLeftBackgroundUI.data(),
                          m_VentRightBackgroundUI.data()})
        strip->setHidden(shown);
    m_captionOffset = shown ? 0 : 4;
    QPointer<SliderInformationView> self(this);
    const double offset = m_captionOffset;
    // Runs later on the main queue, with the offset captured at this call. The point labels of
    // both areas are moved to the date label's x plus the offset, so with bars shown the text
    // starts at 20 and its left bar at 16, and both strips are then refitted.
    DispatchQueue::main()->async([self, offset] {
        if (!self || !self->m_TopLeftMonitorPointLabel || !self->m_LastUpdateLabel)
            return;
        QRectF frame = self->m_TopLeftMonitorPointLabel->frame();
        frame.moveLeft(self->m_LastUpdateLabel->frameX() + offset);
        self->m_TopLeftMonitorPointLabel->setFrame(frame);
        self->m_VentTopLeftMonitorPointLabel->setFrame(frame);
        self->fitCaptionStrip(self->m_TopLeftMonitorPointLabel, self->m_LeftBackgroundUI, self->m_RightBackgroundUI);
        self->fitCaptionStrip(self->m_VentTopLeftMonitorPointLabel, self->m_VentLeftBackgroundUI, self->m_VentRightBackgroundUI);
    });
}

QColor SliderInformationView::BackgroundViewColor() const
{
    // The ventilation area's colour while a ventilation unit is the source; otherwise the air
    // area's colour, or the first band colour before the view is built.
    if (mSourceVentilation && m_VentilationView)
        return m_VentilationView->backgroundColor();
    return m_AirQualityView ? m_AirQualityView->backgroundColor() : band(kBandColour1);
}

QColor SliderInformationView::airQualityColour() const
{
    // An invalid QColor before the view is built.
    return m_AirQualityView ? m_AirQualityView->backgroundColor() : QColor();
}

// ---- rules ------------------------------------------------------------------------------------

QColor SliderInformationView::colorFromHexRGB(const QString& text)
{
    return QNColorHelper::colorFromHexRGB(text);
}

QString SliderInformationView::DateOfFormatYYYYMMdd(const QDateTime& date)
{
    // An invalid date gives a placeholder of the same shape instead of an empty label.
    if (!date.isValid())
        return QStringLiteral("----/--/--");
    // The calendar year: a week-based year would date the last days of December a year on.
    return date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
}

QColor SliderInformationView::colorForVentilationPM25Value(int64_t value)
{
    // Negative values take the first band; otherwise, for example, 75 gives kBandColour3 and 301
    // gives kBandColour7.
    if (value < 0 || value <= 30)
        return band(kBandColour1);
    if (value <= 50)
        return band(kBandColour2);
    if (value <= 100)
        return band(kBandColour3);
    if (value <= 150)
        return band(kBandColour4);
    if (value <= 200)
        return band(kBandColour5);
    if (value <= 300)
        return band(kBandColour6);
    return band(kBandColour7);
}

QString SliderInformationView::imageNameForVentilationCO2ValueLevel(float co2)
{
    // NaN counts as fresh; 1500 gives the cloudy image, and anything from 5000 up gives the
    // serious one.
    if (std::isnan(co2) || co2 < 1000)
        return QStringLiteral("Ventilation_CO2_Fresh.png");
    if (co2 < 2000)
        return QStringLiteral("Ventilation_CO2_Cloudy.png");
    if (co2 < 5000)
        return QStringLiteral("Ventilation_CO2_Severe.png");
    return QStringLiteral("Ventilation_CO2_Serious.png");
}

UIImage SliderInformationView::imageForVentilationCO2ValueLevel(float co2)
{
    return UIImage::imageNamed(imageNameForVentilationCO2ValueLevel(co2));
}

// ---- actions ----------------------------------------------------------------------------------

void SliderInformationView::OnMonitorPointListButttonClicked(UIControl* sender)
{
    // Each action passes the tap on to the delegate with this view, and nothing happens when no
    // delegate is set.
    if (auto d = delegate())
        d->ShowMonitorPointsListButton(sender, this);
}

void SliderInformationView::OnAQIDetailButtonClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnAQIDetailButtonClicked(sender, this);
}

void SliderInformationView::OnCameraViewBtnClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnDustCameraButtonClicked(sender, this);
}

void SliderInformationView::OnPurifyCameraViewBtnClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnPurifyDustCameraButtonClicked(sender, this);
}

void SliderInformationView::OnVentilationCameraViewBtnClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnVentilationDustCameraButtonClicked(sender, this);
}

void SliderInformationView::OnAQIConstrastButtonClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnPurifyAQIConstrastButtonClicked(sender, this);
}

void SliderInformationView::OnVXStoreBtnClicked(UIControl* sender)
{
    if (auto d = delegate())
        d->OnVextoraStoreButtonClicked(sender, this);
}

void SliderInformationView::OnVentilationAQIDetailButtonClicked(UIControl*) {}

void SliderInformationView::OnQuestionButtonClicked(UIControl* sender)
{
    QString title;
    QString message;
    // The tag is set by the source setters: 1 for an offline device, 2 for a city without
    // readings, 3 for a detector that is not working; a missing sender or any other tag shows no
    // alert.
    switch (sender ? sender->tag() : 0) {
    case 1:
        title = TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDeviceTitle"));
        message = TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDevice"));
        break;
    case 2: {
        title = TZLocalizedString(QStringLiteral("暂无该地空气质量信息"));
        const QString explanation = TZLocalizedString(QStringLiteral("暂无空气质量检测点，无法获取到空气质量信息。"));
        // The city name is prefixed to the explanation when a city source is set.
        message = mSourceCity ? mSourceCity->Name() + explanation : explanation;
        break;
    }
    case 3:
        title = TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDeviceTitle"));
        message = TZLocalizedString(QStringLiteral("MainPage_CannotConnectedDetector"));
        break;
    default:
        return;
    }
    auto alert = std::make_shared<QNCompatibleAlert>(title, message, 1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), {});
    alert->showOnViewController(shared_from_this(), true);
}
