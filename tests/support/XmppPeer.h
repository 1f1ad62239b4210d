#pragma once
// Another XMPP account on the devkit's server (the "xmpp/host" and "xmpp/port" settings,
// domain "localhost"), for the integration tests: a stranger that pretends to be a device or
// the server robot, or the application's own account seen from a second client. It connects,
// registers when asked, logs in, sends chats and reads its roster. Main thread.

#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppStream.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qbtest {

class XmppPeer : public platform::XmppStreamDelegate {
public:
    // The account `user`@localhost with the resource.
    static std::shared_ptr<XmppPeer> make(const QString& user, const QString& resource = QStringLiteral("vextora"));
    ~XmppPeer() override;

    // Connects, registers the account first when asked, and logs in; false when a step fails
    // or takes over ten seconds.
    bool logIn(const QString& password, bool registerFirst = true);
    void chat(const QString& body, const platform::XmppJID& to);
    // The bare addresses of the account's roster (empty when no answer comes in ten seconds).
    QStringList roster();

    void xmppStreamDidConnect(platform::XmppStream&) override { connected = true; }
    void xmppStreamDidRegister(platform::XmppStream&) override { registered = true; }
    void xmppStreamDidAuthenticate(platform::XmppStream&) override { authenticated = true; }
    void xmppStreamDidDisconnectWithError(platform::XmppStream&, const QString&) override { failed = true; }
    bool xmppStreamDidReceiveIQ(platform::XmppStream&, const platform::XmppIQ& iq) override;

    std::shared_ptr<platform::XmppStream> stream = std::make_shared<platform::XmppStream>();
    bool connected = false, registered = false, authenticated = false, failed = false, rosterDone = false;
    QStringList rosterItems;
};

} // namespace qbtest
