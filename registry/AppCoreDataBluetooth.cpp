// The registry's Bluetooth operations: the central it owns, the nearby list, the lookups that
// find a followed device's link and the state re-broadcast.
#include "registry/AppCoreData.h"

#include "registry/AppUser.h"

#include "ble/bleRemoteDetectorDevice.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "core/NSStringAdditions.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXProductsList.h"

#include "platform/bluetooth/BlePeripheral.h"

using platform::BlePeripheralState;

namespace {

// Requires a non-null link. Returns false when the link has no active peripheral, so a link
// without a peripheral is neither disconnected here nor connected in isConnected below.
bool isDisconnected(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    const auto& peripheral = link->activePeripheral();
    return peripheral && peripheral->state() == BlePeripheralState::Disconnected;
}

bool isConnected(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    const auto& peripheral = link->activePeripheral();
    return peripheral && peripheral->state() == BlePeripheralState::Connected;
}

// The identity of the link's device object, or none.
std::shared_ptr<VXDevID> linkIdentity(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    // Tolerates a null link, unlike the two state helpers above; the result is null when either
    // the link or its device object is missing.
    const auto& device = link ? link->remoteVirtualDev() : nullptr;
    return device ? device->DeviceID() : nullptr;
}

// A null error pointer is allowed and makes this a no-op, so callers may pass no error slot at
// all.
void setError(AppCoreData::BleLookupError* error, int32_t code)
{
    if (error) {
        error->domain = QString::fromLatin1(AppCoreData::BleLookupErrorDomain);
        error->code = code;
    }
}

} // namespace

// ---- the central ----------------------------------------------------------------------------------

void AppCoreData::replaceCentral(bool showAlert, bool scanNow)
{
    // The old central is copied out first so it stays alive while its link lists are emptied and
    // its delegate detached. Only then is the member dropped and the powered-on flag lowered.
    if (const auto old = m_vxBleCentral) {
        old->setBleRemoteDeviceArray({});
        old->setBleRemoteDetectorDeviceArray({});
        old->setDelegate({});
        m_vxBleCentral.reset();
        BlePoweredOnFlag = false;
    }
    auto central = VXBleCentralManager::initWithPowerAlert(showAlert);
    // The delegate is a weak reference to this registry, which only works when the registry itself
    // is owned by a std::shared_ptr; otherwise weak_from_this yields an empty pointer.
    central->setDelegate(weak_from_this());
    m_vxBleCentral = central;
    if (scanNow)
        central->startScanning();
}

void AppCoreData::OpenBluetoothManagerWithAlert(bool showAlert)
{
    // The flag is raised only when a central already existed before this call, and that existing
    // central is then replaced like any other.
    if (m_vxBleCentral)
        BleSupportedFlag = true;
    replaceCentral(showAlert, false);
}

void AppCoreData::CloseBluetoothManager()
{
    // Moving out of the member leaves m_vxBleCentral empty. Unlike replaceCentral, this detaches
    // only the delegate and does not empty the old central's link lists.
    if (const auto old = std::move(m_vxBleCentral)) {
        old->setDelegate({});
        BlePoweredOnFlag = false;
    }
}

void AppCoreData::clearAndReScannerBLEWithAlert(bool showAlert)
{
    // Unlike OpenBluetoothManagerWithAlert, the new central starts scanning at once.
    replaceCentral(showAlert, true);
}

void AppCoreData::rescan()
{
    if (m_vxBleCentral)
        m_vxBleCentral->resetScanning();
}

void AppCoreData::connectIfDisconnected(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    if (link && m_vxBleCentral && isDisconnected(link))
        m_vxBleCentral->connectPeripheral(link->activePeripheral());
}

// Fans the central's state change out to every registered listener through the multi-delegate.
void AppCoreData::VXBleCentralStateChange()
{
    multiDelegate()->invoke(&AppCoreDataBleCentralStateListener::OnVXBleCentralManagerStateChanged);
}

// ---- saved identities -------------------------------------------------------------------------------

