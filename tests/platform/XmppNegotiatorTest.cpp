// The negotiation driven element by element against a scripted server: the checks here are
// the ones a well-behaved server never exercises (no STARTTLS offered, PLAIN outside TLS, a
// server that cannot prove it knows the password, a bound address of another account).
#include "platform/xmpp/XmppNegotiator.h"

#include "tests/support/TestSupport.h"

#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

using State = XmppNegotiator::State;

// Parses a literal into an element. Malformed text is recorded as a non-fatal failure, and the
// null element is still returned.
XmlElement xml(const QByteArray& text)
{
    XmlElement e = XmlElement::parse(text);
    EXPECT_FALSE(e.isNull()) << text.toStdString();
    return e;
}

// Wraps children in a stream features element, the form the negotiator is handed after each stream
// opens.
QByteArray features(const QByteArray& children)
{
    return "<features xmlns='http://etherx.jabber.org/streams'>" + children + "</features>";
}

// Lists the SASL mechanisms in the order given. Order does not decide the choice, as the case
// offering both PLAIN and SCRAM shows.
QByteArray mechanisms(std::initializer_list<const char*> names)
{
    QByteArray out = "<mechanisms xmlns='urn:ietf:params:xml:ns:xmpp-sasl'>";
    for (const char* n : names)
        out += QByteArray("<mechanism>") + n + "</mechanism>";
    return out + "</mechanisms>";
}

// An empty payload leaves the element without text, which is how a bare <success/> is sent;
// otherwise the payload is stored as base64 text.
XmlElement sasl(const char* name, const QByteArray& payload = {})
{
    XmlElement e(QString::fromLatin1(name), XmppNs::kSasl);
    if (!payload.isEmpty())
        e.setText(QString::fromLatin1(payload.toBase64()));
    return e;
}

// Undoes the base64 of a SASL element's text, so tests can inspect the raw bytes the negotiator
// sent.
QByteArray saslPayload(const XmlElement& e)
{
    return QByteArray::fromBase64(e.text().toLatin1());
}

// Stands in for the stream: records what the negotiator writes, asks and reports.
class FakeHost : public XmppNegotiator::Host {
public:
    // The account the negotiator logs in as. A bind result overwrites it, so failing cases can
    // check that it was left alone.
    XmppJID jid = XmppJID::jidWithString(QStringLiteral("alice@localhost/phone"));
    XmppStartTLSPolicy policy = XmppStartTLSPolicy::Required;
    // Whether the connection counts as encrypted. Tests clear it to stand for a plain connection
    // and set it again once TLS is up.
    bool secure = true;
    // Counts stream openings, so tests can see the restart after TLS and after authentication.
    int streamsOpened = 0;
    std::vector<XmlElement> written;
    // Each request is kept with its handler, so a test can answer it later, including after a
    // reset.
    std::vector<std::pair<XmppIQ, IQHandler>> iqs;
    // What the negotiator reported, in order, as "kind:detail" strings that tests compare whole.
    QStringList events;
    XmppNegotiator* negotiator = nullptr;

    XmppJID negotiatorJID() const override { return jid; }
    void negotiatorSetBoundJID(const XmppJID& bound) override
    {
        jid = bound;
        events << QStringLiteral("bound:") + bound.full();
    }
    XmppStartTLSPolicy negotiatorTLSPolicy() const override { return policy; }
    bool negotiatorIsSecure() const override { return secure; }
    void negotiatorOpenStream() override { ++streamsOpened; }
    void negotiatorWrite(const XmlElement& element) override { written.push_back(element); }
    void negotiatorStartTLS() override { events << QStringLiteral("startTLS"); }
    void negotiatorSendIQ(const XmppIQ& iq, IQHandler handler) override { iqs.emplace_back(iq, std::move(handler)); }
    void negotiatorClose(const QString& error) override
    {
        events << QStringLiteral("close:") + error;
        // Resetting on close is why every closing case ends in the Disconnected state.
        negotiator->reset();
    }
    void negotiatorDidConnect() override { events << QStringLiteral("connect"); }
    void negotiatorDidRegister() override { events << QStringLiteral("register"); }
    void negotiatorDidNotRegister(const XmlElement& error) override
    {
        // Records only the stanza's error condition, such as "conflict".
        events << QStringLiteral("notRegister:") + XmppStanza(error).errorCondition();
    }
    void negotiatorDidAuthenticate() override { events << QStringLiteral("authenticate"); }
    void negotiatorDidNotAuthenticate(const XmlElement& error) override
    {
        // Records the name of the first child, which is the SASL failure condition, or nothing
        // when there is no child.
        const XmlElement* first = error.firstChildElement();
        events << QStringLiteral("notAuthenticate:") + (first ? first->name() : QString());
    }
};

