/*
 * A watch page for one city's air quality and weather. The constructor builds the label tree once.
 * awakeWithContext resolves the context's city through the hub into m_SourceCity, or asks the
 * manager to lay the pages out again. willActivate marks the page type and either lets the manager
 * replace the pages or redraws. Drawing is queued on the main queue through a weak pointer;
 * missing weather shows placeholders and schedules at most one pending repoll. Activation and
 * deactivation both store the city and its average AQI for the glance.
 */
#include "watch/CityInfoViewController.h"

#include "watch/AppViewController.h"
#include "watch/WatchPageStyle.h"
#include "watch/YahooWeatherData.h"
#include "watch/extenCoreData.h"
#include "watch/extenGlobalDefine.h"

#include "weather/VXWeather.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceGroup.h"

#include <QLocale>

namespace watch {

using namespace platform;

namespace {

QString localized(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

QColor hex(const char* text)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(text));
}

// A value falls into the first band whose high it does not exceed: 30 and 50 share a picture and
// text but differ in colour, 50 is still the second band, and 50.5 falls in the 100 band.
struct Band {
    float high; // above the previous band's end, up to and including this value
    const char* picture;
    const char* color;
    const char* text;
};

// The bands above 0; 0 itself, more than 300 and the marks below 0 are handled apart.
const Band kBands[] = {
    {30, "SunnyDolls_excellent", color_aqi_level_0, "优"},
    {50, "SunnyDolls_excellent", color_aqi_level_1, "优"},
    {100, "SunnyDolls_good", color_aqi_level_2, "良"},
    {150, "SunnyDolls_slight", color_aqi_level_3, "轻度污染"},
    {200, "SunnyDolls_middlelevel", color_aqi_level_4, "中度污染"},
    {300, "SunnyDolls_bad", color_aqi_level_5, "重度污染"},
};

QString logCity(const QVariant& context)
{
    if (const auto city = WKInterfaceController::contextObject<CityWoeID>(context))
        return QStringLiteral("%1 (%2)").arg(city->name(), city->woeid());
    // Log text: the city's name and woeid, "(none)" for an empty context, or the type name of a
    // context that is not a city.
    return context.isNull() ? QStringLiteral("(none)") : QString::fromLatin1(context.typeName());
}

} // namespace

CityInfoViewController::CityInfoViewController()
{
    setupLayout();
}

CityInfoViewController::~CityInfoViewController() = default;

void CityInfoViewController::setupLayout()
{
    // Objects are stacked in the order they are added, so this function's order is the page's
    // top-to-bottom order.
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{2, 3, 6, 3});
    content->setSpacing(4);

    m_LocationLabel = content->addObject(WatchPageStyle::value(WatchPageStyle::nameFont()));

    const auto [aqiPicture, airText] = WatchPageStyle::pictureRow(content, 46);
    m_AQIImage = aqiPicture;
    m_AQIDescriptTitle = airText->addObject(WatchPageStyle::caption());
    m_AQIValueLabel = airText->addObject(WatchPageStyle::value(WatchPageStyle::bigValueFont()));
    m_AQIDescriptionLabel = airText->addObject(WatchPageStyle::value());

    m_AQIMonitorTitle = content->addObject(WatchPageStyle::caption());
    m_AQIMonitorLabel = content->addObject(WatchPageStyle::value());
    // The monitoring-point label can wrap over two lines and spans the full width.
    m_AQIMonitorLabel->setNumberOfLines(2);
    m_AQIMonitorLabel->setRelativeWidth(1.0);

    auto* weatherCaption = content->addObject(WatchPageStyle::row(4));
    m_WeatherTitle = weatherCaption->addObject(WatchPageStyle::caption());
    m_WeatherDescriptionLabel = weatherCaption->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(weatherCaption);
    const auto [weatherPicture, temperatures] = WatchPageStyle::pictureRow(content, 44);
    m_WeatherImage = weatherPicture;
    m_TempertureLabel = temperatures->addObject(WatchPageStyle::value(WatchPageStyle::bigValueFont()));
    auto* range = temperatures->addObject(WatchPageStyle::row(6));
    m_temperatureHighestLabel = range->addObject(WatchPageStyle::value(WatchPageStyle::captionFont()));
    m_temperatureLostLabel = range->addObject(WatchPageStyle::value(WatchPageStyle::captionFont()));

    auto* humidity = content->addObject(WatchPageStyle::row(4));
    m_humidifyTitle = humidity->addObject(WatchPageStyle::caption());
    m_humidifyLabel = humidity->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(humidity);
    auto* wind = content->addObject(WatchPageStyle::row(4));
    m_windspeedTitle = wind->addObject(WatchPageStyle::caption());
    m_windLabel = wind->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(wind);

    m_lastBuildTimeTitle = content->addObject(WatchPageStyle::caption());
    m_lastBuildTimeLabel = content->addObject(WatchPageStyle::value());
}

