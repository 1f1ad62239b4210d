#pragma once
// vCard-temp (XEP-0054): fetches vCards of contacts and of the own account into the
// vCard store, and publishes the own vCard.

#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"
#include "platform/xmpp/XmppvCardStorage.h"

#include <QSet>

namespace platform {

class XmppvCardTempModule;

class XmppvCardTempModuleDelegate {
public:
    virtual ~XmppvCardTempModuleDelegate() = default;
    virtual void xmppvCardTempModuleDidReceivevCardTempForJID(XmppvCardTempModule& sender, const XmlElement& vCard,
                                                              const XmppJID& jid) {}
    virtual void xmppvCardTempModuleFailedToFetchvCardForJID(XmppvCardTempModule& sender, const XmppJID& jid,
                                                             const XmlElement& error) {}
    virtual void xmppvCardTempModuleDidUpdateMyvCard(XmppvCardTempModule& sender) {}
    virtual void xmppvCardTempModuleFailedToUpdateMyvCard(XmppvCardTempModule& sender, const XmlElement& error) {}
};

class XmppvCardTempModule : public XmppModule {
public:
    explicit XmppvCardTempModule(std::shared_ptr<XmppvCardStorage> storage);

    const std::shared_ptr<XmppvCardStorage>& xmppvCardTempModuleStorage() const { return m_storage; }

    void addDelegate(const std::weak_ptr<XmppvCardTempModuleDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppvCardTempModuleDelegate* delegate);

    // Asks the contact's server for its vCard unless it is stored (or `ignoreStorage`).
    void fetchvCardTempForJID(const XmppJID& jid, bool ignoreStorage = false);
    // The stored vCard; with `shouldFetch` a missing one is fetched.
    std::optional<XmlElement> vCardTempForJID(const XmppJID& jid, bool shouldFetch);
    std::optional<XmlElement> myvCardTemp();
    // Publishes the own vCard (<vCard xmlns='vcard-temp'>...</vCard>).
    void updateMyvCardTemp(const XmlElement& vCard);

protected:
    void streamDidAuthenticate() override;

private:
    XmppJID account() const;
    template <class F>
    void notify(F call);

    std::shared_ptr<XmppvCardStorage> m_storage;
    QSet<QString> m_fetching; // main thread
    XmppMulticastDelegate<XmppvCardTempModuleDelegate> m_delegates;
};

} // namespace platform
