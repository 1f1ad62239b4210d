#pragma once
// vCard-based avatars (XEP-0153): every available presence we send carries the SHA-1 of
// our vCard photo (<x xmlns='vcard-temp:x:update'><photo>hash</photo></x>, an empty <x/>
// while our vCard is not known yet); a contact's presence announcing a photo we do not
// have makes the vCard module fetch that contact's vCard.

#include "platform/xmpp/XmppModule.h"
#include "platform/xmpp/XmppMulticastDelegate.h"
#include "platform/xmpp/XmppvCardTempModule.h"

namespace platform {

class XmppvCardAvatarModule;

class XmppvCardAvatarDelegate {
public:
    virtual ~XmppvCardAvatarDelegate() = default;
    virtual void xmppvCardAvatarModuleDidReceivePhotoForJID(XmppvCardAvatarModule& sender, const QByteArray& photo,
                                                            const XmppJID& jid) {}
};

class XmppvCardAvatarModule : public XmppModule, public XmppvCardTempModuleDelegate {
public:
    explicit XmppvCardAvatarModule(std::shared_ptr<XmppvCardTempModule> vCardTempModule);
    ~XmppvCardAvatarModule() override;

    const std::shared_ptr<XmppvCardTempModule>& xmppvCardTempModule() const { return m_vCardModule; }

    void addDelegate(const std::weak_ptr<XmppvCardAvatarDelegate>& delegate, const DispatchQueuePtr& queue);
    void removeDelegate(const XmppvCardAvatarDelegate* delegate);

    // The stored photo of a contact (empty when unknown); with `shouldFetch` a missing vCard
    // is fetched and the photo arrives through the delegate.
    QByteArray photoDataForJID(const XmppJID& jid, bool shouldFetch = false);

    // vCard module results.
    void xmppvCardTempModuleDidReceivevCardTempForJID(XmppvCardTempModule& sender, const XmlElement& vCard,
                                                      const XmppJID& jid) override;

protected:
    void didActivate() override;
    void willDeactivate() override;
    void handlePresence(const XmppPresence& presence) override;
    void willSendPresence(XmppPresence& presence) override;

private:
    XmppJID account() const;

    std::shared_ptr<XmppvCardTempModule> m_vCardModule;
    XmppMulticastDelegate<XmppvCardAvatarDelegate> m_delegates;
};

} // namespace platform