// ---- life cycle --------------------------------------------------------------------------

void CityInfoViewController::awakeWithContext(const QVariant& context)
{
    WKInterfaceController::awakeWithContext(context);
    // Titles are set before any early return, so even a page with an unusable context shows them.
    LocalizedText();
    qCInfo(lcWatchPages).noquote() << "city info view awake, context:" << logCity(context);
    // Clearing the source first keeps a failed lookup from leaving an earlier city on the page;
    // updateView then only logs.
    m_SourceCity.reset();
    const auto city = contextObject<CityWoeID>(context);
    if (!city) {
        AppViewController::sharedAppViewController()->debugForViewReceiveErrorContext();
        return;
    }
    m_SourceCity = extenCoreData::sharedextenCoreData()->dequeueReusableCityInfoWithID(city);
    if (!m_SourceCity)
        AppViewController::sharedAppViewController()->debugForViewReceiveErrorContext();
    updateView();
}

void CityInfoViewController::willActivate()
{
    WKInterfaceController::willActivate();
    // Registered like every page, though no broadcast of the hub concerns a city page.
    extenCoreData::sharedextenCoreData()->addDelegate(std::dynamic_pointer_cast<QNListener>(shared_from_this()),
                                                      DispatchQueue::main());
    const auto manager = AppViewController::sharedAppViewController();
    // Setting the city page type first switches off the start-page rule in the comparators. When
    // manageAndReloadView returns true the pages are about to be replaced, so only a false result
    // redraws this one.
    manager->setCurrentViewType(AppViewController::CityPageType);
    if (!manager->manageAndReloadView())
        updateView();
    UpdateGlanceCacheData();
}

void CityInfoViewController::didDeactivate()
{
    // Unregistered before the glance is saved and before the base class is told.
    extenCoreData::sharedextenCoreData()->removeDelegate(this);
    UpdateGlanceCacheData();
    WKInterfaceController::didDeactivate();
}

void CityInfoViewController::LocalizedText()
{
    setTitle(localized("CityInfoPage_Title"));
    m_WeatherTitle->setText(localized("CityInfoPage_WeatherTitle"));
    m_AQIDescriptTitle->setText(localized("CityInfoPage_AQIDescriptTitle"));
    m_AQIMonitorTitle->setText(localized("CityInfoPage_AQIMonitorTitle"));
    m_humidifyTitle->setText(localized("CityInfoPage_HumidifyTitle"));
    m_windspeedTitle->setText(localized("CityInfoPage_WindspeedTitle"));
    m_lastBuildTimeTitle->setText(localized("CityInfoPage_LastBuildTitle"));
}

void CityInfoViewController::UpdateGlanceCacheData()
{
    if (!m_SourceCity)
        return;
    const auto hub = extenCoreData::sharedextenCoreData();
    hub->saveGlanceViewCacheData(m_SourceCity->woeID());
    // Always the city average, also while the page shows a station's reading.
    const WeatherParametersPtr& weather = m_SourceCity->Weather();
    // A city without weather stores 0 as its glance AQI.
    hub->saveGlanceViewCacheAQIValue(weather ? weather->AQI() : 0.0f);
}

