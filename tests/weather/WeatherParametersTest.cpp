// The weather, forecast and station records: copies and their keyed archives, the stored
// form of the weather cache.

#include "weather/WeatherParameters.h"

#include "weather/AQITimeNode.h"

#include "tests/weather/ArchiveProbe.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using qbtest::probeArchive;

namespace {

// Archives the record and reads it back, allowing only the classes WeatherParameters names; a
// refused archive gives null.
WeatherParametersPtr roundTrip(const WeatherParametersPtr& w)
{
    return KeyedUnarchiver::unarchive<WeatherParameters>(KeyedArchiver::archivedDataWithRootObject(w),
                                                         WeatherParameters::archiveClasses());
}

QDateTime day(int d)
{
    // Local midnight of day d in one fixed month, so dates compare exactly after a round trip.
    return QDateTime(QDate(2015, 12, d), QTime(0, 0), Qt::LocalTime);
}

// One forecast day with the given date, low and high temperatures, condition code and text.
WeatherForecastParamPtr forecast(int d, float low, float high, int code, const char* text)
{
    auto f = std::make_shared<WeatherForecastParam>();
    f->setForcastDate(day(d));
    f->setTemperatureLow(low);
    f->setTemperatureHigh(high);
    f->setConditionCode(code);
    f->setConditionText(QString::fromUtf8(text));
    return f;
}

// Each numeric field gets its own value, so a field written under another field's key shows up as
// a wrong number.
AQIParametersPtr stationReading()
{
    auto a = std::make_shared<AQIParameters>();
    a->setAqi(57);
    a->setArea(QStringLiteral("北京"));
    a->setPosition_name(QStringLiteral("万寿西宫"));
    a->setStation_code(QStringLiteral("1001A"));
    a->setOrder(97);
    a->setSo2(1); a->setSo2_24h(2); a->setNo2(3); a->setNo2_24h(4); a->setPm10(5); a->setPm10_24h(6);
    a->setCo(0.7f); a->setCo_24h(0.8f); a->setO3(9); a->setO3_24h(20); a->setO3_8h(40); a->setO3_8h_24h(12);
    a->setPm2_5(13); a->setPm2_5_24h(14);
    a->setPrimary_pollutant(QStringLiteral("PM2.5"));
    a->setQuality(QStringLiteral("良"));
    a->setTime_point(QStringLiteral("2015/12/23 10:00"));
    return a;
}

} // namespace

TEST(WeatherParameters, FreshRecordRoundTripCountsAsLoaded)
{
    auto fresh = std::make_shared<WeatherParameters>();
    // A new record claims no data of any kind.
    EXPECT_FALSE(fresh->haveWeatherData());
    EXPECT_FALSE(fresh->haveAverageAQIData());
    EXPECT_FALSE(fresh->haveMonitorAQIData());
    EXPECT_FALSE(fresh->haveAQIOrderData());
    EXPECT_FALSE(fresh->haveSmellData());
    EXPECT_FALSE(fresh->AQIDetail());
    EXPECT_TRUE(fresh->forecastArray().isEmpty());

    const WeatherParametersPtr back = roundTrip(fresh);
    ASSERT_TRUE(back);
    // Reading a record back sets the weather, average-AQI and AQI-order flags even though the
    // fresh record held none of that data; the smell flag stays unset.
    EXPECT_TRUE(back->haveWeatherData());
    EXPECT_TRUE(back->haveAverageAQIData());
    EXPECT_TRUE(back->haveAQIOrderData());
    // The station entry is always written (the archive of none): read back as present.
    EXPECT_TRUE(back->haveMonitorAQIData());
    EXPECT_FALSE(back->AQIDetail());
    EXPECT_FALSE(back->haveSmellData());
    EXPECT_TRUE(back->forecastArray().isEmpty());
    // Unset numbers, dates and strings come back as zero, invalid and null.
    EXPECT_EQ(back->AQI(), 0);
    EXPECT_EQ(back->temperatureNow(), 0);
    EXPECT_EQ(back->conditionCode(), 0);
    EXPECT_FALSE(back->lastBuildDate().isValid());
    EXPECT_TRUE(back->LocationName().isNull());

    // Archiving leaves the record as it was.
    EXPECT_FALSE(fresh->haveWeatherData());
    EXPECT_FALSE(fresh->haveMonitorAQIData());
}

