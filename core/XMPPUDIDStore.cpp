/*
 * Reads, saves and removes one string under the fixed Key in the standard user defaults. Only
 * saving forces a synchronize, and an empty value is never stored.
 */
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/UserDefaults.h"

using platform::UserDefaults;

QString XMPPUDIDStore::GetLocalXMPPUDID()
{
    return UserDefaults::standard().stringForKey(QString::fromLatin1(Key));
}

void XMPPUDIDStore::SaveUDIDForXMPP(const QString& udid)
{
    if (udid.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(udid, QString::fromLatin1(Key));
    defaults.synchronize();
}

void XMPPUDIDStore::DeleteLocalXMPPUDID()
{
    UserDefaults::standard().removeObjectForKey(QString::fromLatin1(Key));
}
