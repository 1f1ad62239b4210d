/*
 * Holds the user's followed cities, purifiers, ventilation units and saved detectors. Each list
 * lives in an optional member that stays empty until its accessor first reads the user defaults.
 * On that first read, the list's tag counter is reset to its base and each untagged record is
 * numbered. Every add, remove or swap edits the in-memory list in place and then saves it. City
 * and device saves are queued on the main queue, while detector saves and the last serial are
 * written at once. Adds and removes also bind or unbind the item at the notice service.
 */
#include "registry/AppUser.h"

#include "registry/AppCoreData.h"
#include "registry/RemotePushNoticeCommunicatMgr.h"

#include "core/AppGroupDataWormhole.h"
#include "core/NSStringAdditions.h"
#include "weather/VXCityList.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAppUser, "qb.registry.user")

using platform::DispatchQueue;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Numbers the entries that have no tag yet, in list order, from the counter on.
template <class Record>
void numberTags(const QList<std::shared_ptr<Record>>& list, int64_t& counter)
{
    for (const auto& record : list) {
        if (record && record->tag() == 0)
            record->setTag(counter++);
    }
}

const QStringList& deviceClasses()
{
    // The only class the device unarchiver may decode, so an archive naming any other class fails
    // and its element is skipped.
    static const QStringList classes{VXDevID::kClassName};
    return classes;
}

} // namespace

std::shared_ptr<AppUser> AppUser::sharedAppUser()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = [] {
        auto* made = new std::shared_ptr<AppUser>(std::make_shared<AppUser>());
        ConnectedDetectorStore::setShared(*made);
        return made;
    }();
    return *instance;
}

AppUser::AppUser() = default;

AppUser::~AppUser() = default;

// ---- cities ------------------------------------------------------------------------------------

const QList<CityWoeIDPtr>& AppUser::attentionCityids()
{
    // Loads only on first use; later calls return the cached list, so defaults written by others
    // during the run are not seen.
    if (!mAttentionCityID) {
        mAttentionCityID = GetUserCityIDArray();
        m_cityInfoTagIndex = CityTagBase;
        numberTags(*mAttentionCityID, m_cityInfoTagIndex);
    }
    return *mAttentionCityID;
}

QList<CityWoeIDPtr> AppUser::GetUserCityIDArray()
{
    QList<CityWoeIDPtr> list;
    const QVariantList stored = UserDefaults::standard().arrayForKey(key(UserCityDefault));
    for (const QVariant& element : stored) {
        if (element.typeId() != QMetaType::QByteArray) {
            qCWarning(lcAppUser) << "skipped a followed city that is not an archive";
            continue;
        }
        QString error;
        auto city = KeyedUnarchiver::unarchive<CityWoeID>(element.toByteArray(), CityWoeID::archiveClasses(), &error);
        if (!city) {
            qCWarning(lcAppUser) << "skipped a followed city that does not decode:" << error;
            continue;
        }
        // Fields missing from an older archive are filled in from the city database before the
        // city joins the list.
        if (city->zipcode().isNull())
            VXCityList::updateCityWoeID(city);
        if (city->VXCID().isNull())
            VXCityList::updateCityHeWeatherID(city);
        list.append(city);
    }
    return list;
}

void AppUser::SaveUserCityIDArray(const QList<CityWoeIDPtr>& list)
{
    // The records are shared: the archives show them as they are when the save runs.
    DispatchQueue::main()->async([list] {
        QVariantList archives;
        QList<QByteArray> watch;
        for (const auto& city : list) {
            if (!city)
                continue;
            const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(city);
            archives.append(archive);
            watch.append(archive);
        }
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(archives, key(UserCityDefault));
        defaults.synchronize();
        AppGroupDataWormhole::sharedAppGroupDataWormhole()->passWormholeCityIDArray(watch);
    });
}

