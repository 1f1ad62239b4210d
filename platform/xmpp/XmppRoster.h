#pragma once
// The roster (RFC 6121): fetches the contact list after authentication, keeps it in a
// persistent store, applies roster pushes, and handles presence subscriptions.
//
// Roster pushes are accepted only from the server (no "from"), from our own bare address
// or from our domain; any other sender gets "service-unavailable" and changes nothing.
// Operations may be called from any thread; they are carried out on the main thread.

#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"
#include "platform/xmpp/XmppRosterStorage.h"

namespace platform {

class XmppRoster;

class XmppRosterDelegate {
public:
    virtual ~XmppRosterDelegate() = default;
    // A subscription request from someone who is not a known contact (or any request when
    // automatic acceptance is off). Answer with accept... or reject....
    virtual void xmppRosterDidReceiveBuddyRequest(XmppRoster& sender, const XmppPresence& presence) {}
    virtual void xmppRosterDidBeginPopulating(XmppRoster& sender) {}
    virtual void xmppRosterDidEndPopulating(XmppRoster& sender) {}
    // Every item of a roster result and of a push.
    virtual void xmppRosterDidReceiveRosterItem(XmppRoster& sender, const XmlElement& item) {}
    virtual void xmppRosterDidReceiveRosterPush(XmppRoster& sender, const XmppIQ& iq) {}
};

class XmppRoster : public XmppModule {
public:
    explicit XmppRoster(std::shared_ptr<XmppRosterStorage> storage);

    const std::shared_ptr<XmppRosterStorage>& xmppRosterStorage() const { return m_storage; }

    void addDelegate(const std::weak_ptr<XmppRosterDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppRosterDelegate* delegate);

    // Fetch the roster as soon as the stream authenticates (default on).
    bool autoFetchRoster() const { return m_autoFetch; }
    void setAutoFetchRoster(bool on) { m_autoFetch = on; }
    // Accept subscription requests from contacts already in the roster (default off).
    bool autoAcceptKnownPresenceSubscriptionRequests() const { return m_autoAccept; }
    void setAutoAcceptKnownPresenceSubscriptionRequests(bool on) { m_autoAccept = on; }

    // The roster has been fetched on the current stream.
    bool hasRoster() const { return m_hasRoster; }
    bool isPopulating() const { return m_populating; }
    // The stored contacts of the stream's account.
    QList<XmppRosterItem> items() const;

    void fetchRoster();
    // Adds or updates the contact (name and groups) and, when asked, requests a
    // subscription to its presence.
    void addUser(const XmppJID& jid, const QString& optionalName, const QStringList& groups = {},
                 bool subscribeToPresence = true);
    void removeUser(const XmppJID& jid);
    void subscribePresenceToUser(const XmppJID& jid);
    void unsubscribePresenceFromUser(const XmppJID& jid);
    // Allows the requester to see our presence; `andAddToRoster` also adds it as a contact
    // and requests its presence in return.
    void acceptPresenceSubscriptionRequestFrom(const XmppJID& jid, bool andAddToRoster);
    void rejectPresenceSubscriptionRequestFrom(const XmppJID& jid);

    // RFC 6121: a roster push counts only when it comes from the account's own server.
    static bool isTrustedRosterSender(const QString& from, const XmppJID& myJID);

protected:
    void streamDidAuthenticate() override;
    void streamDidDisconnect(const QString& error, bool byClient) override;
    bool handleIQ(const XmppIQ& iq) override;
    void handlePresence(const XmppPresence& presence) override;

private:
    void sendPresence(const QString& type, const XmppJID& to);
    std::shared_ptr<XmppRoster> self();
    template <class F>
    void notify(F call);

    std::shared_ptr<XmppRosterStorage> m_storage;
    std::atomic<bool> m_autoFetch{true};
    std::atomic<bool> m_autoAccept{false};
    std::atomic<bool> m_hasRoster{false};
    std::atomic<bool> m_populating{false};
    XmppMulticastDelegate<XmppRosterDelegate> m_delegates;
};

} // namespace platform
