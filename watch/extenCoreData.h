#pragma once
// The watch's one data hub. It reads the phone's lists of followed cities and purifiers from
// the app-group folder ("group.com.mero.Quellbreeze", messages "UserCityIDArray" and
// "UserPurifyIDArray", each a list of keyed archives) at start and on every change, keeps
// one live fetcher per city (extenCityInfo) and one model per purifier (extenVextoraDevice),
// owns the watch's XMPP client (started 2 s after the hub), passes the models' commands to
// the client and the client's state reports to the models, and tells the pages of new lists
// and new purifier states. It keeps the watch's XMPP account name in the app-group message
// "extPhoneXMPPID" and the glance item in the watch's own user defaults ("KRGlance*").
//
// After a new purifier list, an account registration and every login it follows each
// purifier again as a roster contact, one every second on the main thread; one pass runs at
// a time, and a request during a pass runs one more pass after it.
//
// A purifier keeps one model whatever letter case the phone writes its id in, and the
// model's name follows the phone's list.
//
// A command or state question that cannot go out for want of a login tells the hub that the
// watch is not connected (isNotConnected); when the client logs in again, the pages are told.
//
// Only the record classes CityWoeID (with AQIPoint) and VXDevID are read from the folder;
// an element that does not read is skipped, and a payload that is not a list leaves the
// stored list as it was. Cities without a zip code are completed from the city database.
//
// One per process (sharedextenCoreData), made by the start page; main thread. Listeners
// subscribe on the main queue; every broadcast is queued on the main queue first.

#include "watch/XmppCommuController.h"
#include "watch/extenCityInfo.h"
#include "watch/extenVextoraDevice.h"

#include "core/QNMultiDelegateObject.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/XMPPCommunicate/XmppControllerDelegate.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/AppGroupMessageChannel.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <tuple>

namespace watch {

// The listener base of the hub (its module queue is labelled with the class name).
using QNMultiDelegateBase = QNMultiDelegateObject;

using VXDevIDPtr = std::shared_ptr<VXDevID>;

// ---- what the hub tells the pages (each optional: a page derives from those it answers) ----

// A city list message arrived: the decoded list, or none when its payload was not a list.
class extenCoreDataCityListListener : public virtual QNListener {
public:
    virtual void updateCityIDArrayData(const std::optional<QList<CityWoeIDPtr>>& cities) = 0;
};

// A purifier list message arrived: the decoded list, or none when its payload was not a list.
class extenCoreDataPurifyListListener : public virtual QNListener {
public:
    virtual void updatePurifyDeviceIDArrayData(const std::optional<QList<VXDevIDPtr>>& purifiers) = 0;
};

// A purifier model applied a state report.
class extenCoreDataRealtimeListener : public virtual QNListener {
public:
    virtual void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device) = 0;
};

// The watch's XMPP client logged in again after the hub found it not connected.
class extenCoreDataConnectionListener : public virtual QNListener {
public:
    virtual void XmppConnectionRestored() = 0;
};

// The watch's XMPP name arrived through the app-group folder (nothing sends it).
class extenCoreDataXmppIDListener : public virtual QNListener {
public:
    virtual void updateXmppID(const QString& xmppID) = 0;
};

