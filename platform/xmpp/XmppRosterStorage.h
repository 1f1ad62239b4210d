#pragma once
// The persistent roster: the contacts of each account, kept in a JSON file per account in
// the application's Library folder (Library/XMPPRoster/<hash of the account>.json), written
// atomically on every change. Safe to use from any thread.

#include "platform/xmpp/XmppJID.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace platform {

class XmlElement;

struct XmppRosterItem {
    XmppJID jid;          // bare
    QString name;         // nickname, may be empty
    QString subscription; // "none", "to", "from", "both"
    QString ask;          // "subscribe" while a request is pending, else empty
    QStringList groups;

    bool operator==(const XmppRosterItem& other) const = default;
};

class XmppRosterStorage {
public:
    // `directory`: where the files go; empty means <Library>/XMPPRoster.
    explicit XmppRosterStorage(const QString& directory = {});

    QString directory() const { return m_directory; }
    QString fileForAccount(const XmppJID& account) const;

    QList<XmppRosterItem> items(const XmppJID& account) const;
    std::optional<XmppRosterItem> item(const XmppJID& contact, const XmppJID& account) const;
    bool userExists(const XmppJID& contact, const XmppJID& account) const;

    // A full roster from the server replaces what was stored.
    void replaceRoster(const QList<XmppRosterItem>& items, const XmppJID& account);
    // One <item/> of a roster push: added, changed, or removed (subscription "remove").
    void handleRosterItem(const XmlElement& item, const XmppJID& account);
    void clearAllUsers(const XmppJID& account);

    // Reads an <item/> element; nullopt when its "jid" is not a valid address.
    static std::optional<XmppRosterItem> itemFromElement(const XmlElement& item);

private:
    QHash<QString, XmppRosterItem>& loadLocked(const QString& account) const;
    void saveLocked(const QString& account) const;

    QString m_directory;
    mutable std::mutex m_mutex;
    // account bare JID -> contact bare JID -> item
    mutable QHash<QString, QHash<QString, XmppRosterItem>> m_rosters;
};

} // namespace platform
