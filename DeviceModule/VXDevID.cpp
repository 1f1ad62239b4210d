/*
 * Implements the device identity record: a default Bluetooth password read from settings, serial
 * and Bluetooth-name setters that look up the product type number through the product list, and
 * keyed archiving under a class name registered at start-up. The type number is cached in a
 * mutable field, so typeNum() can store it on first lookup even on a const object, and later calls
 * return the cached value.
 */
#include "DeviceModule/VXDevID.h"

#include "DeviceModule/VXProductsList.h"

#include "platform/foundation/Settings.h"

const QString VXDevID::kClassName = QStringLiteral("VXDevID");

namespace {
[[maybe_unused]] const bool g_registered = platform::KeyedUnarchiver::registerClass<VXDevID>(QStringLiteral("VXDevID"));
}

QString VXDevID::defaultBlePassword()
{
    // Read from settings on every call, so a changed setting reaches identities created after the
    // change.
    return platform::Settings::string(QStringLiteral("ble/defaultPassword"), QStringLiteral("731925"));
}

VXDevID::VXDevID()
    : m_AQILineType(1)
    , m_blePassword(defaultBlePassword())
{
}

void VXDevID::setDevSN(const QString& v)
{
    m_devSN = v;
    // Calls typeNum() for its side effect. A number already cached is kept, so a new serial of
    // another type does not replace it.
    if (v.isNull())
        m_typeNum = 0;
    else
        typeNum();
}

void VXDevID::setDevBleName(const QString& v)
{
    m_devBleName = v;
    if (v.isNull())
        m_typeNum = 0;
    else
        typeNum();
}

int64_t VXDevID::typeNum() const
{
    // 0 also means "not derived", so a lookup that returns 0 runs again on every call.
    if (m_typeNum != 0)
        return m_typeNum;
    auto products = VXProductsList::sharedVXProductsList();
    if (!m_devSN.isNull())
        m_typeNum = products->devicetypeRetrieveByDeviceSN(m_devSN);
    else if (!m_devBleName.isNull())
        m_typeNum = products->devicetypeRetrieveByBLEName(m_devBleName);
    return m_typeNum;
}

QString VXDevID::className() const
{
    return kClassName;
}

void VXDevID::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeString(m_devID, QStringLiteral("devID"));
    coder.encodeString(m_devSN, QStringLiteral("devSN"));
    coder.encodeInt64(m_typeNum, QStringLiteral("devTypeNum"));
    coder.encodeString(m_devBleUUID, QStringLiteral("devBLESN"));
    coder.encodeString(m_devBleName, QStringLiteral("devBLEName"));
    coder.encodeString(m_devName, QStringLiteral("devName"));
    coder.encodeBool(m_isDefaultSelected, QStringLiteral("isSelected"));
    coder.encodeInt32(m_AQIListType, QStringLiteral("aqiListType"));
    coder.encodeString(m_blePassword, QStringLiteral("blePassword"));
    coder.encodeInt32(m_AQILineType, QStringLiteral("aqiLineType"));
}

bool VXDevID::initWithCoder(platform::KeyedUnarchiver& coder)
{
    m_devID = coder.decodeString(QStringLiteral("devID"));
    m_devSN = coder.decodeString(QStringLiteral("devSN"));
    m_devBleUUID = coder.decodeString(QStringLiteral("devBLESN"));
    m_devBleName = coder.decodeString(QStringLiteral("devBLEName"));
    m_devName = coder.decodeString(QStringLiteral("devName"));
    m_isDefaultSelected = coder.decodeBool(QStringLiteral("isSelected"));
    m_tag = 0;
    m_AQIListType = coder.decodeInt32(QStringLiteral("aqiListType"));
    m_blePassword = coder.decodeString(QStringLiteral("blePassword"));
    m_AQILineType = coder.decodeInt32(QStringLiteral("aqiLineType"));
    // The archived number is restored directly, so decoding runs no lookup. An archived 0 leaves
    // the next typeNum() call to derive the number.
    m_typeNum = coder.decodeInt64(QStringLiteral("devTypeNum"));
    return !coder.hasError();
}
