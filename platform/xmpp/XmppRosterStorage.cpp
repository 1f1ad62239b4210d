/*
 * Keeps each account's roster in memory as a map from contact bare JID to item, loaded from a
 * per-account JSON file on first use and rewritten whole after every change. Readers and mutators
 * lock m_mutex, then call loadLocked, which fills and caches the map in m_rosters. Mutators then
 * call saveLocked, which writes the cached map sorted by contact. itemFromElement turns a
 * roster-push <item/> into an item, and toJson/fromJson convert between items and the file form.
 * The file also records the account string, and a file whose account does not match is read as an
 * empty roster.
 */
#include "platform/xmpp/XmppRosterStorage.h"

#include "platform/xmpp/XmlElement.h"
#include "platform/xmpp/XmppLog.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace platform {

namespace {

// Stores only the bare form of the JID, so a resource never reaches the file; the key names must
// match those read by fromJson.
QJsonObject toJson(const XmppRosterItem& item)
{
    QJsonObject o;
    o.insert(QStringLiteral("jid"), item.jid.bare());
    o.insert(QStringLiteral("name"), item.name);
    o.insert(QStringLiteral("subscription"), item.subscription);
    o.insert(QStringLiteral("ask"), item.ask);
    o.insert(QStringLiteral("groups"), QJsonArray::fromStringList(item.groups));
    return o;
}

// An entry whose "jid" is not a valid address is dropped; absent or non-string fields come back as
// empty strings.
std::optional<XmppRosterItem> fromJson(const QJsonObject& o)
{
    XmppRosterItem item;
    item.jid = XmppJID::jidWithString(o.value(QStringLiteral("jid")).toString()).bareJID();
    if (!item.jid.isValid())
        return std::nullopt;
    item.name = o.value(QStringLiteral("name")).toString();
    item.subscription = o.value(QStringLiteral("subscription")).toString();
    item.ask = o.value(QStringLiteral("ask")).toString();
    for (const QJsonValue& g : o.value(QStringLiteral("groups")).toArray())
        item.groups << g.toString();
    return item;
}

} // namespace

// An empty directory argument falls back to the "XMPPRoster" folder under the Library path.
XmppRosterStorage::XmppRosterStorage(const QString& directory)
    : m_directory(directory.isEmpty() ? Paths::library() + QStringLiteral("/XMPPRoster") : directory)
{
}

// The bare JID is hashed, so every resource of one account maps to the same file; the name is the
// first 32 hex characters of the SHA-256 digest.
QString XmppRosterStorage::fileForAccount(const XmppJID& account) const
{
    // The name comes from a hash, so no address can reach outside the folder.
    const QByteArray hash = QCryptographicHash::hash(account.bare().toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return m_directory + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".json");
}

// For example, <item jid='a@b/r'> with no subscription gives jid "a@b" and subscription "none";
// empty group names and repeated group names are skipped.
std::optional<XmppRosterItem> XmppRosterStorage::itemFromElement(const XmlElement& element)
{
    XmppRosterItem item;
    item.jid = XmppJID::jidWithString(element.attribute(QStringLiteral("jid"))).bareJID();
    if (!item.jid.isValid())
        return std::nullopt;
    item.name = element.attribute(QStringLiteral("name"));
    item.subscription = element.attribute(QStringLiteral("subscription"));
    if (item.subscription.isEmpty())
        item.subscription = QStringLiteral("none");
    item.ask = element.attribute(QStringLiteral("ask"));
    for (const XmlElement* g : element.childrenNamed(QStringLiteral("group"))) {
        const QString group = g->stringValue();
        if (!group.isEmpty() && !item.groups.contains(group))
            item.groups << group;
    }
    return item;
}

