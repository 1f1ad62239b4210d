#pragma once
// Binds and unbinds a device on the server: a followed device is a contact of the
// application's XMPP account. Used by the registration and import screens after a device was
// added and by the settings screens when one is unbound. Broadcasts nothing.
//
// One process-wide instance; main thread.

#include "core/QNMultiDelegateObject.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include <QString>

#include <memory>

class AppDeviceRegister : public QNMultiDelegateObject {
public:
    static std::shared_ptr<AppDeviceRegister> sharedAppDeviceRegister();

    // Through the given client (the registry's).
    explicit AppDeviceRegister(std::shared_ptr<XmppCommuController> xmpp);

    // Follows the device (a roster add); false for no id or while the client is not logged in.
    bool ServerRegistDeviceID(const QString& deviceID);
    // Stops following it (a roster removal); false likewise.
    bool ServerRemoveDeviceID(const QString& deviceID);

private:
    std::shared_ptr<XmppCommuController> m_xmpp;
};
