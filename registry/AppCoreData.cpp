/*
 * Keeps the app's live objects for the user's followed cities, purifiers and ventilation units,
 * each map keyed by city id or device id, and links them to the XMPP controller. The shared
 * instance is made once; init() then fills the maps from the user's followed lists and connects
 * XMPP. Lookups create and cache a live object on first use. Device callbacks come back through
 * the info-delegate methods and are sent by type range to the listeners. Hardware version records
 * sit in two lazily loaded maps stored in user defaults. After a new XMPP account is registered, a
 * stored step re-adds the followed devices to the roster, one per timer tick, and resumes across
 * logins and restarts.
 */
#include "registry/AppCoreData.h"

#include "registry/AppDeviceRegister.h"
#include "registry/AppUser.h"
#include "registry/RemoteMessageMgr.h"

#include "core/AppGroupDataWormhole.h"
#include "core/NSStringAdditions.h"
#include "core/QNTimer.h"
#include "core/XMPPUDIDStore.h"
#include "DeviceModule/PurifyRealtimeInfo.h"
#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "weather/AppCache.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ApplicationBadge.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <mutex>

Q_LOGGING_CATEGORY(lcAppCoreData, "qb.registry.core")

using platform::DispatchQueue;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;

namespace {

// Purifier type numbers run from 1001 to 1098 inclusive, ventilation ones from 1201 to 1298. Any
// other type is sent to neither path.
bool isPurifierType(int64_t type)
{
    return type >= 1001 && type <= 1098;
}

bool isVentilationType(int64_t type)
{
    return type >= 1201 && type <= 1298;
}

// Both are function-local statics made on first use. The mutex guards every read and every
// replacement of the provider.
std::mutex& providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<int64_t()>& feedbackProvider()
{
    static std::function<int64_t()> provider;
    return provider;
}

// Reads a map of archived records from user defaults. An entry that is not a byte array, or does
// not unarchive as Record, is skipped and logged, so one bad entry does not lose the rest.
template <class Record>
QHash<QString, std::shared_ptr<Record>> loadVersionDic(const QString& key)
{
    QHash<QString, std::shared_ptr<Record>> dic;
    const QVariantMap stored = UserDefaults::standard().dictionaryForKey(key);
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (it.value().typeId() != QMetaType::QByteArray)
            continue;
        QString error;
        auto record = KeyedUnarchiver::unarchive<Record>(it.value().toByteArray(), {Record::kClassName}, &error);
        if (!record) {
            qCWarning(lcAppCoreData) << "left out a version record that does not decode:" << error;
            continue;
        }
        dic.insert(it.key(), record);
    }
    return dic;
}

// Rewrites the whole map under the key and synchronizes at once. Null records are not written, so
// they are gone after the next load.
template <class Record>
void saveVersionDic(const QHash<QString, std::shared_ptr<Record>>& dic, const QString& key)
{
    QVariantMap stored;
    for (auto it = dic.constBegin(); it != dic.constEnd(); ++it) {
        if (it.value())
            stored.insert(it.key(), KeyedArchiver::archivedDataWithRootObject(it.value()));
    }
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(stored, key);
    defaults.synchronize();
}

// Written at once: the step must outlive a launch that ends before the pass is through.
// True stands for every followed device (the only form older runs wrote).
void setRefollowPending(bool pending)
{
    UserDefaults& defaults = UserDefaults::standard();
    // False removes the key instead of storing false, so pendingRefollowDeviceIDs() then finds no
    // step at all.
    if (pending)
        defaults.setBool(true, QString::fromLatin1(AppCoreData::PendingRefollowKey));
    else
        defaults.removeObjectForKey(QString::fromLatin1(AppCoreData::PendingRefollowKey));
    defaults.synchronize();
}

// The devices still to follow, by id; none left removes the step.
void setRefollowPending(const QStringList& ids)
{
    if (ids.isEmpty()) {
        setRefollowPending(false);
        return;
    }
    UserDefaults& defaults = UserDefaults::standard();
    // A stored list replaces the bool form; pendingRefollowDeviceIDs() tells the two apart by the
    // stored type.
    defaults.setObject(ids, QString::fromLatin1(AppCoreData::PendingRefollowKey));
    defaults.synchronize();
}

// Every followed device id, purifiers first, in list order, each once (ignoring case).
QStringList followedDeviceIDs()
{
    QStringList ids;
    for (const auto& record : AppUser::sharedAppUser()->attentionDevices()) {
        // Records without an id are skipped. "AB12" followed by "ab12" keeps only "AB12".
        if (record && !record->devID().isEmpty() && !ids.contains(record->devID(), Qt::CaseInsensitive))
            ids.append(record->devID());
    }
    return ids;
}

