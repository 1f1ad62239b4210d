#pragma once
// A portable dust (PM2.5) detector: its serial number and user-given name, its type and
// manufacturer with their descriptions, its production date, its alarm threshold and the
// readings it reports over Bluetooth LE.
//
// It is filled from the two binary records the detector sends (VXDetectorFixedInfo,
// VXDetectorVariableInfo), from the saved record of the user's connected-detector list
// (SaveDetectorInfo) or from another detector object. Manufacturer and type texts come from
// the bundle's "ManufacturerList" and "VXDectorTypeList" property lists.
//
// The class also carries the detector's calibration (GetDust, GetDust25: piecewise-linear
// tables from a sensor reading to a dust and a PM2.5 value) and a smoothing step for its AQI
// readings (GetAQI), whose running value belongs to each detector. Main thread.

#include "DeviceModule/SaveDetectorInfo.h"
#include "DeviceModule/VXDustDetectorType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// The detector's fixed information: 12 bytes, little-endian.
struct VXDetectorFixedInfo {
    static constexpr size_t kSize = 12;

    uint32_t typeID = 0;         // 0
    uint32_t productionDay = 0;  // 4: days after 2014-01-01
    uint32_t manufacturerID = 0; // 8

    // The record in the first 12 bytes; none when fewer are given.
    static std::optional<VXDetectorFixedInfo> fromBytes(const uint8_t* data, size_t size);
    static std::optional<VXDetectorFixedInfo> fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;
};
static_assert(sizeof(VXDetectorFixedInfo) == VXDetectorFixedInfo::kSize);

// The detector's variable information: 8 bytes, little-endian.
struct VXDetectorVariableInfo {
    static constexpr size_t kSize = 8;

    uint16_t workState = 0; // 0: see VXDustDetector::workState
    uint16_t dustValue = 0; // 2
    uint16_t pm25Value = 0; // 4
    uint16_t aqi = 0;       // 6

    static std::optional<VXDetectorVariableInfo> fromBytes(const uint8_t* data, size_t size);
    static std::optional<VXDetectorVariableInfo> fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;
};
static_assert(sizeof(VXDetectorVariableInfo) == VXDetectorVariableInfo::kSize);

class VXDustDetector {
public:
    // Work states (the detector list names them).
    enum WorkState : int32_t {
        NotConnected = 0,
        Connected = 1,
        WarmingUp = 2,
        LowBattery = 3,
        DeviceError = 4,
    };

    static constexpr int32_t UnknownID = -99;
    static constexpr int32_t DefaultAlarmThreshold = 15000;
    static constexpr int32_t MaxAlarmThreshold = 30000;

    // The defaults (initParammter).
    VXDustDetector();
    VXDustDetector(const VXDustDetector&) = delete;
    VXDustDetector& operator=(const VXDustDetector&) = delete;

    // Defaults, then the saved record (none: defaults only).
    static std::shared_ptr<VXDustDetector> initDetectorWithSavedInfo(const std::shared_ptr<SaveDetectorInfo>& info);
    // Defaults, then the records given (either may be null).
    static std::shared_ptr<VXDustDetector> initDetectorWithFixedInfo(const VXDetectorFixedInfo* fixed,
                                                                     const VXDetectorVariableInfo* variable);

    // Tag 0, no type object, work state 0, every reading 0, alarm threshold 15000,
    // manufacturer -99, no production date, name, manufacturer name or description.
    void initParammter();

    // Type, production date and manufacturer; null does nothing.
    void updateDetectorFixedInfo(const VXDetectorFixedInfo* info);
    // Dust value, work state, PM2.5 value and AQI; null does nothing.
    void updateDetectorVariableInfo(const VXDetectorVariableInfo* info);
    // Type, manufacturer, production date, name, alarm threshold (as stored), serial number
    // and default selection; none does nothing.
    void updatedetectorSavedInfo(const std::shared_ptr<SaveDetectorInfo>& info);
    // Readings, type, production date and manufacturer of the other detector; name, serial
    // number, threshold and selection stay. None does nothing.
    void updateDetectorFromDetectror(const std::shared_ptr<VXDustDetector>& other);
    // The record the connected-detector list keeps (type 0 when there is no type object).
    std::shared_ptr<SaveDetectorInfo> getSaveInfo() const;
    // Stores getSaveInfo() in the user's connected-detector list under the serial number;
    // nothing while no list is installed (ConnectedDetectorStore).
    void saveToConnectedList() const;

