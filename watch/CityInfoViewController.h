#pragma once
// The watch page of one followed city ("CityInfoView", awoken with the city's CityWoeID). It
// shows what the city's fetcher has loaded: the name, the AQI (the chosen station's when the
// user chose one and its reading is there) with its band picture, colour and text, the
// station or city-average line, the temperatures, the weather picture and text, humidity,
// wind level and direction, and the time of the weather report, red once it is more than
// 12 hours old. It records the city as the glance item on every activation and deactivation.
//
// The page draws when it is made and when it comes on screen; while the city has no weather
// record yet it looks again every 2 s, with one such look pending at a time. The fetcher sends
// it no events. Delayed looks refer to the page weakly. Made by the page host; main thread.

#include "watch/extenCityInfo.h"

#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include "core/QNListener.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

namespace watch {

class CityInfoViewController : public platform::WKInterfaceController, public virtual QNListener {
public:
    static constexpr double RepollSeconds = 2.0;
    // A weather report older than this is shown in red.
    static constexpr int64_t ReportAgeLimitSeconds = 43200;
    // How the report time is written: the calendar year, month, day, hours and minutes.
    static constexpr const char* ReportTimeFormat = "yyyy/MM/dd HH:mm";

    CityInfoViewController();
    ~CityInfoViewController() override;

    void awakeWithContext(const QVariant& context) override;
    void willActivate() override;
    void didDeactivate() override;

    void LocalizedText();
    // Queues one full refresh (after the current event).
    void updateView();
    void updateAQIValueAndColor();
    void updateWeathInformation();
    void UpdateGlanceCacheData();

    // The localised direction of a wind angle in whole degrees.
    static QString getWindDirectionWithAngle(int32_t angle);
    // The wind level (0 to 17) of a speed.
    static int32_t getWindLevelbySpeed(int32_t speed);
    // The date in local time written with the format (Qt date-format letters); null when
    // either is missing.
    static QString getStringFormat(const QString& format, const QDateTime& date);

    const extenCityInfoPtr& mSourceCity() const { return m_SourceCity; }
    bool isRepollPending() const { return m_repollPending; }

    // ---- the page's objects --------------------------------------------------------------
    platform::WKInterfaceImage* WeatherImage() const { return m_WeatherImage; }
    platform::WKInterfaceLabel* TempertureLabel() const { return m_TempertureLabel; }
    platform::WKInterfaceLabel* temperatureHighestLabel() const { return m_temperatureHighestLabel; }
    platform::WKInterfaceLabel* temperatureLostLabel() const { return m_temperatureLostLabel; }
    platform::WKInterfaceLabel* WeatherDescriptionLabel() const { return m_WeatherDescriptionLabel; }
    platform::WKInterfaceImage* AQIImage() const { return m_AQIImage; }
    platform::WKInterfaceLabel* AQIValueLabel() const { return m_AQIValueLabel; }
    platform::WKInterfaceLabel* AQIDescriptionLabel() const { return m_AQIDescriptionLabel; }
    platform::WKInterfaceLabel* AQIMonitorLabel() const { return m_AQIMonitorLabel; }
    platform::WKInterfaceLabel* LocationLabel() const { return m_LocationLabel; }
    platform::WKInterfaceLabel* humidifyLabel() const { return m_humidifyLabel; }
    platform::WKInterfaceLabel* windLabel() const { return m_windLabel; }
    platform::WKInterfaceLabel* lastBuildTimeLabel() const { return m_lastBuildTimeLabel; }
    platform::WKInterfaceLabel* WeatherTitle() const { return m_WeatherTitle; }
    platform::WKInterfaceLabel* AQIDescriptTitle() const { return m_AQIDescriptTitle; }
    platform::WKInterfaceLabel* AQIMonitorTitle() const { return m_AQIMonitorTitle; }
    platform::WKInterfaceLabel* humidifyTitle() const { return m_humidifyTitle; }
    platform::WKInterfaceLabel* windspeedTitle() const { return m_windspeedTitle; }
    platform::WKInterfaceLabel* lastBuildTimeTitle() const { return m_lastBuildTimeTitle; }

private:
    void setupLayout();
    // Looks again 2 s from now unless a look is already pending.
    void askForRepoll();

    extenCityInfoPtr m_SourceCity;
    bool m_repollPending = false;

    QPointer<platform::WKInterfaceImage> m_WeatherImage;
    QPointer<platform::WKInterfaceLabel> m_TempertureLabel;
    QPointer<platform::WKInterfaceLabel> m_temperatureHighestLabel;
    QPointer<platform::WKInterfaceLabel> m_temperatureLostLabel;
    QPointer<platform::WKInterfaceLabel> m_WeatherDescriptionLabel;
    QPointer<platform::WKInterfaceImage> m_AQIImage;
    QPointer<platform::WKInterfaceLabel> m_AQIValueLabel;
    QPointer<platform::WKInterfaceLabel> m_AQIDescriptionLabel;
    QPointer<platform::WKInterfaceLabel> m_AQIMonitorLabel;
    QPointer<platform::WKInterfaceLabel> m_LocationLabel;
    QPointer<platform::WKInterfaceLabel> m_humidifyLabel;
    QPointer<platform::WKInterfaceLabel> m_windLabel;
    QPointer<platform::WKInterfaceLabel> m_lastBuildTimeLabel;
    QPointer<platform::WKInterfaceLabel> m_WeatherTitle;
    QPointer<platform::WKInterfaceLabel> m_AQIDescriptTitle;
    QPointer<platform::WKInterfaceLabel> m_AQIMonitorTitle;
    QPointer<platform::WKInterfaceLabel> m_humidifyTitle;
    QPointer<platform::WKInterfaceLabel> m_windspeedTitle;
    QPointer<platform::WKInterfaceLabel> m_lastBuildTimeTitle;
};

} // namespace watch
