#pragma once
// The saved record of a connected dust detector, kept in the user's connected-detector list
// as a keyed archive of class "SaveDetectorInfo" with the keys "detectorSN", "detectorType",
// "manufactureID", "productDate", "detectorName", "alarmValue" and "isDetectorSelected".

#include "platform/foundation/KeyedArchive.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class SaveDetectorInfo : public platform::Codable {
public:
    static const QString kClassName; // "SaveDetectorInfo"

    const QString& detectorSN() const { return m_detectorSN; }
    void setDetectorSN(const QString& v) { m_detectorSN = v; }
    int32_t detectorType() const { return m_detectorType; }
    void setDetectorType(int32_t v) { m_detectorType = v; }
    int32_t manufactureID() const { return m_manufactureID; }
    void setManufactureID(int32_t v) { m_manufactureID = v; }
    const QDateTime& productDate() const { return m_productDate; }
    void setProductDate(const QDateTime& v) { m_productDate = v; }
    const QString& name() const { return m_name; }
    void setName(const QString& v) { m_name = v; }
    int32_t alarmValue() const { return m_alarmValue; }
    void setAlarmValue(int32_t v) { m_alarmValue = v; }
    bool isDefaultSelected() const { return m_isDefaultSelected; }
    void setIsDefaultSelected(bool v) { m_isDefaultSelected = v; }

    QString className() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // Missing keys restore none, 0 or NO.
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString m_detectorSN;
    int32_t m_detectorType = 0;
    int32_t m_manufactureID = 0;
    QDateTime m_productDate;
    QString m_name;
    int32_t m_alarmValue = 0;
    bool m_isDefaultSelected = false;
};