    const QString& SNString() const { return m_SNString; }
    // Ignores none.
    void setSNString(const QString& sn);
    const QString& detectorName() const { return m_detectorName; }
    // Ignores none.
    void setDetectorName(const QString& name);

    const std::shared_ptr<VXDustDetectorType>& detectorType() const { return m_detectorType; }
    // The type object's id, or -99 without a type object.
    int32_t DetectorTypeID() const;
    // Ids from 1 up name a type: the detector's type object (made on first use) takes the id
    // and its description. 0 (what a saved record holds for "no type") and negative ids
    // leave the type as it is.
    void setDetectorTypeID(int32_t typeID);

    int32_t manufacturerID() const { return m_manufacturerID; }
    const QString& manufacturerName() const { return m_manufacturerName; }
    const QString& manufacturerDiscrip() const { return m_manufacturerDiscrip; }
    // -99: the "unknown manufacturer" texts, the id unchanged; other negative ids: nothing;
    // 0 and up: the id, and the texts of its entry in the manufacturer list when there is
    // one (without the list or the entry the texts stay).
    void setManufacturerID(int32_t manufacturerID);

    const QDateTime& dateofManufacture() const { return m_dateofManufacture; }

    int32_t alarmThresholdValue() const { return m_alarmThresholdValue; }
    // 0 to 30000 are stored; anything else stores 0.
    void setAlarmThresholdValue(int32_t value);

    int32_t workState() const { return m_workState; }
    void setWorkState(int32_t state) { m_workState = state; }
    uint32_t dustValue() const { return m_dustValue; }
    uint32_t Dust25Value() const { return m_Dust25Value; }
    uint32_t AQIValue() const { return m_AQIValue; }

    float DustContentration() const { return m_DustContentration; }
    void setDustContentration(float v) { m_DustContentration = v; }
    int32_t MCUTemputer() const { return m_MCUTemputer; }
    void setMCUTemputer(int32_t v) { m_MCUTemputer = v; }
    int32_t BatteryVoltage() const { return m_BatteryVoltage; }
    void setBatteryVoltage(int32_t v) { m_BatteryVoltage = v; }
    int32_t BatteryState() const { return m_BatteryState; }
    void setBatteryState(int32_t v) { m_BatteryState = v; }

    bool isDefaultSelected() const { return m_isDefaultSelected; }
    void setIsDefaultSelected(bool v) { m_isDefaultSelected = v; }
    int64_t tag() const { return m_tag; }
    void setTag(int64_t v) { m_tag = v; }

    // 2014-01-01 00:00 local time plus the day count.
    static QDateTime GetNSDateFromVXDefineDate(int32_t days);
    // Calibration of a sensor reading: the dust value (capped at 30000) and the PM2.5 value
    // (capped at 1600).
    static int32_t GetDust(float reading);
    static int32_t GetDust25(float reading);
    // Moves this detector's smoothed AQI 5 % of the way towards the new value (steps below
    // 1 are lost) and returns it. Starts at 0.
    uint32_t GetAQI(uint32_t value);

private:
    QString m_SNString;
    std::shared_ptr<VXDustDetectorType> m_detectorType;
    int32_t m_manufacturerID = UnknownID;
    QString m_manufacturerName;
    QString m_manufacturerDiscrip;
    QDateTime m_dateofManufacture;
    QString m_detectorName;
    int32_t m_alarmThresholdValue = DefaultAlarmThreshold;
    int32_t m_workState = NotConnected;
    uint32_t m_dustValue = 0;
    uint32_t m_Dust25Value = 0;
    uint32_t m_AQIValue = 0;
    float m_DustContentration = 0;
    int32_t m_MCUTemputer = 0;
    int32_t m_BatteryVoltage = 0;
    int32_t m_BatteryState = 0;
    bool m_isDefaultSelected = false;
    int64_t m_tag = 0;
    uint32_t m_smoothedAQI = 0;
};

using VXDustDetectorPtr = std::shared_ptr<VXDustDetector>;
