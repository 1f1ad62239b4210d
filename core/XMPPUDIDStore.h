#pragma once
// The phone's own XMPP account name ("client_iosvqb_" and a UUID text), made when the XMPP
// client registers a new account and kept across launches in the standard user defaults
// under "XMPPUDID". The registry's GetLocalXMPPUDID, SaveUDIDForXMPP and
// DeleteLocalXMPPUDID keep it through this store. Main thread.

#include <QString>

class XMPPUDIDStore {
public:
    static constexpr const char* Key = "XMPPUDID";

    // The stored name, or a null string when none is stored.
    static QString GetLocalXMPPUDID();
    // Stores the name and writes the defaults at once. A null or empty name changes nothing.
    static void SaveUDIDForXMPP(const QString& udid);
    // Forgets the name (written with the next coalesced save).
    static void DeleteLocalXMPPUDID();
};
