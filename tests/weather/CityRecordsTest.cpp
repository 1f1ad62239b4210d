// The city and station records: shown names, copies and their keyed archives.

#include "weather/CityWoeID.h"
#include "weather/WeatherParameters.h"

#include "tests/weather/ArchiveProbe.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using qbtest::probeArchive;

namespace {

// Each call builds a new station with only its id, name and zip code set, so the deep-copy test
// can compare stations by pointer and see that they are shared.
AQIPointPtr station(const char* id, const char* name, const char* zip)
{
    auto p = std::make_shared<AQIPoint>();
    p->setPointID(QString::fromUtf8(id));
    p->setPointName(QString::fromUtf8(name));
    p->setPointZipcode(QString::fromUtf8(zip));
    return p;
}

// Every field the tests compare is set to a value other than its default, so a field lost in a
// round trip shows up. Tag 3 is set on purpose: the round trip expects it back as 0.
CityWoeIDPtr shijiazhuang()
{
    auto c = std::make_shared<CityWoeID>();
    c->setIntegerID(130100);
    c->setVXCID(QStringLiteral("CN130100"));
    c->setProvince(QStringLiteral("河北省"));
    c->setName(QStringLiteral("石家庄"));
    c->setPinyin(QStringLiteral("shijiazhuang"));
    c->setWoeid(QStringLiteral("20130100"));
    c->setZipcode(QStringLiteral("050000"));
    c->setIsDefaultSelected(true);
    c->setTag(3);
    return c;
}

// Archives the city as a root object and reads it back, allowing only the classes in
// CityWoeID::archiveClasses(). A null result means the read was refused.
CityWoeIDPtr roundTrip(const CityWoeIDPtr& city)
{
    return KeyedUnarchiver::unarchive<CityWoeID>(KeyedArchiver::archivedDataWithRootObject(city), CityWoeID::archiveClasses());
}

// Writes only the entries it is given, under the class name of a stored city.
class PartialArchive : public platform::Codable {
public:
    explicit PartialArchive(QString name, std::function<void(KeyedArchiver&)> write)
        : m_name(std::move(name)), m_write(std::move(write))
    {
    }
    // The reported name is what the archive stores as the root class, so the bytes read back as a
    // CityWoeID even though this object wrote them.
    QString className() const override { return m_name; }
    void encodeWithCoder(KeyedArchiver& coder) const override { m_write(coder); }
    // Reading fails on purpose: the tests only decode this object's output as a real CityWoeID,
    // never as itself.
    bool initWithCoder(KeyedUnarchiver&) override { return false; }

private:
    QString m_name;
    std::function<void(KeyedArchiver&)> m_write;
};

} // namespace

TEST(CityRecords, ShownNames)
{
    // A null pointer here means the setter is not called at all, which differs from setting an
    // empty string. For example, the third row gives an empty province and still expects just the
    // name.
    const struct {
        const char* name;
        const char* province;
        const char* city;    // CityWoeID
        const char* listing; // VXCityID
    } cases[] = {
        {"乌鲁木齐", "新疆维吾尔自治区", "乌鲁木齐 新疆", "乌鲁木齐 新疆"},
        {"乌鲁木齐", nullptr, "乌鲁木齐", "乌鲁木齐"},
        {"乌鲁木齐", "", "乌鲁木齐", "乌鲁木齐"},
        {nullptr, "河北省", nullptr, nullptr},
        {"北京", "北京", "北京 北京", "北京"},
        {"Shanghai", "SHANGHAI", "Shanghai SHANGHAI", "Shanghai"},
        {"石家庄", "河北省", "石家庄 河北省", "石家庄 河北省"},
    };
    // From the rows: CityWoeID joins the name and province with a space whenever the province is
    // non-empty. VXCityID leaves out a province equal to the name, even one that differs only in
    // case ("Shanghai" and "SHANGHAI").
    for (const auto& c : cases) {
        CityWoeID city;
        VXCityID listing;
        if (c.name) {
            city.setName(QString::fromUtf8(c.name));
            listing.setName(QString::fromUtf8(c.name));
        }
        if (c.province) {
            city.setProvince(QString::fromUtf8(c.province));
            listing.setProvince(QString::fromUtf8(c.province));
        }
        const QString expectedCity = c.city ? QString::fromUtf8(c.city) : QString();
        const QString expectedListing = c.listing ? QString::fromUtf8(c.listing) : QString();
        EXPECT_EQ(city.descriptionStandar(), expectedCity) << c.name;
        // QString compares null and empty as equal, so this separate check is what requires a null
        // description, not an empty one, when no name was set.
        EXPECT_EQ(city.descriptionStandar().isNull(), expectedCity.isNull()) << c.name;
        EXPECT_EQ(listing.descriptionStandar(), expectedListing) << c.name;
    }
}