TEST(WeatherParameters, EveryStoredFieldRoundTrips)
{
    auto w = std::make_shared<WeatherParameters>();
    w->setLocationName(QStringLiteral("Beijing BJ of China"));
    w->setLocationLongitude(116.4f);
    w->setLocationLatitude(39.9f);
    w->setForcastDate(day(23));
    w->setLastBuildDate(QDateTime(QDate(2015, 12, 23), QTime(15, 5), Qt::LocalTime));
    w->setWindHill(-3);
    w->setWindDirection(315);
    w->setWindSpeed(11.25f);
    w->setAtmosphereHumidity(37);
    w->setAtmosphereVisibility(9);
    w->setAtmospherePressure(1029.5f);
    w->setAtmosphereRising(1);
    w->setCO2Concentration(812.5f);
    w->setPM25ugperstere(35.5f);
    w->setSunRise(QDateTime(QDate(2015, 12, 23), QTime(7, 33), Qt::LocalTime));
    w->setSunSet(QDateTime(QDate(2015, 12, 23), QTime(16, 53), Qt::LocalTime));
    w->setConditionCode(32);
    w->setConditionText(QStringLiteral("Sunny"));
    w->setTemperatureHight(3);
    w->setTemperatureLow(-7);
    w->setTemperatureNow(2);
    w->setForecastArray({forecast(23, -7, 3, 32, "Sunny"), forecast(24, -6, 4, 30, "Partly Cloudy"),
                         forecast(25, -5, 2, 26, "Cloudy"), forecast(26, -4, 5, 28, "多云"), forecast(27, -10, 0, 16, "Snow")});
    // -10 for both AQI and ranking checks that negative values are kept as they are.
    w->setAQI(-10);
    w->setRanking(-10);
    w->setDustAQI(12);
    w->setSmellAQI(34);
    w->setAQIDetail(stationReading());
    w->setAQIArrayType(2);
    w->setAQILineArray(5);
    // The history list is set here only to show that it is not stored.
    auto history = std::make_shared<AQITimeNodeList>();
    history->append(AQITimeNode());
    w->setLastAQIArray(history);

    const WeatherParametersPtr b = roundTrip(w);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->LocationName(), w->LocationName());
    EXPECT_EQ(b->ForcastDate(), w->ForcastDate());
    EXPECT_EQ(b->lastBuildDate(), w->lastBuildDate());
    EXPECT_EQ(b->windHill(), -3);
    EXPECT_EQ(b->windDirection(), 315);
    EXPECT_FLOAT_EQ(b->windSpeed(), 11.25f);
    EXPECT_FLOAT_EQ(b->atmosphereHumidity(), 37);
    EXPECT_EQ(b->atmosphereVisibility(), 9);
    EXPECT_FLOAT_EQ(b->atmospherePressure(), 1029.5f);
    EXPECT_EQ(b->atmosphereRising(), 1);
    EXPECT_FLOAT_EQ(b->CO2Concentration(), 812.5f);
    EXPECT_FLOAT_EQ(b->PM25ugperstere(), 35.5f);
    EXPECT_EQ(b->sunRise(), w->sunRise());
    EXPECT_EQ(b->sunSet(), w->sunSet());
    EXPECT_EQ(b->conditionCode(), 32);
    EXPECT_EQ(b->conditionText(), QStringLiteral("Sunny"));
    EXPECT_FLOAT_EQ(b->temperatureHight(), 3);
    EXPECT_FLOAT_EQ(b->temperatureLow(), -7);
    EXPECT_FLOAT_EQ(b->temperatureNow(), 2);
    EXPECT_FLOAT_EQ(b->AQI(), -10) << "the no-AQI sentinel survives";
    EXPECT_FLOAT_EQ(b->Ranking(), -10);
    EXPECT_EQ(b->DustAQI(), 12);
    EXPECT_EQ(b->SmellAQI(), 34);
    EXPECT_EQ(b->AQIArrayType(), 2);
    EXPECT_EQ(b->AQILineArray(), 5);
    // Not stored.
    EXPECT_EQ(b->LocationLongitude(), 0);
    EXPECT_EQ(b->LocationLatitude(), 0);
    EXPECT_FALSE(b->lastAQIArray());

    ASSERT_EQ(b->forecastArray().size(), 5);
    // Every day is compared field by field and in its original position.
    for (int i = 0; i < 5; ++i) {
        const auto& in = w->forecastArray().at(i);
        const auto& out = b->forecastArray().at(i);
        EXPECT_EQ(out->ForcastDate(), in->ForcastDate()) << i;
        EXPECT_FLOAT_EQ(out->temperatureLow(), in->temperatureLow()) << i;
        EXPECT_FLOAT_EQ(out->temperatureHigh(), in->temperatureHigh()) << i;
        EXPECT_EQ(out->conditionCode(), in->conditionCode()) << i;
        EXPECT_EQ(out->conditionText(), in->conditionText()) << i;
    }

    ASSERT_TRUE(b->AQIDetail());
    EXPECT_TRUE(b->haveMonitorAQIData());
    const AQIParametersPtr s = b->AQIDetail();
    const AQIParametersPtr e = w->AQIDetail();
    // Each station value is compared with its own distinct input, so a swap between two fields
    // would fail.
    EXPECT_FLOAT_EQ(s->aqi(), 57);
    EXPECT_EQ(s->area(), e->area());
    EXPECT_EQ(s->position_name(), e->position_name());
    EXPECT_EQ(s->station_code(), e->station_code());
    EXPECT_EQ(s->order(), 97);
    EXPECT_FLOAT_EQ(s->o3_8h(), 40);
    EXPECT_FLOAT_EQ(s->o3_24h(), 20);
    EXPECT_FLOAT_EQ(s->o3_8h_24h(), 12);
    EXPECT_FLOAT_EQ(s->o3(), 9);
    EXPECT_FLOAT_EQ(s->so2(), 1);
    EXPECT_FLOAT_EQ(s->so2_24h(), 2);
    EXPECT_FLOAT_EQ(s->no2(), 3);
    EXPECT_FLOAT_EQ(s->no2_24h(), 4);
    EXPECT_FLOAT_EQ(s->pm10(), 5);
    EXPECT_FLOAT_EQ(s->pm10_24h(), 6);
    EXPECT_FLOAT_EQ(s->co(), 0.7f);
    EXPECT_FLOAT_EQ(s->co_24h(), 0.8f);
    EXPECT_FLOAT_EQ(s->pm2_5(), 13);
    EXPECT_FLOAT_EQ(s->pm2_5_24h(), 14);
    EXPECT_EQ(s->primary_pollutant(), e->primary_pollutant());
    EXPECT_EQ(s->quality(), e->quality());
    EXPECT_EQ(s->time_point(), e->time_point());
}

