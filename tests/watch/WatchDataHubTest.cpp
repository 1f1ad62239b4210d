// The watch's data hub without a server: the lists the phone writes with its own code, what
// a list change tells the pages, the models and fetchers it keeps, the reports it routes,
// what it tells the pages of the connection, the account name and the glance item. Its XMPP
// client is not started (the clock stands still before the 2 s); the models' server
// questions are answered in process.

#include "watch/extenCoreData.h"

#include "core/AppGroupDataWormhole.h"
#include "registry/AppUser.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/Paths.h"

#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using platform::KeyedArchiver;
using platform::VirtualClock;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;
using watch::extenCoreData;
using watch::VXDevIDPtr;

namespace {

// The two purifier ids differ only in their last character. Their letters let toUpper() produce an
// id in another case, which the tests use to check that lookups ignore letter case.
const QString kPurifierA = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
const QString kPurifierB = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");

// Stands in for the watch pages. It turns each listener call into a short string in events, so
// tests can compare exact sequences or search for one notice.
class PageRecorder : public watch::extenCoreDataCityListListener,
                     public watch::extenCoreDataPurifyListListener,
                     public watch::extenCoreDataRealtimeListener,
                     public watch::extenCoreDataConnectionListener {
public:
    void updateCityIDArrayData(const std::optional<QList<CityWoeIDPtr>>& cities) override
    {
        // A list of n cities is recorded as "cities:n" and a missing list (nullopt) as
        // "cities:none", so an empty list and an unreadable payload stay apart.
        events << (cities ? QStringLiteral("cities:%1").arg(cities->size()) : QStringLiteral("cities:none"));
    }
    void updatePurifyDeviceIDArrayData(const std::optional<QList<VXDevIDPtr>>& purifiers) override
    {
        events << (purifiers ? QStringLiteral("purifiers:%1").arg(purifiers->size()) : QStringLiteral("purifiers:none"));
    }
    void CleanerRealtimeInfoChange(const std::shared_ptr<watch::extenVextoraDevice>& device) override
    {
        // The purifier is identified by the id of the device record inside the model that changed.
        events << QStringLiteral("realtime:") + device->DeviceID()->devID();
    }
    void XmppConnectionRestored() override { events << QStringLiteral("connected again"); }
    QStringList events;
};

// Fills every city field, including a default station, so that the first test can compare each
// field after the list has gone through the phone and been read back by the hub.
CityWoeIDPtr beijing()
{
    auto city = std::make_shared<CityWoeID>();
    city->setIntegerID(110000);
    city->setProvince(QStringLiteral("北京"));
    city->setName(QStringLiteral("北京"));
    city->setPinyin(QStringLiteral("beijing"));
    city->setWoeid(QStringLiteral("20110000"));
    city->setZipcode(QStringLiteral("100000"));
    city->setVXCID(QStringLiteral("101010100"));
    auto station = std::make_shared<AQIPoint>();
    station->setPointID(QStringLiteral("100000A1"));
    station->setPointName(QStringLiteral("市监测站"));
    city->setDefaultAQIPoint(station);
    return city;
}

// The Bluetooth password is set so the tests can show it is dropped on the way to the watch while
// the phone's own record keeps it.
VXDevIDPtr purifier(const QString& id, const QString& sn, const QString& name)
{
    auto device = std::make_shared<VXDevID>();
    device->setDevID(id);
    device->setDevSN(sn);
    device->setDevName(name);
    device->setBlePassword(QStringLiteral("204815"));
    device->setAQIListType(1);
    device->setAQILineType(3);
    device->setIsDefaultSelected(true);
    return device;
}

// The phone saves its lists with its own user lists store, which hands them to the watch.
void phoneSavesCities(const QList<CityWoeIDPtr>& cities)
{
    // Saves through the phone's user store, then calls qbtest::settle() before the caller creates
    // or checks the hub.
    AppUser::sharedAppUser()->SaveUserCityIDArray(cities);
    qbtest::settle();
}

void phoneSavesPurifiers(const QList<VXDevIDPtr>& devices)
{
    AppUser::sharedAppUser()->SaveCleanerDeviceIDArray(devices);
    qbtest::settle();
}

// Archives each city on its own, giving one byte array per element, as passWormholeCityIDArray
// takes them. This lets a test mix in elements that are not cities.
QList<QByteArray> cityArchives(const QList<CityWoeIDPtr>& cities)
{
    QList<QByteArray> archives;
    for (const auto& city : cities)
        archives << KeyedArchiver::archivedDataWithRootObject(city);
    return archives;
}

std::shared_ptr<AppGroupDataWormhole> phone()
{
    return AppGroupDataWormhole::sharedAppGroupDataWormhole();
}

// After registering the page, an empty sync on the hub's module queue makes the test wait for that
// queue before going on.
void subscribe(extenCoreData& hub, const std::shared_ptr<PageRecorder>& page)
{
    hub.addDelegateInMainQueue(page);
    hub.moduleQueue()->sync([] {});
}

} // namespace

