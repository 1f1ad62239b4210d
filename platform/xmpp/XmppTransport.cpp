/*
 * Owns the stream's TLS socket and the XML framing on top of it, and reports connects, parsed
 * elements, completed TLS and failures to its listener. Two counters guard against stale work: the
 * connection number changes on every connect and close, so late callbacks and trust answers from
 * an earlier socket are dropped, and the epoch changes whenever the parser restarts, so a batch of
 * parsed events stops as soon as the stream is reopened or closed. A TLS upgrade holds reads, runs
 * the handshake without the socket judging the certificate, verifies the chain with
 * XmppServerTrust on a global queue, and resumes reading on the main thread only once the
 * certificate is accepted. All calls are expected on the main thread; only the trust answer may
 * arrive from elsewhere.
 */
#include "platform/xmpp/XmppTransport.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppStanza.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace platform {

namespace {
const QByteArray kStreamClose = QByteArrayLiteral("</stream:stream>");
// How long a closing socket may take to flush before it is cut.
constexpr double kCloseGrace = 3.0;
} // namespace

XmppTransport::XmppTransport(Listener& listener) : m_listener(listener) {}

XmppTransport::~XmppTransport()
{
    // Signals are cut first, so a socket being torn down cannot call back into a transport that is
    // going away. Direct deletion happens only on the main thread; elsewhere deletion is deferred.
    if (QSslSocket* socket = m_socket) {
        m_socket = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        if (DispatchQueue::isMainThread()) {
            socket->abort();
            delete socket;
        } else {
            socket->deleteLater();
        }
    }
}

void XmppTransport::connectToHost(const QString& host, uint16_t port)
{
    // A socket from an earlier attempt is closed first, which also bumps the connection number.
    if (m_socket)
        close();
    ++m_connection;
    m_parser.reset();
    ++m_epoch;
    m_secure = false;

    m_socket = new QSslSocket();
    QSslSocket* socket = m_socket;
    // The socket is the context object of each connection, so the connections end when the socket
    // is deleted.
    QObject::connect(socket, &QSslSocket::connected, socket, [this] { onConnected(); });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this] { onReadyRead(); });
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { onEncrypted(); });
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [this](QAbstractSocket::SocketError) { onError(); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [this] { onDisconnected(); });
    socket->connectToHost(host, port);
}

