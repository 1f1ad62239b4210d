/*
 * Wraps an XmppStream as a second client for tests. make() configures host, port, domain and
 * address, and registers the peer as the stream's delegate on the main queue. The delegate
 * callbacks only set flags, which logIn() and roster() poll with waitUntil for at most 10000 ms
 * each. The destructor removes the delegate before it disconnects.
 */
#include "tests/support/XmppPeer.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppStanza.h"

using namespace platform;

namespace qbtest {

std::shared_ptr<XmppPeer> XmppPeer::make(const QString& user, const QString& resource)
{
    auto peer = std::make_shared<XmppPeer>();
    peer->stream->setHostName(Settings::string("xmpp/host"));
    peer->stream->setHostPort(static_cast<uint16_t>(Settings::integer("xmpp/port")));
    peer->stream->setDomain("localhost");
    peer->stream->setMyJID(XmppJID::jidWithUser(user, "localhost", resource));
    peer->stream->addDelegate(peer, DispatchQueue::main());
    return peer;
}

XmppPeer::~XmppPeer()
{
    stream->removeDelegate(this);
    stream->disconnect();
}

bool XmppPeer::logIn(const QString& password, bool registerFirst)
{
    // A failed flag set after connecting also counts as failure, since the wait ends on either
    // flag.
    if (!stream->connectWithTimeout(10.0) || !waitUntil([&] { return connected || failed; }, 10000) || failed)
        return false;
    // The address make() set is saved and set again after registration, so authentication uses
    // that same user and resource.
    const XmppJID me = stream->myJID();
    if (registerFirst && (!stream->registerWithPassword(password) || !waitUntil([&] { return registered; }, 10000)))
        return false;
    stream->setMyJID(me);
    return stream->authenticateWithPassword(password) && waitUntil([&] { return authenticated; }, 10000);
}

void XmppPeer::chat(const QString& body, const XmppJID& to)
{
    stream->sendElement(XmppMessage("chat", to, body));
}

QStringList XmppPeer::roster()
{
    // Clearing first keeps an earlier answer from counting. Whatever has arrived is returned even
    // if the wait times out, which is the empty list when nothing came.
    rosterItems.clear();
    rosterDone = false;
    stream->sendElement(XmppIQ(QStringLiteral("get"), {}, QStringLiteral("roster-1"),
                               XmlElement(QStringLiteral("query"), QStringLiteral("jabber:iq:roster"))));
    waitUntil([&] { return rosterDone; }, 10000);
    return rosterItems;
}

bool XmppPeer::xmppStreamDidReceiveIQ(XmppStream&, const XmppIQ& iq)
{
    // Returning false leaves every other IQ unhandled by this delegate.
    if (iq.elementID() != QLatin1String("roster-1") || !iq.isResultIQ())
        return false;
    // A result without a query child still ends the wait, with an empty list.
    if (const XmlElement* query = iq.childElement())
        for (const XmlElement* item : query->childrenNamed(QStringLiteral("item")))
            rosterItems << item->attribute(QStringLiteral("jid"));
    rosterDone = true;
    return true;
}

} // namespace qbtest
