#pragma once
// What the XMPP client tells its listeners, and what it asks of the central registry.
//
// Events: every event is optional for a listener, so each has an interface of its own; a
// listener derives from the ones it answers and never receives the others. Subscribe with
// XmppCommuController::addDelegate (every listener in the application uses the main queue).
//
//     class Screen : public XmppDeviceProductInfoListener { ... };
//     XmppCommuController::sharedXmppCommuController()->addDelegateInMainQueue(screen);
//
// Device ids in the events are the user part of the sender's address (24 hex digits for a
// device, "admin_robot" for the server robot), as the server prepared it (lower case).

#include "core/QNListener.h"

#include "DeviceModule/DeviceRecord.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// connectServer: 0 once the stream is connected and secured; 1 when a connection attempt fails
// at once.
class XmppConnectServerListener : public virtual QNListener {
public:
    virtual void connectServer(int32_t result) = 0;
};

// After the client itself disconnected (XmppCommuController::disconnect).
class XmppDisconnectServerListener : public virtual QNListener {
public:
    virtual void disconnectServer() = 0;
};

// loginResult: 0 after authentication, 1 after an authentication failure.
class XmppLoginResultListener : public virtual QNListener {
public:
    virtual void loginResult(int32_t result) = 0;
};

// A new account was registered and stored (the registry then follows every device again).
class XmppRegisterNewLocalUDIDListener : public virtual QNListener {
public:
    virtual void RegisterNewLOCALXMPPUDID() = 0;
};

// After each roster result: the user part of every contact learned so far, in order.
class XmppAttentionDeviceIDArrayListener : public virtual QNListener {
public:
    virtual void receiveAttentionDeviceIDArray(const QStringList& deviceIDs) = 0;
};

// A contact's presence: available YES or NO (also NO for every contact while the server is
// out of reach).
class XmppDevicePresenceListener : public virtual QNListener {
public:
    virtual void DeviceID(const QString& deviceID, bool available) = 0;
};

// A "cleanerState" message: a PurifyRealtimeInfo or VentilationRealtimeInfo with result 1, or
// nothing with another result.
class XmppDeviceRealtimeInfoListener : public virtual QNListener {
public:
    virtual void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                       const QString& deviceID) = 0;
};

// A "productInfoRes" from the server robot: a VXCPurifyAndControllerAnd9331Info or a
// VXVentilationAndControllerAnd9331Info with result 1, or nothing with another result. The
// device is named inside the record; `deviceID` is the sender ("admin_robot").
class XmppDeviceProductInfoListener : public virtual QNListener {
public:
    virtual void getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                      const QString& deviceID) = 0;
};

// A ventilation unit's "factoryConfigRes".
class XmppVentilationFactoryConfigListener : public virtual QNListener {
public:
    virtual void getVentilationFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                 int32_t result, const QString& deviceID) = 0;
};

// The application's own XMPP account name ("XMPPUDID") as the central registry keeps it. The
// client reads, stores and deletes the name only through this interface; until the registry
// makes itself the keeper (XmppCommuController::setAccountNameStore) the client uses the
// XMPPUDID store directly. Called on the main thread.
class XmppAccountNameStore {
public:
    virtual ~XmppAccountNameStore() = default;
    // The stored name, or a null string when none is stored.
    virtual QString GetLocalXMPPUDID() = 0;
    // Stores the name and writes it at once; a null name changes nothing.
    virtual void SaveUDIDForXMPP(const QString& udid) = 0;
    virtual void DeleteLocalXMPPUDID() = 0;
};
