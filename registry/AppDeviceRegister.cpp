#include "registry/AppDeviceRegister.h"

#include "registry/AppCoreData.h"

std::shared_ptr<AppDeviceRegister> AppDeviceRegister::sharedAppDeviceRegister()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<AppDeviceRegister>(
        std::make_shared<AppDeviceRegister>(AppCoreData::sharedAppCoreData()->xmppController()));
    return *instance;
}

AppDeviceRegister::AppDeviceRegister(std::shared_ptr<XmppCommuController> xmpp)
    : QNMultiDelegateObject(QStringLiteral("AppDeviceRegister")), m_xmpp(std::move(xmpp))
{
}

bool AppDeviceRegister::ServerRegistDeviceID(const QString& deviceID)
{
    if (deviceID.isEmpty() || !m_xmpp)
        return false;
    return m_xmpp->AddAttentionDeviceID(deviceID);
}

bool AppDeviceRegister::ServerRemoveDeviceID(const QString& deviceID)
{
    if (deviceID.isEmpty() || !m_xmpp)
        return false;
    return m_xmpp->DeleteAttentionDeviceID(deviceID);
}