TEST(WeatherParameters, StoredKeysAndKinds)
{
    auto w = std::make_shared<WeatherParameters>();
    w->setPM25ugperstere(35.5f);
    w->setForecastArray({forecast(23, -7, 3, 32, "Sunny")});
    w->setAQIDetail(stationReading());
    // probeArchive reads the archive's raw keyed entries, so the test checks keys and stored
    // kinds, not only the values after reading back.
    const qbtest::ArchivedObject probe = probeArchive(KeyedArchiver::archivedDataWithRootObject(w));
    ASSERT_TRUE(probe.valid);
    EXPECT_EQ(probe.className, QStringLiteral("WeatherParameters"));

    const QStringList ints{"WP_windHill", "WP_windDirection", "WP_atmosphereVisibility", "WP_atmosphereRising",
                           "WP_conditionCode", "WP_DustAQI", "WP_SmellAQI", "WP_AQIArrayType", "WP_AQILineArray"};
    const QStringList floats{"WP_windSpeed", "WP_atmosphereHumidity", "WP_atmospherePressure", "WP_CO2Concentration",
                             "WP_PM25Concentration", "WP_temperatureHight", "WP_temperatureLow", "WP_temperatureNow",
                             "WP_AQI", "WP_Ranking"};
    const QStringList objects{"WP_LocationName", "WP_ForcastDate", "WP_lastBuildDate", "WP_sunRise", "WP_sunSet",
                              "WP_conditionText", "WP_forecastDataArry", "WP_AQIDetail"};
    // These 27 keys are the whole archive; no other entry is written.
    EXPECT_EQ(probe.entries.size(), ints.size() + floats.size() + objects.size());
    for (const QString& key : ints) {
        ASSERT_TRUE(probe.entries.contains(key)) << key.toStdString();
        // Integer fields are stored as 64-bit integers and float fields as doubles.
        EXPECT_EQ(probe.entries.value(key).typeId(), QMetaType::LongLong) << key.toStdString();
    }
    for (const QString& key : floats) {
        ASSERT_TRUE(probe.entries.contains(key)) << key.toStdString();
        EXPECT_EQ(probe.entries.value(key).typeId(), QMetaType::Double) << key.toStdString();
    }
    for (const QString& key : objects) {
        ASSERT_TRUE(probe.entries.contains(key)) << key.toStdString();
        // Strings, dates, the forecast array and the station are stored as references to separate
        // objects.
        EXPECT_TRUE(probe.isReference.value(key)) << key.toStdString();
    }
    // The stored key is WP_PM25Concentration although the accessor is PM25ugperstere. 35.5 is
    // exact in float, so the double compares exactly.
    EXPECT_DOUBLE_EQ(probe.entries.value("WP_PM25Concentration").toDouble(), 35.5);
    // The station is stored as bytes that hold its own complete archive, which has 22 keys.
    ASSERT_EQ(probe.entries.value("WP_AQIDetail").typeId(), QMetaType::QByteArray);
    const qbtest::ArchivedObject station = probeArchive(probe.entries.value("WP_AQIDetail").toByteArray());
    EXPECT_EQ(station.className, QStringLiteral("AQIParameters"));
    EXPECT_EQ(station.entries.size(), 22);
    for (const char* key : {"AQIP_aqi", "AQIP_area", "AQIP_positionname", "AQIP_stationcode", "AQIP_order", "AQIP_o3_8h",
                            "AQIP_o3_8h_24h", "AQIP_pm2_5_24h", "AQIP_primary_pollutant", "AQIP_quality", "AQIP_time_point"})
        EXPECT_TRUE(station.entries.contains(QLatin1String(key))) << key;

    // The forecast: an array whose elements are data, each a complete archive of one day.
    const QVariantMap array = probe.entries.value("WP_forecastDataArry").toMap();
    // The array's elements sit under NS.objects; with one forecast day there is exactly one.
    const QVariantList refs = array.value(QStringLiteral("NS.objects")).toList();
    ASSERT_EQ(refs.size(), 1);
    // The day is archived on its own so its five keys and their kinds can be read directly.
    const auto dayArchive = KeyedArchiver::archivedDataWithRootObject(w->forecastArray().first());
    const qbtest::ArchivedObject dayProbe = probeArchive(dayArchive);
    EXPECT_EQ(dayProbe.className, QStringLiteral("WeatherForecastParam"));
    EXPECT_EQ(QStringList(dayProbe.entries.keys()),
              (QStringList{"WFP_ForcastDate", "WFP_conditionCode", "WFP_conditionText", "WFP_temperatureHigh", "WFP_temperatureLow"}));
    EXPECT_EQ(dayProbe.entries.value("WFP_conditionCode").typeId(), QMetaType::LongLong);
    EXPECT_EQ(dayProbe.entries.value("WFP_temperatureHigh").typeId(), QMetaType::Double);
}