// The first record whose id matches without case wins; null means no match.
std::shared_ptr<VXDevID> firstWithDevID(const QList<std::shared_ptr<VXDevID>>& list, const QString& deviceID)
{
    for (const auto& record : list) {
        if (record && isEqualIgnoreCaseToString(record->devID(), deviceID))
            return record;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<AppCoreData> AppCoreData::sharedAppCoreData()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = [] {
        // init() runs only once the shared pointer owns the object, because it calls
        // shared_from_this() and weak_from_this(), which need an owning shared_ptr.
        auto* made = new std::shared_ptr<AppCoreData>(
            std::make_shared<AppCoreData>(XmppCommuController::sharedXmppCommuController()));
        (*made)->init();
        return made;
    }();
    return *instance;
}

// The controller may be null; every XMPP step below then does nothing or returns false.
AppCoreData::AppCoreData(std::shared_ptr<XmppCommuController> xmpp)
    : QNMultiDelegateObject(QStringLiteral("AppCoreData")), m_xmpp(std::move(xmpp))
{
}

// The timers are stopped and the refollow step invalidated so that none of them keeps firing for
// this object.
AppCoreData::~AppCoreData()
{
    stopCycleUpdateVersion();
    StopQueryDustDetectorInfo();
    if (m_refollowStep)
        m_refollowStep->invalidate();
}

// The query interval is set first, and the cities and devices are built before the XMPP link is
// set up, so the maps are filled before the link connects.
void AppCoreData::init()
{
    mDValueQuerySecond = DefaultQueryIntervalSecond;
    initAttentionCityInfoAboutUser();
    initAttentionDeviceInfoAboutUser();
    initAppXmppModule();
}

// Rebuilds the city map from scratch. A city whose live object cannot be made is left out.
void AppCoreData::initAttentionCityInfoAboutUser()
{
    mAllCitysDic.clear();
    for (const auto& city : AppUser::sharedAppUser()->attentionCityids()) {
        if (auto live = createNewCityInfoWithCityID(city))
            mAllCitysDic.insert(city->integerID(), live);
    }
}

// Both device maps are cleared and rebuilt, keyed by the live object's own device id. When two
// records share an id, the later record's device replaces the earlier one.
void AppCoreData::initAttentionDeviceInfoAboutUser()
{
    const auto user = AppUser::sharedAppUser();
    if (!mCleanerHwVersionDic)
        mCleanerHwVersionDic = loadCleanerDeviceVersionDic();
    mAllCleanerDic.clear();
    for (const auto& record : user->attentionCleaners()) {
        if (auto device = createNewSuperCleanerDeviceWithDeviceID(record))
            mAllCleanerDic.insert(device->DeviceID()->devID(), device);
    }
    mAllVentilationDic.clear();
    for (const auto& record : user->attentionVentilations()) {
        if (auto device = createNewVentilationDeviceWithDeviceID(record))
            mAllVentilationDic.insert(device->DeviceID()->devID(), device);
    }
}

// The controller gets this object as a weak account-name store, so it does not keep the object
// alive. The controller is initialised and this object added as a main-queue delegate before
// connect(), so replies on the new connection reach it.
void AppCoreData::initAppXmppModule()
{
    if (!m_xmpp)
        return;
    m_xmpp->setAccountNameStore(weak_from_this());
    m_xmpp->initXMPPCommunicate();
    m_xmpp->addDelegateInMainQueue(shared_from_this());
    m_xmpp->connect();
}

// ---- devices -------------------------------------------------------------------------------------

VXSuperCleanerPtr AppCoreData::getVXSuperCleanerByDeviceID(const std::shared_ptr<VXDevID>& record)
{
    // Returns the cached device for the record's id, or creates and caches one. Either way the
    // name is refreshed from the record, so a renamed record shows on the cached object. A null
    // record or a failed creation gives null. The map key is case-sensitive.
    if (!record)
        return nullptr;
    VXSuperCleanerPtr device = mAllCleanerDic.value(record->devID());
    if (!device) {
        device = createNewSuperCleanerDeviceWithDeviceID(record);
        if (!device)
            return nullptr;
        mAllCleanerDic.insert(device->DeviceID()->devID(), device);
    }
    device->setName(record->devName());
    return device;
}

std::shared_ptr<VXAirVentilationer> AppCoreData::getVXAirVentilationByDeviceID(const std::shared_ptr<VXDevID>& record)
{
    // Same pattern as the purifier lookup: cached by id, created on first use, with the name
    // refreshed from the record on every call.
    if (!record)
        return nullptr;
    std::shared_ptr<VXAirVentilationer> device = mAllVentilationDic.value(record->devID());
    if (!device) {
        device = createNewVentilationDeviceWithDeviceID(record);
        if (!device)
            return nullptr;
        mAllVentilationDic.insert(device->DeviceID()->devID(), device);
    }
    device->setName(record->devName());
    return device;
}

// Makes a live purifier with this object as its info delegate and any saved hardware parameters
// applied. It is not added to the map here; callers do that.
VXSuperCleanerPtr AppCoreData::createNewSuperCleanerDeviceWithDeviceID(const std::shared_ptr<VXDevID>& record)
{
    if (!record)
        return nullptr;
    auto device = VXSuperCleaner::initByID(record);
    if (!device || !device->DeviceID())
        return nullptr;
    device->setInfoDelegate(shared_from_this());
    device->setName(record->devName());
    if (auto saved = getVXSuperCleanerVersionDataByID(record))
        device->setHwParameters(saved);
    return device;
}

// Builds a live ventilation unit the same way and also gives it a factory-configuration query. It
// is not added to the map here.
std::shared_ptr<VXAirVentilationer> AppCoreData::createNewVentilationDeviceWithDeviceID(const std::shared_ptr<VXDevID>& record)
{
    if (!record)
        return nullptr;
    auto device = VXAirVentilationer::initByID(record);
    if (!device || !device->DeviceID())
        return nullptr;
    device->setInfoDelegate(shared_from_this());
    device->setName(record->devName());
    if (auto saved = getVXVentilationVersionDataByID(record))
        device->setHwParameters(saved);
    // The air-volume query asks the unit itself for its factory configuration.
    std::weak_ptr<XmppCommuController> xmpp = m_xmpp;
    // The query holds the controller weakly. It returns false once the controller is gone or when
    // the send fails.
    device->setFactoryConfigQuery([xmpp](const QString& deviceID) {
        const auto client = xmpp.lock();
        return client && client->sendQueryFactoryConfigurationForVentilationID(deviceID);
    });
    return device;
}

std::shared_ptr<VXDevID> AppCoreData::checkoutVXPurifyDeviceIDByIDstr(const QString& deviceID)
{
    return firstWithDevID(AppUser::sharedAppUser()->attentionCleaners(), deviceID);
}

std::shared_ptr<VXDevID> AppCoreData::checkoutVXVentilationDeviceIDByIDstr(const QString& deviceID)
{
    return firstWithDevID(AppUser::sharedAppUser()->attentionVentilations(), deviceID);
}

// Purifiers are searched first, so an id present in both lists resolves to the purifier record.
std::shared_ptr<VXDevID> AppCoreData::checkoutVXDeviceIDByIDstr(const QString& deviceID)
{
    if (auto record = checkoutVXPurifyDeviceIDByIDstr(deviceID))
        return record;
    return checkoutVXVentilationDeviceIDByIDstr(deviceID);
}

// Goes through getVXSuperCleanerByDeviceID, so a lookup may also create and cache the live device.
// Ids are matched without case.
VXSuperCleanerPtr AppCoreData::checkoutVXPurifyDeviceByIDstr(const QString& deviceID)
{
    const auto record = checkoutVXPurifyDeviceIDByIDstr(deviceID);
    return record ? getVXSuperCleanerByDeviceID(record) : nullptr;
}

std::shared_ptr<VXAirVentilationer> AppCoreData::checkoutVXVentilationDeviceByIDstr(const QString& deviceID)
{
    const auto record = checkoutVXVentilationDeviceIDByIDstr(deviceID);
    return record ? getVXAirVentilationByDeviceID(record) : nullptr;
}

std::shared_ptr<VXDeviceModel> AppCoreData::checkoutVXDeviceByIDstr(const QString& deviceID)
{
    if (auto purifier = checkoutVXPurifyDeviceByIDstr(deviceID))
        return purifier;
    return checkoutVXVentilationDeviceByIDstr(deviceID);
}

// Clears the default flag on every followed city, purifier, unit and detector, both on the record
// and on its live copy. It then sets the flag on the item at index in the list chosen by kind.
// Choosing a purifier or unit also asks the server for its realtime info. An index out of range or
// an unknown kind leaves nothing selected: SelectPurifier with index 2 and two cleaners clears
// every flag.
void AppCoreData::SetDefaultSelectedIndex(int64_t kind, int64_t index)
{
    const auto user = AppUser::sharedAppUser();
    const auto& cities = user->attentionCityids();
    const auto& cleaners = user->attentionCleaners();
    const auto& ventilations = user->attentionVentilations();
    // The detector pages are the user's known detectors, loaded from the stored list; the
    // registry's own detector list is never filled and would overwrite it with nothing.
    const auto& detectors = user->attentionDetector();

    for (const auto& city : cities) {
        if (!city)
            continue;
        city->setIsDefaultSelected(false);
        if (const auto live = mAllCitysDic.value(city->integerID()); live && live->woeID())
            live->woeID()->setIsDefaultSelected(false);
    }
    for (const auto& record : cleaners) {
        if (!record)
            continue;
        record->setIsDefaultSelected(false);
        if (const auto live = mAllCleanerDic.value(record->devID()); live && live->DeviceID())
            live->DeviceID()->setIsDefaultSelected(false);
    }
    for (const auto& record : ventilations) {
        if (!record)
            continue;
        record->setIsDefaultSelected(false);
        if (const auto live = mAllVentilationDic.value(record->devID()); live && live->DeviceID())
            live->DeviceID()->setIsDefaultSelected(false);
    }
    for (const auto& detector : detectors) {
        if (detector)
            detector->setIsDefaultSelected(false);
    }

    // index counts from zero, so it must be below count.
    const auto inside = [index](qsizetype count) { return index >= 0 && index < count; };
    switch (kind) {
    case SelectCity:
        if (inside(cities.size()) && cities.at(index)) {
            const auto& city = cities.at(index);
            city->setIsDefaultSelected(true);
            if (const auto live = mAllCitysDic.value(city->integerID()); live && live->woeID())
                live->woeID()->setIsDefaultSelected(true);
        }
        break;
    case SelectVentilation:
        if (inside(ventilations.size()) && ventilations.at(index)) {
            const auto& record = ventilations.at(index);
            record->setIsDefaultSelected(true);
            if (const auto live = mAllVentilationDic.value(record->devID()); live && live->DeviceID()) {
                live->DeviceID()->setIsDefaultSelected(true);
                if (m_xmpp)
                    m_xmpp->sendQueryRealtimeInfoforVentilationID(live->DeviceID()->devID());
            }
        }
        break;
    case SelectPurifier:
        if (inside(cleaners.size()) && cleaners.at(index)) {
            const auto& record = cleaners.at(index);
            record->setIsDefaultSelected(true);
            if (const auto live = mAllCleanerDic.value(record->devID()); live && live->DeviceID()) {
                live->DeviceID()->setIsDefaultSelected(true);
                if (m_xmpp)
                    m_xmpp->sendQueryRealtimeInfoforDeviceID(live->DeviceID()->devID());
            }
        }
        break;
    case SelectDetector:
        if (inside(detectors.size()) && detectors.at(index))
            detectors.at(index)->setIsDefaultSelected(true);
        break;
    default:
        break;
    }

    // All four lists are saved whatever the kind, since every one had its flags cleared.
    user->SaveUserCityIDArray(cities);
    user->SaveCleanerDeviceIDArray(cleaners);
    user->SaveVentilationDeviceIDArray(ventilations);
    user->SaveDetectorArray(detectors);
}

// ---- device versions ----------------------------------------------------------------------------

QHash<QString, std::shared_ptr<VXCleanerHardwareParameters>> AppCoreData::loadCleanerDeviceVersionDic()
{
    return loadVersionDic<VXCleanerHardwareParameters>(QString::fromLatin1(CleanerVersionDicKey));
}

QHash<QString, std::shared_ptr<VXVentilationHardwareParameter>> AppCoreData::loadVentilationDeviceVersionDic()
{
    return loadVersionDic<VXVentilationHardwareParameter>(QString::fromLatin1(VentilationVersionDicKey));
}

// The map is read from user defaults on first need and then served from memory. The lookup key is
// the record's id, compared case-sensitively.
std::shared_ptr<VXCleanerHardwareParameters> AppCoreData::getVXSuperCleanerVersionDataByID(const std::shared_ptr<VXDevID>& record)
{
    if (!record)
        return nullptr;
    if (!mCleanerHwVersionDic)
        mCleanerHwVersionDic = loadCleanerDeviceVersionDic();
    return mCleanerHwVersionDic->value(record->devID());
}

std::shared_ptr<VXVentilationHardwareParameter> AppCoreData::getVXVentilationVersionDataByID(const std::shared_ptr<VXDevID>& record)
{
    if (!record)
        return nullptr;
    if (!mVentilationHwVersionDic)
        mVentilationHwVersionDic = loadVentilationDeviceVersionDic();
    return mVentilationHwVersionDic->value(record->devID());
}

// Ignored without hardware parameters or a device id. A null id string is refused, but an empty
// one is not. Every save rewrites the whole stored map.
void AppCoreData::saveCleanerDeviceVersionData(const VXSuperCleanerPtr& device)
{
    if (!device || !device->HwParameters() || !device->DeviceID() || device->DeviceID()->devID().isNull())
        return;
    if (!mCleanerHwVersionDic)
        mCleanerHwVersionDic = loadCleanerDeviceVersionDic();
    mCleanerHwVersionDic->insert(device->DeviceID()->devID(), device->HwParameters());
    saveAllCleanerDeviceVersion();
}

void AppCoreData::saveVentilationDeviceVersionData(const std::shared_ptr<VXAirVentilationer>& device)
{
    if (!device || !device->HwParameters() || !device->DeviceID() || device->DeviceID()->devID().isNull())
        return;
    if (!mVentilationHwVersionDic)
        mVentilationHwVersionDic = loadVentilationDeviceVersionDic();
    mVentilationHwVersionDic->insert(device->DeviceID()->devID(), device->HwParameters());
    saveAllVentilationDeviceVersion();
}

void AppCoreData::saveAllCleanerDeviceVersion()
{
    if (mCleanerHwVersionDic)
        saveVersionDic(*mCleanerHwVersionDic, QString::fromLatin1(CleanerVersionDicKey));
}

void AppCoreData::saveAllVentilationDeviceVersion()
{
    if (mVentilationHwVersionDic)
        saveVersionDic(*mVentilationHwVersionDic, QString::fromLatin1(VentilationVersionDicKey));
}

// Any running timer is stopped first, then a new one starts. Each tick lists the serials of all
// followed purifiers, then all units, and schedules one product-info query per device, the nth
// after n seconds. Three devices are therefore queried at 1, 2 and 3 s. A null record still takes
// a slot, with an empty serial.
void AppCoreData::startCycleUpdateDeviceVersino()
{
    stopCycleUpdateVersion();
    cycleUpdateDeviceVersionTimer = QNTimer::newTimer();
    std::weak_ptr<AppCoreData> weak = weak_from_this();
    cycleUpdateDeviceVersionTimer->startTimerTimingSecond(VersionRefreshInterval, [weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        const auto user = AppUser::sharedAppUser();
        QStringList serials;
        for (const auto& record : user->attentionCleaners())
            serials.append(record ? record->devSN() : QString());
        for (const auto& record : user->attentionVentilations())
            serials.append(record ? record->devSN() : QString());
        std::weak_ptr<XmppCommuController> xmpp = self->m_xmpp;
        for (qsizetype n = 0; n < serials.size(); ++n) {
            QNTimer::delayTimingSecond(double(n + 1), [xmpp, sn = serials.at(n)] {
                if (const auto client = xmpp.lock())
                    client->sendQueryProductInfoToDevice(sn);
            });
        }
    }, true);
    cycleUpdateDeviceVersionTimer->fire();
}

// The member is moved out before stopping, so it is null afterwards and a second call does
// nothing.
void AppCoreData::stopCycleUpdateVersion()
{
    if (const auto timer = std::move(cycleUpdateDeviceVersionTimer))
        timer->stopTimer();
}

// ---- info delegate of the devices ---------------------------------------------------------------

bool AppCoreData::DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>& device, const _usercontrolinfo* info)
{
    // Sends nothing and returns false without a controller or a device id; otherwise returns the
    // controller's send result.
    if (!m_xmpp || !device || !device->DeviceID())
        return false;
    return m_xmpp->sendPurifyUserControl(info, device->DeviceID()->devID());
}