void AppCoreData::copySavedIdentity(const std::shared_ptr<bleRemoteVirtualDevice>& link,
                                    const std::shared_ptr<VXDevID>& saved, const QString& savedBleUUID)
{
    const auto identity = linkIdentity(link);
    // Does nothing when the link has no device object or there is no saved entry. A non-null
    // identity also guarantees the link is non-null for the password call below.
    if (!identity || !saved)
        return;
    identity->setDevID(saved->devID());
    identity->setDevSN(saved->devSN());
    identity->setDevName(saved->devName());
    // The link confirms a saved password only with the peripheral it was saved for, so it is
    // handed over with the identifier it was saved with. Refused (another peripheral), it
    // still goes into the identity, unsent: an identity change written back to the user's
    // list must not replace the user's password with the default.
    if (!link->setSavedBlePassword(saved->blePassword(), savedBleUUID))
        identity->setBlePassword(saved->blePassword());
}

std::shared_ptr<VXDevID> AppCoreData::savedDeviceWithBleUUID(const QString& bleUUID)
{
    const auto user = AppUser::sharedAppUser();
    // Cleaners are searched before ventilation units, and the first case-insensitive identifier
    // match wins; null entries are skipped.
    for (const auto& record : user->attentionCleaners()) {
        if (record && isEqualIgnoreCaseToString(record->devBleUUID(), bleUUID))
            return record;
    }
    for (const auto& record : user->attentionVentilations()) {
        if (record && isEqualIgnoreCaseToString(record->devBleUUID(), bleUUID))
            return record;
    }
    return nullptr;
}

int64_t AppCoreData::updateBleDeviceInfoFromLocalSavedDevice(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    // Returns 1 when there is no link or no saved entry for its identifier, and 0 once the saved
    // identity has been copied in.
    if (!link)
        return 1;
    const auto saved = savedDeviceWithBleUUID(link->uuidString());
    if (!saved)
        return 1;
    // The entry was found by this same identifier, so the password is offered for the peripheral
    // it was saved with.
    copySavedIdentity(link, saved, saved->devBleUUID());
    return 0;
}

// ---- listing and finding ----------------------------------------------------------------------------

