#pragma once
// XMPP addresses: [user@]domain[/resource], each part prepared with its stringprep profile
// (nodeprep, nameprep, resourceprep) so that equal addresses compare equal as text.
// A value type; an address that fails preparation is invalid (isValid() is false).

#include <QString>

namespace platform {

class XmppJID {
public:
    XmppJID() = default;

    // Parses "user@domain/resource". The resource starts at the first "/", the user ends at
    // the first "@" before it. Invalid when a part fails preparation, is too long (more than
    // 1023 bytes), or is present but empty.
    static XmppJID jidWithString(const QString& text);
    // The address with that resource in place of the one of the text.
    static XmppJID jidWithStringResource(const QString& text, const QString& resource);
    // From parts; an empty user or resource leaves that part out.
    static XmppJID jidWithUser(const QString& user, const QString& domain, const QString& resource);

    bool isValid() const { return !m_domain.isEmpty(); }
    // Prepared parts; null when absent.
    const QString& user() const { return m_user; }
    const QString& domain() const { return m_domain; }
    const QString& resource() const { return m_resource; }

    QString bare() const; // user@domain, or domain
    QString full() const; // bare with "/resource" when there is one
    XmppJID bareJID() const;
    XmppJID jidWithNewResource(const QString& resource) const;

    bool isBare() const { return isValid() && m_resource.isNull(); }
    bool isFull() const { return isValid() && !m_resource.isNull(); }
    // A server address: a domain alone.
    bool isServer() const { return isValid() && m_user.isNull() && m_resource.isNull(); }
    bool isEqualBare(const XmppJID& other) const { return isValid() && m_user == other.m_user && m_domain == other.m_domain; }

    bool operator==(const XmppJID& other) const
    {
        return m_user == other.m_user && m_domain == other.m_domain && m_resource == other.m_resource;
    }
    bool operator!=(const XmppJID& other) const { return !(*this == other); }

    // The stringprep profiles. Each returns a null QString when the input is not allowed.
    static QString nodeprep(const QString& in);
    static QString resourceprep(const QString& in);
    static QString nameprep(const QString& in);
    static QString saslprep(const QString& in);

private:
    QString m_user;
    QString m_domain;
    QString m_resource;
};

} // namespace platform