bool AppCoreData::DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>& device, int32_t filter1,
                                                int32_t filter2, int32_t filter3)
{
    if (!m_xmpp || !device || !device->DeviceID())
        return false;
    return m_xmpp->sendFilterForceState(filter1, filter2, filter3, device->DeviceID()->devID());
}

bool AppCoreData::VentilationerUserCtrlChange(const std::shared_ptr<VXAirVentilationer>& device,
                                              const _ventilationusercontrolinfo* info)
{
    if (!m_xmpp || !device || !device->DeviceID())
        return false;
    return m_xmpp->sendVentilationUserControl(info, device->DeviceID()->devID());
}

bool AppCoreData::VentilationerUserForceSetFilterState(const std::shared_ptr<VXAirVentilationer>& device,
                                                       int32_t filter1, int32_t filter2, int32_t filter3)
{
    if (!m_xmpp || !device || !device->DeviceID())
        return false;
    return m_xmpp->sendFilterForceState(filter1, filter2, filter3, device->DeviceID()->devID());
}

void AppCoreData::CleanerRealtimeInfoChange(const std::shared_ptr<VXSuperCleaner>& device)
{
    // Realtime changes are only passed on to the listeners; nothing is stored here.
    multiDelegate()->invoke(&AppCoreDataCleanerInfoListener::AttentionCleanerInfoChanged, device);
}

