/*
 * Keeps the notice store in two caches, each loaded from user defaults on first use and written
 * back whole after each change: the id-to-notice hash and the set of deleted ids. Saving, reading,
 * marking and deleting all go through the hash. Deleting also records the id, so
 * saveOneRemoteMessageToLocal refuses it later, and a full notice list from the service trims that
 * set through forgetDeletedMessagesNotListed. Unread notices that expire at load or are deleted
 * are reported read through RemotePushNoticeCommunicatMgr.
 */
#include "registry/RemoteMessageMgr.h"

#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcRemoteMessage, "qb.registry.notices")

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;

std::shared_ptr<RemoteMessageMgr> RemoteMessageMgr::sharedRemoteMessageMgr()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<RemoteMessageMgr>(std::make_shared<RemoteMessageMgr>());
    return *instance;
}

RemoteMessageMgr::RemoteMessageMgr() = default;

const QHash<QString, RemoteMessagePtr>& RemoteMessageMgr::savedMessages()
{
    // Loading first is what lets the dereference below assume the optional holds a value.
    loadSavedLocalMessagesDic();
    return *m_localSavedMessageDic;
}

void RemoteMessageMgr::loadSavedLocalMessagesDic()
{
    // The optional, not emptiness, marks a load: an empty store stays loaded and is not read
    // again, and a hash set through setLocalSavedMessageDic is never replaced by the stored one.
    if (m_localSavedMessageDic)
        return;
    // Emplaced before the loop, so the store counts as loaded even when every stored entry is
    // skipped.
    m_localSavedMessageDic.emplace();
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(QString::fromLatin1(LocalSavedMessageDicKey));
    QList<RemoteMessagePtr> expiredUnread;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        // A value that is not a byte array is skipped silently; only undecodable archives are
        // logged.
        if (it.value().typeId() != QMetaType::QByteArray)
            continue;
        QString error;
        auto message = KeyedUnarchiver::unarchive<RemoteMessage>(it.value().toByteArray(), {RemoteMessage::kClassName}, &error);
        if (!message) {
            qCWarning(lcRemoteMessage) << "skipped a stored notice that does not decode:" << error;
            continue;
        }
        // Example: a notice published eight days ago is overdue, so it is left out of the hash
        // and, if unread, reported read. It stays in user defaults until the next
        // saveLocalMessageDic writes the whole hash.
        if (!isMessageOverdue(message)) {
            m_localSavedMessageDic->insert(it.key(), message);
        } else if (!message->hasBeenRead()) {
            expiredUnread.append(message);
        }
    }
    // Reported after the store exists: the client may look at it.
    for (const auto& message : expiredUnread)
        RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->markReadflagForNotice(message);
}