int64_t AppUser::addAttentionCityID(const CityWoeIDPtr& city)
{
    if (!city)
        return -1;
    attentionCityids();
    QList<CityWoeIDPtr>& list = *mAttentionCityID;
    int64_t index = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Cities match on integer id, so a second add of the same city updates the followed record
        // in place and returns its existing index.
        if (list.at(i) && list.at(i)->integerID() == city->integerID()) {
            list.at(i)->deepCopy(city); // keeps its own tag
            index = i;
            break;
        }
    }
    // Only a city not followed yet takes a fresh tag and asks the registry to load its data; an
    // update of a followed city skips both.
    if (index < 0) {
        city->setTag(m_cityInfoTagIndex++);
        index = list.size();
        list.append(city);
        AppCoreData::sharedAppCoreData()->getVXDCityForNewlyFollowedCity(city);
    }
    // Both the update and the new-city paths save the list and bind the city at the notice
    // service.
    SaveUserCityIDArray(list);
    RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->bindCityOnServer(city);
    return index;
}

int64_t AppUser::removeAttentionCityID(const CityWoeIDPtr& city)
{
    if (!city)
        return -1;
    attentionCityids();
    QList<CityWoeIDPtr>& list = *mAttentionCityID;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->integerID() == city->integerID()) {
            // Only the first match is removed; the index returned is where it stood before
            // removal.
            list.removeAt(i);
            SaveUserCityIDArray(list);
            RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->unbindCityOnServer(city);
            return i;
        }
    }
    return -1;
}

void AppUser::exchangeAttentionCityIDAtIndex(uint64_t a, uint64_t b)
{
    attentionCityids();
    QList<CityWoeIDPtr>& list = *mAttentionCityID;
    const auto count = static_cast<uint64_t>(list.size());
    // Indices are unsigned, so one comparison each also covers values that were negative before
    // the cast. Equal indices pass, leave the order unchanged and still save.
    if (a >= count || b >= count)
        return;
    QList<CityWoeIDPtr> swapped = list;
    swapped.swapItemsAt(static_cast<qsizetype>(a), static_cast<qsizetype>(b));
    list = swapped;
    SaveUserCityIDArray(list);
}

// ---- devices -------------------------------------------------------------------------------

std::optional<AppUser::DeviceList> AppUser::decodeDeviceArray(const QString& storeKey, bool acceptLegacy)
{
    const UserDefaults& defaults = UserDefaults::standard();
    const QVariantList stored = defaults.arrayForKey(storeKey);
    // A missing key and an empty array both give no list, which the accessors turn into an empty
    // one.
    if (stored.isEmpty())
        return std::nullopt;
    DeviceList list;
    // The first element decides the format. An archive list then skips stray non-archive entries,
    // and a first element of any other type gives no list.
    const int firstType = stored.first().typeId();
    if (firstType == QMetaType::QByteArray) {
        for (const QVariant& element : stored) {
            if (element.typeId() != QMetaType::QByteArray) {
                qCWarning(lcAppUser) << "skipped a followed device that is not an archive in" << storeKey;
                continue;
            }
            QString error;
            auto device = KeyedUnarchiver::unarchive<VXDevID>(element.toByteArray(), deviceClasses(), &error);
            if (!device) {
                qCWarning(lcAppUser) << "skipped a followed device that does not decode in" << storeKey << ":" << error;
                continue;
            }
            list.append(device);
        }
        return list;
    }
    // Only the purifier key accepts this legacy id list. Each id becomes a record with its stored
    // name (empty when the name is not text) and no default selection. Its tag stays 0, to be
    // numbered on load.
    if (acceptLegacy && firstType == QMetaType::QString) {
        // The first form of the list: device ids, with the names kept beside them.
        const QVariantMap names = defaults.dictionaryForKey(key(UserDeviceNameDefault));
        for (const QVariant& element : stored) {
            if (element.typeId() != QMetaType::QString)
                continue;
            const QString id = element.toString();
            auto device = std::make_shared<VXDevID>();
            device->setDevID(id);
            const QVariant name = names.value(id);
            device->setDevName(name.typeId() == QMetaType::QString ? name.toString() : QString());
            device->setIsDefaultSelected(false);
            list.append(device);
        }
        return list;
    }
    return std::nullopt;
}

