#include "VXDevID.h"

#include "VXProductsList.h"

#include "foundation/Settings.h"

QString VXDevID::defaultBlePassword()
{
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
    if (m_typeNum != 0)
        return m_typeNum;
    auto products = VXProductsList::sharedVXProductsList();
    if (!m_devSN.isNull())
        m_typeNum = products->devicetypeRetrieveByDeviceSN(m_devSN);
    else if (!m_devBleName.isNull())
        m_typeNum = products->devicetypeRetrieveByBLEName(m_devBleName);
    return m_typeNum;
}
