/*
 * Runs the client side of a SCRAM-SHA-1 exchange in three steps that must come in order. The
 * constructor prepares and escapes the user name, picks or checks the nonce and sets m_valid.
 * clientFinalMessage reads the server's first message, derives the proof and stores the expected
 * server signature. verifyServerFinalMessage compares the server's "v=" against that signature and
 * fails until clientFinalMessage has succeeded.
 */
#include "platform/xmpp/XmppScramSha1.h"

#include "platform/xmpp/XmppJID.h"

#include <QCryptographicHash>
#include <QHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace platform {

namespace {

// QMessageAuthenticationCode takes the message first and the key second, the reverse of this
// helper's parameter order.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
}

QByteArray sha1(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

// The output has a's length, and bytes past b's length stay zero; here both inputs are 20-byte
// SHA-1 values, so every byte is XORed.
QByteArray xorBytes(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(a.size(), '\0');
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        out[i] = static_cast<char>(a[i] ^ b[i]);
    return out;
}

// Differences are ORed over every byte with no early exit, so the time taken depends on the length
// alone and not on where the first difference is.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// fillRange fills four 32-bit words (16 bytes) and the loop fills the last 2. Base64 of 18 bytes
// is exactly 24 characters with no "=" padding and no ",".
QByteArray randomNonce()
{
    QByteArray raw(18, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), raw.size() / 4);
    for (qsizetype i = (raw.size() / 4) * 4; i < raw.size(); ++i)
        raw[i] = static_cast<char>(QRandomGenerator::system()->generate());
    return raw.toBase64();
}

// "a=1,b=2" -> the value of each single-letter attribute; an attribute may repeat only
// as an error. Values may contain "=".
bool parseAttributes(const QByteArray& message, QHash<char, QByteArray>& out)
{
    // For example, "r=abc,s=QSX=,i=4096" gives r "abc", s "QSX=" and i "4096"; only the first two
    // characters of a part are checked, so a value may hold "=".
    for (const QByteArray& part : message.split(',')) {
        if (part.size() < 2 || part[1] != '=')
            return false;
        char key = part[0];
        if (out.contains(key))
            return false;
        out.insert(key, part.mid(2));
    }
    return true;
}

} // namespace

// An empty user name fails, but an empty password passes, because only a null password is
// rejected. "=" is escaped before ",", so "a,b=c" becomes "a=2Cb=3Dc" without the "=" of "=2C"
// being escaped again.
XmppScramSha1::XmppScramSha1(const QString& username, const QString& password, const QByteArray& clientNonce)
{
    const QString user = XmppJID::saslprep(username);
    const QString pass = XmppJID::saslprep(password);
    if (user.isEmpty() || pass.isNull())
        return;
    QByteArray u = user.toUtf8();
    u.replace("=", "=3D");
    u.replace(",", "=2C");
    m_username = u;
    m_password = pass.toUtf8();
    m_clientNonce = clientNonce.isEmpty() ? randomNonce() : clientNonce;
    // The nonce must be printable ASCII without ",".
    for (char c : m_clientNonce) {
        if (c < 0x21 || c > 0x7e || c == ',')
            return;
    }
    m_valid = true;
}

QByteArray XmppScramSha1::clientFirstMessage() const
{
    // "n,," is the header for no channel binding and no authorization identity.
    return "n,," + QByteArray("n=") + m_username + ",r=" + m_clientNonce;
}

QByteArray XmppScramSha1::clientFinalMessage(const QByteArray& serverFirstMessage, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QByteArray();
    };
    if (!m_valid)
        return fail(QStringLiteral("invalid credentials"));
    QHash<char, QByteArray> attrs;
    if (!parseAttributes(serverFirstMessage, attrs))
        return fail(QStringLiteral("malformed server challenge"));
    if (attrs.contains('m'))
        return fail(QStringLiteral("unsupported mandatory extension"));
    const QByteArray nonce = attrs.value('r');
    const QByteArray saltB64 = attrs.value('s');
    bool ok = false;
    const int iterations = attrs.value('i').toInt(&ok);
    // The combined nonce must be strictly longer than the client's and begin with it.
    if (nonce.size() <= m_clientNonce.size() || !nonce.startsWith(m_clientNonce))
        return fail(QStringLiteral("the server nonce does not extend the client nonce"));
    // With AbortOnBase64DecodingErrors, invalid base64 decodes to an empty array, which the next
    // check rejects.
    const QByteArray salt = QByteArray::fromBase64(saltB64, QByteArray::AbortOnBase64DecodingErrors);
    if (saltB64.isEmpty() || salt.isEmpty())
        return fail(QStringLiteral("missing or malformed salt"));
    if (!ok || iterations < kMinIterations || iterations > kMaxIterations)
        return fail(QStringLiteral("unacceptable iteration count"));

    const QByteArray clientFirstBare = "n=" + m_username + ",r=" + m_clientNonce;
    // "c=" carries the base64 of the header "n,,", which is "biws".
    const QByteArray clientFinalWithoutProof = "c=" + QByteArray("n,,").toBase64() + ",r=" + nonce;
    // The server's first message goes into the signed text exactly as it was received.
    const QByteArray authMessage = clientFirstBare + ',' + serverFirstMessage + ',' + clientFinalWithoutProof;

    // 20 is the SHA-1 output size in bytes.
    const QByteArray saltedPassword =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, m_password, salt, iterations, 20);
    const QByteArray clientKey = hmac(saltedPassword, "Client Key");
    const QByteArray storedKey = sha1(clientKey);
    const QByteArray clientSignature = hmac(storedKey, authMessage);
    const QByteArray clientProof = xorBytes(clientKey, clientSignature);
    const QByteArray serverKey = hmac(saltedPassword, "Server Key");
    // This is stored only on this success path, and it is what verifyServerFinalMessage checks
    // "v=" against.
    m_serverSignature = hmac(serverKey, authMessage);
    return clientFinalWithoutProof + ",p=" + clientProof.toBase64();
}

bool XmppScramSha1::verifyServerFinalMessage(const QByteArray& serverFinalMessage, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_serverSignature.isEmpty())
        return fail(QStringLiteral("no exchange in progress"));
    QHash<char, QByteArray> attrs;
    if (!parseAttributes(serverFinalMessage, attrs))
        return fail(QStringLiteral("malformed server final message"));
    if (attrs.contains('e'))
        return fail(QStringLiteral("server error: %1").arg(QString::fromUtf8(attrs.value('e'))));
    // A missing or invalid "v" decodes to an empty array, which fails the size check against the
    // 20-byte signature.
    const QByteArray v = QByteArray::fromBase64(attrs.value('v'), QByteArray::AbortOnBase64DecodingErrors);
    if (!constantTimeEquals(v, m_serverSignature))
        return fail(QStringLiteral("the server signature does not match"));
    return true;
}

} // namespace platform