// These are the defaults that the archive tests rely on when entries are missing: zero numbers,
// false flags, no station and null texts.
TEST(CityRecords, NewRecords)
{
    CityWoeID city;
    EXPECT_EQ(city.integerID(), 0);
    EXPECT_EQ(city.tag(), 0);
    EXPECT_FALSE(city.isDefaultSelected());
    EXPECT_FALSE(city.defaultAQIPoint());
    EXPECT_TRUE(city.name().isNull());
    EXPECT_TRUE(city.woeid().isNull());
    VXCityID listing;
    EXPECT_EQ(listing.longitude(), 0);
    EXPECT_EQ(listing.latitude(), 0);
    EXPECT_TRUE(listing.ID().isNull());
}

// The exact key list also pins what is absent: the tag is never written, and no other keys appear.
TEST(CityRecords, CityArchiveUsesTheStoredKeys)
{
    CityWoeIDPtr city = shijiazhuang();
    city->setDefaultAQIPoint(station("1001A", "万寿西宫", "100000"));
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(city);
    const qbtest::ArchivedObject probe = probeArchive(data);
    ASSERT_TRUE(probe.valid);
    EXPECT_EQ(probe.className, QStringLiteral("CityWoeID"));
    EXPECT_EQ(QStringList(probe.entries.keys()),
              (QStringList{"dbid", "defaultaqipot", "isdefault", "name", "pinyin", "province", "vextoracityid", "woeid", "zipcode"}));
    EXPECT_EQ(probe.entries.value("dbid").toLongLong(), 130100);
    // dbid must be stored inline as a number, not as a reference to a separate archived object.
    EXPECT_FALSE(probe.isReference.value("dbid"));
    EXPECT_EQ(probe.entries.value("isdefault").typeId(), QMetaType::Bool);
    EXPECT_EQ(probe.entries.value("vextoracityid").toString(), QStringLiteral("CN130100"));
    EXPECT_EQ(probe.entries.value("zipcode").toString(), QStringLiteral("050000"));

    // The station is data holding a complete archive of its own.
    ASSERT_EQ(probe.entries.value("defaultaqipot").typeId(), QMetaType::QByteArray);
    // The station entry is itself probed as a full archive, with its own class name and its own
    // aqipot-prefixed keys.
    const qbtest::ArchivedObject nested = probeArchive(probe.entries.value("defaultaqipot").toByteArray());
    EXPECT_EQ(nested.className, QStringLiteral("AQIPoint"));
    EXPECT_EQ(nested.entries.value("aqipotid").toString(), QStringLiteral("1001A"));
    EXPECT_EQ(nested.entries.value("aqipotname").toString(), QStringLiteral("万寿西宫"));
    EXPECT_EQ(nested.entries.value("aqipotzipcode").toString(), QStringLiteral("100000"));

    // Without a station the entry is still there: the archive of none.
    city->setDefaultAQIPoint(nullptr);
    const qbtest::ArchivedObject bare = probeArchive(KeyedArchiver::archivedDataWithRootObject(city));
    ASSERT_EQ(bare.entries.value("defaultaqipot").typeId(), QMetaType::QByteArray);
    // Clearing the station still writes bytes for it, but those bytes must not probe as a valid
    // object archive.
    EXPECT_FALSE(bare.entries.value("defaultaqipot").toByteArray().isEmpty());
    EXPECT_FALSE(probeArchive(bare.entries.value("defaultaqipot").toByteArray()).valid);
}

