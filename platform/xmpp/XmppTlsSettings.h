#pragma once
// What a stream asks of TLS: whether it must have it (the policy, set on the stream before
// connecting) and the settings of one handshake, which the stream's delegates may change.
// Plain values, used on the main thread.

#include <QString>

namespace platform {

enum class XmppStartTLSPolicy {
    Allowed,   // TLS only when the server requires it
    Preferred, // TLS whenever the server offers it
    Required,  // TLS or no stream at all
};

// What the stream is about to ask of TLS; delegates may change it before the handshake.
struct XmppTlsSettings {
    // The name the server's certificate must carry (the stream's domain by default).
    QString peerName;
    // Ask the delegate (xmppStreamDidReceiveTrustCompletionHandler) for the decision. The
    // certificate must pass verification either way: the delegate can refuse a certificate
    // that verifies, never accept one that does not.
    bool manuallyEvaluateTrust = false;
};

} // namespace platform
