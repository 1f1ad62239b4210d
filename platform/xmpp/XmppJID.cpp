/*
 * Builds, parses and prints XMPP addresses. jidWithString splits the text into user, domain and
 * resource, and jidWithUser prepares each part: prepareDomain for the domain, nodeprep for the
 * user and resourceprep for the resource. It refuses any part that fails preparation or is longer
 * than 1023 UTF-8 bytes. Every stringprep profile goes through prepare, which calls the stringprep
 * library with a growing buffer. An address that fails has an empty domain, so isValid is false
 * and bare and full return a null string.
 */
#include "platform/xmpp/XmppJID.h"

#include <QHostAddress>

#include <stringprep.h>

#include <cstring>
#include <vector>

namespace platform {

namespace {

// The limit is counted in UTF-8 bytes after preparation, because fitsLength is only called on
// prepared parts.
constexpr int kMaxPartBytes = 1023;

// Applies one stringprep profile; a null result means the text is refused. Empty input keeps its
// null or empty state, so callers can tell an absent part from an empty one. Text with an embedded
// NUL is refused, because stringprep works on a NUL-terminated buffer and would cut the text
// there.
QString prepare(const QString& in, const Stringprep_profile* profile, Stringprep_profile_flags flags = static_cast<Stringprep_profile_flags>(0))
{
    if (in.isEmpty())
        return in.isNull() ? QString() : QStringLiteral("");
    const QByteArray utf8 = in.toUtf8();
    if (utf8.contains('\0'))
        return {};
    // Case folding and normalisation may lengthen the text; grow the buffer when asked to.
    size_t size = static_cast<size_t>(utf8.size()) * 4 + 64;
    // Makes up to four tries with a doubling buffer. For 5 UTF-8 bytes the sizes are 84, 168, 336
    // and 672 bytes. Only STRINGPREP_TOO_SMALL_BUFFER leads to another try; any other error
    // refuses the text.
    for (int attempt = 0; attempt < 4; ++attempt, size *= 2) {
        // The buffer is zero-filled and always larger than the input, so the copied bytes are
        // NUL-terminated for stringprep, which rewrites them in place.
        std::vector<char> buffer(size, '\0');
        std::memcpy(buffer.data(), utf8.constData(), static_cast<size_t>(utf8.size()));
        int rc = stringprep(buffer.data(), buffer.size(), flags, profile);
        if (rc == STRINGPREP_OK)
            return QString::fromUtf8(buffer.data());
        if (rc != STRINGPREP_TOO_SMALL_BUFFER)
            return {};
    }
    return {};
}

bool fitsLength(const QString& part)
{
    return part.toUtf8().size() <= kMaxPartBytes;
}

// Domain: an IP literal, or a host name after nameprep with no ASCII characters outside
// letters, digits, "-", "_" and "." (the characters that could change what the address
// means elsewhere, such as "@", "/", ":" or spaces, are refused).
QString prepareDomain(QString domain)
{
    // One trailing dot is dropped, so "host." and "host" prepare to the same domain.
    if (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    if (domain.isEmpty())
        return {};
    // A bracketed literal must hold an IPv6 address. It is written back in QHostAddress's own text
    // form, so different spellings of one address give the same text.
    if (domain.startsWith(QLatin1Char('[')) && domain.endsWith(QLatin1Char(']'))) {
        QHostAddress address;
        if (!address.setAddress(domain.mid(1, domain.size() - 2)) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return {};
        return QLatin1Char('[') + address.toString() + QLatin1Char(']');
    }
    QString prepared = XmppJID::nameprep(domain);
    if (prepared.isEmpty())
        return {};
    // Characters at or above 0x80 are not checked here; nameprep has already accepted them.
    for (QChar c : prepared) {
        ushort u = c.unicode();
        if (u >= 0x80)
            continue;
        bool ok = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.';
        if (!ok)
            return {};
    }
    // Rejects an empty label at the start or between dots: ".a" and "a..b" are refused.
    if (prepared.startsWith(QLatin1Char('.')) || prepared.contains(QLatin1String("..")))
        return {};
    return prepared;
}

} // namespace

QString XmppJID::nodeprep(const QString& in)
{
    return prepare(in, stringprep_xmpp_nodeprep);
}

QString XmppJID::resourceprep(const QString& in)
{
    return prepare(in, stringprep_xmpp_resourceprep);
}

QString XmppJID::nameprep(const QString& in)
{
    return prepare(in, stringprep_nameprep);
}

QString XmppJID::saslprep(const QString& in)
{
    return prepare(in, stringprep_saslprep);
}

// All three parts are prepared before any of them is stored. Any failure therefore returns a
// default, invalid address and never a partial one. An empty user or resource is skipped and stays
// null, which is what isBare and isServer test.
XmppJID XmppJID::jidWithUser(const QString& user, const QString& domain, const QString& resource)
{
    XmppJID jid;
    QString d = prepareDomain(domain);
    if (d.isEmpty() || !fitsLength(d))
        return {};
    QString u;
    if (!user.isEmpty()) {
        u = nodeprep(user);
        if (u.isEmpty() || !fitsLength(u))
            return {};
    }
    QString r;
    if (!resource.isEmpty()) {
        r = resourceprep(resource);
        if (r.isEmpty() || !fitsLength(r))
            return {};
    }
    jid.m_user = u;
    jid.m_domain = d;
    jid.m_resource = r;
    return jid;
}

// For "u@d/r@x" the slash is found first, so the resource is "r@x". The "@" inside the resource
// never separates a user.
XmppJID XmppJID::jidWithString(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString rest = text;
    QString resource;
    bool hasResource = false;
    int slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        hasResource = true;
        resource = rest.mid(slash + 1);
        rest = rest.left(slash);
    }
    QString user;
    bool hasUser = false;
    int at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        hasUser = true;
        user = rest.left(at);
        rest = rest.mid(at + 1);
    }
    // "@domain" and "domain/" name an empty part, which is not allowed.
    if ((hasUser && user.isEmpty()) || (hasResource && resource.isEmpty()))
        return {};
    return jidWithUser(user, rest, resource);
}

XmppJID XmppJID::jidWithStringResource(const QString& text, const QString& resource)
{
    XmppJID base = jidWithString(text);
    if (!base.isValid())
        return {};
    // The resource from the text is discarded. An empty `resource` gives the bare address.
    return jidWithUser(base.m_user, base.m_domain, resource);
}

QString XmppJID::bare() const
{
    if (!isValid())
        return {};
    // A server address has no user, so no "@" is written.
    if (m_user.isEmpty())
        return m_domain;
    return m_user + QLatin1Char('@') + m_domain;
}

QString XmppJID::full() const
{
    if (!isValid())
        return {};
    if (m_resource.isEmpty())
        return bare();
    return bare() + QLatin1Char('/') + m_resource;
}

XmppJID XmppJID::bareJID() const
{
    // Copies even an invalid address. A valid one becomes bare because its resource is set to
    // null, not merely to empty.
    XmppJID jid = *this;
    jid.m_resource = QString();
    return jid;
}

XmppJID XmppJID::jidWithNewResource(const QString& resource) const
{
    if (!isValid())
        return {};
    // The new resource goes through resourceprep. When it is refused, the whole result is invalid.
    return jidWithUser(m_user, m_domain, resource);
}

} // namespace platform
