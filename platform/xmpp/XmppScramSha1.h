#pragma once
// The client side of SASL SCRAM-SHA-1 (RFC 5802) without channel binding. The server's
// signature in its final message is verified, so a server that does not know the password
// cannot pass itself off as the real one.

#include <QByteArray>
#include <QString>

namespace platform {

class XmppScramSha1 {
public:
    // The user name and password are prepared with SASLprep. An empty nonce makes a random one.
    XmppScramSha1(const QString& username, const QString& password, const QByteArray& clientNonce = {});

    // False when the user name or password cannot be prepared; nothing should be sent then.
    bool isValid() const { return m_valid; }

    // "n,,n=user,r=nonce"
    QByteArray clientFirstMessage() const;
    // Reads "r=...,s=...,i=..." and returns the client's final message, or an empty array
    // (with `error` set) when the challenge is malformed or does not extend our nonce.
    QByteArray clientFinalMessage(const QByteArray& serverFirstMessage, QString* error = nullptr);
    // Checks "v=..." against the expected server signature (constant time).
    bool verifyServerFinalMessage(const QByteArray& serverFinalMessage, QString* error = nullptr) const;

    // Bounds on the iteration count the client accepts: a lower one weakens the stored
    // key, a huge one would stall the client.
    static constexpr int kMinIterations = 1;
    static constexpr int kMaxIterations = 1000000;

private:
    bool m_valid = false;
    QByteArray m_username; // SASLprep'd, with "=" and "," escaped
    QByteArray m_password; // SASLprep'd
    QByteArray m_clientNonce;
    QByteArray m_serverSignature;
};

} // namespace platform
