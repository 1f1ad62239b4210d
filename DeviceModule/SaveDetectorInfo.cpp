/*
 * Makes SaveDetectorInfo archivable. The class is registered with the keyed unarchiver under its
 * class name during static start-up, and the encode and decode methods write and read the same
 * seven keys. The key strings are the stored format, so they must stay identical on both sides.
 * Several differ from the member names, such as "detectorName" for the name and
 * "isDetectorSelected" for the default selection.
 */
#include "DeviceModule/SaveDetectorInfo.h"

namespace {
[[maybe_unused]] const bool g_registered =
    platform::KeyedUnarchiver::registerClass<SaveDetectorInfo>(QStringLiteral("SaveDetectorInfo"));
} // namespace

const QString SaveDetectorInfo::kClassName = QStringLiteral("SaveDetectorInfo");

QString SaveDetectorInfo::className() const
{
    return kClassName;
}

void SaveDetectorInfo::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeString(m_detectorSN, QStringLiteral("detectorSN"));
    coder.encodeInt32(m_detectorType, QStringLiteral("detectorType"));
    coder.encodeInt32(m_manufactureID, QStringLiteral("manufactureID"));
    coder.encodeDate(m_productDate, QStringLiteral("productDate"));
    coder.encodeString(m_name, QStringLiteral("detectorName"));
    coder.encodeInt32(m_alarmValue, QStringLiteral("alarmValue"));
    coder.encodeBool(m_isDefaultSelected, QStringLiteral("isDetectorSelected"));
}

bool SaveDetectorInfo::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_detectorSN = coder.decodeString(QStringLiteral("detectorSN"));
    m_detectorType = coder.decodeInt32(QStringLiteral("detectorType"));
    m_manufactureID = coder.decodeInt32(QStringLiteral("manufactureID"));
    m_productDate = coder.decodeDate(QStringLiteral("productDate"));
    m_name = coder.decodeString(QStringLiteral("detectorName"));
    m_alarmValue = coder.decodeInt32(QStringLiteral("alarmValue"));
    m_isDefaultSelected = coder.decodeBool(QStringLiteral("isDetectorSelected"));
    // Always reports success; no key is required.
    return true;
}