void AppUser::queueDeviceSave(const DeviceList& list, const QString& storeKey, bool toWatch)
{
    DispatchQueue::main()->async([list, storeKey, toWatch] {
        QVariantList archives;
        QList<QByteArray> watch;
        for (const auto& device : list) {
            if (!device)
                continue;
            archives.append(KeyedArchiver::archivedDataWithRootObject(device));
            if (toWatch) {
                // The watch gets a copy with the password cleared, so the followed record itself
                // keeps its password.
                VXDevID forWatch(*device);
                forWatch.setBlePassword(QStringLiteral(""));
                watch.append(KeyedArchiver::archivedDataWithRootObject(&forWatch));
            }
        }
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(archives, storeKey);
        defaults.synchronize();
        if (toWatch)
            AppGroupDataWormhole::sharedAppGroupDataWormhole()->passWormholePurifyDeviceIDArray(watch);
    });
}

const QList<std::shared_ptr<VXDevID>>& AppUser::attentionCleaners()
{
    if (!mAttentionCleaner) {
        // A store that holds nothing usable still yields an empty list, so later adds have
        // somewhere to go and the counter starts at its base.
        mAttentionCleaner = GetCleanersDeviceIDArray().value_or(DeviceList());
        m_purifyInfoTagIndex = PurifyTagBase;
        numberTags(*mAttentionCleaner, m_purifyInfoTagIndex);
    }
    return *mAttentionCleaner;
}

std::optional<QList<std::shared_ptr<VXDevID>>> AppUser::GetCleanersDeviceIDArray()
{
    return decodeDeviceArray(key(UserDeviceDefault), true);
}

void AppUser::SaveCleanerDeviceIDArray(const QList<std::shared_ptr<VXDevID>>& list)
{
    queueDeviceSave(list, key(UserDeviceDefault), true);
}

const QList<std::shared_ptr<VXDevID>>& AppUser::attentionVentilations()
{
    if (!mAttentionVentilation) {
        mAttentionVentilation = GetVentilationDeviceIDArray().value_or(DeviceList());
        m_ventilationInfoTagIndex = VentilationTagBase;
        numberTags(*mAttentionVentilation, m_ventilationInfoTagIndex);
    }
    return *mAttentionVentilation;
}

QList<std::shared_ptr<VXDevID>> AppUser::attentionDevices()
{
    // Concatenation builds a new list on each call, so it does not follow later changes to either
    // list.
    return attentionCleaners() + attentionVentilations();
}

std::optional<QList<std::shared_ptr<VXDevID>>> AppUser::GetVentilationDeviceIDArray()
{
    return decodeDeviceArray(key(UserVentilationDefault), false);
}

void AppUser::SaveVentilationDeviceIDArray(const QList<std::shared_ptr<VXDevID>>& list)
{
    queueDeviceSave(list, key(UserVentilationDefault), false);
}

AppUser::DeviceList& AppUser::deviceList(DeviceKind kind)
{
    // Calling the accessor first makes sure the optional is loaded before it is dereferenced.
    if (kind == DeviceKind::Purifier) {
        attentionCleaners();
        return *mAttentionCleaner;
    }
    attentionVentilations();
    return *mAttentionVentilation;
}

void AppUser::saveDevices(DeviceKind kind)
{
    if (kind == DeviceKind::Purifier)
        SaveCleanerDeviceIDArray(deviceList(kind));
    else
        SaveVentilationDeviceIDArray(deviceList(kind));
}

