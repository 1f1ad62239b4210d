/*
 * Ties presence to vCard photos. An outgoing presence that has no update element gets one carrying
 * the hash of the account's own stored photo. An incoming available presence whose advertised hash
 * differs from the stored one forces a vCard fetch. Each vCard that the vCard module delivers with
 * a non-empty photo is passed on to this module's delegates. All state lives in the vCard module
 * and its store; this module only listens to it between didActivate and willDeactivate.
 */
#include "platform/xmpp/XmppvCardAvatarModule.h"

#include "platform/xmpp/XmppStream.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

XmppvCardAvatarModule::XmppvCardAvatarModule(std::shared_ptr<XmppvCardTempModule> vCardTempModule)
    : m_vCardModule(std::move(vCardTempModule))
{
}

XmppvCardAvatarModule::~XmppvCardAvatarModule() = default;

void XmppvCardAvatarModule::addDelegate(const std::weak_ptr<XmppvCardAvatarDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppvCardAvatarModule::removeDelegate(const XmppvCardAvatarDelegate* delegate)
{
    m_delegates.remove(delegate);
}

XmppJID XmppvCardAvatarModule::account() const
{
    auto stream = xmppStream();
    return stream ? stream->myJID().bareJID() : XmppJID();
}

// Registration uses shared_from_this, so the module must already be owned by a shared_ptr when it
// is activated; willDeactivate removes it again by raw pointer.
void XmppvCardAvatarModule::didActivate()
{
    if (m_vCardModule) {
        m_vCardModule->addDelegate(std::static_pointer_cast<XmppvCardAvatarModule>(shared_from_this()),
                                   DispatchQueue::main());
    }
}

void XmppvCardAvatarModule::willDeactivate()
{
    if (m_vCardModule)
        m_vCardModule->removeDelegate(this);
}

QByteArray XmppvCardAvatarModule::photoDataForJID(const XmppJID& jid, bool shouldFetch)
{
    if (!m_vCardModule)
        return {};
    std::optional<XmlElement> vCard = m_vCardModule->vCardTempForJID(jid, shouldFetch);
    return vCard ? XmppvCardStorage::photoData(*vCard) : QByteArray();
}

void XmppvCardAvatarModule::xmppvCardTempModuleDidReceivevCardTempForJID(XmppvCardTempModule&, const XmlElement& vCard,
                                                                         const XmppJID& jid)
{
    const QByteArray photo = XmppvCardStorage::photoData(vCard);
    if (photo.isEmpty())
        return;
    // Delegates may run later on their own queue; the weak pointer drops the call when the module
    // is gone by then.
    std::weak_ptr<XmppModule> weak = weak_from_this();
    m_delegates.invoke([weak, photo, jid](XmppvCardAvatarDelegate& d) {
        if (auto s = std::static_pointer_cast<XmppvCardAvatarModule>(weak.lock()))
            d.xmppvCardAvatarModuleDidReceivePhotoForJID(*s, photo, jid);
    });
}

void XmppvCardAvatarModule::handlePresence(const XmppPresence& presence)
{
    if (!m_vCardModule || !presence.isAvailable())
        return;
    const XmlElement* update = presence.firstChild(QStringLiteral("x"), XmppNs::kVCardUpdate);
    if (!update)
        return;
    const XmlElement* photo = update->firstChild(QStringLiteral("photo"));
    if (!photo)
        return; // the sender is not ready to advertise a photo
    const XmppJID from = presence.from().bareJID();
    if (!from.isValid())
        return;
    // Both sides are lower-case hex. The stored side comes from photoHash, and the advertised side
    // is trimmed and lower-cased, so " ABC\n" becomes "abc" and matches a stored "abc". A null
    // stored hash (no vCard stored) always fetches. An empty advertised hash matches an empty
    // stored one (no photo on either side).
    const QString advertised = photo->stringValue().trimmed().toLower();
    const QString stored = m_vCardModule->xmppvCardTempModuleStorage()->photoHashForJID(from, account());
    // The fetch ignores storage because a stored but stale vCard would otherwise stop it.
    if (stored.isNull() || stored != advertised)
        m_vCardModule->fetchvCardTempForJID(from, true);
}

void XmppvCardAvatarModule::willSendPresence(XmppPresence& presence)
{
    // An update element that is already there is left as it is.
    if (!m_vCardModule || presence.firstChild(QStringLiteral("x"), XmppNs::kVCardUpdate))
        return;
    XmlElement x(QStringLiteral("x"), XmppNs::kVCardUpdate);
    // A null hash (own vCard not stored yet) leaves an empty x. A stored vCard without a photo
    // gives an empty string, which adds an empty photo element.
    const QString hash = m_vCardModule->xmppvCardTempModuleStorage()->photoHashForJID(account(), account());
    if (!hash.isNull())
        x.addChild(XmlElement::withText(QStringLiteral("photo"), hash));
    presence.addChild(std::move(x));
}

} // namespace platform
