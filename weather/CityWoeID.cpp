/*
 * Implements archive coding, copying and display names for the three record types. Each type
 * writes and reads one fixed set of keys, in matching encodeWithCoder and initWithCoder pairs. A
 * chosen station is nested in its city's archive through encodeArchivedObject and read back with
 * AQIPoint as the only allowed class. The three types are registered with the unarchiver once,
 * during static initialisation.
 */
#include "weather/CityWoeID.h"

#include "core/NSStringAdditions.h"

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

// The && chain runs left to right and stops at the first registration that returns false, so the
// later classes are then not registered.
const bool kRegistered = KeyedUnarchiver::registerClass<AQIPoint>(QString::fromLatin1(AQIPoint::ClassName))
                         && KeyedUnarchiver::registerClass<CityWoeID>(QString::fromLatin1(CityWoeID::ClassName))
                         && KeyedUnarchiver::registerClass<VXCityID>(QString::fromLatin1(VXCityID::ClassName));

const QStringList& stationClasses()
{
    // A function-local static is built on first use, so callers do not depend on the order of
    // static initialisation across files.
    static const QStringList classes{QString::fromLatin1(AQIPoint::ClassName)};
    return classes;
}

// The list shows this one autonomous region by its short name.
QString shownProvince(const QString& province)
{
    // Only this exact full name is shortened; every other province, including one already short,
    // passes through as given.
    if (province == QStringLiteral("新疆维吾尔自治区"))
        return QStringLiteral("新疆");
    return province;
}

} // namespace

// ---- AQIPoint ---------------------------------------------------------------------------

QString AQIPoint::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void AQIPoint::encodeWithCoder(KeyedArchiver& coder) const
{
    // These keys must match the ones initWithCoder reads below.
    coder.encodeString(m_pointName, QStringLiteral("aqipotname"));
    coder.encodeString(m_pointID, QStringLiteral("aqipotid"));
    coder.encodeString(m_pointZipcode, QStringLiteral("aqipotzipcode"));
}

bool AQIPoint::initWithCoder(KeyedUnarchiver& coder)
{
    m_pointName = coder.decodeString(QStringLiteral("aqipotname"));
    m_pointID = coder.decodeString(QStringLiteral("aqipotid"));
    m_pointZipcode = coder.decodeString(QStringLiteral("aqipotzipcode"));
    // Reports success without consulting coder.hasError(), unlike the two city types.
    return true;
}

// ---- CityWoeID --------------------------------------------------------------------------

QStringList CityWoeID::archiveClasses()
{
    // The station class is listed because a city archive nests its chosen station.
    return {QString::fromLatin1(ClassName), QString::fromLatin1(AQIPoint::ClassName)};
}

QString CityWoeID::descriptionStandar() const
{
    // Example: name "A" with an empty province gives "A", and with province "新疆维吾尔自治区" it gives "A
    // 新疆". An empty name gives an empty text whatever the province.
    if (m_name.isEmpty())
        return {};
    if (m_province.isEmpty())
        return m_name;
    return m_name + QLatin1Char(' ') + shownProvince(m_province);
}

void CityWoeID::deepCopy(const CityWoeID* other)
{
    // Copying onto itself is skipped, and a null source leaves every field as it was.
    if (!other || other == this)
        return;
    m_integerID = other->m_integerID;
    m_VXCID = other->m_VXCID;
    m_province = other->m_province;
    m_name = other->m_name;
    m_pinyin = other->m_pinyin;
    m_woeid = other->m_woeid;
    m_zipcode = other->m_zipcode;
    // Only the pointer is copied, so both cities now share one AQIPoint and a change made through
    // either shows in both.
    mDefaultPoint = other->mDefaultPoint;
    m_isDefaultSelected = other->m_isDefaultSelected;
}

QString CityWoeID::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void CityWoeID::encodeWithCoder(KeyedArchiver& coder) const
{
    // m_tag is not written, so a decoded city keeps its default tag of 0.
    coder.encodeInt64(m_integerID, QStringLiteral("dbid"));
    coder.encodeString(m_VXCID, QStringLiteral("vextoracityid"));
    coder.encodeString(m_province, QStringLiteral("province"));
    coder.encodeString(m_name, QStringLiteral("name"));
    coder.encodeString(m_pinyin, QStringLiteral("pinyin"));
    coder.encodeString(m_woeid, QStringLiteral("woeid"));
    coder.encodeString(m_zipcode, QStringLiteral("zipcode"));
    coder.encodeBool(m_isDefaultSelected, QStringLiteral("isdefault"));
    // Written also without a station, as the archive of none.
    coder.encodeArchivedObject(mDefaultPoint, QStringLiteral("defaultaqipot"));
}