// ---- drawing ------------------------------------------------------------------------------

void CityInfoViewController::updateView()
{
    if (!m_SourceCity) {
        qCInfo(lcWatchPages) << "city view update, but no datasource";
        return;
    }
    // The page may be gone by the time the queued block runs, so it is held weakly and the source
    // is checked again inside.
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        const auto page = std::static_pointer_cast<CityInfoViewController>(weak.lock());
        if (!page || !page->m_SourceCity)
            return;
        const extenCityInfoPtr& city = page->m_SourceCity;
        page->m_LocationLabel->setText(city->Name());
        // With a default monitoring point the label names that station; otherwise it shows the
        // city name through the localized "%@" format.
        const AQIPointPtr point = city->woeID() ? city->woeID()->defaultAQIPoint() : nullptr;
        if (point)
            page->m_AQIMonitorLabel->setText(point->pointName());
        else
            page->m_AQIMonitorLabel->setText(Localization::format(localized("%@ (均值)"), city->Name()));
        page->updateAQIValueAndColor();
        page->updateWeathInformation();
    });
}

void CityInfoViewController::askForRepoll()
{
    // The flag allows one pending timer at a time. The callback clears it before redrawing, so a
    // redraw that still finds no weather can schedule the next repoll.
    if (m_repollPending)
        return;
    m_repollPending = true;
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    RunLoopTimer::schedule(RepollSeconds, false, [weak] {
        const auto page = std::static_pointer_cast<CityInfoViewController>(weak.lock());
        if (!page)
            return;
        page->m_repollPending = false;
        page->updateView();
    });
}

void CityInfoViewController::updateAQIValueAndColor()
{
    if (!m_SourceCity)
        return;
    const WeatherParametersPtr& weather = m_SourceCity->Weather();
    if (!weather) {
        m_AQIValueLabel->setText(QStringLiteral("--"));
        m_AQIImage->setImage(WKImage::imageNamed(QString::fromLatin1(LogoImageName)));
        m_AQIDescriptionLabel->setText(QStringLiteral("--"));
        askForRepoll();
        return;
    }
    // The station's reading is used only when the city has a default point and the weather carries
    // detail; otherwise the city average is used.
    const bool station = m_SourceCity->woeID() && m_SourceCity->woeID()->defaultAQIPoint() && weather->AQIDetail();
    const float aqi = station ? weather->AQIDetail()->aqi() : weather->AQI();
    m_AQIValueLabel->setText(QString::number(WatchPageStyle::truncated(aqi)));

    auto show = [this](const QString& picture, const QColor& color, const QString& text) {
        m_AQIImage->setImageNamed(picture);
        m_AQIValueLabel->setTextColor(color);
        m_AQIDescriptionLabel->setTextColor(color);
        m_AQIDescriptionLabel->setText(text);
    };
    // An exact 0 shows the maintenance text in white, not a band colour.
    if (aqi == 0.0f) {
        // The station reports nothing while it is serviced.
        show(QStringLiteral("SunnyDolls_good"), WatchPageStyle::white(), localized("CityAQI_AQIPointMaintaining"));
        return;
    }
    if (aqi > 0) {
        // Walks the bands in ascending order, for example aqi 120 skips 30, 50 and 100 and stops
        // at 150; above 300 no band matches and the level-6 colour is used.
        for (const Band& band : kBands) {
            if (aqi <= band.high) {
                show(QString::fromLatin1(band.picture), hex(band.color), localized(band.text));
                return;
            }
        }
        show(QStringLiteral("SunnyDolls_VeryBad"), hex(color_aqi_level_6), localized("严重污染"));
        return;
    }
    // No value yet (-1), none for the city (-10), or nothing readable.
    show(QString::fromLatin1(LogoImageName), hex(color_aqi_level_0),
         aqi == -10.0f ? localized("CityAQI_FoundNoAQIPoint") : QStringLiteral("--"));
    m_AQIValueLabel->setText(QStringLiteral("--"));
}

