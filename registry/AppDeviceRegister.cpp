/*
 * Keeps a device's roster membership on the server in step with the user's choices, through the
 * XMPP client given at construction. When the client refuses a removal and the id passes the
 * device-id check, the id is stored in the user defaults. PendingRemovals reads that list back,
 * filtered by the same check, and SendPendingRemovals retries it after a login. A successful add
 * or removal of the same id drops any waiting entry, so a later retry cannot undo a new follow.
 */
#include "registry/AppDeviceRegister.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/UserDefaults.h"

std::shared_ptr<AppDeviceRegister> AppDeviceRegister::sharedAppDeviceRegister()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<AppDeviceRegister>(
        std::make_shared<AppDeviceRegister>(AppCoreData::sharedAppCoreData()->xmppController()));
    return *instance;
}

AppDeviceRegister::AppDeviceRegister(std::shared_ptr<XmppCommuController> xmpp)
    : QNMultiDelegateObject(QStringLiteral("AppDeviceRegister")), m_xmpp(std::move(xmpp))
{
}

namespace {

void savePendingRemovals(const QStringList& ids)
{
    auto& defaults = platform::UserDefaults::standard();
    // An empty list deletes the key instead of storing an empty array, so PendingRemovals then
    // reads nothing.
    if (ids.isEmpty())
        defaults.removeObjectForKey(QString::fromLatin1(AppDeviceRegister::PendingRemovalsKey));
    else
        defaults.setObject(ids, QString::fromLatin1(AppDeviceRegister::PendingRemovalsKey));
    defaults.synchronize();
}

// Removes the id (any letter case) from the waiting removals; true when it was there.
bool dropPendingRemoval(const QString& deviceID)
{
    QStringList ids = AppDeviceRegister::PendingRemovals();
    const qsizetype before = ids.size();
    // Every entry that differs only in letter case goes, so one call clears duplicates too.
    ids.removeIf([&](const QString& id) { return id.compare(deviceID, Qt::CaseInsensitive) == 0; });
    if (ids.size() == before)
        return false;
    savePendingRemovals(ids);
    return true;
}

bool isFollowed(const QString& deviceID)
{
    const auto user = AppUser::sharedAppUser();
    for (const auto* list : {&user->attentionCleaners(), &user->attentionVentilations()})
        for (const auto& record : *list)
            if (record && record->devID().compare(deviceID, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace

bool AppDeviceRegister::ServerRegistDeviceID(const QString& deviceID)
{
    if (deviceID.isEmpty() || !m_xmpp)
        return false;
    if (!m_xmpp->AddAttentionDeviceID(deviceID))
        return false;
    // A follow that reached the server cancels a waiting removal of the same device, which the
    // next login would otherwise send.
    dropPendingRemoval(deviceID);
    return true;
}

bool AppDeviceRegister::ServerRemoveDeviceID(const QString& deviceID)
{
    if (deviceID.isEmpty() || !m_xmpp)
        return false;
    if (m_xmpp->DeleteAttentionDeviceID(deviceID)) {
        dropPendingRemoval(deviceID);
        return true;
    }
    // Not logged in: the device would stay on the server's roster, followed by nobody's lists.
    if (VextoraSystem::isVextoraPurifyDeviceIDstr(deviceID)) {
        QStringList ids = PendingRemovals();
        // Compared ignoring case, so an id already waiting in other letter case is not added a
        // second time.
        if (!ids.contains(deviceID, Qt::CaseInsensitive)) {
            ids.append(deviceID);
            savePendingRemovals(ids);
        }
    }
    return false;
}

QStringList AppDeviceRegister::PendingRemovals()
{
    const QStringList ids = platform::UserDefaults::standard().stringArrayForKey(QString::fromLatin1(PendingRemovalsKey));
    QStringList valid;
    for (const QString& id : ids)
        if (VextoraSystem::isVextoraPurifyDeviceIDstr(id))
            valid.append(id);
    return valid;
}

int AppDeviceRegister::SendPendingRemovals(const std::shared_ptr<XmppCommuController>& xmpp)
{
    const QStringList ids = PendingRemovals();
    if (ids.isEmpty() || !xmpp)
        return 0;
    QStringList waiting;
    int sent = 0;
    for (const QString& id : ids) {
        // A device followed again is skipped and not put back in waiting, so it leaves the stored
        // list for good.
        if (isFollowed(id))
            continue;
        if (xmpp->DeleteAttentionDeviceID(id))
            ++sent;
        else
            waiting.append(id);
    }
    // Rewrites the list with only the failed sends; when every removal went or was skipped, this
    // clears the key.
    savePendingRemovals(waiting);
    return sent;
}