struct Negotiation {
    FakeHost host;
    // host is declared first, so it is built before the negotiator that is given it and destroyed
    // after it.
    std::shared_ptr<XmppNegotiator> negotiator = std::make_shared<XmppNegotiator>(host);

    // Lets the fake host reset the negotiator when asked to close.
    Negotiation() { host.negotiator = negotiator.get(); }

    // A new connection whose first stream offers `offered`.
    void open(const QByteArray& offered)
    {
        // Start, a successful socket connect, then the first features: the order a real connection
        // takes.
        negotiator->start();
        EXPECT_TRUE(negotiator->socketDidConnect());
        negotiator->handleFeatures(xml(features(offered)));
    }

    // Logs in with PLAIN inside TLS up to the point where the resource is bound.
    void authenticateWithPlain()
    {
        open(mechanisms({"PLAIN"}));
        QString error;
        // PLAIN is accepted here because the host is secure by default.
        ASSERT_TRUE(negotiator->authenticateWithPassword(QStringLiteral("secret"), &error)) << error.toStdString();
        // A bare success completes PLAIN, after which the negotiator waits to bind.
        negotiator->handleSaslElement(sasl("success"));
        ASSERT_EQ(negotiator->state(), State::Binding);
        // Clears the events so each case sees only what happens after login.
        host.events.clear();
    }

    QString describe() const { return host.events.join(QStringLiteral(" | ")); }
};

// The server's half of SCRAM-SHA-1, computed here independently of the client.
struct ScramServer {
    // The client-first message without its "n,," header, needed again for the AuthMessage.
    QByteArray clientFirstBare;
    QByteArray serverFirst;
    QByteArray salt = QByteArrayLiteral("negotiator-test-salt");
    // The salt and iteration count are announced in the challenge and reused to derive the key.
    int iterations = 1000;

    QByteArray challenge(const QByteArray& clientFirst)
    {
        clientFirstBare = clientFirst.mid(3); // after "n,,"
        // The client nonce follows ",r=". The server nonce extends it with a fixed suffix, so the
        // client's nonce stays a prefix as SCRAM requires.
        const QByteArray nonce = clientFirstBare.mid(clientFirstBare.indexOf(",r=") + 3);
        serverFirst = "r=" + nonce + "srvnonce,s=" + salt.toBase64() + ",i=" + QByteArray::number(iterations);
        return serverFirst;
    }

    // "v=..." as a server that knows `password` would send it for the client's final message.
    QByteArray serverFinal(const QByteArray& clientFinal, const QString& password) const
    {
        // Everything before ",p=" is the client's final message without its proof, the last part
        // of the AuthMessage.
        const QByteArray withoutProof = clientFinal.left(clientFinal.indexOf(",p="));
        const QByteArray authMessage = clientFirstBare + ',' + serverFirst + ',' + withoutProof;
        // SaltedPassword is PBKDF2 with HMAC-SHA-1 over 20 bytes, the SHA-1 digest length.
        const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, password.toUtf8(), salt, iterations, 20);
        const QByteArray serverKey = QMessageAuthenticationCode::hash("Server Key", salted, QCryptographicHash::Sha1);
        // The server signature is the HMAC of the AuthMessage under the ServerKey, so any password
        // other than the client's gives a signature the client must reject.
        return "v=" + QMessageAuthenticationCode::hash(authMessage, serverKey, QCryptographicHash::Sha1).toBase64();
    }
};

} // namespace