void AppCoreData::VentilationerRealtimeInfoChange(const std::shared_ptr<VXAirVentilationer>& device)
{
    multiDelegate()->invoke(&AppCoreDataVentilationInfoListener::AttentionVentilationInfoChanged, device);
}

// The hardware parameters are stored first, then the listeners are told.
void AppCoreData::CleanerProductInfoChange(const std::shared_ptr<VXSuperCleaner>& device)
{
    if (!device)
        return;
    saveCleanerDeviceVersionData(device);
    multiDelegate()->invoke(&AppCoreDataCleanerInfoListener::AttentionCleanerInfoChanged, device);
}

void AppCoreData::VentilationerProductInfoChange(const std::shared_ptr<VXAirVentilationer>& device)
{
    if (!device)
        return;
    saveVentilationDeviceVersionData(device);
    multiDelegate()->invoke(&AppCoreDataVentilationInfoListener::AttentionVentilationInfoChanged, device);
}

// Only a purifier the user already follows has its record written back into the followed list; an
// unknown id changes nothing.
void AppCoreData::CleanerIDInfoChange(const std::shared_ptr<VXSuperCleaner>& device)
{
    if (!device || !device->DeviceID())
        return;
    if (checkoutVXPurifyDeviceIDByIDstr(device->DeviceID()->devID()))
        AppUser::sharedAppUser()->addAttentionCleanerID(device->DeviceID());
}

