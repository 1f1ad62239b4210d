// The dust detector's link end to end against a detector of the devkit's peripheral simulator
// (qb-blesim), through the simulated radio's socket: found by its service, connected, the
// start request sent, and its reports reaching the link's detector. Real I/O: every wait is
// bounded.

#include "tests/support/BleSimProcess.h"
#include "tests/support/FakeConnectedDetectorStore.h"
#include "tests/support/TestSupport.h"

#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/bluetooth/BleCentralManager.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// The simulated detector's identifier. It comes back both as the peripheral's identifier and as
// the detector's SN.
const QString kDetectorId = QStringLiteral("5A7E1C00-D057-4E7A-9C3B-00000000D001");
// Upper bound given to every waitUntil, so a stalled simulator fails the test instead of hanging
// it.
constexpr int kWait = 10000;

// One report from the simulated detector. They are sent in list order.
QJsonObject reading(int state, int dust, int pm25, int aqi)
{
    return QJsonObject{{"workState", state}, {"dust", dust}, {"pm25", pm25}, {"aqi", aqi}};
}

// Scene handed to the simulator: a powered-on radio and one detector with fixed identity fields,
// two readings, and a report every 1.0 s.
QJsonObject description()
{
    QJsonObject detector{
        {"kind", "detector"},
        {"name", "PM2.5 Bedroom"},
        {"id", kDetectorId},
        {"detector", QJsonObject{{"typeId", 2},
                                 {"productionDay", 365},
                                 {"manufacturerId", 3},
                                 {"reportSeconds", 1.0},
                                 {"readings", QJsonArray{reading(2, 1200, 35, 50), reading(1, 2400, 75, 100)}}}},
    };
    return QJsonObject{{"radio", "poweredOn"}, {"devices", QJsonArray{detector}}};
}

// Records every advertised peripheral. On connect, it starts the link only for the link's own
// active peripheral, with services 0xFFE0 and 0xFFE5.
class Central : public BleCentralManagerDelegate {
public:
    void centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>&) override {}
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<BleCentralManager>&,
                                                                  const std::shared_ptr<BlePeripheral>& peripheral,
                                                                  const QVariantMap&, int) override
    {
        found << peripheral;
    }
    void centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>&,
                                            const std::shared_ptr<BlePeripheral>& peripheral) override
    {
        // link is set only after discovery, so a connection arriving before then is ignored.
        if (link && peripheral == link->activePeripheral())
            link->startPeripheral(peripheral, {BleUUID(0xFFE0), BleUUID(0xFFE5)});
    }
    QList<std::shared_ptr<BlePeripheral>> found;
    std::shared_ptr<bleRemoteDetectorDevice> link;
};

// A do-nothing delegate for the device-list manager, whose state changes this test does not need.
class NoDelegate : public VXBleCentralManagerDelegate {
public:
    void VXBleCentralStateChange() override {}
};

} // namespace

TEST(DetectorLinkIntegration, ADetectorIsConnectedAskedToStartAndReportsReachItsDetector)
{
    BleSimProcess sim(description(), true);
    ASSERT_TRUE(sim.isRunning()) << sim.log().toStdString();
    auto store = FakeConnectedDetectorStore::install();

    auto delegate = std::make_shared<Central>();
    auto central = BleCentralManager::create(delegate, false);
    ASSERT_TRUE(waitUntil([&] { return central->state() == BleManagerState::PoweredOn; }, kWait));
    // Scanning is limited to the 0xFFE0 service, so only the detector should be found.
    central->scanForPeripheralsWithServices({BleUUID(0xFFE0)});
    ASSERT_TRUE(waitUntil([&] { return !delegate->found.isEmpty(); }, kWait)) << sim.log().toStdString();
    auto peripheral = delegate->found.first();
    EXPECT_EQ(peripheral->identifier(), kDetectorId);
    central->stopScan();

    // The maker's device list, scanning at the same time, never takes a detector in.
    auto phone = VXBleCentralManager::initWithPowerAlert(false);
    auto states = std::make_shared<NoDelegate>();
    phone->setDelegate(states);
    ASSERT_TRUE(waitUntil([&] { return phone->currentCentralManagerState() == VXBleCentralManager::kStatePoweredOn; }, kWait));
    // A fixed 300 wait with no condition gives the second manager time to see the advertisement
    // before its list is checked.
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(phone->bleRemoteDeviceArray().isEmpty());

    delegate->link = bleRemoteDetectorDevice::create();
    auto link = delegate->link;
    // Set before connecting so Central's connect callback recognises the peripheral. The name
    // comes from the advertised device.
    link->setActivePeripheral(peripheral);
    EXPECT_EQ(link->nameString(), QStringLiteral("PM2.5 Bedroom"));
    central->connectPeripheral(peripheral);

    // Ready, and the detector's answers to the start request arrive.
    ASSERT_TRUE(waitUntil([&] { return link->currentPeripheralState() == 3 && link->CurrentDetector()->dustValue() > 0; },
                          kWait))
        << sim.log().toStdString();
    // The link's connect state once it is ready and reporting.
    EXPECT_EQ(link->connectState(), 2);
    // The simulator logged receiving a frame with command 0x0102, the request sent on connection.
    EXPECT_TRUE(sim.log().contains(QStringLiteral("rx 0x0102"))) << sim.log().toStdString();

    auto detector = link->CurrentDetector();
    EXPECT_EQ(detector->SNString(), kDetectorId);
    EXPECT_EQ(detector->DetectorTypeID(), 2);
    EXPECT_EQ(detector->manufacturerID(), 3);
    EXPECT_EQ(detector->dateofManufacture().date(), QDate(2015, 1, 1));
    // The first reading, then the next one at the detector's report interval.
    EXPECT_EQ(detector->workState(), 2);
    // The first reading arrives right after the start request. The second follows at the
    // one-second report interval.
    EXPECT_EQ(detector->dustValue(), 1200u);
    ASSERT_TRUE(waitUntil([&] { return detector->dustValue() == 2400; }, kWait)) << sim.log().toStdString();
    EXPECT_EQ(detector->workState(), 1);
    EXPECT_EQ(detector->Dust25Value(), 75u);
    EXPECT_EQ(detector->AQIValue(), 100u);

    // Its fixed information went to the connected list once.
    ASSERT_EQ(store->saves.size(), 1);
    EXPECT_EQ(store->saves[0].sn, kDetectorId);
    EXPECT_EQ(store->saves[0].info->detectorType(), 2);
    EXPECT_EQ(store->saves[0].info->name(), QStringLiteral("PM2.5 Bedroom"));
}
