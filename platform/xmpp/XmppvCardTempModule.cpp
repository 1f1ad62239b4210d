/*
 * Fetches vCards with IQ get and publishes the own vCard with IQ set. Results go into the vCard
 * store under the stream's bare account JID and are reported to delegates. m_fetching holds the
 * bare JIDs with a request in flight, so one JID is not asked twice at once, and it is emptied on
 * each authentication. Work that touches the stream goes through runOnMain. Response handlers hold
 * only a weak pointer, so a reply that arrives after the module is gone does nothing.
 */
#include "platform/xmpp/XmppvCardTempModule.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppStream.h"

namespace platform {

// A null store falls back to the process-wide shared instance.
XmppvCardTempModule::XmppvCardTempModule(std::shared_ptr<XmppvCardStorage> storage)
    : m_storage(storage ? std::move(storage) : XmppvCardStorage::sharedInstance())
{
}

void XmppvCardTempModule::addDelegate(const std::weak_ptr<XmppvCardTempModuleDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppvCardTempModule::removeDelegate(const XmppvCardTempModuleDelegate* delegate)
{
    m_delegates.remove(delegate);
}

template <class F>
void XmppvCardTempModule::notify(F call)
{
    // Each delegate call checks that the module still exists when it runs and is skipped
    // otherwise.
    std::weak_ptr<XmppModule> weak = weak_from_this();
    m_delegates.invoke([weak, call](XmppvCardTempModuleDelegate& d) {
        if (auto s = std::static_pointer_cast<XmppvCardTempModule>(weak.lock()))
            call(d, *s);
    });
}

XmppJID XmppvCardTempModule::account() const
{
    auto stream = xmppStream();
    return stream ? stream->myJID().bareJID() : XmppJID();
}

void XmppvCardTempModule::streamDidAuthenticate()
{
    // Requests of an earlier session stop counting as in flight, so every JID can be asked again.
    m_fetching.clear();
    // The own vCard gives the photo hash that presences advertise (XEP-0153).
    fetchvCardTempForJID(account(), true);
}

void XmppvCardTempModule::fetchvCardTempForJID(const XmppJID& jid, bool ignoreStorage)
{
    // Only the bare JID is fetched; an invalid one sends nothing and tells no delegate.
    const XmppJID bare = jid.bareJID();
    if (!bare.isValid())
        return;
    // The stream and its authentication are checked when this runs, not at call time. Without an
    // authenticated stream nothing is sent and no delegate hears of it.
    runOnMain([this, bare, ignoreStorage] {
        auto stream = xmppStream();
        if (!stream || !stream->isAuthenticated())
            return;
        const XmppJID me = stream->myJID().bareJID();
        // With ignoreStorage a stored vCard does not stop the fetch, as when a presence advertises
        // a new hash.
        if (!ignoreStorage && m_storage->vCardTempForJID(bare, me))
            return;
        // A second request for a JID already in flight is dropped; the pending reply serves both.
        if (m_fetching.contains(bare.bare()))
            return;
        m_fetching.insert(bare.bare());
        // The own vCard is asked of the server without an addressee.
        const XmppJID to = bare == me ? XmppJID() : bare;
        std::weak_ptr<XmppModule> weak = weak_from_this();
        stream->sendIQ(XmppIQ(QStringLiteral("get"), to, {}, XmlElement(QStringLiteral("vCard"), XmppNs::kVCardTemp)),
                       [weak, bare, me](const std::optional<XmppIQ>& response) {
                           auto self = std::static_pointer_cast<XmppvCardTempModule>(weak.lock());
                           if (!self)
                               return;
                           // The JID leaves the in-flight set before the outcome is judged, so any
                           // outcome lets a later fetch go out.
                           self->m_fetching.remove(bare.bare());
                           // Only a result IQ is searched for the vCard child.
                           const XmlElement* vCard = response && response->isResultIQ()
                               ? response->firstChild(QStringLiteral("vCard"), XmppNs::kVCardTemp)
                               : nullptr;
                           if (!vCard) {
                               // No vCard at all (an empty result, or "item-not-found") reads as an
                               // empty one: the account has no photo.
                               if (response && (response->isResultIQ() || response->errorCondition() == QLatin1String("item-not-found"))) {
                                   const XmlElement empty(QStringLiteral("vCard"), XmppNs::kVCardTemp);
                                   self->m_storage->setvCardTemp(empty, bare, me);
                                   self->notify([empty, bare](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) {
                                       d.xmppvCardTempModuleDidReceivevCardTempForJID(m, empty, bare);
                                   });
                                   return;
                               }
                               // Other errors store nothing. Delegates get the whole response, or
                               // a bare error element when there was no response.
                               const XmlElement error = response ? XmlElement(*response) : XmlElement(QStringLiteral("error"));
                               self->notify([bare, error](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) {
                                   d.xmppvCardTempModuleFailedToFetchvCardForJID(m, bare, error);
                               });
                               return;
                           }
                           const XmlElement card = *vCard;
                           // The card is stored before delegates are told, so a delegate reading
                           // the store sees the new card.
                           self->m_storage->setvCardTemp(card, bare, me);
                           self->notify([card, bare](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) {
                               d.xmppvCardTempModuleDidReceivevCardTempForJID(m, card, bare);
                           });
                       });
    });
}

std::optional<XmlElement> XmppvCardTempModule::vCardTempForJID(const XmppJID& jid, bool shouldFetch)
{
    // Only the store is read. A fetch started here completes later, so this call still returns
    // empty and the card arrives through the delegates.
    std::optional<XmlElement> stored = m_storage->vCardTempForJID(jid.bareJID(), account());
    if (!stored && shouldFetch)
        fetchvCardTempForJID(jid, false);
    return stored;
}

std::optional<XmlElement> XmppvCardTempModule::myvCardTemp()
{
    return vCardTempForJID(account(), false);
}

void XmppvCardTempModule::updateMyvCardTemp(const XmlElement& vCard)
{
    XmlElement card = vCard;
    // Name and namespace are forced, so whatever element is passed in is sent as a vcard-temp
    // vCard.
    card.setName(QStringLiteral("vCard"));
    card.setXmlns(XmppNs::kVCardTemp);
    runOnMain([this, card] {
        auto stream = xmppStream();
        if (!stream || !stream->isAuthenticated())
            return;
        const XmppJID me = stream->myJID().bareJID();
        std::weak_ptr<XmppModule> weak = weak_from_this();
        // The set has no addressee, so it goes to the own account.
        stream->sendIQ(XmppIQ(QStringLiteral("set"), {}, {}, card), [weak, card, me](const std::optional<XmppIQ>& response) {
            auto self = std::static_pointer_cast<XmppvCardTempModule>(weak.lock());
            if (!self)
                return;
            if (response && response->isResultIQ()) {
                // The store changes only after the server confirms. The second notification
                // reports the card as received for the own JID, which is how the avatar module
                // hears of a new own photo.
                self->m_storage->setvCardTemp(card, me, me);
                self->notify([](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) { d.xmppvCardTempModuleDidUpdateMyvCard(m); });
                self->notify([card, me](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) {
                    d.xmppvCardTempModuleDidReceivevCardTempForJID(m, card, me);
                });
            } else {
                // On failure the stored own vCard is left as it was.
                const XmlElement error = response ? XmlElement(*response) : XmlElement(QStringLiteral("error"));
                self->notify([error](XmppvCardTempModuleDelegate& d, XmppvCardTempModule& m) {
                    d.xmppvCardTempModuleFailedToUpdateMyvCard(m, error);
                });
            }
        });
    });
}

} // namespace platform