TEST(CityRecords, CityRoundTrips)
{
    CityWoeIDPtr city = shijiazhuang();
    const CityWoeIDPtr plain = roundTrip(city);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->integerID(), 130100);
    EXPECT_EQ(plain->VXCID(), city->VXCID());
    EXPECT_EQ(plain->province(), city->province());
    EXPECT_EQ(plain->name(), city->name());
    EXPECT_EQ(plain->pinyin(), city->pinyin());
    EXPECT_EQ(plain->woeid(), city->woeid());
    EXPECT_EQ(plain->zipcode(), QStringLiteral("050000"));
    EXPECT_TRUE(plain->isDefaultSelected());
    EXPECT_FALSE(plain->defaultAQIPoint());
    // The source city had tag 3, so getting 0 here shows the tag falls back to its default after
    // reading.
    EXPECT_EQ(plain->tag(), 0) << "the tag is never archived";

    city->setDefaultAQIPoint(station("1001A", "万寿西宫", "100000"));
    const CityWoeIDPtr withStation = roundTrip(city);
    ASSERT_TRUE(withStation);
    ASSERT_TRUE(withStation->defaultAQIPoint());
    EXPECT_EQ(withStation->defaultAQIPoint()->pointID(), QStringLiteral("1001A"));
    EXPECT_EQ(withStation->defaultAQIPoint()->pointName(), QStringLiteral("万寿西宫"));
    EXPECT_EQ(withStation->defaultAQIPoint()->pointZipcode(), QStringLiteral("100000"));

    // A located city outside the database, and texts that are missing.
    auto located = std::make_shared<CityWoeID>();
    // -1 marks a located city that has no database record. A negative id must survive the round
    // trip unchanged.
    located->setIntegerID(-1);
    located->setName(QStringLiteral("某地"));
    const CityWoeIDPtr back = roundTrip(located);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->integerID(), -1);
    // Texts that were never set come back null, not empty.
    EXPECT_TRUE(back->province().isNull());
    EXPECT_TRUE(back->zipcode().isNull());
    EXPECT_FALSE(back->isDefaultSelected());

    auto big = std::make_shared<CityWoeID>();
    // This value is above the 32-bit range, so a narrower integer anywhere in the archive path
    // would change it.
    big->setIntegerID(INT64_C(0x7fffffff12345678));
    EXPECT_EQ(roundTrip(big)->integerID(), INT64_C(0x7fffffff12345678));
}

// Any entry absent from the archive reads as the field's default, as in NewRecords, rather than
// making the whole read fail.
TEST(CityRecords, MissingEntriesReadAsEmpty)
{
    PartialArchive onlyName(QStringLiteral("CityWoeID"), [](KeyedArchiver& coder) {
        coder.encodeString(QStringLiteral("北京"), QStringLiteral("name"));
    });
    const CityWoeIDPtr city = KeyedUnarchiver::unarchive<CityWoeID>(KeyedArchiver::archivedDataWithRootObject(&onlyName),
                                                                     CityWoeID::archiveClasses());
    ASSERT_TRUE(city);
    EXPECT_EQ(city->name(), QStringLiteral("北京"));
    EXPECT_EQ(city->integerID(), 0);
    EXPECT_FALSE(city->isDefaultSelected());
    EXPECT_FALSE(city->defaultAQIPoint());
    EXPECT_TRUE(city->woeid().isNull());

    // An empty station entry leaves the city without a station.
    PartialArchive emptyStation(QStringLiteral("CityWoeID"), [](KeyedArchiver& coder) {
        // An empty data entry is taken as no station. It does not cause a decode error.
        coder.encodeData(QByteArray(""), QStringLiteral("defaultaqipot"));
    });
    const CityWoeIDPtr noStation = KeyedUnarchiver::unarchive<CityWoeID>(
        KeyedArchiver::archivedDataWithRootObject(&emptyStation), CityWoeID::archiveClasses());
    ASSERT_TRUE(noStation);
    EXPECT_FALSE(noStation->defaultAQIPoint());
}

TEST(CityRecords, OnlyAllowedClassesDecode)
{
    // A "station" that holds another kind of record refuses the whole city.
    auto weather = std::make_shared<WeatherParameters>();
    // The nested object really is a WeatherParameters. Because that class is not in
    // archiveClasses(), the whole city is refused and the error text is filled in, not just the
    // station dropped.
    PartialArchive forged(QStringLiteral("CityWoeID"), [weather](KeyedArchiver& coder) {
        coder.encodeString(QStringLiteral("北京"), QStringLiteral("name"));
        coder.encodeArchivedObject(weather, QStringLiteral("defaultaqipot"));
    });
    QString error;
    EXPECT_FALSE(KeyedUnarchiver::unarchive<CityWoeID>(KeyedArchiver::archivedDataWithRootObject(&forged),
                                                       CityWoeID::archiveClasses(), &error));
    EXPECT_FALSE(error.isEmpty());

    // A city is not read where only stations are allowed.
    EXPECT_FALSE(KeyedUnarchiver::unarchive<AQIPoint>(KeyedArchiver::archivedDataWithRootObject(shijiazhuang()),
                                                      {QStringLiteral("AQIPoint")}));
}

