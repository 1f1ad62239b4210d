#pragma once
// The connection under an XMPP stream: the TCP socket, TLS on it once the server agrees, with
// the server's certificate judged before anything more is read, and the XML framing (our
// stream header, the incremental parser of the server's stream, the closing tag), all of it
// written to the stanza log.
//
// Main thread only. Owned by the stream (std::make_shared), one transport for every
// connection the stream makes; the listener (the stream) outlives it.

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmlStreamParser.h"
#include "platform/xmpp/XmppServerTrust.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QSslSocket;

namespace platform {

class XmppTransport : public std::enable_shared_from_this<XmppTransport> {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void transportDidConnect() = 0;
        // A complete top-level element of the server's stream.
        virtual void transportDidReceiveElement(const XmlElement& element) = 0;
        // TLS is up and the certificate accepted: the next stream can be opened.
        virtual void transportDidSecure() = 0;
        // The connection cannot go on: a socket error or the socket closed, the server ended
        // its stream or sent invalid XML, the certificate was not accepted. The transport
        // stays as it is until the listener calls close().
        virtual void transportDidFail(const QString& error) = 0;
    };

    // Asks someone else about the server's certificate. `answer` may be called from any
    // thread; only the first call counts, and a yes still needs the certificate to verify.
    using TrustQuestion = std::function<void(const XmppServerTrustPtr& trust, std::function<void(bool)> answer)>;

    explicit XmppTransport(Listener& listener);
    ~XmppTransport();
    XmppTransport(const XmppTransport&) = delete;
    XmppTransport& operator=(const XmppTransport&) = delete;

    // Starts a new connection (the previous one must be closed). Ends in transportDidConnect
    // or transportDidFail.
    void connectToHost(const QString& host, uint16_t port);

    // Starts a stream on the connection: the parser starts over and our header goes out.
    // Whatever arrived after the element that led here is not looked at.
    void openStream(const QString& to, const QString& from);
    void writeElement(const XmlElement& element);

    // The server agreed to TLS: the plain-text stream is over and nothing more is read until
    // the handshake is done and the certificate decided.
    void stopReadingForTLS();
    // Runs the TLS handshake for `peerName`. The handshake itself does not judge the
    // certificate; it is then verified off the main thread against the system's CAs and the
    // configured CA file, and `ask` (when given) is asked as well and can only refuse. Ends in
    // transportDidSecure or transportDidFail.
    void startTLS(const QString& peerName, TrustQuestion ask);
    // TLS is up and its certificate accepted. Any thread.
    bool isSecure() const { return m_secure.load(); }

    // Ends the connection: the closing tag goes out when a stream is open, and what was
    // written is flushed before the socket goes. No listener call follows.
    void close();

private:
    void onConnected();
    void onReadyRead();
    void onEncrypted();
    void onError();
    void onDisconnected();
    void onTrustDecision(uint64_t connection, bool accepted, const QString& why);
    void writeRaw(const QByteArray& data);
    void processEvents();

    Listener& m_listener;
    QSslSocket* m_socket = nullptr;
    XmlStreamParser m_parser;
    uint64_t m_connection = 0; // grows with every connection and close
    uint64_t m_epoch = 0;      // grows with every stream started or closed
    bool m_streamOpen = false; // our header is out and the closing tag not yet
    bool m_holdReads = false;
    bool m_securing = false;
    QString m_peerName;
    TrustQuestion m_ask;
    std::atomic<bool> m_secure{false};
};

} // namespace platform