// The caller must hold m_mutex; the returned reference points into m_rosters. After the first call
// for an account the cached map is returned, and the file is not read again even if it changes. A
// missing or unopenable file is cached as an empty roster.
QHash<QString, XmppRosterItem>& XmppRosterStorage::loadLocked(const QString& account) const
{
    auto it = m_rosters.find(account);
    if (it != m_rosters.end())
        return *it;
    QHash<QString, XmppRosterItem> items;
    QFile file(fileForAccount(XmppJID::jidWithString(account)));
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        // A document whose root is not an object gives an empty object here, so the account check
        // below rejects it.
        const QJsonObject root = doc.object();
        // A file of another account (or a damaged one) is not this account's roster: the
        // server's next roster result fills it again.
        if (error.error != QJsonParseError::NoError || root.value(QStringLiteral("account")).toString() != account) {
            qCWarning(lcXmpp).noquote() << "ignoring unreadable roster file" << file.fileName();
        } else {
            for (const QJsonValue& v : root.value(QStringLiteral("items")).toArray()) {
                // Items are keyed by their bare JID, so a later duplicate entry replaces an
                // earlier one.
                if (auto item = fromJson(v.toObject()))
                    items.insert(item->jid.bare(), *item);
            }
        }
    }
    return *m_rosters.insert(account, items);
}

// Keys are sorted so the same roster always produces the same file contents.
void XmppRosterStorage::saveLocked(const QString& account) const
{
    const QHash<QString, XmppRosterItem>& items = m_rosters.value(account);
    QStringList keys = items.keys();
    std::sort(keys.begin(), keys.end());
    QJsonArray array;
    for (const QString& k : keys)
        array.append(toJson(items.value(k)));
    QJsonObject root;
    root.insert(QStringLiteral("account"), account);
    root.insert(QStringLiteral("items"), array);

    Paths::ensureDir(m_directory, true);
    // Each save holds the account's whole roster, so one that fails (a full disk) is made
    // good by the next change.
    AtomicFile::write(fileForAccount(XmppJID::jidWithString(account)), QJsonDocument(root).toJson(QJsonDocument::Indented),
                      AtomicFile::Access::OwnerOnly);
}

// An invalid account returns an empty list without touching the file; the result is ordered by
// bare JID string.
QList<XmppRosterItem> XmppRosterStorage::items(const XmppJID& account) const
{
    if (!account.isValid())
        return {};
    std::lock_guard lock(m_mutex);
    QList<XmppRosterItem> out = loadLocked(account.bare()).values();
    std::sort(out.begin(), out.end(), [](const XmppRosterItem& a, const XmppRosterItem& b) { return a.jid.bare() < b.jid.bare(); });
    return out;
}

std::optional<XmppRosterItem> XmppRosterStorage::item(const XmppJID& contact, const XmppJID& account) const
{
    if (!account.isValid() || !contact.isValid())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const QHash<QString, XmppRosterItem>& items = loadLocked(account.bare());
    auto it = items.constFind(contact.bare());
    if (it == items.constEnd())
        return std::nullopt;
    return *it;
}

bool XmppRosterStorage::userExists(const XmppJID& contact, const XmppJID& account) const
{
    return item(contact, account).has_value();
}

// Clearing first removes contacts absent from the new list; items sharing a bare JID keep the last
// one, and the file is written even when nothing changed.
void XmppRosterStorage::replaceRoster(const QList<XmppRosterItem>& items, const XmppJID& account)
{
    if (!account.isValid())
        return;
    std::lock_guard lock(m_mutex);
    QHash<QString, XmppRosterItem>& stored = loadLocked(account.bare());
    stored.clear();
    for (const XmppRosterItem& item : items)
        stored.insert(item.jid.bare(), item);
    saveLocked(account.bare());
}

// The element is parsed before locking; subscription "remove" deletes the contact, and the save
// happens even when that contact was not stored.
void XmppRosterStorage::handleRosterItem(const XmlElement& element, const XmppJID& account)
{
    if (!account.isValid())
        return;
    const std::optional<XmppRosterItem> item = itemFromElement(element);
    if (!item)
        return;
    std::lock_guard lock(m_mutex);
    QHash<QString, XmppRosterItem>& stored = loadLocked(account.bare());
    if (item->subscription == QLatin1String("remove"))
        stored.remove(item->jid.bare());
    else
        stored.insert(item->jid.bare(), *item);
    saveLocked(account.bare());
}

// The cached map stays empty and an empty roster file is written, so later reads do not bring the
// old contacts back.
void XmppRosterStorage::clearAllUsers(const XmppJID& account)
{
    if (!account.isValid())
        return;
    std::lock_guard lock(m_mutex);
    loadLocked(account.bare()).clear();
    saveLocked(account.bare());
}

} // namespace platform
