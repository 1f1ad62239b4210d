#pragma once
// Base of the stream's extension modules (reconnect, roster, vCard, avatar, capabilities,
// ping). A module is activated on one stream at a time; the stream then hands it every
// stanza before the stream's delegates see it. All hooks run on the main thread.

#include "platform/xmpp/XmppStanza.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class XmppStream;

class XmppModule : public std::enable_shared_from_this<XmppModule> {
public:
    virtual ~XmppModule();

    // Attaches the module to the stream; false when it is already active (on any stream).
    // Runs on the main thread (a call from elsewhere waits for it there).
    bool activate(const std::shared_ptr<XmppStream>& stream);
    void deactivate();
    bool isActive() const;
    std::shared_ptr<XmppStream> xmppStream() const;

protected:
    friend class XmppStream;

    virtual void didActivate() {}
    virtual void willDeactivate() {}
    // An IQ addressed to us. Return true when the module handled it; for a get or set that
    // means it has sent the reply.
    virtual bool handleIQ(const XmppIQ& iq) { return false; }
    virtual void handleMessage(const XmppMessage& message) {}
    virtual void handlePresence(const XmppPresence& presence) {}
    // A chance to add children to an available presence before it is sent.
    virtual void willSendPresence(XmppPresence& presence) {}
    // The stream is negotiated (secured, ready to authenticate or register).
    virtual void streamDidConnect() {}
    virtual void streamDidAuthenticate() {}
    // `byClient`: the disconnection was asked for by this side (disconnect()).
    virtual void streamDidDisconnect(const QString& error, bool byClient) {}
    // The service discovery features this module brings ("urn:xmpp:ping").
    virtual QStringList discoFeatures() const { return {}; }

    // Runs the task on the main thread: now when already there, otherwise queued.
    void runOnMain(std::function<void()> task);

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<XmppStream> m_stream;
};

} // namespace platform