int64_t AppUser::addDevice(DeviceKind kind, const std::shared_ptr<VXDevID>& device, UpdateScope scope)
{
    if (!device)
        return -1;
    DeviceList& list = deviceList(kind);
    int64_t index = -1;
    // The live device is kept under the id the list holds; an update given the id in other
    // letter case must rename that one, not make a second live object for it.
    std::shared_ptr<VXDevID> liveKey = device;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto& entry = list.at(i);
        // Both ids must be non-null to match, so a record without an id never updates an entry and
        // is appended instead.
        if (entry && !entry->devID().isNull() && !device->devID().isNull()
            && entry->devID().compare(device->devID(), Qt::CaseInsensitive) == 0) {
            liveKey = entry;
            // The name is taken in both scopes. The serial and the id's letter case are kept as
            // the list holds them.
            entry->setDevName(device->devName());
            // A list from another phone knows nothing of this one: the Bluetooth identity seen
            // here, the default selection and the chart choices stay as they are, and so does
            // the Bluetooth password set here when the list carries only the default one (the
            // list of a phone that never set any).
            if (scope == UpdateScope::Whole || device->blePassword() != VXDevID::defaultBlePassword()
                || entry->blePassword().isEmpty())
                entry->setBlePassword(device->blePassword());
            if (scope == UpdateScope::Whole) {
                entry->setDevBleUUID(device->devBleUUID());
                entry->setDevBleName(device->devBleName());
                entry->setIsDefaultSelected(device->isDefaultSelected());
                entry->setAQIListType(device->AQIListType());
                entry->setAQILineType(device->AQILineType());
            }
            index = i;
            // An update saves at once and, unlike a new entry, does not bind the device at the
            // notice service again.
            saveDevices(kind);
            break;
        }
    }
    if (index < 0) {
        // A new entry is a fresh record built from the given one, so the caller's object is never
        // stored in the list. Its tag comes from the counter of its own kind.
        auto added = std::make_shared<VXDevID>();
        added->setDevID(device->devID());
        added->setDevSN(device->devSN());
        added->setDevBleUUID(device->devBleUUID());
        added->setDevBleName(device->devBleName());
        added->setDevName(device->devName());
        added->setBlePassword(device->blePassword());
        int64_t& counter = kind == DeviceKind::Purifier ? m_purifyInfoTagIndex : m_ventilationInfoTagIndex;
        added->setTag(counter++);
        added->setIsDefaultSelected(device->isDefaultSelected());
        added->setAQIListType(device->AQIListType());
        added->setAQILineType(device->AQILineType());
        index = list.size();
        list.append(added);
        saveDevices(kind);
        RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->bindDeviceOnServer(added);
    }
    // liveKey is the list's entry when one matched, so the live device is looked up under the id
    // the list holds and renamed in both paths.
    const auto core = AppCoreData::sharedAppCoreData();
    if (kind == DeviceKind::Purifier) {
        if (const auto live = core->getVXSuperCleanerByDeviceID(liveKey))
            live->setName(device->devName());
    } else {
        if (const auto live = core->getVXAirVentilationByDeviceID(liveKey))
            live->setName(device->devName());
    }
    return index;
}

int64_t AppUser::removeDevice(DeviceKind kind, const QString& deviceID, const QString& sn)
{
    // A null id or serial matches nothing; an empty but non-null one can still match an empty
    // field.
    if (deviceID.isNull() || sn.isNull())
        return -1;
    DeviceList& list = deviceList(kind);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto entry = list.at(i);
        if (entry && isEqualIgnoreCaseToString(entry->devID(), deviceID) && isEqualIgnoreCaseToString(entry->devSN(), sn)) {
            // The unbind is sent before the entry leaves the list; only the first entry matching
            // both id and serial goes.
            RemotePushNoticeCommunicatMgr::sharedRemotePushNoticeCommunicatMgr()->unbindDeviceOnServer(entry);
            list.removeAt(i);
            saveDevices(kind);
            return i;
        }
    }
    return -1;
}

void AppUser::exchangeDevices(DeviceKind kind, uint64_t a, uint64_t b)
{
    DeviceList& list = deviceList(kind);
    const auto count = static_cast<uint64_t>(list.size());
    if (a >= count || b >= count)
        return;
    DeviceList swapped = list;
    swapped.swapItemsAt(static_cast<qsizetype>(a), static_cast<qsizetype>(b));
    list = swapped;
    saveDevices(kind);
}

int64_t AppUser::addAttentionCleanerID(const std::shared_ptr<VXDevID>& device)
{
    return addDevice(DeviceKind::Purifier, device, UpdateScope::Whole);
}

int64_t AppUser::importAttentionCleanerID(const std::shared_ptr<VXDevID>& device)
{
    return addDevice(DeviceKind::Purifier, device, UpdateScope::Imported);
}

int64_t AppUser::removeAttentionCleanerID(const QString& deviceID, const QString& sn)
{
    return removeDevice(DeviceKind::Purifier, deviceID, sn);
}

void AppUser::exchangeAttentionDeviceIDAtIndex(uint64_t a, uint64_t b)
{
    exchangeDevices(DeviceKind::Purifier, a, b);
}