void AppCoreData::VentilationerIDInfoChange(const std::shared_ptr<VXAirVentilationer>& device)
{
    if (!device || !device->DeviceID())
        return;
    if (checkoutVXVentilationDeviceIDByIDstr(device->DeviceID()->devID()))
        AppUser::sharedAppUser()->addAttentionVentilationID(device->DeviceID());
}

// Dispatches by type-number range. A device with an in-range type but the wrong class is dropped,
// and so is any type outside both ranges.
void AppCoreData::DeviceIDInfoChange(const std::shared_ptr<VXDevice>& device)
{
    if (!device || !device->DeviceID())
        return;
    const int64_t type = device->DeviceID()->typeNum();
    if (isPurifierType(type)) {
        if (auto purifier = std::dynamic_pointer_cast<VXSuperCleaner>(device))
            CleanerIDInfoChange(purifier);
    } else if (isVentilationType(type)) {
        if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device))
            VentilationerIDInfoChange(unit);
    }
}

void AppCoreData::DeviceProductInfoChange(const std::shared_ptr<VXDevice>& device)
{
    if (!device || !device->DeviceID())
        return;
    const int64_t type = device->DeviceID()->typeNum();
    if (isPurifierType(type)) {
        if (auto purifier = std::dynamic_pointer_cast<VXSuperCleaner>(device))
            CleanerProductInfoChange(purifier);
    } else if (isVentilationType(type)) {
        if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device))
            VentilationerProductInfoChange(unit);
    }
}