TEST(WatchDataHub, ReadsThePhonesListsAtStartWithoutTellingThePages)
{
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    const VXDevIDPtr a = purifier(kPurifierA, QStringLiteral("100116050001"), QStringLiteral("客厅"));
    const VXDevIDPtr b = purifier(kPurifierB, QStringLiteral("100216050002"), QStringLiteral("卧室"));
    // A city the phone stored without zip code (as an old list has it): completed here.
    auto haidian = std::make_shared<CityWoeID>();
    haidian->setIntegerID(110108);
    haidian->setName(QStringLiteral("海淀区"));
    phoneSavesCities({beijing(), haidian});
    phoneSavesPurifiers({a, b});

    auto hub = extenCoreData::create();
    auto page = std::make_shared<PageRecorder>();
    subscribe(*hub, page);

    // Held by reference to the hub's list; nothing in this test changes the list afterwards.
    const QList<CityWoeIDPtr>& readCities = hub->getUserCityIDArray();
    ASSERT_EQ(readCities.size(), 2);
    const CityWoeIDPtr& first = readCities.at(0);
    const CityWoeIDPtr expected = beijing();
    EXPECT_EQ(first->integerID(), expected->integerID());
    EXPECT_EQ(first->name(), expected->name());
    EXPECT_EQ(first->province(), expected->province());
    EXPECT_EQ(first->pinyin(), expected->pinyin());
    EXPECT_EQ(first->woeid(), expected->woeid());
    EXPECT_EQ(first->zipcode(), expected->zipcode());
    EXPECT_EQ(first->VXCID(), expected->VXCID());
    ASSERT_TRUE(first->defaultAQIPoint());
    EXPECT_EQ(first->defaultAQIPoint()->pointID(), QStringLiteral("100000A1"));
    EXPECT_EQ(first->defaultAQIPoint()->pointName(), QStringLiteral("市监测站"));
    EXPECT_EQ(readCities.at(1)->name(), QStringLiteral("海淀")) << "completed from the database";
    EXPECT_EQ(readCities.at(1)->zipcode(), QStringLiteral("100000"));
    EXPECT_EQ(readCities.at(1)->woeid(), QStringLiteral("20110108"));

    const QList<VXDevIDPtr>& readPurifiers = hub->getDeviceIDArray();
    ASSERT_EQ(readPurifiers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const VXDevIDPtr& original = i == 0 ? a : b;
        const VXDevIDPtr& read = readPurifiers.at(i);
        SCOPED_TRACE(original->devID().toStdString());
        EXPECT_EQ(read->devID(), original->devID());
        EXPECT_EQ(read->devSN(), original->devSN());
        EXPECT_EQ(read->devName(), original->devName());
        // typeNum is never set by purifier(), so this checks that the default value survives the
        // round trip too.
        EXPECT_EQ(read->typeNum(), original->typeNum());
        EXPECT_EQ(read->AQIListType(), original->AQIListType());
        EXPECT_EQ(read->AQILineType(), original->AQILineType());
        EXPECT_EQ(read->isDefaultSelected(), original->isDefaultSelected());
        EXPECT_TRUE(read->blePassword().isEmpty()) << "no Bluetooth password reaches the watch";
    }
    EXPECT_EQ(a->blePassword(), QStringLiteral("204815")) << "the phone's own record keeps it";

    // Runs what is due without moving time forward. No page notice was queued by the start-up
    // read, and with the clock still short of 2 s there is no roster pass and no XMPP client.
    clock.runPending();
    EXPECT_TRUE(page->events.isEmpty());
    EXPECT_FALSE(hub->isRosterPassRunning());
    EXPECT_FALSE(hub->xmppController());
}