TEST(WeatherParameters, ForeignClassesRefuseTheRecord)
{
    // A forecast day that is some other record.
    class Forged : public platform::Codable {
    public:
        // Forged claims the record's class name but writes a forecast element that is an archived
        // AQIParameters.
        QString className() const override { return QStringLiteral("WeatherParameters"); }
        void encodeWithCoder(KeyedArchiver& coder) const override
        {
            coder.encodeArray({KeyedArchiver::archivedDataWithRootObject(std::make_shared<AQIParameters>())},
                              QStringLiteral("WP_forecastDataArry"));
        }
        // Never decoded; the test needs only its archive.
        bool initWithCoder(KeyedUnarchiver&) override { return false; }
    } forged;
    // One forecast element of the wrong class makes the whole record unreadable, not just that
    // day.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<WeatherParameters>(KeyedArchiver::archivedDataWithRootObject(&forged),
                                                               WeatherParameters::archiveClasses()));
    // The record is not read where its class is not allowed.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<WeatherParameters>(
        KeyedArchiver::archivedDataWithRootObject(std::make_shared<WeatherParameters>()), {QStringLiteral("CityWoeID")}));
}

TEST(WeatherParameters, DeepCopySharesObjectsAndSkipsTheVentilationReadings)
{
    auto source = std::make_shared<WeatherParameters>();
    source->setTemperatureNow(21.5f);
    source->setAQI(57);
    source->setRanking(12);
    source->setLocationLongitude(116.4f);
    source->setCO2Concentration(900);
    source->setPM25ugperstere(30);
    source->setHaveWeatherData(true);
    source->setHaveSmellData(true);
    source->setAQIDetail(stationReading());
    source->setForecastArray({forecast(23, -7, 3, 32, "Sunny")});
    source->setLastAQIArray(std::make_shared<AQITimeNodeList>());

    WeatherParameters copy;
    // CO2 is set on the target beforehand so the test can show that the copy leaves it alone.
    copy.setCO2Concentration(450);
    copy.deepCopyParameters(source);
    EXPECT_FLOAT_EQ(copy.temperatureNow(), 21.5f);
    EXPECT_FLOAT_EQ(copy.AQI(), 57);
    EXPECT_FLOAT_EQ(copy.Ranking(), 12);
    EXPECT_FLOAT_EQ(copy.LocationLongitude(), 116.4f);
    EXPECT_TRUE(copy.haveWeatherData());
    EXPECT_TRUE(copy.haveSmellData());
    EXPECT_FLOAT_EQ(copy.CO2Concentration(), 450) << "not copied";
    EXPECT_FLOAT_EQ(copy.PM25ugperstere(), 0) << "not copied";
    // The station, the forecast days and the history are shared, not duplicated, which is why
    // changing the source's station aqi shows in the copy.
    EXPECT_EQ(copy.AQIDetail(), source->AQIDetail());
    source->AQIDetail()->setAqi(99);
    EXPECT_FLOAT_EQ(copy.AQIDetail()->aqi(), 99);
    ASSERT_EQ(copy.forecastArray().size(), 1);
    EXPECT_EQ(copy.forecastArray().first(), source->forecastArray().first());
    // The device history is one list for both.
    source->lastAQIArray()->append(AQITimeNode());
    ASSERT_TRUE(copy.lastAQIArray());
    EXPECT_EQ(copy.lastAQIArray()->size(), 1);

    WeatherParameters untouched;
    untouched.setTemperatureNow(3);
    // A null source leaves the target exactly as it was.
    untouched.deepCopyParameters(nullptr);
    EXPECT_FLOAT_EQ(untouched.temperatureNow(), 3);
}

TEST(WeatherParameters, StationReadingKeepsItsOzoneValuesApart)
{
    const AQIParametersPtr in = stationReading();
    const auto out = KeyedUnarchiver::unarchive<AQIParameters>(KeyedArchiver::archivedDataWithRootObject(in),
                                                               {QStringLiteral("AQIParameters")});
    ASSERT_TRUE(out);
    // The four ozone values (9, 20, 40 and 12) all differ, so any two read back from each other's
    // keys would fail.
    EXPECT_FLOAT_EQ(out->o3_8h(), 40);
    EXPECT_FLOAT_EQ(out->o3_24h(), 20);
    EXPECT_FLOAT_EQ(out->o3_8h_24h(), 12);
    EXPECT_EQ(out->order(), 97);
}