void AppCoreData::DeviceRealtimeInfoChange(const std::shared_ptr<VXDevice>& device)
{
    if (!device || !device->DeviceID())
        return;
    const int64_t type = device->DeviceID()->typeNum();
    if (isPurifierType(type)) {
        if (auto purifier = std::dynamic_pointer_cast<VXSuperCleaner>(device))
            CleanerRealtimeInfoChange(purifier);
    } else if (isVentilationType(type)) {
        if (auto unit = std::dynamic_pointer_cast<VXAirVentilationer>(device))
            VentilationerRealtimeInfoChange(unit);
    }
}

// ---- cities ---------------------------------------------------------------------------------------

CityInfoPtr AppCoreData::createNewCityInfoWithCityID(const CityWoeIDPtr& city)
{
    // Makes a live city with this object as its delegate, showing any cached weather for the city
    // at once. It is not added to the map here.
    if (!city)
        return nullptr;
    auto live = CityInfo::initByID(city);
    if (!live)
        return nullptr;
    live->setDelegate(shared_from_this());
    if (const auto cached = AppCache::sharedAppCache()->getCacheForCity(city))
        live->setWeather(cached);
    return live;
}

CityInfoPtr AppCoreData::getVXDCityByCityID(const CityWoeIDPtr& city)
{
    // Cached by the city's integer id, and made and cached on first use.
    if (!city)
        return nullptr;
    if (auto live = mAllCitysDic.value(city->integerID()))
        return live;
    auto live = createNewCityInfoWithCityID(city);
    if (live)
        mAllCitysDic.insert(city->integerID(), live);
    return live;
}

CityInfoPtr AppCoreData::getVXDCityForNewlyFollowedCity(const CityWoeIDPtr& city)
{
    if (!city)
        return nullptr;
    // A live object kept from before the city was dropped still holds the record of then,
    // with the station chosen then: the page would show that station while the lists and
    // the watch show what the user has just chosen. The city starts again from its record.
    if (const auto kept = mAllCitysDic.value(city->integerID()); kept && kept->woeID() != city)
        mAllCitysDic.remove(city->integerID());
    // A kept object that holds this same record instance (compared by pointer) is returned as is.
    // Otherwise a new live object is made and cached here.
    return getVXDCityByCityID(city);
}

void AppCoreData::SaveCityWeatherCache()
{
    // Passes the whole city map to the cache, so the weather of every live city held in the map is
    // written.
    AppCache::sharedAppCache()->SaveCityWeatherDataCache(mAllCitysDic);
}

void AppCoreData::RefreshDataOfCity(const std::shared_ptr<CityInfo>& city)
{
    multiDelegate()->invoke(&AppCoreDataCityInfoListener::AttentionCityInfoChanged, city);
}

// ---- badge ----------------------------------------------------------------------------------------

int32_t AppCoreData::numberNotReadMessages() const
{
    // The provider is called under the lock, so it must not call setFeedbackUnreadCountProvider()
    // itself, or the non-recursive mutex would be locked twice. An empty provider counts as zero.
    // The sum is narrowed to 32 bits.
    int64_t feedback = 0;
    {
        std::lock_guard lock(providerMutex());
        if (feedbackProvider())
            feedback = feedbackProvider()();
    }
    const auto notices = static_cast<int64_t>(RemoteMessageMgr::sharedRemoteMessageMgr()->numberOfMessagesNotRead());
    return static_cast<int32_t>(notices + feedback);
}

void AppCoreData::updateAppBadgeNumberWithNotReadMessage()
{
    // The notice store is a main-thread object: the number is made there too.
    std::weak_ptr<AppCoreData> weak = weak_from_this();
    // The weak pointer lets the queued call do nothing if the object is gone by the time it runs.
    DispatchQueue::main()->async([weak] {
        if (const auto self = weak.lock())
            platform::ApplicationBadge::setApplicationIconBadgeNumber(self->numberNotReadMessages());
    });
}

void AppCoreData::setFeedbackUnreadCountProvider(std::function<int64_t()> provider)
{
    std::lock_guard lock(providerMutex());
    feedbackProvider() = std::move(provider);
}

// ---- XMPP account and link ------------------------------------------------------------------------

QString AppCoreData::GetLocalXMPPUDID()
{
    // Every call reads the UDID from the store and passes it on to the app-group share.
    const QString udid = XMPPUDIDStore::GetLocalXMPPUDID();
    AppGroupDataWormhole::sharedAppGroupDataWormhole()->passWormholePhoneXmppUDID(udid);
    return udid;
}