TEST(WatchDataHub, ElementsThatAreNotTheExpectedRecordAreSkipped)
{
    VirtualClock clock;
    QList<QByteArray> cities = cityArchives({beijing()});
    // The city list gets a non-archive element first and a purifier archive last; the purifier
    // list gets a city archive. Only the one element of the right type survives in each list.
    cities.prepend(QByteArray("not an archive"));
    cities.append(KeyedArchiver::archivedDataWithRootObject(purifier(kPurifierA, "100116050001", "客厅")));
    phone()->passWormholeCityIDArray(cities);
    QList<QByteArray> purifiers{KeyedArchiver::archivedDataWithRootObject(beijing()),
                                KeyedArchiver::archivedDataWithRootObject(purifier(kPurifierB, "100216050002", "卧室"))};
    phone()->passWormholePurifyDeviceIDArray(purifiers);
    auto hub = extenCoreData::create();
    ASSERT_EQ(hub->getUserCityIDArray().size(), 1);
    EXPECT_EQ(hub->getUserCityIDArray().first()->integerID(), 110000);
    ASSERT_EQ(hub->getDeviceIDArray().size(), 1);
    EXPECT_EQ(hub->getDeviceIDArray().first()->devID(), kPurifierB);
}

TEST(WatchDataHub, ListChangesReachThePagesAndABadPayloadKeepsTheList)
{
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    auto hub = extenCoreData::create();
    auto page = std::make_shared<PageRecorder>();
    subscribe(*hub, page);
    EXPECT_TRUE(hub->getDeviceIDArray().isEmpty());

    // A real list change is delivered to the page with its size. It also starts the roster pass,
    // which follows the new purifiers.
    phoneSavesPurifiers({purifier(kPurifierA, "100116050001", "客厅"), purifier(kPurifierB, "100216050002", "卧室")});
    ASSERT_TRUE(qbtest::waitUntil([&] { return page->events.contains("purifiers:2"); }));
    EXPECT_EQ(hub->getDeviceIDArray().size(), 2);
    EXPECT_TRUE(hub->isRosterPassRunning()) << "a new list follows the purifiers again";

    // The phone writes something that is not a list: the pages hear of it, the list stays.
    hub->wormhole()->passMessageObject(QStringLiteral("junk"), QStringLiteral("UserPurifyIDArray"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return page->events.contains("purifiers:none"); }));
    EXPECT_EQ(hub->getDeviceIDArray().size(), 2);
    EXPECT_EQ(hub->getDeviceIDArray().first()->devID(), kPurifierA);

    phoneSavesCities({beijing()});
    ASSERT_TRUE(qbtest::waitUntil([&] { return page->events.contains("cities:1"); }));
    EXPECT_EQ(hub->getUserCityIDArray().size(), 1);
    // An empty list is a real change and reaches the page as "cities:0", unlike the unreadable
    // payload above.
    phoneSavesCities({});
    ASSERT_TRUE(qbtest::waitUntil([&] { return page->events.contains("cities:0"); }));
    EXPECT_TRUE(hub->getUserCityIDArray().isEmpty());
}