// Resets all per-connection state before letting the socket go. The socket is never deleted right
// away, because close can run inside the socket's own signal handler (for example onError, then
// transportDidFail, then the stream closing).
void XmppTransport::close()
{
    ++m_connection;
    m_secure = false;
    m_securing = false;
    m_holdReads = false;
    m_ask = {};
    if (QSslSocket* socket = m_socket) {
        m_socket = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        // The closing tag is written only to a connected socket whose stream is open; a socket
        // still connecting or in the TLS handshake is simply aborted.
        if (m_streamOpen && socket->state() == QAbstractSocket::ConnectedState) {
            XmppLog::logText(true, QString::fromLatin1(kStreamClose));
            socket->write(kStreamClose);
            // Let the closing tag and anything before it go out, then let the socket go.
            QPointer<QSslSocket> guard(socket);
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
            // The guard goes null if the socket was already deleted after disconnecting, so the
            // timer only aborts a socket still flushing after the grace period.
            RunLoopTimer::schedule(kCloseGrace, false, [guard] {
                if (guard) {
                    guard->abort();
                    guard->deleteLater();
                }
            });
        } else {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_streamOpen = false;
    m_parser.reset();
    ++m_epoch;
}

// ---- writing ------------------------------------------------------------------------

void XmppTransport::openStream(const QString& to, const QString& from)
{
    // The server answers a new header with a new stream, so the parser restarts, and the epoch
    // change stops any events still queued from the old stream.
    m_parser.reset();
    ++m_epoch;
    QString header = QStringLiteral("<?xml version='1.0'?><stream:stream to=\"%1\"").arg(XmlElement::escapeAttribute(to));
    if (!from.isEmpty())
        header += QStringLiteral(" from=\"%1\"").arg(XmlElement::escapeAttribute(from));
    header += QStringLiteral(" version=\"1.0\" xml:lang=\"en\" xmlns=\"jabber:client\" "
                             "xmlns:stream=\"http://etherx.jabber.org/streams\">");
    XmppLog::logText(true, header);
    writeRaw(header.toUtf8());
    // Without a socket, the header went nowhere and the stream does not count as open.
    m_streamOpen = m_socket != nullptr;
}

void XmppTransport::writeElement(const XmlElement& element)
{
    if (!m_socket)
        return;
    XmppLog::logElement(true, element);
    writeRaw(element.toXml(XmppNs::kClient));
}

void XmppTransport::writeRaw(const QByteArray& data)
{
    if (m_socket)
        m_socket->write(data);
}

// ---- reading ------------------------------------------------------------------------

void XmppTransport::onConnected()
{
    m_listener.transportDidConnect();
}

void XmppTransport::onReadyRead()
{
    // Reads are held during the TLS step; the bytes wait in the socket until onTrustDecision reads
    // them.
    if (!m_socket || m_holdReads)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    m_parser.feed(data);
    processEvents();
}

void XmppTransport::processEvents()
{
    // The counters are read once before the batch, and each event is checked against them because
    // a listener call may close or reopen the stream.
    const uint64_t connection = m_connection;
    const uint64_t epoch = m_epoch;
    std::vector<XmlStreamParser::Event> events = m_parser.takeEvents();
    for (XmlStreamParser::Event& event : events) {
        // A new stream or a close makes whatever followed in this batch meaningless.
        if (connection != m_connection || epoch != m_epoch || !m_socket)
            return;
        switch (event.kind) {
        case XmlStreamParser::Event::StreamStart:
            XmppLog::logText(false, event.element.toString());
            break;
        case XmlStreamParser::Event::Element:
            XmppLog::logElement(false, event.element);
            m_listener.transportDidReceiveElement(event.element);
            break;
        case XmlStreamParser::Event::StreamEnd:
            XmppLog::logText(false, QString::fromLatin1(kStreamClose));
            m_listener.transportDidFail(QStringLiteral("The server closed the stream."));
            return;
        case XmlStreamParser::Event::Error:
            m_listener.transportDidFail(QStringLiteral("Invalid XML from the server: %1").arg(event.error));
            return;
        }
    }
}

// A socket already let go reports nothing; close disconnects its signals, and this check covers a
// report already under way.
void XmppTransport::onError()
{
    if (!m_socket)
        return;
    QString message = m_socket->errorString();
    if (message.isEmpty())
        message = QStringLiteral("Socket error.");
    m_listener.transportDidFail(message);
}

void XmppTransport::onDisconnected()
{
    if (!m_socket)
        return;
    m_listener.transportDidFail(QStringLiteral("The connection was closed."));
}

// ---- TLS ----------------------------------------------------------------------------

void XmppTransport::stopReadingForTLS()
{
    m_holdReads = true;
    // With the stream marked closed, a close during the handshake sends no plaintext closing tag.
    m_streamOpen = false;
}

void XmppTransport::startTLS(const QString& peerName, TrustQuestion ask)
{
    if (!m_socket)
        return;
    m_holdReads = true;
    m_streamOpen = false;
    m_securing = true;
    m_peerName = peerName;
    m_ask = std::move(ask);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // The socket completes the handshake without judging the certificate; nothing goes on
    // until XmppServerTrust has verified it (onEncrypted).
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    m_socket->setSslConfiguration(conf);
    m_socket->setPeerVerifyName(m_peerName);
    m_socket->startClientEncryption();
}

void XmppTransport::onEncrypted()
{
    if (!m_socket || !m_securing)
        return;
    auto trust = std::make_shared<XmppServerTrust>(m_socket->peerCertificateChain(), m_peerName,
                                                   XmppServerTrust::configuredCaFile());
    std::weak_ptr<XmppTransport> weak = weak_from_this();
    const uint64_t connection = m_connection;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    std::function<void(bool)> answer = [weak, connection, trust, answered](bool decision) {
        // The answer is honoured only once; a second call from a delegate is ignored.
        if (answered->exchange(true))
            return;
        // Verification reads the CA store and checks signatures: never on the main thread,
        // whichever thread the answer came from. A no can refuse a good certificate; a yes
        // never lets a bad one through.
        DispatchQueue::global()->async([weak, connection, trust, decision] {
            const bool accepted = decision && trust->evaluate();
            const QString why = accepted ? QString() : decision ? trust->errorString() : QStringLiteral("refused by the client");
            DispatchQueue::main()->async([weak, connection, accepted, why] {
                if (auto self = weak.lock())
                    self->onTrustDecision(connection, accepted, why);
            });
        });
    };
    // The question is taken out so it is asked only once per handshake; without one the answer is
    // yes, and the certificate must still verify.
    if (TrustQuestion ask = std::exchange(m_ask, {}))
        ask(trust, answer);
    else
        answer(true);
}

void XmppTransport::onTrustDecision(uint64_t connection, bool accepted, const QString& why)
{
    // A decision for an earlier connection, or one arriving after the TLS step ended, is dropped.
    if (connection != m_connection || !m_securing)
        return;
    m_securing = false;
    if (!accepted) {
        qCWarning(lcXmpp).noquote() << "server certificate not accepted:" << why;
        m_listener.transportDidFail(QStringLiteral("The server's certificate was not accepted: %1").arg(why));
        return;
    }
    m_secure = true;
    m_listener.transportDidSecure();
    // transportDidSecure may close or restart the stream; in that case reading must not resume on
    // the new state.
    if (connection != m_connection)
        return;
    m_holdReads = false;
    // Anything that arrived while the certificate was being judged is read now.
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
}

} // namespace platform