void AppCoreData::SaveUDIDForXMPP(const QString& udid)
{
    // A null string is ignored; an empty one is still saved and passed on.
    if (udid.isNull())
        return;
    XMPPUDIDStore::SaveUDIDForXMPP(udid);
    AppGroupDataWormhole::sharedAppGroupDataWormhole()->passWormholePhoneXmppUDID(udid);
}

void AppCoreData::DeleteLocalXMPPUDID()
{
    XMPPUDIDStore::DeleteLocalXMPPUDID();
}

// False without a controller.
bool AppCoreData::isConnectedVextoraServer() const
{
    return m_xmpp && m_xmpp->checkServerConnectedState();
}

void AppCoreData::connectServer(int32_t) {}

void AppCoreData::disconnectServer() {}

void AppCoreData::loginResult(int32_t result)
{
    // Devices unbound while the client was offline leave the server's roster now.
    if (result == 0)
        AppDeviceRegister::SendPendingRemovals(m_xmpp);
    // Any stored step starts a pass, also one whose devices are all unfollowed by now: the
    // pass finds nothing left and removes it.
    if (result == 0 && UserDefaults::standard().objectForKey(QString::fromLatin1(PendingRefollowKey)).isValid())
        startRefollowing();
}

void AppCoreData::RegisterNewLOCALXMPPUDID()
{
    // The new account's roster is empty. Following needs a logged-in client, and the login
    // that follows the registration has not happened yet: wait for it, also across a restart.
    setRefollowPending(true);
    // When already logged in the pass starts now; otherwise loginResult() starts it after the next
    // login.
    if (m_xmpp && m_xmpp->isLogin())
        startRefollowing();
}

bool AppCoreData::isRefollowPending() const
{
    // Pending means at least one still-followed device is waiting.
    return !pendingRefollowDeviceIDs().isEmpty();
}

// The step is stored in two forms. The bool true means every followed device; a list names the
// devices still waiting. Either way only ids the user still follows come back, in followed order.
// A stored ["b","x"] with followed ["a","b"] gives ["b"].
QStringList AppCoreData::pendingRefollowDeviceIDs() const
{
    const UserDefaults& defaults = UserDefaults::standard();
    const QString key = QString::fromLatin1(PendingRefollowKey);
    if (defaults.objectForKey(key).typeId() != QMetaType::QVariantList)
        return defaults.boolForKey(key) ? followedDeviceIDs() : QStringList();
    // Ids the user no longer follows are left out: an unbound device stays off the roster.
    const QStringList waiting = defaults.stringArrayForKey(key);
    QStringList left;
    for (const QString& id : followedDeviceIDs()) {
        if (waiting.contains(id, Qt::CaseInsensitive))
            left.append(id);
    }
    return left;
}

// A second call while a step is scheduled returns at once, so two passes never run side by side.
void AppCoreData::startRefollowing()
{
    // A pass under way goes on with the new login.
    if (m_refollowStep)
        return;
    refollowNextDevice();
}

// Handles one device per call. It takes the first waiting id, asks the server to add it, stores
// the rest, and then schedules itself after RefollowSpacingSeconds.
void AppCoreData::refollowNextDevice()
{
    // The step is dropped first, so that startRefollowing() can begin a new pass if this call
    // stops early.
    m_refollowStep.reset();
    QStringList ids = pendingRefollowDeviceIDs();
    if (ids.isEmpty()) {
        setRefollowPending(false);
        return;
    }
    // Without a controller the stored step stays as it is, for a later login.
    if (!m_xmpp)
        return;
    const QString id = ids.takeFirst();
    // A failed add while logged out returns before the store is written, so the stored step still
    // includes this id. A failed add while logged in is logged and the id is dropped.
    if (!m_xmpp->addFriend(id, id)) {
        // Not logged in (the connection dropped, or the application is going): this device
        // and the rest wait for the next login.
        if (!m_xmpp->isLogin())
            return;
        qCWarning(lcAppCoreData) << "a followed device id cannot be followed on the server:" << id;
    }
    // From now on the step names the devices left, so that the next login adds only those.
    setRefollowPending(ids);
    // After the last id the list is empty, the key has just been removed, and no timer is
    // scheduled.
    if (ids.isEmpty())
        return;
    std::weak_ptr<AppCoreData> weak = weak_from_this();
    m_refollowStep = platform::RunLoopTimer::schedule(RefollowSpacingSeconds, false, [weak] {
        if (const auto self = weak.lock())
            self->refollowNextDevice();
    });
}

// Ids are looked up among purifiers first, then units; an id in neither list is ignored. available
// maps to device state 0, otherwise to -1. Listeners receive the device as its base type.
void AppCoreData::DeviceID(const QString& deviceID, bool available)
{
    const auto device = checkoutVXDeviceByIDstr(deviceID);
    if (!device)
        return;
    device->setDeviceState(available ? 0 : -1);
    multiDelegate()->invoke(&AppCoreDataDeviceOnlineListener::OnDeviceOnlineStateChanged,
                            std::static_pointer_cast<VXDevice>(device));
}