TEST(WatchDataHub, ModelsFetchersAndReports)
{
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    // Every server question the models ask gets a reply with result 0, so fetchers never wait on
    // the network.
    api->setUnmatchedReply(FakeUrlReply::json(QJsonObject{{"result", 0}}));
    phoneSavesPurifiers({purifier(kPurifierA, "100116050001", "客厅")});
    phoneSavesCities({beijing()});
    auto hub = extenCoreData::create();
    auto page = std::make_shared<PageRecorder>();
    subscribe(*hub, page);

    const VXDevIDPtr a = hub->getDeviceIDArray().first();
    // Models are cached. A second request with the same record returns the same model, and a
    // lookup by the upper-case id finds it too. An id the phone does not follow gives no model.
    const auto model = hub->dequeueReusableDeviceInfoWithID(a);
    ASSERT_TRUE(model);
    EXPECT_EQ(hub->dequeueReusableDeviceInfoWithID(a), model);
    EXPECT_EQ(hub->checkoutVXPurifyDeviceByIDstr(kPurifierA.toUpper()), model);
    EXPECT_EQ(model->Name(), QStringLiteral("客厅"));
    EXPECT_EQ(model->infoDelegate(), hub);
    EXPECT_FALSE(hub->checkoutVXPurifyDeviceByIDstr(kPurifierB));
    const auto city = hub->dequeueReusableCityInfoWithID(hub->getUserCityIDArray().first());
    ASSERT_TRUE(city);
    // A new record carrying only the integer id finds the same city model, so city models are
    // matched by integer id.
    auto sameCity = std::make_shared<CityWoeID>();
    sameCity->setIntegerID(110000);
    EXPECT_EQ(hub->dequeueReusableCityInfoWithID(sameCity), city);

    // A report (its sender named in other letter case) reaches the model and the pages.
    auto state = std::make_shared<PurifyRealtimeInfo>();
    state->setProductID(kPurifierA);
    state->setPowerState(1);
    state->setRunMode(3);
    state->setLocalAirQuantity(45);
    // Sent with result 1 and the sender id in upper case. The model changes at once, but the page
    // hears of it only after the clock runs its pending work.
    hub->getDeviceRealtimeInfo(state, 1, kPurifierA.toUpper());
    EXPECT_EQ(model->LocalAirQuantity(), 45);
    EXPECT_EQ(model->DeviceState(), 1);
    clock.runPending();
    EXPECT_EQ(page->events, QStringList{"realtime:" + kPurifierA});

    // A failure result, or a purifier the phone no longer follows: nothing.
    state->setLocalAirQuantity(80);
    // A report with result 0 and a null report both leave the model's air quality at 45.
    hub->getDeviceRealtimeInfo(state, 0, kPurifierA);
    hub->getDeviceRealtimeInfo(nullptr, 1, kPurifierA);
    EXPECT_EQ(model->LocalAirQuantity(), 45);
    // Once the phone stops following the purifier, a report for it is ignored, though the cached
    // model is still returned.
    phoneSavesPurifiers({});
    ASSERT_TRUE(qbtest::waitUntil([&] { return hub->getDeviceIDArray().isEmpty(); }));
    hub->getDeviceRealtimeInfo(state, 1, kPurifierA);
    EXPECT_EQ(model->LocalAirQuantity(), 45);
    EXPECT_EQ(hub->dequeueReusableDeviceInfoWithID(a), model) << "the model stays in the table";

    // Without a client nothing is sent.
    EXPECT_EQ(model->UserSetDeviceFanSpeed(57), 0);
    EXPECT_FALSE(hub->DeviceUserCtrlChange(model, model->getDeviceUserControlState().get()));
    EXPECT_FALSE(hub->sendQueryRealtimeInfoforDeviceID(a));
    EXPECT_FALSE(hub->sendQueryRealtimeInfoforDeviceID(nullptr));
}