bool CityWoeID::initWithCoder(KeyedUnarchiver& coder)
{
    m_integerID = coder.decodeInt64(QStringLiteral("dbid"));
    m_VXCID = coder.decodeString(QStringLiteral("vextoracityid"));
    m_province = coder.decodeString(QStringLiteral("province"));
    m_name = coder.decodeString(QStringLiteral("name"));
    m_pinyin = coder.decodeString(QStringLiteral("pinyin"));
    m_woeid = coder.decodeString(QStringLiteral("woeid"));
    m_zipcode = coder.decodeString(QStringLiteral("zipcode"));
    m_isDefaultSelected = coder.decodeBool(QStringLiteral("isdefault"));
    // The nested station is accepted only as an AQIPoint, the one class stationClasses() lists.
    mDefaultPoint = coder.decodeArchivedObject<AQIPoint>(QStringLiteral("defaultaqipot"), stationClasses());
    // Success means no coder error across all the decodes above, the nested station included.
    return !coder.hasError();
}

// ---- VXCityID ---------------------------------------------------------------------------

QString VXCityID::descriptionStandar() const
{
    if (m_name.isEmpty())
        return {};
    // Example: name "北京" with province "北京" gives "北京" alone. The case-insensitive comparison also
    // makes "Beijing" and "beijing" count as equal.
    if (m_province.isEmpty() || isEqualIgnoreCaseToString(m_name, m_province))
        return m_name;
    return m_name + QLatin1Char(' ') + shownProvince(m_province);
}

void VXCityID::deepCopy(const VXCityID* other)
{
    if (!other || other == this)
        return;
    // Unlike CityWoeID, this also copies coordinates and country; m_tag stays this entry's own.
    m_isDefaultSelected = other->m_isDefaultSelected;
    m_longitude = other->m_longitude;
    m_latitude = other->m_latitude;
    m_ID = other->m_ID;
    m_ZipCode = other->m_ZipCode;
    m_WoeID = other->m_WoeID;
    m_country = other->m_country;
    m_province = other->m_province;
    m_name = other->m_name;
    m_pinyin = other->m_pinyin;
    m_defaultAQIPoint = other->m_defaultAQIPoint;
}

QString VXCityID::className() const
{
    (void)kRegistered;
    return QString::fromLatin1(ClassName);
}

void VXCityID::encodeWithCoder(KeyedArchiver& coder) const
{
    // Every key carries the VXCityIDCoding_ prefix, so it differs from CityWoeID's key for the
    // same field. m_tag is again not written.
    coder.encodeString(m_ID, QStringLiteral("VXCityIDCoding_dbid"));
    coder.encodeString(m_ZipCode, QStringLiteral("VXCityIDCoding_zipcode"));
    coder.encodeString(m_WoeID, QStringLiteral("VXCityIDCoding_woeid"));
    coder.encodeString(m_country, QStringLiteral("VXCityIDCoding_country"));
    coder.encodeString(m_province, QStringLiteral("VXCityIDCoding_province"));
    coder.encodeString(m_name, QStringLiteral("VXCityIDCoding_name"));
    coder.encodeString(m_pinyin, QStringLiteral("VXCityIDCoding_pinyin"));
    coder.encodeFloat(m_longitude, QStringLiteral("VXCityIDCoding_longitude"));
    coder.encodeFloat(m_latitude, QStringLiteral("VXCityIDCoding_latitude"));
    coder.encodeBool(m_isDefaultSelected, QStringLiteral("VXCityIDCoding_isdefault"));
    coder.encodeArchivedObject(m_defaultAQIPoint, QStringLiteral("VXCityIDCoding_defaultaqipot"));
}

bool VXCityID::initWithCoder(KeyedUnarchiver& coder)
{
    m_ID = coder.decodeString(QStringLiteral("VXCityIDCoding_dbid"));
    m_ZipCode = coder.decodeString(QStringLiteral("VXCityIDCoding_zipcode"));
    m_WoeID = coder.decodeString(QStringLiteral("VXCityIDCoding_woeid"));
    m_country = coder.decodeString(QStringLiteral("VXCityIDCoding_country"));
    m_province = coder.decodeString(QStringLiteral("VXCityIDCoding_province"));
    m_name = coder.decodeString(QStringLiteral("VXCityIDCoding_name"));
    m_pinyin = coder.decodeString(QStringLiteral("VXCityIDCoding_pinyin"));
    m_longitude = coder.decodeFloat(QStringLiteral("VXCityIDCoding_longitude"));
    m_latitude = coder.decodeFloat(QStringLiteral("VXCityIDCoding_latitude"));
    m_isDefaultSelected = coder.decodeBool(QStringLiteral("VXCityIDCoding_isdefault"));
    m_defaultAQIPoint = coder.decodeArchivedObject<AQIPoint>(QStringLiteral("VXCityIDCoding_defaultaqipot"), stationClasses());
    return !coder.hasError();
}
