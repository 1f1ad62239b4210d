/*
 * Keeps the account's roster in sync with the server and handles presence subscriptions. After
 * authentication a get IQ fetches the roster. Its result replaces the stored roster for the
 * account's bare address, and delegates then hear each item between begin and end notifications.
 * Pushes are set IQs; they are checked for sender, must hold exactly one item, and are stored and
 * then acknowledged. Operations hop to the main thread and send only on an authenticated stream.
 */
#include "platform/xmpp/XmppRoster.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppStream.h"

namespace platform {

XmppRoster::XmppRoster(std::shared_ptr<XmppRosterStorage> storage)
    : m_storage(storage ? std::move(storage) : std::make_shared<XmppRosterStorage>())
{
}

void XmppRoster::addDelegate(const std::weak_ptr<XmppRosterDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppRoster::removeDelegate(const XmppRosterDelegate* delegate)
{
    m_delegates.remove(delegate);
}

std::shared_ptr<XmppRoster> XmppRoster::self()
{
    return std::static_pointer_cast<XmppRoster>(shared_from_this());
}

template <class F>
void XmppRoster::notify(F call)
{
    // Delegates capture a weak reference, so notifications still queued after the roster is
    // destroyed are dropped.
    std::weak_ptr<XmppModule> weak = weak_from_this();
    m_delegates.invoke([weak, call](XmppRosterDelegate& d) {
        if (auto s = std::static_pointer_cast<XmppRoster>(weak.lock()))
            call(d, *s);
    });
}

QList<XmppRosterItem> XmppRoster::items() const
{
    auto stream = xmppStream();
    // The store is keyed by the account's bare JID; with no stream the list is empty.
    return stream ? m_storage->items(stream->myJID().bareJID()) : QList<XmppRosterItem>();
}

bool XmppRoster::isTrustedRosterSender(const QString& from, const XmppJID& myJID)
{
    if (from.isEmpty())
        return true;
    const XmppJID sender = XmppJID::jidWithString(from);
    // An unparsable sender, or an invalid own address, refuses the push.
    if (!sender.isValid() || !myJID.isValid())
        return false;
    return sender == myJID.bareJID() || sender == XmppJID::jidWithUser({}, myJID.domain(), {});
}

void XmppRoster::streamDidAuthenticate()
{
    // The previous session's roster no longer counts; only a completed fetch sets the flag again.
    m_hasRoster = false;
    if (m_autoFetch)
        fetchRoster();
}

void XmppRoster::streamDidDisconnect(const QString&, bool)
{
    m_hasRoster = false;
    m_populating = false;
}

void XmppRoster::fetchRoster()
{
    runOnMain([this] {
        auto stream = xmppStream();
        // m_populating blocks a second fetch while one is outstanding.
        if (!stream || !stream->isAuthenticated() || m_populating)
            return;
        m_populating = true;
        notify([](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidBeginPopulating(r); });
        // Captured now, so the result is stored under the account that asked for it.
        const XmppJID account = stream->myJID().bareJID();
        std::weak_ptr<XmppModule> weak = weak_from_this();
        XmppIQ iq(QStringLiteral("get"), {}, {}, XmlElement(QStringLiteral("query"), XmppNs::kRoster));
        stream->sendIQ(iq, [weak, account](const std::optional<XmppIQ>& response) {
            auto self = std::static_pointer_cast<XmppRoster>(weak.lock());
            if (!self)
                return;
            // Cleared before the result is checked, so a failed fetch can be retried.
            self->m_populating = false;
            const XmlElement* query = response && response->isResultIQ()
                ? response->firstChild(QStringLiteral("query"), XmppNs::kRoster)
                : nullptr;
            // Error or missing replies leave the store and m_hasRoster unchanged, and no
            // end-of-populating notification follows.
            if (!query) {
                qCWarning(lcXmpp) << "roster fetch failed";
                return;
            }
            QList<XmppRosterItem> items;
            for (const XmlElement* e : query->childrenNamed(QStringLiteral("item"))) {
                // Items the store cannot parse are left out of the stored roster. Delegates still
                // see them below, because that loop walks the raw elements.
                if (auto item = XmppRosterStorage::itemFromElement(*e))
                    items << *item;
            }
            self->m_storage->replaceRoster(items, account);
            self->m_hasRoster = true;
            for (const XmlElement* e : query->childrenNamed(QStringLiteral("item"))) {
                // Copied so each queued notification owns its element after the response is gone.
                const XmlElement item = *e;
                self->notify([item](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidReceiveRosterItem(r, item); });
            }
            self->notify([](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidEndPopulating(r); });
        });
    });
}

bool XmppRoster::handleIQ(const XmppIQ& iq)
{
    const XmlElement* query = iq.firstChild(QStringLiteral("query"), XmppNs::kRoster);
    // Only set IQs that carry a roster query are pushes. Returning false leaves any other IQ
    // unhandled here.
    if (!query || !iq.isSetIQ())
        return false;
    auto stream = xmppStream();
    if (!stream)
        return false;
    const XmppJID me = stream->myJID();
    if (!isTrustedRosterSender(iq.fromStr(), me)) {
        qCWarning(lcXmpp).noquote() << "refused a roster push from" << iq.fromStr();
        stream->sendElement(XmppIQ::errorFor(iq, QStringLiteral("cancel"), QStringLiteral("service-unavailable")));
        // True even on refusal, because the IQ has been answered.
        return true;
    }
    const QList<const XmlElement*> items = query->childrenNamed(QStringLiteral("item"));
    // A push must carry exactly one item; zero or several items get bad-request.
    if (items.size() != 1) {
        stream->sendElement(XmppIQ::errorFor(iq, QStringLiteral("modify"), QStringLiteral("bad-request")));
        return true;
    }
    const XmlElement item = *items.first();
    // The store is updated before the acknowledgement is sent and before delegates are told.
    m_storage->handleRosterItem(item, me.bareJID());
    stream->sendElement(XmppIQ::resultFor(iq));
    notify([iq](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidReceiveRosterPush(r, iq); });
    notify([item](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidReceiveRosterItem(r, item); });
    return true;
}

void XmppRoster::handlePresence(const XmppPresence& presence)
{
    if (presence.type() != QLatin1String("subscribe"))
        return;
    auto stream = xmppStream();
    if (!stream)
        return;
    const XmppJID from = presence.from().bareJID();
    if (!from.isValid())
        return;
    // Known contacts get an automatic subscribed reply and no delegate callback. Every other
    // requester goes to the delegate.
    if (m_autoAccept && m_storage->userExists(from, stream->myJID().bareJID())) {
        sendPresence(QStringLiteral("subscribed"), from);
        return;
    }
    notify([presence](XmppRosterDelegate& d, XmppRoster& r) { d.xmppRosterDidReceiveBuddyRequest(r, presence); });
}

void XmppRoster::sendPresence(const QString& type, const XmppJID& to)
{
    if (auto stream = xmppStream())
        stream->sendElement(XmppPresence(type, to));
}

void XmppRoster::addUser(const XmppJID& jid, const QString& optionalName, const QStringList& groups, bool subscribeToPresence)
{
    const XmppJID bare = jid.bareJID();
    if (!bare.isValid())
        return;
    runOnMain([this, bare, optionalName, groups, subscribeToPresence] {
        auto stream = xmppStream();
        if (!stream || !stream->isAuthenticated())
            return;
        XmlElement item(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("jid"), bare.bare());
        if (!optionalName.isEmpty())
            item.setAttribute(QStringLiteral("name"), optionalName);
        for (const QString& g : groups)
            item.addChild(XmlElement::withText(QStringLiteral("group"), g));
        XmlElement query(QStringLiteral("query"), XmppNs::kRoster);
        query.addChild(std::move(item));
        // The store is not changed here; it changes only through a later push or fetch.
        stream->sendIQ(XmppIQ(QStringLiteral("set"), {}, {}, query), {});
        if (subscribeToPresence)
            sendPresence(QStringLiteral("subscribe"), bare);
    });
}

void XmppRoster::removeUser(const XmppJID& jid)
{
    const XmppJID bare = jid.bareJID();
    if (!bare.isValid())
        return;
    runOnMain([this, bare] {
        auto stream = xmppStream();
        if (!stream || !stream->isAuthenticated())
            return;
        XmlElement item(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("jid"), bare.bare());
        // A subscription of remove asks the server to delete the contact.
        item.setAttribute(QStringLiteral("subscription"), QStringLiteral("remove"));
        XmlElement query(QStringLiteral("query"), XmppNs::kRoster);
        query.addChild(std::move(item));
        stream->sendIQ(XmppIQ(QStringLiteral("set"), {}, {}, query), {});
    });
}

void XmppRoster::subscribePresenceToUser(const XmppJID& jid)
{
    const XmppJID bare = jid.bareJID();
    runOnMain([this, bare] { sendPresence(QStringLiteral("subscribe"), bare); });
}

void XmppRoster::unsubscribePresenceFromUser(const XmppJID& jid)
{
    const XmppJID bare = jid.bareJID();
    runOnMain([this, bare] { sendPresence(QStringLiteral("unsubscribe"), bare); });
}

void XmppRoster::acceptPresenceSubscriptionRequestFrom(const XmppJID& jid, bool andAddToRoster)
{
    const XmppJID bare = jid.bareJID();
    if (!bare.isValid())
        return;
    runOnMain([this, bare, andAddToRoster] {
        // Subscribed goes out first. Then addUser, in its own main-thread step, sends the roster
        // set and a subscribe back.
        sendPresence(QStringLiteral("subscribed"), bare);
        if (andAddToRoster)
            addUser(bare, {}, {}, true);
    });
}

void XmppRoster::rejectPresenceSubscriptionRequestFrom(const XmppJID& jid)
{
    const XmppJID bare = jid.bareJID();
    if (!bare.isValid())
        return;
    // Unsubscribed denies the request without touching the roster.
    runOnMain([this, bare] { sendPresence(QStringLiteral("unsubscribed"), bare); });
}

} // namespace platform