// What the pages say of the connection: a command or state question refused for want of a
// login marks the watch not connected, and the next successful login (only) tells the pages.
TEST(WatchDataHub, ARefusedSendMarksTheWatchNotConnectedUntilTheNextLogin)
{
    VirtualClock clock;
    auto api = FakeUrlTransport::install();
    api->setUnmatchedReply(FakeUrlReply::json(QJsonObject{{"result", 0}}));
    phoneSavesPurifiers({purifier(kPurifierA, "100116050001", "客厅")});
    auto hub = extenCoreData::create();
    auto page = std::make_shared<PageRecorder>();
    subscribe(*hub, page);
    const VXDevIDPtr a = hub->getDeviceIDArray().first();
    const auto model = hub->dequeueReusableDeviceInfoWithID(a);

    // A login with nothing refused before it is nothing to tell.
    EXPECT_FALSE(hub->isNotConnected());
    // A successful login (result 0) before any refused send tells the pages nothing. A question
    // for a null device is refused without marking the watch not connected.
    hub->loginResult(0);
    EXPECT_FALSE(hub->sendQueryRealtimeInfoforDeviceID(nullptr));
    clock.runPending();
    EXPECT_FALSE(hub->isNotConnected()) << "no purifier, no question";
    EXPECT_EQ(page->events, QStringList{});

    // Both kinds of send must be refused and must set the not-connected mark. In each case a
    // failed login (1) leaves the mark, and two successful logins clear it with a single notice.
    const struct {
        const char* name;
        std::function<bool()> send;
    } refused[] = {
        {"state question", [&] { return hub->sendQueryRealtimeInfoforDeviceID(a); }},
        {"command", [&] { return hub->DeviceUserCtrlChange(model, model->getDeviceUserControlState().get()); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        page->events.clear();
        EXPECT_FALSE(c.send());
        EXPECT_TRUE(hub->isNotConnected());
        hub->loginResult(1);
        clock.runPending();
        EXPECT_TRUE(hub->isNotConnected()) << "a failed login changes nothing";
        hub->loginResult(0);
        hub->loginResult(0);
        clock.runPending();
        EXPECT_FALSE(hub->isNotConnected());
        EXPECT_EQ(page->events, QStringList{"connected again"}) << "told once";
    }
}

TEST(WatchDataHub, AccountNameInTheSharedFolder)
{
    VirtualClock clock;
    auto hub = extenCoreData::create();
    // With no file stored, the getter returns a null string, not an empty one.
    EXPECT_TRUE(hub->GetLocalXMPPUDID().isNull());
    hub->SaveUDIDForXMPP(QStringLiteral("client_iWatchvqb_X"));
    // The name is stored as a file under the "extPhoneXMPPID" identifier in the shared group
    // container, so the phone's wormhole reads the same value. Deleting removes the file and makes
    // the getter null again.
    const QString file = hub->wormhole()->filePathForIdentifier(QStringLiteral("extPhoneXMPPID"));
    EXPECT_TRUE(file.startsWith(platform::Paths::groupContainer()));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(hub->GetLocalXMPPUDID(), QStringLiteral("client_iWatchvqb_X"));
    EXPECT_EQ(phone()->wormhole()->messageWithIdentifier(QStringLiteral("extPhoneXMPPID")).toString(),
              QStringLiteral("client_iWatchvqb_X"));
    hub->DeleteLocalXMPPUDID();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(hub->GetLocalXMPPUDID().isNull());
}

TEST(WatchDataHub, GlanceItem)
{
    VirtualClock clock;
    auto hub = extenCoreData::create();
    // The type is 0 with nothing saved. A purifier record gives type 2 and a city gives type 1,
    // and the item reads back as the same kind of record.
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), 0);
    EXPECT_FALSE(hub->getGlanceViewCacheData());

    const VXDevIDPtr device = purifier(kPurifierA, "100116050001", "客厅");
    hub->saveGlanceViewCacheData(device);
    hub->saveGlanceViewCacheAQIValue(42.5f);
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), 2);
    const auto readDevice = std::dynamic_pointer_cast<VXDevID>(hub->getGlanceViewCacheData());
    ASSERT_TRUE(readDevice);
    EXPECT_EQ(readDevice->devID(), kPurifierA);
    EXPECT_EQ(readDevice->devName(), QStringLiteral("客厅"));
    EXPECT_FLOAT_EQ(hub->getGlanceViewCacheAQIValue(), 42.5f);

    hub->saveGlanceViewCacheData(beijing());
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), 1);
    const auto readCity = std::dynamic_pointer_cast<CityWoeID>(hub->getGlanceViewCacheData());
    ASSERT_TRUE(readCity);
    EXPECT_EQ(readCity->woeid(), QStringLiteral("20110000"));

    // Another record: no item, the AQI stays; none: no item and AQI 0.
    hub->saveGlanceViewCacheData(std::make_shared<AQIPoint>());
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), 0);
    EXPECT_FALSE(hub->getGlanceViewCacheData());
    EXPECT_FLOAT_EQ(hub->getGlanceViewCacheAQIValue(), 42.5f);
    hub->saveGlanceViewCacheData(nullptr);
    EXPECT_FALSE(hub->getGlanceViewCacheData());
    EXPECT_FLOAT_EQ(hub->getGlanceViewCacheAQIValue(), 0.0f);
    hub->saveGlanceViewCacheDataType(7);
    EXPECT_EQ(hub->getGlanceViewCacheDataType(), 0);
}
