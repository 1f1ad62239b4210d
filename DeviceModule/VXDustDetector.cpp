/*
 * Reads and writes the detector's two little-endian records and fills a VXDustDetector from them,
 * from a saved list record or from another detector. Every path goes through the setters, so type
 * ids below 1 and negative manufacturer ids are dropped, and type and manufacturer texts are
 * looked up in bundle property lists. getSaveInfo and saveToConnectedList turn the detector back
 * into the saved record. calibrate, shared by GetDust and GetDust25, maps a sensor reading through
 * one of two fixed tables, and GetAQI keeps a running value in m_smoothedAQI.
 */
#include "DeviceModule/VXDustDetector.h"

#include "DeviceModule/ConnectedDetectorStore.h"

#include "core/VextoraSystem.h"

#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// x is the sensor reading and y the value it yields; calibrate's search needs each table sorted by
// increasing x.
struct CalibrationPoint {
    float x;
    float y;
};
using CalibrationTable = std::array<CalibrationPoint, 8>;

// The last point lies above kDustCap, so readings from about 13.17 upward (on the 12..14 segment)
// all give 30000.
constexpr CalibrationTable kDustTable{{
    {0, 0}, {2, 3530}, {4, 7413}, {6, 11296}, {8, 15885}, {10, 20474}, {12, 26475}, {14, 32476},
}};
constexpr CalibrationTable kDust25Table{{
    {0, 0}, {2, 190}, {4, 400}, {6, 600}, {8, 810}, {10, 1100}, {12, 1400}, {14, 1660},
}};
// Both caps lie below their table's last y, so the cap, not the table end, bounds the result.
constexpr float kDustCap = 30000;
constexpr float kDust25Cap = 1600;

// Piecewise-linear through the table, clamped to its end points, capped, truncated toward
// zero; all in single precision.
int32_t calibrate(const CalibrationTable& table, float x, float cap)
{
    float y;
    // Readings at or below the first point, e.g. -1, give its y, 0.
    if (!(x > table.front().x)) {
        y = table.front().y; // also for a reading that is not a number
    } else if (x >= table.back().x) {
        y = table.back().y;
    } else {
        // Stops at the first point whose x is not below the reading, so a reading on a point, e.g.
        // 4, uses the segment 2..4 and yields that point's y, 7413.
        size_t i = 1;
        while (i < table.size() - 1 && table[i].x < x)
            ++i;
        const float x0 = table[i - 1].x, y0 = table[i - 1].y;
        const float x1 = table[i].x, y1 = table[i].y;
        float a = 0, b = 1;
        if (x1 != x0) {
            // a is the segment's intercept and b its slope: for reading 3 on kDustTable's 2..4
            // segment, a = (4*3530 - 2*7413)/2 = -353, b = 1941.5, y = -353 + 1941.5*3 = 5471.5.
            a = (x1 * y0 - x0 * y1) / (x1 - x0);
            b = (y1 - y0) / (x1 - x0);
        }
        y = a + b * x;
    }
    // Capping before truncation keeps the result within int32; 5471.5 above becomes 5471.
    y = std::min(y, cap);
    return static_cast<int32_t>(std::trunc(y));
}

} // namespace

// ---- the binary records ------------------------------------------------------------------

std::optional<VXDetectorFixedInfo> VXDetectorFixedInfo::fromBytes(const uint8_t* data, size_t size)
{
    // A null pointer or fewer than 12 bytes gives no record; bytes past the twelfth are ignored.
    if (!data || size < kSize)
        return std::nullopt;
    VXDetectorFixedInfo info;
    info.typeID = qFromLittleEndian<uint32_t>(data);
    info.productionDay = qFromLittleEndian<uint32_t>(data + 4);
    info.manufacturerID = qFromLittleEndian<uint32_t>(data + 8);
    return info;
}

