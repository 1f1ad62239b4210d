/*
 * Picks one item, a city or a purifier, from the shared hub and draws its name, its AQI value, a
 * band picture, a colour for the value and a band text. initData chooses the item and updateView
 * draws it. willActivate runs both once, and a repeating run-loop timer runs both again on each
 * tick. didDeactivate and the destructor stop that timer. The timer reaches the page only through
 * a weak reference, so a tick after the page is gone does nothing.
 */
#include "watch/GlanceController.h"

#include "watch/WatchPageStyle.h"
#include "watch/extenCoreData.h"
#include "watch/extenGlobalDefine.h"

#include "platform/watchkit/WKInterfaceGroup.h"

namespace watch {

using namespace platform;

namespace {

// Keys are read as UTF-8 because some of them are non-Latin text; they go to TZLocalizedString.
QString localized(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

// Turns hex RGB text, such as the color_aqi_level_* values, into a QColor.
QColor hex(const char* text)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(text));
}

// One AQI band. high is its inclusive upper bound; picture is an image name, color is hex text and
// text is a localization key.
struct Band {
    float high;
    const char* picture;
    const char* color;
    const char* text;
};

// The bands above 30 (the same for cities and purifiers).
const Band kBands[] = {
    {50, "SunnyDolls_excellent", color_aqi_level_1, "优"},
    {100, "SunnyDolls_good", color_aqi_level_2, "良"},
    {150, "SunnyDolls_slight", color_aqi_level_3, "轻度污染"},
    {200, "SunnyDolls_middlelevel", color_aqi_level_4, "中度污染"},
    {300, "SunnyDolls_bad", color_aqi_level_5, "重度污染"},
};

} // namespace

// Adds the objects in display order: the name, the 84x84 picture, the large bold value, then a
// centred row holding the caption and the band text.
GlanceController::GlanceController()
{
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{10, 6, 6, 6});
    content->setSpacing(4);
    m_DeviceNameLabel = content->addObject(WatchPageStyle::value(WatchPageStyle::nameFont()));
    m_DeviceNameLabel->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    m_AQIImage = content->addObject(new WKInterfaceImage());
    m_AQIImage->setWidth(84);
    m_AQIImage->setHeight(84);
    m_AQIImage->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    // The scene's picture until an item is drawn.
    m_AQIImage->setImageNamed(QString::fromLatin1(LogoImageName));
    m_AQIValueLabel = content->addObject(WatchPageStyle::value(platform::WKSystemFont(30, QFont::Bold)));
    m_AQIValueLabel->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    auto* band = content->addObject(WatchPageStyle::row(4));
    band->sizeToFitWidth();
    band->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    // The caption keeps the scene's own text.
    m_AQIDescriptTitle = band->addObject(WatchPageStyle::caption(QStringLiteral("AQI")));
    m_AQIDescriptTitle->setVerticalAlignment(WKInterfaceObjectVerticalAlignment::Center);
    m_AQIDescripLabel = band->addObject(WatchPageStyle::value());
}

// Invalidates the repeating timer if one is still held.
GlanceController::~GlanceController()
{
    StopCircleUpdateTimer();
}

void GlanceController::awakeWithContext(const QVariant& context)
{
    WKInterfaceController::awakeWithContext(context);
    // Only the first zero-AQI city draw after awaking shows the connecting text; updateView clears
    // the flag on that draw, and later zero draws show the maintaining text.
    m_debugFirstLoad = true;
}

void GlanceController::willActivate()
{
    WKInterfaceController::willActivate();
    initData();
    updateView();
    // The timer starts after the first draw, so the first repeat comes CycleSeconds after
    // activation.
    StartCircleUpdateTimer();
}

void GlanceController::didDeactivate()
{
    StopCircleUpdateTimer();
    WKInterfaceController::didDeactivate();
}

void GlanceController::StartCircleUpdateTimer()
{
    // Stopping first means repeated activations never leave two timers running.
    StopCircleUpdateTimer();
    // A weak reference keeps the timer from holding the page alive; once the page is gone, lock()
    // yields null and the tick is skipped.
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    m_cycleUpdateView = RunLoopTimer::schedule(CycleSeconds, true, [weak] {
        if (const auto glance = std::static_pointer_cast<GlanceController>(weak.lock()))
            glance->cycleUpdateView();
    });
}

void GlanceController::StopCircleUpdateTimer()
{
    if (m_cycleUpdateView)
        m_cycleUpdateView->invalidate();
    // After reset, isCycling() reports false.
    m_cycleUpdateView.reset();
}

void GlanceController::cycleUpdateView()
{
    initData();
    updateView();
}

