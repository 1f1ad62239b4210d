#pragma once
// A second XMPP client for the settings integration tests: it logs in to the test's prosody as
// an existing account (the application's own, with another resource) and reads that
// account's roster from the server, so a test sees what the server keeps rather than what
// the application believes. Real time with bounded waits.

#include "tests/support/TestSupport.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Settings.h"
#include "platform/xmpp/XmppJID.h"
#include "platform/xmpp/XmppRoster.h"
#include "platform/xmpp/XmppRosterStorage.h"
#include "platform/xmpp/XmppStream.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace settingstest {

class XmppRosterPeer : public platform::XmppStreamDelegate,
                       public platform::XmppRosterDelegate,
                       public std::enable_shared_from_this<XmppRosterPeer> {
public:
    // Logs in as user@localhost/<resource> with the password; none when that fails.
    static std::shared_ptr<XmppRosterPeer> logIn(const QString& user, const QString& password,
                                                 const QString& resource = QStringLiteral("roster-check"))
    {
        auto peer = std::make_shared<XmppRosterPeer>();
        auto& stream = *peer->stream;
        stream.setHostName(platform::Settings::string(QStringLiteral("xmpp/host")));
        stream.setHostPort(static_cast<uint16_t>(platform::Settings::integer(QStringLiteral("xmpp/port"))));
        stream.setDomain(QStringLiteral("localhost"));
        stream.setMyJID(platform::XmppJID::jidWithUser(user, QStringLiteral("localhost"), resource));
        stream.addDelegate(peer, platform::DispatchQueue::main());
        peer->roster->setAutoFetchRoster(false);
        peer->roster->addDelegate(std::static_pointer_cast<platform::XmppRosterDelegate>(peer), platform::DispatchQueue::main());
        peer->roster->activate(peer->stream);
        if (!stream.connectWithTimeout(10.0) || !qbtest::waitUntil([&] { return peer->connected || peer->failed; }, 10000)
            || peer->failed)
            return nullptr;
        if (!stream.authenticateWithPassword(password)
            || !qbtest::waitUntil([&] { return peer->authenticated || peer->failed; }, 10000) || !peer->authenticated)
            return nullptr;
        return peer;
    }

    ~XmppRosterPeer() override
    {
        roster->deactivate();
        stream->disconnect();
    }

    // The user parts of the account's contacts as the server has them now (fetched afresh);
    // a null list when the server did not answer.
    QStringList contacts()
    {
        const int before = populated;
        roster->fetchRoster();
        if (!qbtest::waitUntil([&] { return populated > before; }, 10000))
            return QStringList();
        QStringList users;
        for (const auto& item : roster->items())
            users << item.jid.user();
        users.sort();
        return users;
    }

    void xmppStreamDidConnect(platform::XmppStream&) override { connected = true; }
    void xmppStreamDidAuthenticate(platform::XmppStream&) override { authenticated = true; }
    void xmppStreamDidNotAuthenticate(platform::XmppStream&, const platform::XmlElement&) override { failed = true; }
    void xmppStreamDidDisconnectWithError(platform::XmppStream&, const QString&) override { failed = true; }
    void xmppRosterDidEndPopulating(platform::XmppRoster&) override { ++populated; }

    QTemporaryDir storageDir;
    std::shared_ptr<platform::XmppStream> stream = std::make_shared<platform::XmppStream>();
    std::shared_ptr<platform::XmppRoster> roster =
        std::make_shared<platform::XmppRoster>(std::make_shared<platform::XmppRosterStorage>(storageDir.path()));
    bool connected = false;
    bool authenticated = false;
    bool failed = false;
    int populated = 0;
};

} // namespace settingstest