class extenCoreData : public QNMultiDelegateBase,
                      public DeviceInfoDelegate,
                      public XmppDeviceRealtimeInfoListener,
                      public XmppRegisterNewLocalUDIDListener,
                      public XmppLoginResultListener,
                      public XmppAccountNameStore,
                      public std::enable_shared_from_this<extenCoreData> {
public:
    static constexpr const char* ApplicationGroupIdentifier = "group.com.mero.Quellbreeze";
    static constexpr const char* MessageDirectory = "shareData";
    static constexpr const char* UserCityIDArrayMessage = "UserCityIDArray";
    static constexpr const char* UserPurifyIDArrayMessage = "UserPurifyIDArray";
    static constexpr const char* ExtPhoneXMPPIDMessage = "extPhoneXMPPID";
    static constexpr const char* ExtUserCityIDArrayMessage = "extUserCityIDArray";
    static constexpr const char* ExtUserPurifyIDArrayMessage = "extUserPurifyIDArray";

    static constexpr const char* GlanceDataTypeKey = "KRGlanceDataType";
    static constexpr const char* GlanceDataKey = "KRGlanceData";
    static constexpr const char* GlanceCacheAQIKey = "KRGlanceCacheAQI";
    // Glance item kinds.
    static constexpr int32_t GlanceNone = 0;
    static constexpr int32_t GlanceCity = 1;
    static constexpr int32_t GlancePurifier = 2;

    static constexpr double XmppStartDelay = 2.0;
    static constexpr double RosterAddInterval = 1.0;

    // The hub of the process, made on the first call (thread-safely, from the main thread).
    static std::shared_ptr<extenCoreData> sharedextenCoreData();
    // A hub that has read the folder's lists and will start its XMPP client in 2 s (what
    // sharedextenCoreData makes; tests make their own).
    static std::shared_ptr<extenCoreData> create();

    // Empty lists, no tables, no client; create() does the rest.
    extenCoreData();
    ~extenCoreData() override;

    // Makes and starts the XMPP client (2 s after creation).
    void delayInit();

    // ---- lists, fetchers and models ----------------------------------------------------------
    const QList<CityWoeIDPtr>& getUserCityIDArray() const { return UserCityIDArray; }
    const QList<VXDevIDPtr>& getDeviceIDArray() const { return VXPurifyIDArray; }
    // The fetcher of the city's integerID, made on first request and kept; none for none.
    extenCityInfoPtr dequeueReusableCityInfoWithID(const CityWoeIDPtr& city);
    // The model of the purifier's device id (ignoring case, as reports are routed), made on
    // first request (with the hub as its info delegate and the record's name) and kept; none
    // for none. Each purifier list from the phone renames the models of its purifiers.
    extenVextoraDevicePtr dequeueReusableDeviceInfoWithID(const VXDevIDPtr& device);
    // The first followed purifier whose id equals the text ignoring case; none otherwise.
    VXDevIDPtr checkoutVXPurifyDeviceIDByIDstr(const QString& deviceID) const;
    // Its model; none when the text names no followed purifier.
    extenVextoraDevicePtr checkoutVXPurifyDeviceByIDstr(const QString& deviceID);

    // ---- the app-group folder ---------------------------------------------------------------
    // Opens the channel, reads both lists (no broadcast, no roster pass) and listens to them.
    void initAppgroupDataWormhole();
    const std::shared_ptr<platform::AppGroupMessageChannel>& wormhole() const { return m_wormhole; }
    // Decode a list payload and store it; none (the stored list kept) for a payload that is
    // not a list.
    std::optional<QList<CityWoeIDPtr>> getCityIDArrayFromData(const QVariant& payload);
    std::optional<QList<VXDevIDPtr>> getPurifyDeviceIDArrayFromData(const QVariant& payload);
    // The listeners of the two list messages.
    void receiveCityIDArrayDataChange(const QVariant& payload);
    void receivePurifyDeviceIDArrayDataChange(const QVariant& payload);
    // The "extPhoneXMPPID" message, or an invalid value when there is none.
    QVariant readPhoneXmppUDID() const;
    // Writes the name as "extPhoneXMPPID"; a null name deletes the message.
    void passWormholePhoneXmppUDID(const QString& udid);
    // Writes the watch's lists (nothing calls them); an invalid value deletes the message.
    void passWormholeCityIDArray(const QVariant& payload);
    void passWormholePurifyDeviceIDArray(const QVariant& payload);
    // A text payload is broadcast as updateXmppID.
    void receiveXmppIDData(const QVariant& payload);

    // ---- the XMPP account name (the client's keeper) -------------------------------------------
    QString GetLocalXMPPUDID() override;
    void SaveUDIDForXMPP(const QString& udid) override;
    void DeleteLocalXMPPUDID() override;

    // ---- commands -----------------------------------------------------------------------------
    // Asks the purifier for its state; false for none, without a client or while it is not
    // logged in.
    bool sendQueryRealtimeInfoforDeviceID(const VXDevIDPtr& device);
    // Whether the watch is known not to be connected: a command or state question could not
    // be sent, and the client has not logged in since.
    bool isNotConnected() const;
    // Follows every purifier again (see above).
    void RegisterNewLOCALXMPPUDID() override;
    // Whether a roster pass is running.
    bool isRosterPassRunning() const { return m_rosterPassRunning; }

    // ---- the models' callbacks ------------------------------------------------------------------
    // Sends the block to the model's device; false without a logged-in client (the model then
    // keeps the purifier's reported state).
    bool DeviceUserCtrlChange(const std::shared_ptr<extenVextoraDevice>& device, const _usercontrolinfo* info) override;
    void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device) override;

    // ---- the client's events ----------------------------------------------------------------------
    // A state report (result 1) of a followed purifier goes to its model.
    void getDeviceRealtimeInfo(const std::shared_ptr<DeviceRecord>& info, int32_t result, const QString& deviceID) override;
    // A login after the watch was found not connected is broadcast as XmppConnectionRestored.
    void loginResult(int32_t result) override;

    const std::shared_ptr<XmppCommuController>& xmppController() const { return mXmppController; }

    // ---- the glance item (the watch's own user defaults) ---------------------------------------
    // 1 a city, 2 a purifier, 0 none.
    int32_t getGlanceViewCacheDataType() const;
    void saveGlanceViewCacheDataType(int32_t type);
    // The stored CityWoeID or VXDevID; none for kind 0 or data that does not read.
    platform::CodablePtr getGlanceViewCacheData() const;
    // A CityWoeID (kind 1) or a VXDevID (kind 2); none clears the item and its AQI; any
    // other record clears the item and keeps the AQI.
    void saveGlanceViewCacheData(const platform::CodablePtr& item);
    float getGlanceViewCacheAQIValue() const;
    void saveGlanceViewCacheAQIValue(float aqi);