// Runs before each draw, so a change in the followed lists or in the recorded item shows up within
// one cycle.
void GlanceController::initData()
{
    const auto hub = extenCoreData::sharedextenCoreData();
    const QList<CityWoeIDPtr>& cities = hub->getUserCityIDArray();
    const QList<VXDevIDPtr>& devices = hub->getDeviceIDArray();
    // When both followed lists are empty, nullptr is saved as the glance item before it is read
    // back below.
    if (cities.isEmpty() && devices.isEmpty())
        hub->saveGlanceViewCacheData(nullptr);

    // Both are cleared so that at most one of m_City and m_Device is set when this returns.
    m_City.reset();
    m_Device.reset();
    // The item is shown as recorded, also when the phone no longer follows it.
    const platform::CodablePtr item = hub->getGlanceViewCacheData();
    // The recorded item's runtime type picks the branch; any other type, or none, falls through to
    // the followed lists.
    if (const auto city = std::dynamic_pointer_cast<CityWoeID>(item)) {
        m_City = hub->dequeueReusableCityInfoWithID(city);
    } else if (const auto device = std::dynamic_pointer_cast<VXDevID>(item)) {
        m_Device = hub->dequeueReusableDeviceInfoWithID(device);
    } else if (!cities.isEmpty()) {
        m_City = hub->dequeueReusableCityInfoWithID(cities.first());
    } else if (!devices.isEmpty()) {
        m_Device = hub->dequeueReusableDeviceInfoWithID(devices.first());
    }
}

void GlanceController::updateView()
{
    WeatherParametersPtr record;
    if (m_City) {
        m_DeviceNameLabel->setText(m_City->Name());
        record = m_City->Weather();
    } else if (m_Device) {
        m_DeviceNameLabel->setText(m_Device->Name());
        record = m_Device->DeviceWeather();
    } else {
        m_AQIValueLabel->setText(QStringLiteral("--"));
        m_AQIValueLabel->setTextColor(WatchPageStyle::white());
        m_AQIDescripLabel->setText(QStringLiteral("--"));
        m_DeviceNameLabel->setText(localized("CityAQI_AddNoCity"));
        return;
    }

    // A city may use a station's detailed AQI; a purifier always uses the record's AQI().
    const bool city = m_City != nullptr;
    float aqi = 0;
    if (record) {
        // Example: a city whose woeID has a default AQI point and whose record has an AQIDetail
        // reads AQIDetail()->aqi(); without that point it reads record->AQI().
        const bool station = city && m_City->woeID() && m_City->woeID()->defaultAQIPoint() && record->AQIDetail();
        aqi = station ? record->AQIDetail()->aqi() : record->AQI();
    }
    // The number is replaced with "--" below in the zero case and in the final case.
    m_AQIValueLabel->setText(QString::number(WatchPageStyle::truncated(aqi)));

    // The band text keeps the scene's colour; only the value takes the band's.
    auto show = [this](const char* picture, const QColor& color, const QString& text) {
        m_AQIImage->setImageNamed(QString::fromLatin1(picture));
        m_AQIValueLabel->setTextColor(color);
        m_AQIDescripLabel->setText(text);
    };
    // At exactly zero, a purifier gets the lowest band's picture with its own text, while a city
    // shows "--" and a status text instead of a band.
    if (aqi == 0.0f) {
        if (!city) {
            show("SunnyDolls_excellent", hex(color_aqi_level_0), localized("青禾·蓝"));
        } else {
            m_AQIValueLabel->setText(QStringLiteral("--"));
            if (m_debugFirstLoad) {
                m_debugFirstLoad = false;
                show("SunnyDolls_good", WatchPageStyle::white(), localized("DeviceInfoView_DeviceStateConnecting"));
            } else {
                show("SunnyDolls_good", WatchPageStyle::white(), localized("CityAQI_AQIPointMaintaining"));
            }
        }
        return;
    }
    // The level-0 colour covers 0 < aqi <= 30, and its text key differs between a city and a
    // purifier.
    if (aqi > 0 && aqi <= 30) {
        show("SunnyDolls_excellent", hex(color_aqi_level_0), localized(city ? "优" : "青禾·蓝"));
        return;
    }
    // kBands is in ascending order and the first band with aqi <= high wins. Example: 120 fails 50
    // and 100 and gets the 150 band. Anything above 300 gets the last band below.
    if (aqi > 30) {
        for (const Band& band : kBands) {
            if (aqi <= band.high) {
                show(band.picture, hex(band.color), localized(band.text));
                return;
            }
        }
        show("SunnyDolls_VeryBad", hex(color_aqi_level_6), localized("严重污染"));
        return;
    }
    // No value yet (-1), none for the place (-10), or nothing readable.
    show(LogoImageName, WatchPageStyle::white(), aqi == -10.0f ? localized("CityAQI_FoundNoAQIPoint") : QStringLiteral("--"));
    // show leaves the value text alone, so this line replaces the number set earlier. Negative
    // values and NaN fail all three tests above and end here.
    m_AQIValueLabel->setText(QStringLiteral("--"));
}

} // namespace watch
