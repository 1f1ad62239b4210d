/*
 * Implements the hub, which keeps the followed lists, the city fetchers and the purifier models
 * for the pages. create() first reads both lists from the app-group channel, then listens for
 * their changes, and starts the XMPP client two seconds later through a weakly held timer. Each
 * decoded list replaces the stored one, and its broadcast is queued on the main queue. Commands go
 * to the client only while it is logged in; a refusal sets m_sendRefused, and the next successful
 * login clears it and tells the pages. Roster passes walk a copy of the purifier list, adding one
 * contact per timer tick, and the glance item lives in the standard user defaults.
 */
#include "watch/extenCoreData.h"

#include "watch/extenVXCityList.h"

#include "core/NSStringAdditions.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"

#include <QLoggingCategory>

#include <mutex>

// Info level and above are enabled by default for this category, so the skipped-element warnings
// show without any configuration.
Q_LOGGING_CATEGORY(lcWatchHub, "qb.watch.hub", QtInfoMsg)

namespace watch {

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::UserDefaults;

namespace {

// Turns the Latin-1 key constants into QStrings for the channel and the user-defaults calls.
QString id(const char* identifier)
{
    return QString::fromLatin1(identifier);
}

// The only class a purifier list element may decode as; the list is built once and shared.
const QStringList& purifierClasses()
{
    static const QStringList classes{VXDevID::kClassName};
    return classes;
}

// What a glance item may be.
QStringList glanceClasses()
{
    // Lets a stored glance item of either kind decode: the city record classes plus the purifier
    // class.
    return CityWoeID::archiveClasses() + purifierClasses();
}

// The purifier table's key: the device id ignoring case, the rule the reports are looked up
// with (checkoutVXPurifyDeviceIDByIDstr), so that an id the phone wrote in other letters
// still finds the model its page shows.
QString purifierKey(const QString& deviceID)
{
    // Case folding maps "AB12" and "ab12" to the same key, "ab12", so both ids share one table
    // entry.
    return deviceID.toCaseFolded();
}

} // namespace

// ---- creation -------------------------------------------------------------------------------

std::shared_ptr<extenCoreData> extenCoreData::sharedextenCoreData()
{
    // call_once makes exactly one hub even if the first calls race; each later call returns a copy
    // of the same pointer.
    static std::once_flag once;
    static std::shared_ptr<extenCoreData>* instance = nullptr;
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    std::call_once(once, [] { instance = new std::shared_ptr<extenCoreData>(create()); });
    return *instance;
}

std::shared_ptr<extenCoreData> extenCoreData::create()
{
    // init() runs after make_shared because it uses weak_from_this(), which is still empty inside
    // the constructor.
    auto hub = std::make_shared<extenCoreData>();
    hub->init();
    return hub;
}

extenCoreData::extenCoreData() : QNMultiDelegateBase(QStringLiteral("extenCoreData")) {}

extenCoreData::~extenCoreData()
{
    // Stops a pending roster step and detaches the hub from the client, so neither can call back
    // into a hub being destroyed.
    if (m_rosterTimer)
        m_rosterTimer->invalidate();
    if (mXmppController)
        mXmppController->removeDelegate(this);
}

void extenCoreData::init()
{
    initAppgroupDataWormhole();
    // The timer holds only a weak pointer, so a hub released within the delay never creates its
    // client.
    std::weak_ptr<extenCoreData> weak = weak_from_this();
    platform::RunLoopTimer::schedule(XmppStartDelay, false, [weak] {
        if (auto self = weak.lock())
            self->delayInit();
    });
}

void extenCoreData::delayInit()
{
    mXmppController = std::make_shared<XmppCommuController>();
    // The listener and the account-name store are set before initXMPPCommunicate and connect, so
    // both are in place when the client starts.
    mXmppController->addDelegate(std::static_pointer_cast<XmppDeviceRealtimeInfoListener>(shared_from_this()),
                                 platform::DispatchQueue::main());
    mXmppController->setAccountNameStore(std::static_pointer_cast<XmppAccountNameStore>(shared_from_this()));
    mXmppController->initXMPPCommunicate();
    // Returns at once: the stream is already connecting.
    mXmppController->connect();
}

// ---- lists, fetchers and models -------------------------------------------------------------

extenCityInfoPtr extenCoreData::dequeueReusableCityInfoWithID(const CityWoeIDPtr& city)
{
    // A null city gives no fetcher and leaves the table untouched.
    if (!city)
        return nullptr;
    // Lookup is by integerID alone, so a second record with the same integerID gets the fetcher
    // made for the first record.
    if (const auto found = CityTable.constFind(city->integerID()); found != CityTable.constEnd())
        return *found;
    // Nothing here removes table entries, so each fetcher and its query cycle live as long as the
    // hub.
    extenCityInfoPtr info = extenCityInfo::initByID(city);
    CityTable.insert(city->integerID(), info);
    return info;
}

extenVextoraDevicePtr extenCoreData::dequeueReusableDeviceInfoWithID(const VXDevIDPtr& device)
{
    if (!device)
        return nullptr;
    // Lookup and insert use the case-folded key, so "AB12" and "ab12" share one model.
    const QString key = purifierKey(device->devID());
    if (const auto found = VXPurifyTable.constFind(key); found != VXPurifyTable.constEnd())
        return *found;
    extenVextoraDevicePtr model = extenVextoraDevice::initByID(device);
    // With the hub as the model's info delegate, its commands and state changes come back through
    // DeviceUserCtrlChange and CleanerRealtimeInfoChange.
    model->setInfoDelegate(std::static_pointer_cast<DeviceInfoDelegate>(shared_from_this()));
    model->setName(device->devName());
    VXPurifyTable.insert(key, model);
    return model;
}

VXDevIDPtr extenCoreData::checkoutVXPurifyDeviceIDByIDstr(const QString& deviceID) const
{
    // Searches only the current followed list: a model left in the table for a purifier that has
    // since been dropped is not found here.
    for (const VXDevIDPtr& device : VXPurifyIDArray) {
        if (device && isEqualIgnoreCaseToString(device->devID(), deviceID))
            return device;
    }
    return nullptr;
}

extenVextoraDevicePtr extenCoreData::checkoutVXPurifyDeviceByIDstr(const QString& deviceID)
{
    const VXDevIDPtr device = checkoutVXPurifyDeviceIDByIDstr(deviceID);
    // A report for an id missing from the list yields no model, so getDeviceRealtimeInfo drops it.
    return device ? dequeueReusableDeviceInfoWithID(device) : nullptr;
}

// ---- the app-group folder -------------------------------------------------------------------

void extenCoreData::initAppgroupDataWormhole()
{
    m_wormhole = std::make_shared<platform::AppGroupMessageChannel>(id(ApplicationGroupIdentifier), id(MessageDirectory));
    // An invalid value means the message has never been written; the stored list then stays empty.
    // This initial read sends no broadcast and starts no roster pass.
    const QVariant cities = m_wormhole->messageWithIdentifier(id(UserCityIDArrayMessage));
    if (cities.isValid())
        getCityIDArrayFromData(cities);
    const QVariant purifiers = m_wormhole->messageWithIdentifier(id(UserPurifyIDArrayMessage));
    if (purifiers.isValid())
        getPurifyDeviceIDArrayFromData(purifiers);

    std::weak_ptr<extenCoreData> weak = weak_from_this();
    // The listeners capture a weak pointer, so a message arriving after the hub is gone is
    // ignored.
    m_wormhole->listenForMessageWithIdentifier(id(UserCityIDArrayMessage), [weak](const QVariant& payload) {
        if (auto self = weak.lock())
            self->receiveCityIDArrayDataChange(payload);
    });
    m_wormhole->listenForMessageWithIdentifier(id(UserPurifyIDArrayMessage), [weak](const QVariant& payload) {
        if (auto self = weak.lock())
            self->receivePurifyDeviceIDArrayDataChange(payload);
    });
}

std::optional<QList<CityWoeIDPtr>> extenCoreData::getCityIDArrayFromData(const QVariant& payload)
{
    // A non-list payload returns none and keeps the stored list; the broadcast then carries none
    // as well.
    if (payload.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<CityWoeIDPtr> cities;
    for (const QVariant& element : payload.toList()) {
        QString error;
        // An element that is not a byte array is skipped with an empty error text.
        auto city = element.typeId() == QMetaType::QByteArray
                        ? KeyedUnarchiver::unarchive<CityWoeID>(element.toByteArray(), CityWoeID::archiveClasses(), &error)
                        : nullptr;
        if (!city) {
            qCWarning(lcWatchHub).noquote() << "skipped a city the list does not hold as a city record" << error;
            continue;
        }
        // Fills in the missing zip code from the city database, because the station-list question
        // needs one.
        if (city->zipcode().isEmpty())
            extenVXCityList::updateCityWoeID(city);
        cities.append(city);
    }
    // Even a list whose elements were all skipped replaces the stored one. Three elements with one
    // unreadable store two cities.
    UserCityIDArray = cities;
    return cities;
}

std::optional<QList<VXDevIDPtr>> extenCoreData::getPurifyDeviceIDArrayFromData(const QVariant& payload)
{
    if (payload.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<VXDevIDPtr> purifiers;
    for (const QVariant& element : payload.toList()) {
        QString error;
        auto device = element.typeId() == QMetaType::QByteArray
                          ? KeyedUnarchiver::unarchive<VXDevID>(element.toByteArray(), purifierClasses(), &error)
                          : nullptr;
        if (!device) {
            qCWarning(lcWatchHub).noquote() << "skipped a purifier the list does not hold as a device record" << error;
            continue;
        }
        purifiers.append(device);
        // A purifier renamed on the phone keeps its model (and its page): the name follows.
        if (const extenVextoraDevicePtr model = VXPurifyTable.value(purifierKey(device->devID())))
            model->setName(device->devName());
    }
    VXPurifyIDArray = purifiers;
    return purifiers;
}

void extenCoreData::receiveCityIDArrayDataChange(const QVariant& payload)
{
    // The decoded list is stored before the broadcast is queued, so listeners see the new list
    // when they run.
    broadcast(&extenCoreDataCityListListener::updateCityIDArrayData, getCityIDArrayFromData(payload));
}

void extenCoreData::receivePurifyDeviceIDArrayDataChange(const QVariant& payload)
{
    broadcast(&extenCoreDataPurifyListListener::updatePurifyDeviceIDArrayData, getPurifyDeviceIDArrayFromData(payload));
    // Every purifier list message starts or queues a roster pass, including one whose payload was
    // not a list.
    RegisterNewLOCALXMPPUDID();
}

QVariant extenCoreData::readPhoneXmppUDID() const
{
    return m_wormhole ? m_wormhole->messageWithIdentifier(id(ExtPhoneXMPPIDMessage)) : QVariant();
}

void extenCoreData::passWormholePhoneXmppUDID(const QString& udid)
{
    if (!m_wormhole)
        return;
    // Only a null name deletes the message; an empty non-null name is written as it is.
    if (udid.isNull())
        m_wormhole->clearMessageContentsForIdentifier(id(ExtPhoneXMPPIDMessage));
    else
        m_wormhole->passMessageObject(udid, id(ExtPhoneXMPPIDMessage));
}

void extenCoreData::passWormholeCityIDArray(const QVariant& payload)
{
    if (!m_wormhole)
        return;
    if (!payload.isValid())
        m_wormhole->clearMessageContentsForIdentifier(id(ExtUserCityIDArrayMessage));
    else
        m_wormhole->passMessageObject(payload, id(ExtUserCityIDArrayMessage));
}

void extenCoreData::passWormholePurifyDeviceIDArray(const QVariant& payload)
{
    if (!m_wormhole)
        return;
    if (!payload.isValid())
        m_wormhole->clearMessageContentsForIdentifier(id(ExtUserPurifyIDArrayMessage));
    else
        m_wormhole->passMessageObject(payload, id(ExtUserPurifyIDArrayMessage));
}

void extenCoreData::receiveXmppIDData(const QVariant& payload)
{
    // Payloads of any other type are ignored.
    if (payload.typeId() == QMetaType::QString)
        broadcast(&extenCoreDataXmppIDListener::updateXmppID, payload.toString());
}

// ---- the XMPP account name ------------------------------------------------------------------

QString extenCoreData::GetLocalXMPPUDID()
{
    const QVariant name = readPhoneXmppUDID();
    // A missing or non-text message gives a null string.
    return name.typeId() == QMetaType::QString ? name.toString() : QString();
}

void extenCoreData::SaveUDIDForXMPP(const QString& udid)
{
    // Empty or null names are ignored, so saving never deletes the stored name.
    if (!udid.isEmpty())
        passWormholePhoneXmppUDID(udid);
}

void extenCoreData::DeleteLocalXMPPUDID()
{
    passWormholePhoneXmppUDID(QString());
}

// ---- commands -------------------------------------------------------------------------------

bool extenCoreData::sendQueryRealtimeInfoforDeviceID(const VXDevIDPtr& device)
{
    if (!device)
        return false;
    // Before delayInit there is no client, so the question is refused and the flag set just as
    // when logged out.
    if (!isLoggedIn()) {
        m_sendRefused = true;
        return false;
    }
    return mXmppController->sendQueryRealtimeInfoforDeviceID(device->devID());
}

bool extenCoreData::isNotConnected() const
{
    // The login itself answers at once; its event, which clears the flag, comes later.
    return m_sendRefused && !isLoggedIn();
}

bool extenCoreData::isLoggedIn() const
{
    return mXmppController && mXmppController->isLogin();
}

void extenCoreData::RegisterNewLOCALXMPPUDID()
{
    // Requests during a pass collapse into one flag: three requests give exactly one extra pass.
    if (m_rosterPassRunning) {
        m_rosterPassPending = true;
        return;
    }
    startRosterPass();
}

void extenCoreData::startRosterPass()
{
    m_rosterPassRunning = true;
    m_rosterPassPending = false;
    // The list as it is now; a later list asks for a pass of its own.
    rosterStep(VXPurifyIDArray, 0);
}

void extenCoreData::rosterStep(const QList<VXDevIDPtr>& devices, qsizetype index)
{
    // Drops the timer that just fired; the next step schedules a new one.
    m_rosterTimer.reset();
    // At the end, a pending request starts a fresh pass over the list as it is now.
    if (index >= devices.size()) {
        m_rosterPassRunning = false;
        if (m_rosterPassPending)
            startRosterPass();
        return;
    }
    const VXDevIDPtr& device = devices.at(index);
    // Refused (and not repeated until the next pass) while the client is not logged in.
    if (device && mXmppController)
        mXmppController->addFriend(device->devID(), device->devID());
    std::weak_ptr<extenCoreData> weak = weak_from_this();
    // The timer holds the list by value, so list changes during a pass do not alter it.
    m_rosterTimer = platform::RunLoopTimer::schedule(RosterAddInterval, false, [weak, devices, index] {
        if (auto self = weak.lock())
            self->rosterStep(devices, index + 1);
    });
}

// ---- the models' callbacks ----------------------------------------------------------------

bool extenCoreData::DeviceUserCtrlChange(const std::shared_ptr<extenVextoraDevice>& device, const _usercontrolinfo* info)
{
    // A model without a device record returns false without marking the watch as not connected.
    if (!device || !device->DeviceID())
        return false;
    if (!isLoggedIn()) {
        m_sendRefused = true;
        return false;
    }
    return mXmppController->sendPurifyUserControl(info, device->DeviceID()->devID());
}

void extenCoreData::CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device)
{
    broadcast(&extenCoreDataRealtimeListener::CleanerRealtimeInfoChange, device);
}

// ---- the client's events ----------------------------------------------------------------------

void extenCoreData::getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID)
{
    // Only result 1 with a PurifyRealtimeInfo record reaches a model; anything else is dropped.
    if (result != 1)
        return;
    const auto state = std::dynamic_pointer_cast<PurifyRealtimeInfo>(info);
    if (!state)
        return;
    if (const extenVextoraDevicePtr model = checkoutVXPurifyDeviceByIDstr(deviceID))
        model->updateDeviceRealtimeInfo(state);
}

void extenCoreData::loginResult(int32_t result)
{
    // Result 0 counts as a login; the broadcast goes out only when a send was refused before.
    // Clearing the flag keeps later logins silent.
    if (result != 0 || !m_sendRefused)
        return;
    m_sendRefused = false;
    broadcast(&extenCoreDataConnectionListener::XmppConnectionRestored);
}

// ---- the glance item --------------------------------------------------------------------------

int32_t extenCoreData::getGlanceViewCacheDataType() const
{
    const int64_t type = UserDefaults::standard().integerForKey(id(GlanceDataTypeKey));
    // Any stored value other than 1 or 2 reads as none; for example, 3 gives 0.
    return type == GlanceCity || type == GlancePurifier ? static_cast<int32_t>(type) : GlanceNone;
}

void extenCoreData::saveGlanceViewCacheDataType(int32_t type)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setInteger(type, id(GlanceDataTypeKey));
    defaults.synchronize();
}

