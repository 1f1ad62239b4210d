#pragma once
// Binds and unbinds a device on the server: a followed device is a contact of the
// application's XMPP account. Used by the registration and import screens after a device was
// added and by the settings screens when one is unbound. Broadcasts nothing.
//
// A removal that cannot be sent because the client is not logged in (a device unbound while
// offline) is not lost: its device id is kept in the user defaults under
// "PendingRosterRemovals" and sent after the next login (the registry calls
// SendPendingRemovals), so it survives a restart. A device followed again first, on the server
// or in the user's lists, is not removed.
//
// One process-wide instance; main thread.

#include "core/QNMultiDelegateObject.h"
#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include <QString>
#include <QStringList>

#include <memory>

class AppDeviceRegister : public QNMultiDelegateObject {
public:
    static constexpr const char* PendingRemovalsKey = "PendingRosterRemovals";

    static std::shared_ptr<AppDeviceRegister> sharedAppDeviceRegister();

    // Through the given client (the registry's).
    explicit AppDeviceRegister(std::shared_ptr<XmppCommuController> xmpp);

    // Follows the device (a roster add); false for no id or while the client is not logged in.
    bool ServerRegistDeviceID(const QString& deviceID);
    // Stops following it (a roster removal); false likewise. While not logged in, a device id
    // (24 hexadecimal digits) is kept for SendPendingRemovals.
    bool ServerRemoveDeviceID(const QString& deviceID);

    // The device ids whose removal waits for a login, oldest first.
    static QStringList PendingRemovals();
    // After a login: sends every waiting removal through the client, except for devices the
    // user follows again, and keeps those that still cannot be sent. Returns how many went.
    static int SendPendingRemovals(const std::shared_ptr<XmppCommuController>& xmpp);

private:
    std::shared_ptr<XmppCommuController> m_xmpp;
};