private:
    void init();
    bool isLoggedIn() const;
    void startRosterPass();
    void rosterStep(const QList<VXDevIDPtr>& devices, qsizetype index);
    // Queues a broadcast on the main queue.
    template <class Listener, class... Params, class... Args>
    void broadcast(void (Listener::*operation)(Params...), Args&&... args);

    QList<CityWoeIDPtr> UserCityIDArray;
    QHash<int64_t, extenCityInfoPtr> CityTable;
    QList<VXDevIDPtr> VXPurifyIDArray;
    // Keyed by the device id ignoring case.
    QHash<QString, extenVextoraDevicePtr> VXPurifyTable;
    std::shared_ptr<XmppCommuController> mXmppController;
    std::shared_ptr<platform::AppGroupMessageChannel> m_wormhole;

    // A send was refused for want of a login, and no login has followed.
    bool m_sendRefused = false;
    bool m_rosterPassRunning = false;
    bool m_rosterPassPending = false;
    platform::RunLoopTimerPtr m_rosterTimer;
};

template <class Listener, class... Params, class... Args>
void extenCoreData::broadcast(void (Listener::*operation)(Params...), Args&&... args)
{
    std::weak_ptr<extenCoreData> weak = weak_from_this();
    platform::DispatchQueue::main()->async([weak, operation, arguments = std::make_tuple(std::decay_t<Params>(std::forward<Args>(args))...)] {
        if (auto self = weak.lock()) {
            std::apply([&](const auto&... a) { self->multiDelegate()->invoke(operation, a...); }, arguments);
        }
    });
}

} // namespace watch