void RemoteMessageMgr::saveLocalMessageDic()
{
    // Without this guard, writing before a load would replace the stored notices with an empty
    // map.
    if (!m_localSavedMessageDic)
        return;
    QVariantMap stored;
    for (auto it = m_localSavedMessageDic->constBegin(); it != m_localSavedMessageDic->constEnd(); ++it) {
        // Null entries, possible through setLocalSavedMessageDic, are left out rather than
        // archived.
        if (it.value())
            stored.insert(it.key(), KeyedArchiver::archivedDataWithRootObject(it.value()));
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(stored, QString::fromLatin1(LocalSavedMessageDicKey));
    defaults.synchronize();
}

void RemoteMessageMgr::saveOneRemoteMessageToLocal(const RemoteMessagePtr& message)
{
    // A null id is refused, but an empty non-null id is accepted as a key. Deleted ids are refused
    // before the store is even loaded.
    if (!message || message->MID().isNull() || isDeletedMessageID(message->MID()))
        return;
    loadSavedLocalMessagesDic();
    const RemoteMessagePtr stored = m_localSavedMessageDic->value(message->MID());
    // Read marks only move forward: stored read plus incoming unread gives read, and an incoming
    // read notice stays read either way.
    if (stored && stored->hasBeenRead())
        message->setHasBeenRead(true);
    // The incoming object replaces the stored one, so holders of the old pointer no longer see
    // later changes to the store.
    m_localSavedMessageDic->insert(message->MID(), message);
    saveLocalMessageDic();
}

RemoteMessagePtr RemoteMessageMgr::readOneRemoteMessageWithID(const QString& messageID)
{
    if (messageID.isNull())
        return nullptr;
    return savedMessages().value(messageID);
}

void RemoteMessageMgr::deleteOneRemoteMessageFromLocal(const RemoteMessagePtr& message)
{
    if (!message || message->MID().isNull())
        return;
    loadSavedLocalMessagesDic();
    // Only the service hears of the read; the local flag is left alone because the notice is
    // removed next.
    if (!message->hasBeenRead())
        RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->markReadflagForNotice(message);
    m_localSavedMessageDic->remove(message->MID());
    loadDeletedMessageIDs();
    // Recorded so the same id from a later list or push is not stored again.
    m_deletedMessageIDs->insert(message->MID());
    saveDeletedMessageIDs();
    // saveDeletedMessageIDs does not synchronise; the synchronise inside saveLocalMessageDic
    // covers both writes.
    saveLocalMessageDic();
}

bool RemoteMessageMgr::isDeletedMessageID(const QString& messageID)
{
    loadDeletedMessageIDs();
    return m_deletedMessageIDs->contains(messageID);
}

void RemoteMessageMgr::forgetDeletedMessagesNotListed(const QSet<QString>& listedIDs)
{
    loadDeletedMessageIDs();
    const qsizetype before = m_deletedMessageIDs->size();
    // Example: deleted {"5","9"} and listed {"9","12"} leave {"9"}; "5" is forgotten and would be
    // stored again if it arrived.
    m_deletedMessageIDs->intersect(listedIDs);
    // Writes only on a change, and synchronises itself because saveDeletedMessageIDs does not.
    if (m_deletedMessageIDs->size() != before) {
        saveDeletedMessageIDs();
        UserDefaults::standard().synchronize();
    }
}

void RemoteMessageMgr::loadDeletedMessageIDs()
{
    if (m_deletedMessageIDs)
        return;
    m_deletedMessageIDs.emplace();
    // Ids only: a value of another kind (or none, in stores from before deletions were kept)
    // reads as no deletion.
    for (const QVariant& id : UserDefaults::standard().arrayForKey(QString::fromLatin1(DeletedMessageIDsKey)))
        if (id.typeId() == QMetaType::QString)
            m_deletedMessageIDs->insert(id.toString());
}

void RemoteMessageMgr::saveDeletedMessageIDs()
{
    // Sorted so the same set always gives the same stored array, whatever the hash order.
    QStringList ids(m_deletedMessageIDs->constBegin(), m_deletedMessageIDs->constEnd());
    ids.sort();
    UserDefaults& defaults = UserDefaults::standard();
    // An empty set removes the key instead of storing an empty array; loading reads both as no
    // deletion.
    if (ids.isEmpty())
        defaults.removeObjectForKey(QString::fromLatin1(DeletedMessageIDsKey));
    else
        defaults.setObject(QVariantList(ids.constBegin(), ids.constEnd()), QString::fromLatin1(DeletedMessageIDsKey));
}

uint64_t RemoteMessageMgr::numberOfMessagesNotRead()
{
    uint64_t count = 0;
    // savedMessages loads first, so expired notices are already gone from the count.
    for (const auto& message : savedMessages()) {
        if (message && !message->hasBeenRead())
            ++count;
    }
    return count;
}

void RemoteMessageMgr::markReadflagForNotice(const RemoteMessagePtr& message, bool feedbackServer)
{
    if (!message || message->MID().isNull())
        return;
    // Looks up by id and changes the stored object, so the argument's own flag stays as it was
    // when it is a different object.
    const RemoteMessagePtr stored = savedMessages().value(message->MID());
    if (!stored)
        return;
    stored->setHasBeenRead(true);
    saveLocalMessageDic();
    // The local mark is written even when the service is not told.
    if (feedbackServer)
        RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->markReadflagForNotice(stored);
}

bool RemoteMessageMgr::isMessageOverdue(const RemoteMessagePtr& message)
{
    if (!message || !message->PublishDate().isValid())
        return false;
    // Strictly greater: a notice exactly 604800000 ms old is still kept, and a publish date in the
    // future gives a negative span and never expires.
    return message->PublishDate().msecsTo(platform::Clock::now()) > OverdueSeconds * 1000;
}
