#pragma once
// The local notice store: every notice received, from the notice service's list or from a
// push notification, kept across launches under the user-defaults key
// "RMSG_LocalSavedMessageDic" (notice id -> keyed archive of the RemoteMessage) so that the
// inbox, the unread count on the badge and the read marks survive restarts. A notice is kept
// for seven days after its publish date; expiry is applied when the store is loaded (once per
// launch), and an expired notice that was never read is reported read to the notice service.
// Read marks are sticky: a notice stored as read stays read when it arrives again unread.
// A notice the user deleted stays deleted: its id is kept under "RMSG_DeletedMessageIDs"
// and the same notice arriving again (from the service's list or a push) is not stored,
// until a list from the service no longer names it. Stores without that key load as before.
//
// One process-wide instance; main thread.

#include "registry/RemoteMessage.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class RemoteMessageMgr {
public:
    static constexpr const char* LocalSavedMessageDicKey = "RMSG_LocalSavedMessageDic";
    static constexpr const char* DeletedMessageIDsKey = "RMSG_DeletedMessageIDs";
    static constexpr int64_t OverdueSeconds = 604800; // seven days

    static std::shared_ptr<RemoteMessageMgr> sharedRemoteMessageMgr();

    RemoteMessageMgr();

    // Every stored notice by id; loads the store on first use.
    const QHash<QString, RemoteMessagePtr>& savedMessages();
    // Loads the store unless it is loaded (expired notices dropped, see above).
    void loadSavedLocalMessagesDic();
    // Writes the whole store and synchronises the defaults; nothing while nothing is loaded.
    void saveLocalMessageDic();

    // Adds or replaces the notice under its id and writes the store; a stored copy that was
    // read makes the new one read. None, a notice without id, or one the user deleted, does
    // nothing.
    void saveOneRemoteMessageToLocal(const RemoteMessagePtr& message);
    // The stored notice with the id, or none.
    RemoteMessagePtr readOneRemoteMessageWithID(const QString& messageID);
    // Removes the notice (reported read to the service first when it was unread) and keeps it
    // from coming back.
    void deleteOneRemoteMessageFromLocal(const RemoteMessagePtr& message);
    // Whether the user deleted the notice with this id, and it is not forgotten yet.
    bool isDeletedMessageID(const QString& messageID);
    // The service's whole list names these ids: the deleted ones it no longer names cannot
    // come back from it, and are forgotten.
    void forgetDeletedMessagesNotListed(const QSet<QString>& listedIDs);
    uint64_t numberOfMessagesNotRead();
    // Marks the stored notice with the same id read and writes the store; with feedbackServer
    // also reports it read to the service. Nothing when no such notice is stored.
    void markReadflagForNotice(const RemoteMessagePtr& message, bool feedbackServer);
    // A publish date more than seven days before now; NO without a date.
    static bool isMessageOverdue(const RemoteMessagePtr& message);

    const std::optional<QHash<QString, RemoteMessagePtr>>& localSavedMessageDic() const { return m_localSavedMessageDic; }
    void setLocalSavedMessageDic(const std::optional<QHash<QString, RemoteMessagePtr>>& dic) { m_localSavedMessageDic = dic; }

private:
    void loadDeletedMessageIDs();
    void saveDeletedMessageIDs();

    std::optional<QHash<QString, RemoteMessagePtr>> m_localSavedMessageDic;
    std::optional<QSet<QString>> m_deletedMessageIDs;
};