// The byte array's own size is passed, so a short array also gives no record.
std::optional<VXDetectorFixedInfo> VXDetectorFixedInfo::fromBytes(const QByteArray& bytes)
{
    return fromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

QByteArray VXDetectorFixedInfo::toBytes() const
{
    // Zero-filled to exactly kSize bytes, so fromBytes reads back the same three words.
    QByteArray bytes(kSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    qToLittleEndian(typeID, out);
    qToLittleEndian(productionDay, out + 4);
    qToLittleEndian(manufacturerID, out + 8);
    return bytes;
}

std::optional<VXDetectorVariableInfo> VXDetectorVariableInfo::fromBytes(const uint8_t* data, size_t size)
{
    // Same rules as the fixed record, with 8 bytes.
    if (!data || size < kSize)
        return std::nullopt;
    VXDetectorVariableInfo info;
    info.workState = qFromLittleEndian<uint16_t>(data);
    info.dustValue = qFromLittleEndian<uint16_t>(data + 2);
    info.pm25Value = qFromLittleEndian<uint16_t>(data + 4);
    info.aqi = qFromLittleEndian<uint16_t>(data + 6);
    return info;
}

std::optional<VXDetectorVariableInfo> VXDetectorVariableInfo::fromBytes(const QByteArray& bytes)
{
    return fromBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

QByteArray VXDetectorVariableInfo::toBytes() const
{
    QByteArray bytes(kSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    qToLittleEndian(workState, out);
    qToLittleEndian(dustValue, out + 2);
    qToLittleEndian(pm25Value, out + 4);
    qToLittleEndian(aqi, out + 6);
    return bytes;
}

// ---- the detector ------------------------------------------------------------------------

VXDustDetector::VXDustDetector()
{
    // initParammter repeats the member initialisers; it leaves the serial number, default
    // selection and smoothed AQI as they are.
    initParammter();
}

std::shared_ptr<VXDustDetector> VXDustDetector::initDetectorWithSavedInfo(const std::shared_ptr<SaveDetectorInfo>& info)
{
    // Going through updatedetectorSavedInfo means a saved type 0 leaves the detector without a
    // type object.
    auto detector = std::make_shared<VXDustDetector>();
    detector->updatedetectorSavedInfo(info);
    return detector;
}

std::shared_ptr<VXDustDetector> VXDustDetector::initDetectorWithFixedInfo(const VXDetectorFixedInfo* fixed,
                                                                          const VXDetectorVariableInfo* variable)
{
    // Either record may be null and is then skipped; the two updates touch different fields.
    auto detector = std::make_shared<VXDustDetector>();
    detector->updateDetectorFixedInfo(fixed);
    detector->updateDetectorVariableInfo(variable);
    return detector;
}

void VXDustDetector::initParammter()
{
    m_tag = 0;
    m_detectorType.reset();
    m_workState = NotConnected;
    m_dustValue = 0;
    m_Dust25Value = 0;
    m_AQIValue = 0;
    m_alarmThresholdValue = DefaultAlarmThreshold;
    m_manufacturerID = UnknownID;
    m_dateofManufacture = QDateTime();
    m_detectorName = QString();
    m_manufacturerName = QString();
    m_manufacturerDiscrip = QString();
    m_DustContentration = 0;
    m_MCUTemputer = 0;
    m_BatteryVoltage = 0;
    m_BatteryState = 0;
}

void VXDustDetector::updateDetectorFixedInfo(const VXDetectorFixedInfo* info)
{
    if (!info)
        return;
    // The record's words are unsigned; the model's ids and day count are signed 32-bit.
    setDetectorTypeID(static_cast<int32_t>(info->typeID));
    // A word above 2147483647 becomes negative here; e.g. 4294967197 turns into -99 and
    // setManufacturerID then sets the unknown-manufacturer texts.
    m_dateofManufacture = GetNSDateFromVXDefineDate(static_cast<int32_t>(info->productionDay));
    setManufacturerID(static_cast<int32_t>(info->manufacturerID));
}

void VXDustDetector::updateDetectorVariableInfo(const VXDetectorVariableInfo* info)
{
    if (!info)
        return;
    m_dustValue = info->dustValue;
    // The 16-bit state is widened, so values beyond the enum's 0..4 are kept as they are.
    setWorkState(info->workState);
    m_Dust25Value = info->pm25Value;
    m_AQIValue = info->aqi;
}

void VXDustDetector::updatedetectorSavedInfo(const std::shared_ptr<SaveDetectorInfo>& info)
{
    if (!info)
        return;
    // A saved type 0 is ignored, since setDetectorTypeID takes only ids from 1 up.
    setDetectorTypeID(info->detectorType());
    setManufacturerID(info->manufactureID());
    m_dateofManufacture = info->productDate();
    setDetectorName(info->name());
    m_alarmThresholdValue = info->alarmValue(); // what was stored is kept as it is
    setSNString(info->detectorSN());
    m_isDefaultSelected = info->isDefaultSelected();
}

void VXDustDetector::updateDetectorFromDetectror(const std::shared_ptr<VXDustDetector>& other)
{
    if (!other)
        return;
    m_dustValue = other->dustValue();
    setWorkState(other->workState());
    m_Dust25Value = other->Dust25Value();
    m_AQIValue = other->AQIValue();
    // The other detector's -99 for "no type object" is ignored; its manufacturer -99 sets the
    // unknown texts without changing this detector's id.
    setDetectorTypeID(other->DetectorTypeID());
    m_dateofManufacture = other->dateofManufacture();
    setManufacturerID(other->manufacturerID());
}

std::shared_ptr<SaveDetectorInfo> VXDustDetector::getSaveInfo() const
{
    auto info = std::make_shared<SaveDetectorInfo>();
    // 0 rather than -99, which updatedetectorSavedInfo then ignores when the record is read back.
    info->setDetectorType(m_detectorType ? m_detectorType->detectorTypeID() : 0);
    info->setManufactureID(m_manufacturerID);
    info->setProductDate(m_dateofManufacture);
    info->setName(m_detectorName);
    info->setAlarmValue(m_alarmThresholdValue);
    info->setDetectorSN(m_SNString);
    info->setIsDefaultSelected(m_isDefaultSelected);
    return info;
}

void VXDustDetector::saveToConnectedList() const
{
    // With no store nothing is saved; the key is m_SNString, empty if never set.
    if (auto store = ConnectedDetectorStore::shared())
        store->SaveDetectorInfo(getSaveInfo(), m_SNString);
}

void VXDustDetector::setSNString(const QString& sn)
{
    // Only a null string is rejected; an empty non-null one replaces the serial number.
    if (!sn.isNull())
        m_SNString = sn;
}

void VXDustDetector::setDetectorName(const QString& name)
{
    if (!name.isNull())
        m_detectorName = name;
}

int32_t VXDustDetector::DetectorTypeID() const
{
    return m_detectorType ? m_detectorType->detectorTypeID() : UnknownID;
}

void VXDustDetector::setDetectorTypeID(int32_t typeID)
{
    if (typeID < 1)
        return;
    // The type object is created only once a valid id arrives, so DetectorTypeID reports -99 until
    // then.
    if (!m_detectorType)
        m_detectorType = std::make_shared<VXDustDetectorType>();
    m_detectorType->setDetectorTypeID(typeID);
}

void VXDustDetector::setManufacturerID(int32_t manufacturerID)
{
    // -99 is checked before the negative test so it gets its texts, but m_manufacturerID keeps its
    // old value.
    if (manufacturerID == UnknownID) {
        m_manufacturerName = TZLocalizedString(QStringLiteral("Dustdetector_UnknownManufacturer"));
        m_manufacturerDiscrip = TZLocalizedString(QStringLiteral("Dustdetector_UnknownManufacturerMsg"));
        return;
    }
    if (manufacturerID < 0)
        return;
    m_manufacturerID = manufacturerID;
    // The list file is read again on every call.
    const std::optional<QVariantMap> list = VXDustDetectorType::bundleDictionary(QStringLiteral("ManufacturerList"));
    if (!list)
        return;
    const auto entry = list->constFind(QString::number(manufacturerID));
    // The key is the id as decimal text, e.g. 7 looks up "7"; a missing or non-dictionary entry
    // leaves both texts as they were.
    if (entry == list->constEnd() || entry->typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap texts = entry->toMap();
    const QVariant name = texts.value(QStringLiteral("ManufactureName"));
    const QVariant description = texts.value(QStringLiteral("ManufactureDiscripe"));
    // A non-string value clears that text rather than keeping the old one.
    m_manufacturerName = name.typeId() == QMetaType::QString ? name.toString() : QString();
    m_manufacturerDiscrip = description.typeId() == QMetaType::QString ? description.toString() : QString();
}

void VXDustDetector::setAlarmThresholdValue(int32_t value)
{
    // E.g. 30001 or -5 both store 0, not the nearest limit.
    m_alarmThresholdValue = (value >= 0 && value <= MaxAlarmThreshold) ? value : 0;
}

QDateTime VXDustDetector::GetNSDateFromVXDefineDate(int32_t days)
{
    const QDateTime origin(QDate(2014, 1, 1), QTime(0, 0), QTimeZone::systemTimeZone());
    // The 64-bit product keeps day counts above 24855 from overflowing; e.g. 365 days adds
    // 31536000 seconds.
    return origin.addSecs(int64_t(days) * 86400);
}

int32_t VXDustDetector::GetDust(float reading)
{
    return calibrate(kDustTable, reading, kDustCap);
}

int32_t VXDustDetector::GetDust25(float reading)
{
    return calibrate(kDust25Table, reading, kDust25Cap);
}

uint32_t VXDustDetector::GetAQI(uint32_t value)
{
    // The branch keeps the unsigned difference non-negative; e.g. from 0 towards 100 the value
    // goes 5, then 9 (95*0.05 = 4.75 truncated to 4), and any gap under 20 moves by 0, so 81 stays
    // 81.
    if (m_smoothedAQI > value)
        m_smoothedAQI -= static_cast<uint32_t>(double(m_smoothedAQI - value) * 0.05);
    else
        m_smoothedAQI += static_cast<uint32_t>(double(value - m_smoothedAQI) * 0.05);
    return m_smoothedAQI;
}