QList<VXDeviceListNode> AppCoreData::getVXBleDeviceListArray()
{
    QList<VXDeviceListNode> nodes;
    if (!m_vxBleCentral)
        return nodes;
    // Each listed link is first refreshed from the saved entries, so the node's device name comes
    // from the user's list when one matches.
    const auto links = m_vxBleCentral->bleRemoteDeviceArray();
    for (const auto& link : links) {
        if (!link)
            continue;
        VXDeviceListNode node;
        node.setBluetoothName(link->nameString());
        node.setDeviceBleSN(link->uuidString());
        node.setIsConnected(link->currentPeripheralState() == 3);
        updateBleDeviceInfoFromLocalSavedDevice(link);
        if (const auto identity = linkIdentity(link))
            node.setDeviceName(identity->devName());
        nodes.append(node);
    }
    return nodes;
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::linkWithUUID(const QString& bleSN) const
{
    if (!m_vxBleCentral)
        return nullptr;
    for (const auto& link : m_vxBleCentral->bleRemoteDeviceArray()) {
        if (link && isEqualIgnoreCaseToString(link->uuidString(), bleSN))
            return link;
    }
    return nullptr;
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::getAndConnectBleDeviceAtIndex(int64_t index)
{
    if (!m_vxBleCentral)
        return nullptr;
    const auto links = m_vxBleCentral->bleRemoteDeviceArray();
    // An out-of-range index, including a negative one, returns null without touching the central.
    if (index < 0 || index >= links.size())
        return nullptr;
    const auto link = links.at(index);
    if (!link)
        return nullptr;
    updateBleDeviceInfoFromLocalSavedDevice(link);
    if (isDisconnected(link)) {
        m_vxBleCentral->connectPeripheral(link->activePeripheral());
        // The identifier is recorded as last connected only when a connect request was actually
        // issued.
        AppUser::sharedAppUser()->SaveSNForLastConnectedDDSN(link->uuidString());
    }
    return link;
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::getAndConnectBleDeviceWithBleSN(const QString& bleSN)
{
    const auto link = linkWithUUID(bleSN);
    if (!link) {
        // A miss starts a fresh scan but still returns null at once, so the caller has to ask
        // again after the scan has found the device.
        rescan();
        return nullptr;
    }
    updateBleDeviceInfoFromLocalSavedDevice(link);
    connectIfDisconnected(link);
    return link;
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::getBleDeviceWithBleSN(const QString& bleSN)
{
    const auto link = linkWithUUID(bleSN);
    if (!link) {
        rescan();
        return nullptr;
    }
    updateBleDeviceInfoFromLocalSavedDevice(link);
    return link;
}

void AppCoreData::ConnectRemoteBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& link)
{
    connectIfDisconnected(link);
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::getAndConnectBleDeviceWithBleName(const QString& bleName)
{
    std::shared_ptr<bleRemoteVirtualDevice> link;
    if (m_vxBleCentral) {
        for (const auto& candidate : m_vxBleCentral->bleRemoteDeviceArray()) {
            // The first link whose advertised name matches case-insensitively is taken, even if
            // later links share that name.
            if (candidate && isEqualIgnoreCaseToString(candidate->nameString(), bleName)) {
                link = candidate;
                break;
            }
        }
    }
    if (!link) {
        rescan();
        return nullptr;
    }
    const auto user = AppUser::sharedAppUser();
    const auto products = VXProductsList::sharedVXProductsList();
    const auto guess = [&](const QList<std::shared_ptr<VXDevID>>& list) -> std::shared_ptr<VXDevID> {
        for (const auto& record : list) {
            // Each saved serial is checked against the advertised name through the products list.
            // The first matching entry wins, with cleaners checked before ventilation units.
            if (record && products->guessIsSameDeviceAboutDeviceSN(record->devSN(), link->nameString()))
                return record;
        }
        return nullptr;
    };
    std::shared_ptr<VXDevID> saved = guess(user->attentionCleaners());
    // Records which list supplied the match, so the right change notification is chosen below.
    const bool isPurifier = saved != nullptr;
    if (!saved)
        saved = guess(user->attentionVentilations());
    if (saved) {
        // The password was saved with the identifier the entry had before this lookup; only
        // a link on that very peripheral may confirm it.
        const QString savedBleUUID = saved->devBleUUID();
        copySavedIdentity(link, saved, savedBleUUID);
        // The entry learns the link's identifier only after the password was offered under the old
        // one.
        saved->setDevBleUUID(link->uuidString());
        const auto& device = link->remoteVirtualDev();
        if (isPurifier) {
            // If the device object is not of the type implied by the list, no change notification
            // is sent, but the link is still connected.
            if (auto purifier = std::dynamic_pointer_cast<VXSuperCleaner>(device))
                CleanerIDInfoChange(purifier);
        } else if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device)) {
            VentilationerIDInfoChange(unit);
        }
    }
    connectIfDisconnected(link);
    return link;
}

std::shared_ptr<bleRemoteVirtualDevice> AppCoreData::getAndConnectBLEDeviceID(const std::shared_ptr<VXDevID>& record,
                                                                               BleLookupError* error)
{
    // Not-found is preset, so every early return below reports it unless a later branch overwrites
    // it. A record with neither identifier nor serial returns here.
    setError(error, BleLookupNotFound);
    if (!record || (record->devBleUUID().isEmpty() && record->devSN().isEmpty()))
        return nullptr;
    const QList<std::shared_ptr<bleRemoteVirtualDevice>> links =
        m_vxBleCentral ? m_vxBleCentral->bleRemoteDeviceArray() : QList<std::shared_ptr<bleRemoteVirtualDevice>>();

    // A link found under the record's identifier takes the saved entry of that identifier.
    const auto takeSavedByUUID = [&](const std::shared_ptr<bleRemoteVirtualDevice>& link) {
        // The caller's record also takes the saved serial and name. Whether or not an entry
        // matched, the link is connected and the lookup reported as found.
        if (const auto saved = savedDeviceWithBleUUID(link->uuidString())) {
            copySavedIdentity(link, saved, saved->devBleUUID());
            record->setDevSN(saved->devSN());
            record->setDevName(saved->devName());
        }
        connectIfDisconnected(link);
        setError(error, BleLookupFound);
        return link;
    };

    const bool hasUUID = !record->devBleUUID().isEmpty();
    const bool hasSN = !record->devSN().isEmpty();
    // With an identifier but no serial there is no expected name to check, so the identifier
    // lookup alone decides.
    if (hasUUID && !hasSN) {
        if (const auto link = linkWithUUID(record->devBleUUID()))
            return takeSavedByUUID(link);
        rescan();
        return nullptr;
    }

    // The advertised name the record's serial should produce is used to confirm or find the link
    // in all the remaining cases.
    const QString expectedName = VXProductsList::sharedVXProductsList()->bleNameOfVXDeviceWithSN(record->devSN());
    if (hasUUID) {
        if (const auto link = linkWithUUID(record->devBleUUID())) {
            // Example: the record holds identifier A and serial S. If the link under A advertises
            // S's name, it is taken; if it advertises another name, identifier A is reported as
            // reused and nothing is connected.
            if (isEqualIgnoreCaseToString(link->nameString(), expectedName))
                return takeSavedByUUID(link);
            setError(error, BleLookupIdentifierReused);
            return nullptr;
        }
        // The identifier is not listed, but S's name is seen on some link. That is reported as
        // moved without connecting, leaving the choice to the caller.
        for (const auto& link : links) {
            if (link && isEqualIgnoreCaseToString(link->nameString(), expectedName)) {
                setError(error, BleLookupNameMoved);
                return nullptr;
            }
        }
        rescan();
        return nullptr;
    }

    // Only the serial: the link advertising the name the serial gives.
    std::shared_ptr<bleRemoteVirtualDevice> found;
    for (const auto& link : links) {
        if (link && isEqualIgnoreCaseToString(link->nameString(), expectedName)) {
            found = link;
            break;
        }
    }
    if (!found) {
        rescan();
        return nullptr;
    }
    const auto identity = linkIdentity(found);
    // The identifier stored in the link's device object is preferred over the link's own
    // identifier string.
    const QString linkUUID = identity ? identity->devBleUUID() : found->uuidString();
    const auto user = AppUser::sharedAppUser();
    std::shared_ptr<VXDevID> saved;
    // The saved entry is matched by serial rather than identifier, and cleaners are searched
    // first.
    for (const auto& list : {user->attentionCleaners(), user->attentionVentilations()}) {
        for (const auto& entry : list) {
            if (entry && isEqualIgnoreCaseToString(entry->devSN(), record->devSN())) {
                saved = entry;
                break;
            }
        }
        if (saved)
            break;
    }
    if (saved) {
        // Remember the identifier the entry's password was saved with before learning the
        // new one: a password moves to a new peripheral only when the device confirms it.
        const QString savedBleUUID = saved->devBleUUID();
        saved->setDevBleUUID(linkUUID);
        saved->setDevBleName(found->nameString());
        copySavedIdentity(found, saved, savedBleUUID);
    }
    // The caller's record takes the found identifier and name even when no saved entry matched.
    record->setDevBleUUID(linkUUID);
    record->setDevBleName(found->nameString());
    connectIfDisconnected(found);
    setError(error, BleLookupFound);
    return found;
}

// ---- disconnecting ------------------------------------------------------------------------------------

void AppCoreData::DisconnectPurifyBleWithBleSN(const QString& bleSN)
{
    const auto link = linkWithUUID(bleSN);
    if (!link)
        return;
    if (isConnected(link)) {
        if (const auto& commands = link->BleCommuCtrl())
            commands->CleanAllTaskWaitTobeDone();
        // The central is non-null here, because linkWithUUID returns null without one.
        m_vxBleCentral->disconnectPeripheral(link->activePeripheral());
    } else {
        // A link that is not connected causes the whole central to be rebuilt and rescanned, with
        // no power alert.
        clearAndReScannerBLEWithAlert(false);
    }
}

// ---- dust-detector links ---------------------------------------------------------------------------

std::shared_ptr<bleRemoteDetectorDevice> AppCoreData::getAndConnectDetectorOfIndex(int64_t index)
{
    if (!m_vxBleCentral)
        return nullptr;
    const auto links = m_vxBleCentral->bleRemoteDetectorDeviceArray();
    // Null entries and out-of-range indexes, including negative ones, both return null.
    if (index < 0 || index >= links.size() || !links.at(index))
        return nullptr;
    const auto link = links.at(index);
    const auto& peripheral = link->activePeripheral();
    if (peripheral && peripheral->state() == BlePeripheralState::Disconnected) {
        // The link's connect state is set before the connect request; the detector's serial is
        // recorded on every successful lookup, whether or not a connect was issued.
        link->setConnectState(1);
        m_vxBleCentral->connectPeripheral(peripheral);
        AppUser::sharedAppUser()->SaveSNForLastConnectedDDSN(link->uuidString());
    }
    AddDetectorSN(link->uuidString(), link->nameString());
    return link;
}

std::shared_ptr<bleRemoteDetectorDevice> AppCoreData::getAndConnectDetectorWithBleSN(const QString& bleSN)
{
    if (!m_vxBleCentral)
        return nullptr;
    for (const auto& link : m_vxBleCentral->bleRemoteDetectorDeviceArray()) {
        if (!link || !isEqualIgnoreCaseToString(link->uuidString(), bleSN))
            continue;
        const auto& peripheral = link->activePeripheral();
        if (peripheral && peripheral->state() == BlePeripheralState::Disconnected) {
            link->setConnectState(1);
            m_vxBleCentral->connectPeripheral(peripheral);
            AppUser::sharedAppUser()->SaveSNForLastConnectedDDSN(link->uuidString());
        }
        return link;
    }
    return nullptr;
}

void AppCoreData::DisconnectDetectorBleWithBleSN(const QString& bleSN)
{
    if (!m_vxBleCentral)
        return;
    // There is no break, so every link matching the identifier that is connected gets
    // disconnected.
    for (const auto& link : m_vxBleCentral->bleRemoteDetectorDeviceArray()) {
        if (!link || !isEqualIgnoreCaseToString(link->uuidString(), bleSN))
            continue;
        const auto& peripheral = link->activePeripheral();
        if (peripheral && peripheral->state() == BlePeripheralState::Connected) {
            m_vxBleCentral->disconnectPeripheral(peripheral);
            link->setConnectState(0);
            // The stored last-connected value is overwritten with an empty string only when a
            // disconnect was actually issued.
            AppUser::sharedAppUser()->SaveSNForLastConnectedDDSN(QStringLiteral(""));
        }
    }
}

std::shared_ptr<bleRemoteDetectorDevice> AppCoreData::bleWithSN(const QString& sn) const
{
    // Only a null string is rejected up front; an empty but non-null string still goes through the
    // search.
    if (sn.isNull() || !m_vxBleCentral)
        return nullptr;
    for (const auto& link : m_vxBleCentral->bleRemoteDetectorDeviceArray()) {
        if (link && isEqualIgnoreCaseToString(link->uuidString(), sn))
            return link;
    }
    return nullptr;
}

void AppCoreData::updateVXDetectorInfoByBLEManager(const std::shared_ptr<VXBleCentralManager>&)
{
    // Each tracked detector is matched to a detector link by its serial string, compared
    // case-insensitively with the link identifier. Detectors without a link are left unchanged.
    for (const auto& detector : m_VXDetectorArray) {
        if (!detector)
            continue;
        if (const auto link = bleWithSN(detector->SNString()))
            updateInfoFormSourceVXdetector(link->CurrentDetector(), detector);
    }
}