// deepCopy copies every archived field but keeps the target's own tag. The station is shared by
// pointer, so changing it through the source shows through the copy.
TEST(CityRecords, DeepCopyKeepsTheTagAndSharesTheStation)
{
    CityWoeIDPtr source = shijiazhuang();
    source->setDefaultAQIPoint(station("1", "A", "050000"));
    CityWoeID copy;
    copy.setTag(42);
    copy.deepCopy(source);
    EXPECT_EQ(copy.tag(), 42);
    EXPECT_EQ(copy.integerID(), 130100);
    EXPECT_EQ(copy.VXCID(), QStringLiteral("CN130100"));
    EXPECT_EQ(copy.zipcode(), QStringLiteral("050000"));
    EXPECT_TRUE(copy.isDefaultSelected());
    EXPECT_EQ(copy.defaultAQIPoint(), source->defaultAQIPoint());
    source->defaultAQIPoint()->setPointName(QStringLiteral("changed"));
    EXPECT_EQ(copy.defaultAQIPoint()->pointName(), QStringLiteral("changed"));
    // A null source leaves the target as it was. The id stays 130100.
    copy.deepCopy(nullptr);
    EXPECT_EQ(copy.integerID(), 130100);

    // VXCityID follows the same rule: the source's tag 9 is not copied and the target keeps 1.
    auto listingSource = std::make_shared<VXCityID>();
    listingSource->setID(QStringLiteral("CN1"));
    listingSource->setLongitude(116.5f);
    listingSource->setTag(9);
    VXCityID listing;
    listing.setTag(1);
    listing.deepCopy(listingSource);
    EXPECT_EQ(listing.ID(), QStringLiteral("CN1"));
    EXPECT_FLOAT_EQ(listing.longitude(), 116.5f);
    EXPECT_EQ(listing.tag(), 1);
}

// The list entry uses its own key prefix, VXCityIDCoding_. Its float coordinates are stored as
// doubles.
TEST(CityRecords, ListEntryArchive)
{
    auto listing = std::make_shared<VXCityID>();
    listing->setID(QStringLiteral("CN130100"));
    listing->setZipCode(QStringLiteral("50000"));
    listing->setWoeID(QStringLiteral("20130100"));
    listing->setCountry(QStringLiteral("中国"));
    listing->setProvince(QStringLiteral("河北省"));
    listing->setName(QStringLiteral("石家庄"));
    listing->setPinyin(QStringLiteral("shijiazhuang"));
    listing->setLongitude(114.5149f);
    listing->setLatitude(38.0428f);
    listing->setIsDefaultSelected(true);
    listing->setDefaultAQIPoint(station("9", "站", "50000"));
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(listing);

    const qbtest::ArchivedObject probe = probeArchive(data);
    EXPECT_EQ(probe.className, QStringLiteral("VXCityID"));
    EXPECT_EQ(probe.entries.value("VXCityIDCoding_dbid").toString(), QStringLiteral("CN130100"));
    EXPECT_EQ(probe.entries.value("VXCityIDCoding_longitude").typeId(), QMetaType::Double);
    EXPECT_EQ(probe.entries.value("VXCityIDCoding_isdefault").typeId(), QMetaType::Bool);
    EXPECT_EQ(probe.entries.value("VXCityIDCoding_defaultaqipot").typeId(), QMetaType::QByteArray);
    // 11 is one entry for each field set above: id, zip code, woeid, country, province, name,
    // pinyin, longitude, latitude, isdefault and the station.
    EXPECT_EQ(probe.entries.size(), 11);

    // AQIPoint must be in the allowed list, otherwise the nested station would be refused along
    // with the whole entry.
    const auto back = KeyedUnarchiver::unarchive<VXCityID>(data, {QStringLiteral("VXCityID"), QStringLiteral("AQIPoint")});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ID(), listing->ID());
    EXPECT_EQ(back->ZipCode(), listing->ZipCode());
    EXPECT_EQ(back->WoeID(), listing->WoeID());
    EXPECT_EQ(back->country(), listing->country());
    EXPECT_EQ(back->name(), listing->name());
    // The coordinates went through a double, so EXPECT_FLOAT_EQ compares them within float
    // precision.
    EXPECT_FLOAT_EQ(back->longitude(), 114.5149f);
    EXPECT_FLOAT_EQ(back->latitude(), 38.0428f);
    EXPECT_TRUE(back->isDefaultSelected());
    ASSERT_TRUE(back->defaultAQIPoint());
    EXPECT_EQ(back->defaultAQIPoint()->pointID(), QStringLiteral("9"));
}