void CityInfoViewController::updateWeathInformation()
{
    if (!m_SourceCity)
        return;
    const WeatherParametersPtr& weather = m_SourceCity->Weather();
    // Every field gets a placeholder, and a repoll is requested so the page fills itself once
    // weather arrives.
    if (!weather) {
        m_TempertureLabel->setText(QStringLiteral("--°"));
        m_temperatureHighestLabel->setText(QStringLiteral("↑--℃"));
        m_temperatureLostLabel->setText(QStringLiteral("↓--℃"));
        m_WeatherImage->setImageNamed(WatchPageStyle::watchImageName(QString::fromUtf8(YahooWeatherData::DefaultImage)));
        m_WeatherDescriptionLabel->setText(QStringLiteral("--"));
        m_humidifyLabel->setText(QStringLiteral("--%"));
        m_windLabel->setText(QStringLiteral("--"));
        m_lastBuildTimeLabel->setText(QStringLiteral("----/--/-- --:--"));
        m_lastBuildTimeLabel->setTextColor(WatchPageStyle::white());
        askForRepoll();
        return;
    }
    m_TempertureLabel->setText(QStringLiteral("%1°").arg(WatchPageStyle::truncated(weather->temperatureNow())));
    m_temperatureHighestLabel->setText(QStringLiteral("↑%1℃").arg(WatchPageStyle::truncated(weather->temperatureHight())));
    m_temperatureLostLabel->setText(QStringLiteral("↓%1℃").arg(WatchPageStyle::truncated(weather->temperatureLow())));

    const int32_t code = weather->conditionCode();
    m_WeatherImage->setImageNamed(WatchPageStyle::watchImageName(YahooWeatherData::getWeatherImageNameByCondidtionCode(code)));
    m_WeatherDescriptionLabel->setText(YahooWeatherData::getWeatherDescriptionByConditionCode(code));

    m_humidifyLabel->setText(QStringLiteral("%1%").arg(WatchPageStyle::truncated(weather->atmosphereHumidity())));

    // The speed is truncated to a whole number before the level lookup, and the level goes into
    // the localized "%d" format.
    const int32_t level = getWindLevelbySpeed(WatchPageStyle::truncated(weather->windSpeed()));
    const QString levelText = Localization::format(localized("MainPage_WeatherPad_WindLevel%d"), level);
    m_windLabel->setText(QStringLiteral("%1 %2").arg(levelText, getWindDirectionWithAngle(weather->windDirection())));

    const QDateTime built = weather->lastBuildDate();
    m_lastBuildTimeLabel->setText(getStringFormat(QString::fromLatin1(ReportTimeFormat), built));
    // The time turns the expired colour only when it is valid and older than ReportAgeLimitSeconds
    // against Clock::now. An invalid time stays white, and getStringFormat leaves its text empty.
    const bool old = built.isValid() && built.secsTo(Clock::now()) > ReportAgeLimitSeconds;
    m_lastBuildTimeLabel->setTextColor(old ? WatchPageStyle::expiredColor() : WatchPageStyle::white());
}

// ---- helpers ------------------------------------------------------------------------------

QString CityInfoViewController::getWindDirectionWithAngle(int32_t angle)
{
    return localized(VXWeather::windDirectionKeyWithAngle(angle));
}

int32_t CityInfoViewController::getWindLevelbySpeed(int32_t speed)
{
    return VXWeather::windLevelbySpeed(speed);
}

QString CityInfoViewController::getStringFormat(const QString& format, const QDateTime& date)
{
    // A null format or an invalid date gives a null string; otherwise the date is converted to
    // local time and formatted with the system locale.
    if (format.isNull() || !date.isValid())
        return QString();
    return QLocale::system().toString(date.toLocalTime(), format);
}

} // namespace watch