void AppCoreData::getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID)
{
    // Applied only for result 1 with a record. The record's type selects the purifier or the
    // ventilation path, and the device must be one the user follows.
    if (result != 1 || !info)
        return;
    if (auto purify = std::dynamic_pointer_cast<PurifyRealtimeInfo>(info)) {
        if (const auto device = checkoutVXPurifyDeviceByIDstr(deviceID))
            device->updateDeviceRealtimeInfo(purify);
    } else if (auto ventilation = std::dynamic_pointer_cast<VentilationRealtimeInfo>(info)) {
        if (const auto device = checkoutVXVentilationDeviceByIDstr(deviceID))
            device->updateDeviceRealtimeInfo(ventilation);
    }
}

void AppCoreData::getDeviceProductInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID)
{
    if (result != 1 || !info)
        return;
    // Only the server robot speaks for a device's identity: from anyone else, a record naming
    // one of the user's devices with another serial would delete that device from the lists.
    if (!isEqualIgnoreCaseToString(deviceID, QString::fromLatin1(XmppCommuController::RobotUser))) {
        qCWarning(lcAppCoreData) << "ignored product information that does not come from the server robot";
        return;
    }
    const auto user = AppUser::sharedAppUser();
    // For the id the record names, followed entries with that id but another serial are removed
    // before the record is applied; ids and serials compare without case. The stale entries are
    // gathered first, so the followed list is not changed while it is walked.
    if (auto purify = std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(info)) {
        const auto product = purify->purifyProductInfo();
        if (!product)
            return;
        const QString id = product->ProductID();
        const QString sn = product->ProductSN();
        QList<std::shared_ptr<VXDevID>> stale;
        for (const auto& record : user->attentionCleaners()) {
            if (record && isEqualIgnoreCaseToString(record->devID(), id) && !isEqualIgnoreCaseToString(record->devSN(), sn))
                stale.append(record);
        }
        for (const auto& record : stale)
            user->removeAttentionCleanerID(record->devID(), record->devSN());
        // The lookup comes after the removal, so the update reaches only an entry whose serial
        // matches, if one is left.
        if (const auto device = checkoutVXPurifyDeviceByIDstr(id))
            device->updateDeviceProductInfo(purify);
    } else if (auto ventilation = std::dynamic_pointer_cast<VXVentilationAndControllerAnd9331Info>(info)) {
        const auto product = ventilation->ventilationProductInfo();
        if (!product)
            return;
        const QString id = product->ProductID();
        const QString sn = product->ProductSN();
        QList<std::shared_ptr<VXDevID>> stale;
        for (const auto& record : user->attentionVentilations()) {
            if (record && isEqualIgnoreCaseToString(record->devID(), id) && !isEqualIgnoreCaseToString(record->devSN(), sn))
                stale.append(record);
        }
        for (const auto& record : stale)
            user->removeAttentionVentilationID(record->devID(), record->devSN());
        if (const auto device = checkoutVXVentilationDeviceByIDstr(id))
            device->updateDeviceProductInfo(ventilation);
    }
}

void AppCoreData::getVentilationFactoryConfigInfo(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                  int32_t, const QString& deviceID)
{
    // A failed query carries no record; there is nothing to apply then.
    if (!info)
        return;
    // The reply's result code is not looked at; any record is applied to a followed unit with that
    // id.
    if (const auto device = checkoutVXVentilationDeviceByIDstr(deviceID))
        device->updateDeviceFactoryConfigInfo(info);
}

// ---- dust detectors -----------------------------------------------------------------------------

QList<VXDustDetectorPtr> AppCoreData::getVXDetectorListArray() const
{
    return {};
}

void AppCoreData::AddDetectorSN(const QString&, const QString&) {}

void AppCoreData::RemoveDetectorWithSN(const QString&) {}

std::shared_ptr<bleRemoteDetectorDevice> AppCoreData::getPeripheralAndConnectWithBleSN(const QString&)
{
    return nullptr;
}

void AppCoreData::peripheralDisconnectWithBleSN(const QString&) {}

void AppCoreData::StartScrollQueryDustDetectorInfo() {}

void AppCoreData::OnTimerQueryDustValue() {}

void AppCoreData::StopQueryDustDetectorInfo()
{
    // The member is moved out before stopping, so a repeated stop does nothing.
    if (const auto timer = std::move(circlequerytimer))
        timer->stopTimer();
}

void AppCoreData::setQueryIntervalSecond(int32_t seconds)
{
    // Values below one second are ignored, and the previous interval stays.
    if (seconds >= 1)
        mDValueQuerySecond = seconds;
}

void AppCoreData::updateInfoFormSourceVXdetector(const VXDustDetectorPtr& source, const VXDustDetectorPtr& destination)
{
    // A null source or destination does nothing. The data is copied only when the two serials
    // match without case.
    if (!source || !destination)
        return;
    if (isEqualIgnoreCaseToString(source->SNString(), destination->SNString()))
        destination->updateDetectorFromDetectror(source);
}