platform::CodablePtr extenCoreData::getGlanceViewCacheData() const
{
    // With kind none, stored data is ignored even if present; decoding allows only the glance
    // classes.
    if (getGlanceViewCacheDataType() == GlanceNone)
        return nullptr;
    const QByteArray data = UserDefaults::standard().dataForKey(id(GlanceDataKey));
    if (data.isEmpty())
        return nullptr;
    return KeyedUnarchiver::unarchiveObject(data, glanceClasses());
}

void extenCoreData::saveGlanceViewCacheData(const platform::CodablePtr& item)
{
    UserDefaults& defaults = UserDefaults::standard();
    // A null item resets the kind to none, sets the AQI to 0 and removes the data.
    if (!item) {
        defaults.setInteger(GlanceNone, id(GlanceDataTypeKey));
        defaults.setDouble(0.0, id(GlanceCacheAQIKey));
        defaults.removeObjectForKey(id(GlanceDataKey));
    } else if (std::dynamic_pointer_cast<CityWoeID>(item)) {
        defaults.setObject(KeyedArchiver::archivedDataWithRootObject(item), id(GlanceDataKey));
        defaults.setInteger(GlanceCity, id(GlanceDataTypeKey));
    } else if (std::dynamic_pointer_cast<VXDevID>(item)) {
        defaults.setObject(KeyedArchiver::archivedDataWithRootObject(item), id(GlanceDataKey));
        defaults.setInteger(GlancePurifier, id(GlanceDataTypeKey));
    } else {
        // Any other record type clears the kind and the data but keeps the cached AQI.
        defaults.setInteger(GlanceNone, id(GlanceDataTypeKey));
        defaults.removeObjectForKey(id(GlanceDataKey));
    }
    defaults.synchronize();
}

float extenCoreData::getGlanceViewCacheAQIValue() const
{
    // The AQI is stored as a double and narrowed to float on reading.
    return static_cast<float>(UserDefaults::standard().doubleForKey(id(GlanceCacheAQIKey)));
}

void extenCoreData::saveGlanceViewCacheAQIValue(float aqi)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setDouble(aqi, id(GlanceCacheAQIKey));
    defaults.synchronize();
}

} // namespace watch
