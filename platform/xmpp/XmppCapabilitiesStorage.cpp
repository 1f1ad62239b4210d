/*
 * Backs XEP-0115 capability lookups with two maps under one mutex. `m_byVer` maps "hash\nver" to a
 * verified disco#info query, and is loaded lazily from a JSON file and written back whole on every
 * insert. `m_verByJID` maps "account\njid" to a ver key, and lives only in memory.
 * `capabilitiesForJID` chains the two lookups.
 */
#include "platform/xmpp/XmppCapabilitiesStorage.h"

#include "platform/xmpp/XmppLog.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Paths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {
QString verKey(const QString& ver, const QString& hash)
{
    // For example, hash "sha-1" and ver "V" give "sha-1\nV". This matches the key form the
    // capabilities module uses for fetches.
    return hash + QLatin1Char('\n') + ver;
}
QString jidKey(const XmppJID& jid, const XmppJID& account)
{
    // The account's bare address is part of the key, so the same contact seen from two accounts
    // keeps separate entries.
    return account.bare() + QLatin1Char('\n') + jid.full();
}
} // namespace

XmppCapabilitiesStorage::XmppCapabilitiesStorage(const QString& file) : m_file(file) {}

std::shared_ptr<XmppCapabilitiesStorage> XmppCapabilitiesStorage::sharedInstance()
{
    // The heap-held pointer is never deleted, so every caller shares this one instance for the
    // whole process.
    static auto* instance = new std::shared_ptr<XmppCapabilitiesStorage>(std::make_shared<XmppCapabilitiesStorage>());
    return *instance;
}

// Callers must hold `m_mutex`. `m_loaded` is set before the file is opened, so a missing or
// unreadable file is not retried. Entries whose XML does not parse are skipped.
void XmppCapabilitiesStorage::loadLocked() const
{
    if (m_loaded)
        return;
    m_loaded = true;
    QString path = m_file.isEmpty() ? Paths::caches() + QStringLiteral("/XMPPCapabilities.json") : m_file;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const XmlElement query = XmlElement::parse(it.value().toString().toUtf8());
        if (!query.isNull())
            m_byVer.insert(it.key(), query);
    }
}

void XmppCapabilitiesStorage::saveLocked() const
{
    // Each value is the query serialized back to XML, inside a JSON string under its ver key.
    QString path = m_file.isEmpty() ? Paths::caches() + QStringLiteral("/XMPPCapabilities.json") : m_file;
    QJsonObject root;
    for (auto it = m_byVer.constBegin(); it != m_byVer.constEnd(); ++it)
        root.insert(it.key(), QString::fromUtf8(it.value().toXml()));
    // The whole cache each time: a save that fails is made good by the next one.
    AtomicFile::write(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

bool XmppCapabilitiesStorage::areCapabilitiesKnownForVer(const QString& ver, const QString& hash) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_byVer.contains(verKey(ver, hash));
}

std::optional<XmlElement> XmppCapabilitiesStorage::capabilitiesForVer(const QString& ver, const QString& hash) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_byVer.constFind(verKey(ver, hash));
    if (it == m_byVer.constEnd())
        return std::nullopt;
    return *it;
}

void XmppCapabilitiesStorage::setCapabilitiesForVer(const XmlElement& query, const QString& ver, const QString& hash)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    // The new answer is written to the file immediately, while the lock is still held.
    m_byVer.insert(verKey(ver, hash), query);
    saveLocked();
}

void XmppCapabilitiesStorage::setVerForJID(const QString& ver, const QString& hash, const XmppJID& jid, const XmppJID& account)
{
    std::lock_guard lock(m_mutex);
    // No load is needed here: only the in-memory address map changes.
    m_verByJID.insert(jidKey(jid, account), verKey(ver, hash));
}

void XmppCapabilitiesStorage::clearCapabilitiesForJID(const XmppJID& jid, const XmppJID& account)
{
    std::lock_guard lock(m_mutex);
    m_verByJID.remove(jidKey(jid, account));
}

std::optional<XmlElement> XmppCapabilitiesStorage::capabilitiesForJID(const XmppJID& jid, const XmppJID& account) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    // Both steps must succeed. An address whose ver was never stored yields nothing.
    auto key = m_verByJID.constFind(jidKey(jid, account));
    if (key == m_verByJID.constEnd())
        return std::nullopt;
    auto it = m_byVer.constFind(*key);
    if (it == m_byVer.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace platform
