#pragma once
// The records that describe cities and their air-monitoring stations:
//   CityWoeID  a followed city (the user's city list, the city database rows, the watch's list);
//   AQIPoint   a monitoring station of a city;
//   VXCityID   an entry of the city list files, used to find a city's notice-service id.
//
// CityWoeID and AQIPoint are stored as keyed archives under these very class names and keys,
// and the watch reads the same archives: names and keys are part of the file format. A
// station chosen for a city travels inside the city's archive as data holding an archive of
// its own.
//
// Records are shared objects (std::shared_ptr): the city database cache hands out its own
// records, and a copied city shares its station record with the original. Main thread.

#include "platform/foundation/KeyedArchive.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class AQIPoint : public platform::Codable {
public:
    static constexpr const char* ClassName = "AQIPoint";

    // The station code (the API's "station_code"), sent with the station questions.
    const QString& pointID() const { return m_pointID; }
    void setPointID(const QString& v) { m_pointID = v; }
    // The station name shown in the station list (the API's "station_name").
    const QString& pointName() const { return m_pointName; }
    void setPointName(const QString& v) { m_pointName = v; }
    // The zip code of the station's city.
    const QString& pointZipcode() const { return m_pointZipcode; }
    void setPointZipcode(const QString& v) { m_pointZipcode = v; }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString m_pointID;
    QString m_pointName;
    QString m_pointZipcode;
};

using AQIPointPtr = std::shared_ptr<AQIPoint>;

class CityWoeID : public platform::Codable {
public:
    static constexpr const char* ClassName = "CityWoeID";
    // The classes a stored city archive may hold; what decoding call sites allow.
    static QStringList archiveClasses();

    // The station whose AQI the user chose for this city; none means the city average.
    const AQIPointPtr& defaultAQIPoint() const { return mDefaultPoint; }
    void setDefaultAQIPoint(const AQIPointPtr& v) { mDefaultPoint = v; }
    bool isDefaultSelected() const { return m_isDefaultSelected; }
    void setIsDefaultSelected(bool v) { m_isDefaultSelected = v; }
    // The city's id in the city database; -1 for a located city the database does not know.
    // Also the key of the city's live object and of its weather cache entry.
    int64_t integerID() const { return m_integerID; }
    void setIntegerID(int64_t v) { m_integerID = v; }
    // The city's id in the city list files, which the notice service uses as its city id.
    const QString& VXCID() const { return m_VXCID; }
    void setVXCID(const QString& v) { m_VXCID = v; }
    const QString& province() const { return m_province; }
    void setProvince(const QString& v) { m_province = v; }
    const QString& name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    const QString& pinyin() const { return m_pinyin; }
    void setPinyin(const QString& v) { m_pinyin = v; }
    // The key of the city's weather question.
    const QString& woeid() const { return m_woeid; }
    void setWoeid(const QString& v) { m_woeid = v; }
    // The key of the city's AQI and station questions.
    const QString& zipcode() const { return m_zipcode; }
    void setZipcode(const QString& v) { m_zipcode = v; }
    // Free for the holder's use; never archived.
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }

    // The name shown in the city list: none without a name, the name alone without a
    // province, else "<name> <province>" ("新疆维吾尔自治区" shown as "新疆").
    QString descriptionStandar() const;

    // Takes every field of the other city but `tag`; the station record is shared, not
    // duplicated. None changes nothing.
    void deepCopy(const CityWoeID* other);
    void deepCopy(const std::shared_ptr<CityWoeID>& other) { deepCopy(other.get()); }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    AQIPointPtr mDefaultPoint;
    bool m_isDefaultSelected = false;
    int64_t m_integerID = 0;
    QString m_VXCID;
    QString m_province;
    QString m_name;
    QString m_pinyin;
    QString m_woeid;
    QString m_zipcode;
    int64_t m_tag = 0;
};

using CityWoeIDPtr = std::shared_ptr<CityWoeID>;

class VXCityID : public platform::Codable {
public:
    static constexpr const char* ClassName = "VXCityID";

    bool isDefaultSelected() const { return m_isDefaultSelected; }
    void setIsDefaultSelected(bool v) { m_isDefaultSelected = v; }
    float longitude() const { return m_longitude; }
    void setLongitude(float v) { m_longitude = v; }
    float latitude() const { return m_latitude; }
    void setLatitude(float v) { m_latitude = v; }
    // The city list id (the notice service's city id).
    const QString& ID() const { return m_ID; }
    void setID(const QString& v) { m_ID = v; }
    const QString& ZipCode() const { return m_ZipCode; }
    void setZipCode(const QString& v) { m_ZipCode = v; }
    const QString& WoeID() const { return m_WoeID; }
    void setWoeID(const QString& v) { m_WoeID = v; }
    const QString& country() const { return m_country; }
    void setCountry(const QString& v) { m_country = v; }
    const QString& province() const { return m_province; }
    void setProvince(const QString& v) { m_province = v; }
    const QString& name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    const QString& pinyin() const { return m_pinyin; }
    void setPinyin(const QString& v) { m_pinyin = v; }
    const AQIPointPtr& defaultAQIPoint() const { return m_defaultAQIPoint; }
    void setDefaultAQIPoint(const AQIPointPtr& v) { m_defaultAQIPoint = v; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }

    // As CityWoeID's, but a name equal to its province (ignoring case) shows once.
    QString descriptionStandar() const;

    // Takes every field of the other entry but `tag` (the station record shared).
    void deepCopy(const VXCityID* other);
    void deepCopy(const std::shared_ptr<VXCityID>& other) { deepCopy(other.get()); }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    bool m_isDefaultSelected = false;
    float m_longitude = 0;
    float m_latitude = 0;
    QString m_ID;
    QString m_ZipCode;
    QString m_WoeID;
    QString m_country;
    QString m_province;
    QString m_name;
    QString m_pinyin;
    AQIPointPtr m_defaultAQIPoint;
    int64_t m_tag = 0;
};

using VXCityIDPtr = std::shared_ptr<VXCityID>;