// STARTTLS against the policy: a client that requires TLS never goes on without it, and the
// stream opens again once the connection is secured.
TEST(XmppNegotiator, StartsTlsAsThePolicyAsks)
{
    struct Case {
        const char* what;
        XmppStartTLSPolicy policy;
        bool alreadySecure;
        QByteArray starttls;
        // Either "starttls", meaning a starttls element must be written, or the single event the
        // host must receive.
        QString outcome;
    } cases[] = {
        {"required, not offered", XmppStartTLSPolicy::Required, false, {}, "close:The server does not offer STARTTLS, which this client requires."},
        {"required, offered", XmppStartTLSPolicy::Required, false, "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", "starttls"},
        {"preferred, offered", XmppStartTLSPolicy::Preferred, false, "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", "starttls"},
        {"preferred, not offered", XmppStartTLSPolicy::Preferred, false, {}, "connect"},
        {"allowed, offered", XmppStartTLSPolicy::Allowed, false, "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>", "connect"},
        {"allowed, required by the server", XmppStartTLSPolicy::Allowed, false,
         "<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls>", "starttls"},
        {"required, already secure", XmppStartTLSPolicy::Required, true, {}, "connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Negotiation n;
        n.host.policy = c.policy;
        n.host.secure = c.alreadySecure;
        // SCRAM is offered in every case so that only the TLS policy and the offer decide the
        // outcome.
        n.open(c.starttls + mechanisms({"SCRAM-SHA-1"}));
        if (c.outcome == QLatin1String("starttls")) {
            EXPECT_EQ(n.negotiator->state(), State::StartTLS);
            ASSERT_EQ(n.host.written.size(), 1u);
            EXPECT_EQ(n.host.written.back().name(), "starttls");
            EXPECT_EQ(n.host.written.back().xmlns(), XmppNs::kTls);
            // Until the server answers, nothing is reported to the host.
            EXPECT_TRUE(n.host.events.isEmpty()) << n.describe().toStdString();
        } else {
            EXPECT_EQ(n.host.events, QStringList{c.outcome});
            EXPECT_TRUE(n.host.written.empty());
            // "connect" leaves the state Connected; a close leaves it Disconnected.
            EXPECT_EQ(n.negotiator->state(), c.outcome == QLatin1String("connect") ? State::Connected : State::Disconnected);
        }
    }

    Negotiation proceed;
    proceed.host.secure = false;
    proceed.open("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    // While STARTTLS is pending, a SASL element is ignored, and the TLS proceed that follows must
    // still be accepted.
    proceed.negotiator->handleSaslElement(sasl("success")); // nothing but TLS counts now
    proceed.negotiator->handleTlsElement(xml("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    // Securing means the host was asked to start TLS and the negotiator now waits for
    // tlsDidSecure.
    EXPECT_EQ(proceed.negotiator->state(), State::Securing);
    EXPECT_EQ(proceed.host.events, QStringList{"startTLS"});
    proceed.host.secure = true;
    proceed.negotiator->tlsDidSecure();
    EXPECT_EQ(proceed.negotiator->state(), State::Opening);
    // Two openings: the first connection and the restart over TLS.
    EXPECT_EQ(proceed.host.streamsOpened, 2);
    // The features of the unencrypted stream are forgotten, so nothing offered before TLS is used
    // after it.
    EXPECT_TRUE(proceed.negotiator->features().isNull());
    proceed.negotiator->handleFeatures(xml(features(mechanisms({"SCRAM-SHA-1"}))));
    EXPECT_EQ(proceed.negotiator->state(), State::Connected);

    Negotiation refused;
    refused.host.secure = false;
    refused.open("<starttls xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
    refused.negotiator->handleTlsElement(xml("<failure xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>"));
    // A TLS failure closes the connection instead of going on unencrypted.
    EXPECT_EQ(refused.host.events, QStringList{"close:The server refused to start TLS."});
    EXPECT_EQ(refused.negotiator->state(), State::Disconnected);
}

// PLAIN shows the password as it is: offered alone, it is used inside TLS and refused outside.
// SCRAM wins whenever both are offered.
TEST(XmppNegotiator, UsesPlainOnlyInsideTls)
{
    Negotiation clear;
    clear.host.policy = XmppStartTLSPolicy::Allowed;
    clear.host.secure = false;
    clear.open(mechanisms({"PLAIN"}));
    ASSERT_EQ(clear.negotiator->state(), State::Connected);
    QString error;
    // The only mechanism is PLAIN on an insecure connection, so authentication is refused before
    // anything is written and the state does not change.
    EXPECT_FALSE(clear.negotiator->authenticateWithPassword(QStringLiteral("secret"), &error));
    EXPECT_EQ(error, "The server offers no authentication mechanism this client can use safely.");
    EXPECT_TRUE(clear.host.written.empty());
    EXPECT_EQ(clear.negotiator->state(), State::Connected);

    Negotiation tls;
    tls.open(mechanisms({"PLAIN"}));
    ASSERT_TRUE(tls.negotiator->authenticateWithPassword(QStringLiteral("secret"), &error)) << error.toStdString();
    ASSERT_EQ(tls.host.written.size(), 1u);
    EXPECT_EQ(tls.host.written[0].attribute("mechanism"), "PLAIN");
    // The PLAIN payload is an empty authorisation id, NUL, the user part of the JID, NUL, then the
    // password: 0+1+5+1+6 = 13 bytes.
    EXPECT_EQ(saslPayload(tls.host.written[0]), QByteArray("\0alice\0secret", 13));
    EXPECT_EQ(tls.negotiator->state(), State::Authenticating);

    Negotiation both;
    both.open(mechanisms({"PLAIN", "SCRAM-SHA-1"}));
    ASSERT_TRUE(both.negotiator->authenticateWithPassword(QStringLiteral("secret"), &error));
    // With both offered, SCRAM is chosen, and its first message must not carry the password.
    EXPECT_EQ(both.host.written[0].attribute("mechanism"), "SCRAM-SHA-1");
    EXPECT_FALSE(saslPayload(both.host.written[0]).contains("secret"));
}

// SCRAM goes on to binding only when the server has proved that it knows the password, in
// <success/> or in a last challenge; a server that cannot is not the account's server.
TEST(XmppNegotiator, ScramNeedsTheServersProof)
{
    // How the server ends the exchange: the signature in success, the signature as a further
    // challenge, or success with no signature.
    enum Ending { InSuccess, AsChallenge, NoSignature };
    struct Case {
        const char* what;
        Ending ending;
        // The password the scripted server signs with. Anything other than "secret" gives a wrong
        // proof.
        QString serverPassword;
        QStringList events;
        State state;
    } cases[] = {
        {"proof in success", InSuccess, "secret", {}, State::Binding},
        {"proof as a last challenge", AsChallenge, "secret", {}, State::Binding},
        {"wrong proof in success", InSuccess, "not-the-password",
         {"notAuthenticate:not-authorized", "close:The server could not prove that it knows the password."}, State::Disconnected},
        {"wrong proof as a last challenge", AsChallenge, "not-the-password", {"notAuthenticate:not-authorized"}, State::Connected},
        {"success without proof", NoSignature, "secret",
         {"notAuthenticate:not-authorized", "close:The server could not prove that it knows the password."}, State::Disconnected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Negotiation n;
        n.open(mechanisms({"SCRAM-SHA-1"}));
        n.host.events.clear();
        QString error;
        ASSERT_TRUE(n.negotiator->authenticateWithPassword(QStringLiteral("secret"), &error)) << error.toStdString();
        ASSERT_EQ(n.host.written.size(), 1u);
        ScramServer server;
        // Answers the client's first message with a server-first built from the client's nonce.
        n.negotiator->handleSaslElement(sasl("challenge", server.challenge(saslPayload(n.host.written[0]))));
        // The client's proof is worked out off the main thread.
        ASSERT_TRUE(waitUntil([&] { return n.host.written.size() == 2; }));
        ASSERT_EQ(n.host.written[1].name(), "response");
        const QByteArray serverFinal = server.serverFinal(saslPayload(n.host.written[1]), c.serverPassword);
        // Openings so far, to check that only a successful SCRAM exchange restarts the stream,
        // exactly once.
        const int opened = n.host.streamsOpened;

        switch (c.ending) {
        case InSuccess:
            n.negotiator->handleSaslElement(sasl("success", serverFinal));
            break;
        case AsChallenge:
            n.negotiator->handleSaslElement(sasl("challenge", serverFinal));
            // A valid signature sent as a challenge makes the client reply with an empty response
            // and wait for success. A wrong signature makes it send abort instead.
            if (n.negotiator->state() == State::Authenticating) {
                ASSERT_EQ(n.host.written.size(), 3u);
                EXPECT_EQ(n.host.written[2].name(), "response");
                EXPECT_TRUE(n.host.written[2].text().isEmpty());
                n.negotiator->handleSaslElement(sasl("success"));
            } else {
                EXPECT_EQ(n.host.written.back().name(), "abort");
            }
            break;
        case NoSignature:
            n.negotiator->handleSaslElement(sasl("success"));
            break;
        }
        // A wrong proof sent as a challenge only fails authentication and keeps the connection. A
        // wrong or missing proof in success also closes it.
        EXPECT_EQ(n.host.events, c.events);
        EXPECT_EQ(n.negotiator->state(), c.state);
        EXPECT_EQ(n.host.streamsOpened, opened + (c.state == State::Binding ? 1 : 0));
    }
}

// The server binds the account that logged in (any resource it likes), never another one.
TEST(XmppNegotiator, BindsOnlyAnAddressOfTheAccount)
{
    const QByteArray bindFeature = "<bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/>";
    // Builds a bind result carrying the given jid, or no jid child when the jid is null.
    auto bound = [](const XmppIQ& request, const QString& jid) {
        XmppIQ result = XmppIQ::resultFor(request);
        XmlElement bind(QStringLiteral("bind"), XmppNs::kBind);
        if (!jid.isNull())
            bind.addChild(XmlElement::withText(QStringLiteral("jid"), jid));
        result.addChild(bind);
        return result;
    };
    struct Case {
        const char* what;
        QByteArray offered;
        // A null reply means no bind request is expected at all.
        std::function<XmppIQ(const XmppIQ&)> reply;
        QStringList events;
    } cases[] = {
        {"the resource asked for", bindFeature, [&](const XmppIQ& r) { return bound(r, "alice@localhost/phone"); },
         {"bound:alice@localhost/phone", "authenticate"}},
        {"a resource the server chose", bindFeature, [&](const XmppIQ& r) { return bound(r, "Alice@localhost/4f2c"); },
         {"bound:alice@localhost/4f2c", "authenticate"}},
        {"another account", bindFeature, [&](const XmppIQ& r) { return bound(r, "mallory@localhost/phone"); },
         {"close:The server bound an address that is not this account's."}},
        {"another server", bindFeature, [&](const XmppIQ& r) { return bound(r, "alice@elsewhere.example/phone"); },
         {"close:The server bound an address that is not this account's."}},
        {"no address", bindFeature, [&](const XmppIQ& r) { return bound(r, QString()); },
         {"close:The server bound an address that is not this account's."}},
        {"an error", bindFeature, [](const XmppIQ& r) { return XmppIQ::errorFor(r, "cancel", "conflict"); },
         {"close:Resource binding failed: conflict"}},
        {"no binding offered", "<sm xmlns='urn:xmpp:sm:3'/>", nullptr, {"close:The server offers no resource binding."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Negotiation n;
        n.authenticateWithPlain();
        n.negotiator->handleFeatures(xml(features(c.offered)));
        if (c.reply) {
            ASSERT_EQ(n.host.iqs.size(), 1u);
            const XmppIQ& request = n.host.iqs[0].first;
            EXPECT_TRUE(request.isSetIQ());
            ASSERT_NE(request.firstChild("bind", XmppNs::kBind), nullptr);
            // The bind request asks for the resource of the host's configured address.
            EXPECT_EQ(request.firstChild("bind", XmppNs::kBind)->childText("resource"), "phone");
            // Answers through the stored handler, as the stream would when the reply arrives.
            n.host.iqs[0].second(c.reply(request));
        }
        EXPECT_EQ(n.host.events, c.events);
        const bool ok = c.events.contains("authenticate");
        EXPECT_EQ(n.negotiator->state(), ok ? State::Authenticated : State::Disconnected);
        if (!ok) {
            // After any failure the host keeps its configured address, so nothing from a refused
            // bind is applied.
            EXPECT_EQ(n.host.jid.full(), "alice@localhost/phone");
        }
    }

    // A server that asks for a session gets one before the login counts.
    Negotiation session;
    session.authenticateWithPlain();
    session.negotiator->handleFeatures(xml(features(bindFeature + "<session xmlns='urn:ietf:params:xml:ns:xmpp-session'/>")));
    ASSERT_EQ(session.host.iqs.size(), 1u);
    session.host.iqs[0].second(bound(session.host.iqs[0].first, "alice@localhost/phone"));
    // A session is requested only after binding succeeds, and authentication is reported only once
    // the session result arrives.
    ASSERT_EQ(session.host.iqs.size(), 2u);
    EXPECT_NE(session.host.iqs[1].first.firstChild("session", XmppNs::kSession), nullptr);
    EXPECT_FALSE(session.host.events.contains("authenticate"));
    session.host.iqs[1].second(XmppIQ::resultFor(session.host.iqs[1].first));
    EXPECT_EQ(session.negotiator->state(), State::Authenticated);

    // A reply that arrives after the connection it belonged to has closed changes nothing.
    Negotiation stale;
    stale.authenticateWithPlain();
    stale.negotiator->handleFeatures(xml(features(bindFeature)));
    ASSERT_EQ(stale.host.iqs.size(), 1u);
    // The reset drops the pending bind. Logging in again issues a second bind request while the
    // first handler is still held.
    stale.negotiator->reset();
    stale.authenticateWithPlain(); // binding again, on a new connection
    // The reply to the first request comes after the reset and must be ignored, so the state stays
    // Binding while it waits for the second.
    stale.host.iqs[0].second(bound(stale.host.iqs[0].first, "alice@localhost/phone"));
    EXPECT_EQ(stale.negotiator->state(), State::Binding);
    EXPECT_FALSE(stale.host.events.contains("authenticate"));
}