int64_t AppUser::addAttentionVentilationID(const std::shared_ptr<VXDevID>& device)
{
    return addDevice(DeviceKind::Ventilation, device, UpdateScope::Whole);
}

int64_t AppUser::importAttentionVentilationID(const std::shared_ptr<VXDevID>& device)
{
    return addDevice(DeviceKind::Ventilation, device, UpdateScope::Imported);
}

int64_t AppUser::removeAttentionVentilationID(const QString& deviceID, const QString& sn)
{
    return removeDevice(DeviceKind::Ventilation, deviceID, sn);
}

void AppUser::exchangeAttentionVentilationIDAtIndex(uint64_t a, uint64_t b)
{
    exchangeDevices(DeviceKind::Ventilation, a, b);
}

// ---- detectors -----------------------------------------------------------------------------

const QList<VXDustDetectorPtr>& AppUser::attentionDetector()
{
    if (!mAttentionDetector) {
        mAttentionDetector = GetSavedDustDetectorArray();
        m_detectorInfoTagIndex = DetectorTagBase;
        numberTags(*mAttentionDetector, m_detectorInfoTagIndex);
    }
    return *mAttentionDetector;
}

QList<VXDustDetectorPtr> AppUser::GetSavedDustDetectorArray() const
{
    QList<VXDustDetectorPtr> list;
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(key(ConnectedDetectorList));
    // A map iterates in the order of its keys: a stable order from launch to launch.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QByteArray)
            continue;
        QString error;
        auto info = KeyedUnarchiver::unarchive<::SaveDetectorInfo>(it.value().toByteArray(),
                                                                   {::SaveDetectorInfo::kClassName}, &error);
        if (!info) {
            qCWarning(lcAppUser) << "skipped a saved detector that does not decode:" << error;
            continue;
        }
        // Loaded detectors then get tags from 30000 in this serial order in attentionDetector.
        list.append(VXDustDetector::initDetectorWithSavedInfo(info));
    }
    return list;
}

std::shared_ptr<::SaveDetectorInfo> AppUser::GetSavedDetectorWithSN(const QString& sn)
{
    // A serial with no stored record gives a value that is not a byte array, so it also returns
    // null.
    if (sn.isNull())
        return nullptr;
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(key(ConnectedDetectorList));
    const QVariant data = stored.value(sn);
    if (data.typeId() != QMetaType::QByteArray)
        return nullptr;
    return KeyedUnarchiver::unarchive<::SaveDetectorInfo>(data.toByteArray(), {::SaveDetectorInfo::kClassName});
}

void AppUser::SaveDetectorInfo(const std::shared_ptr<::SaveDetectorInfo>& info, const QString& sn)
{
    if (!info || sn.isNull())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    // Read, insert and write back: a record already stored under the same serial is replaced, and
    // the others stay.
    QVariantMap stored = defaults.dictionaryForKey(key(ConnectedDetectorList));
    stored.insert(sn, KeyedArchiver::archivedDataWithRootObject(info));
    defaults.setObject(stored, key(ConnectedDetectorList));
    defaults.synchronize();
}

void AppUser::SaveDetectorArray(const QList<VXDustDetectorPtr>& detectors)
{
    // Starts from an empty map, so records of detectors not in the list are deleted. Of two
    // detectors with one serial, the later one's record is kept.
    QVariantMap stored;
    for (const auto& detector : detectors) {
        // A detector without a serial cannot be keyed and is not stored.
        if (!detector || detector->SNString().isNull())
            continue;
        stored.insert(detector->SNString(), KeyedArchiver::archivedDataWithRootObject(detector->getSaveInfo()));
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(stored, key(ConnectedDetectorList));
    defaults.synchronize();
}

QString AppUser::GetLastConnectedDetectorSN() const
{
    return UserDefaults::standard().stringForKey(key(LastConnectedDDSN));
}

void AppUser::SaveSNForLastConnectedDDSN(const QString& sn)
{
    // Only a null text is ignored; an empty string is stored and read back as empty, not null.
    if (sn.isNull())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(sn, key(LastConnectedDDSN));
    defaults.synchronize();
}
