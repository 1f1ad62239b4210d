// The Bluetooth central of the platform: UUID text forms, the central's rules on an
// in-process radio (deferred delegate calls, nothing before power-on, one object per
// peripheral, connection states, writes handed over from worker queues), and the two real
// radios on this machine: Qt Bluetooth without an adapter and the simulated radio without
// a simulator.

#include "tests/support/FakeBleRadio.h"
#include "tests/support/TestSupport.h"

#include "platform/bluetooth/BleCentralManager.h"
#include "platform/bluetooth/SimBleRadio.h"
#ifdef QB_HAVE_BLUETOOTH
#include "platform/bluetooth/QtBleRadio.h"
#include <QBluetoothLocalDevice>
#endif

#include "platform/foundation/DispatchQueue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// Implements both delegate interfaces and appends one text event per callback, in call order. It
// also keeps every discovered peripheral pointer, so tests can compare object identity and not
// just names.
class RecordingCentralDelegate : public BleCentralManagerDelegate, public BlePeripheralDelegate {
public:
    void centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>& central) override
    {
        // Records the state as its integer value, so expected events are written as numbers.
        events << QStringLiteral("state %1").arg(int(central->state()));
    }
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<BleCentralManager>&,
                                                                  const std::shared_ptr<BlePeripheral>& p,
                                                                  const QVariantMap& data, int) override
    {
        // The discovery event carries the advertised local name taken from the advertisement data.
        events << QStringLiteral("discovered %1").arg(data.value(QString::fromLatin1(BleAdvertisementDataLocalNameKey)).toString());
        discovered << p;
    }
    void centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>&,
                                            const std::shared_ptr<BlePeripheral>& p) override
    {
        // Records the peripheral's state number as it stood when the delegate was told. Tests use
        // it to see whether the state was updated before the callback.
        events << QStringLiteral("connected %1").arg(int(p->state()));
    }
    void centralManagerDidDisconnectPeripheralError(const std::shared_ptr<BleCentralManager>&,
                                                    const std::shared_ptr<BlePeripheral>&, const BleErrorOpt&) override
    {
        events << QStringLiteral("disconnected");
    }
    void peripheralDidDiscoverServices(const std::shared_ptr<BlePeripheral>& p, const BleErrorOpt&) override
    {
        events << QStringLiteral("services %1").arg(p->services().size());
    }
    void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<BlePeripheral>&,
                                                             const std::shared_ptr<BleService>& s,
                                                             const BleErrorOpt&) override
    {
        // Records the service UUID text and how many characteristics the service holds after
        // discovery.
        events << QStringLiteral("characteristics %1 %2").arg(s->UUID().toString()).arg(s->characteristics().size());
    }
    void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<BlePeripheral>&,
                                                        const std::shared_ptr<BleCharacteristic>& c,
                                                        const BleErrorOpt&) override
    {
        // Records the value as lowercase hex. For example, bytes 0x00 0xA0 on FFE4 give "value
        // FFE4 00a0".
        events << QStringLiteral("value %1 %2").arg(c->UUID().toString(), QString::fromLatin1(c->value().toHex()));
    }

    QStringList events;
    QList<std::shared_ptr<BlePeripheral>> discovered;
};

} // namespace

// Short and full forms must agree. A full UUID built on the standard base suffix collapses to its
// 16-bit form, so "0000ffc1-…-00805f9b34fb" reads as short FFC1. An 8-digit "0000FFE9" also counts
// as short. A custom 128-bit UUID is not short, reports shortValue 0, and prints in uppercase
// without braces.
TEST(BleUUIDTest, TextFormsFollowThePlatform)
{
    struct Case {
        const char* text;
        bool isShort;
        uint16_t value;
        const char* back;
    } cases[] = {
        {"FFF0", true, 0xFFF0, "FFF0"},
        {"ffe4", true, 0xFFE4, "FFE4"},
        {"0000FFE9", true, 0xFFE9, "FFE9"},
        {"0000ffc1-0000-1000-8000-00805f9b34fb", true, 0xFFC1, "FFC1"},
        {"{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}", false, 0, "6E400001-B5A3-F393-E0A9-E50E24DCCA9E"},
    };
    // Each case checks the short flag, the 16-bit value, and the canonical text printed back.
    for (const auto& c : cases) {
        const BleUUID u = BleUUID::fromString(QString::fromLatin1(c.text));
        EXPECT_EQ(u.isShort(), c.isShort) << c.text;
        EXPECT_EQ(u.shortValue(), c.value) << c.text;
        EXPECT_EQ(u.toString(), QString::fromLatin1(c.back)) << c.text;
    }
    // Parsing short text and constructing from the number give equal UUIDs.
    EXPECT_EQ(BleUUID::fromString(QStringLiteral("FFF0")), BleUUID(0xFFF0));
    // Text that is not hex gives a null UUID, not an error.
    EXPECT_TRUE(BleUUID::fromString(QStringLiteral("xyz")).isNull());
}

TEST(BleCentralManagerTest, NothingHappensBeforePowerOnAndDelegateCallsAreDeferred)
{
    // The in-process radio starts powered off, with one peripheral that can be advertised later.
    auto hub = FakeBleRadioHub::install(BleManagerState::PoweredOff);
    hub->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("11111111-1111-1111-1111-111111111111"),
                                                    QStringLiteral("AIR@100112345678")));
    auto delegate = std::make_shared<RecordingCentralDelegate>();
    auto central = BleCentralManager::create(delegate, false);
    // create does not call the delegate synchronously; state is Unknown until the queued report
    // runs.
    EXPECT_TRUE(delegate->events.isEmpty()); // the first state report comes later
    EXPECT_EQ(central->state(), BleManagerState::Unknown);
    // settle drains the queued main-thread work. Afterwards exactly one state event has been
    // recorded.
    settle();
    EXPECT_EQ(delegate->events, QStringList{QStringLiteral("state 4")});

    // A scan requested before power-on is not sent to the radio at all.
    central->scanForPeripheralsWithServices({BleUUID(0xFFF0)});
    settle();
    EXPECT_EQ(hub->count(QStringLiteral("scan")), 0);

    hub->setState(BleManagerState::PoweredOn);
    settle();
    central->scanForPeripheralsWithServices({BleUUID(0xFFF0)});
    // The scan and this extra advertisement of the same device produce two discovery callbacks.
    hub->advertise(QStringLiteral("11111111-1111-1111-1111-111111111111"));
    settle();
    // The first request the radio saw is the powered-on scan. The service filter goes out as short
    // UUID text.
    EXPECT_EQ(hub->requests.value(0), QStringLiteral("scan FFF0"));
    ASSERT_EQ(delegate->discovered.size(), 2);
    // Both callbacks must hand over the very same BlePeripheral object.
    EXPECT_EQ(delegate->discovered[0], delegate->discovered[1]); // one object per peripheral
    EXPECT_EQ(delegate->discovered[0]->name(), QStringLiteral("AIR@100112345678"));
    EXPECT_EQ(delegate->discovered[0]->identifier(), QStringLiteral("11111111-1111-1111-1111-111111111111"));
}

TEST(BleCentralManagerTest, ConnectionDiscoveryNotificationAndPowerLoss)
{
    auto hub = FakeBleRadioHub::install();
    const QString id = QStringLiteral("22222222-2222-2222-2222-222222222222");
    hub->addPeripheral(FakeBleRadioHub::makerDevice(id, QStringLiteral("FAS@120112345678")));
    auto delegate = std::make_shared<RecordingCentralDelegate>();
    auto central = BleCentralManager::create(delegate);
    settle();
    central->scanForPeripheralsWithServices({BleUUID(0xFFF0)});
    settle();
    ASSERT_EQ(delegate->discovered.size(), 1);
    auto p = delegate->discovered[0];
    // Peripheral callbacks go to the same recorder, so peripheral and central events share one
    // ordered list.
    p->setDelegate(delegate);

    // Discovery needs a connection.
    p->discoverServices({});
    EXPECT_EQ(hub->count(QStringLiteral("services")), 0);

    central->connectPeripheral(p);
    // The state turns to Connecting synchronously, before any radio reply is processed.
    EXPECT_EQ(p->state(), BlePeripheralState::Connecting);
    central->connectPeripheral(p); // a second request while one is pending is not sent
    EXPECT_EQ(hub->count(QStringLiteral("connect")), 1);
    settle();
    EXPECT_EQ(p->state(), BlePeripheralState::Connected);
    // The connect event must already see the connected state, meaning the state is updated before
    // the delegate is called.
    EXPECT_TRUE(delegate->events.contains(QStringLiteral("connected 2")));

    // Discovery is filtered to the two services. Both come back and are attached to the
    // peripheral.
    p->discoverServices({BleUUID(0xFFE0), BleUUID(0xFFE5)});
    settle();
    ASSERT_EQ(p->services().size(), 2);
    // An empty list asks for every characteristic of the FFE0 service.
    p->discoverCharacteristics({}, p->serviceWithUUID(BleUUID(0xFFE0)));
    settle();
    auto ffe4 = p->serviceWithUUID(BleUUID(0xFFE0))->characteristicWithUUID(BleUUID(0xFFE4));
    ASSERT_TRUE(ffe4);
    // Back links lead from the characteristic to its service and on to the same peripheral object.
    EXPECT_EQ(ffe4->service()->peripheral(), p);
    p->setNotifyValue(true, ffe4);
    // The hub pushes a notification for FFE4 on this peripheral. After settling, the value arrives
    // through the peripheral delegate.
    hub->notify(id, BleUUID(0xFFE0), BleUUID(0xFFE4), QByteArray::fromHex("00a0"));
    settle();
    EXPECT_TRUE(ffe4->isNotifying());
    EXPECT_TRUE(delegate->events.contains(QStringLiteral("value FFE4 00a0")));

    // Losing power tears everything down: the peripheral is disconnected, its services are
    // dropped, and scanning stops.
    hub->setState(BleManagerState::PoweredOff);
    settle();
    EXPECT_EQ(p->state(), BlePeripheralState::Disconnected);
    EXPECT_TRUE(p->services().isEmpty());
    EXPECT_FALSE(central->isScanning());
}

// Writes issued from a worker queue must reach the radio on the main thread, in the order they
// were issued.
TEST(BleCentralManagerTest, WritesFromAWorkerQueueGoOutInOrderOnTheMainThread)
{
    auto hub = FakeBleRadioHub::install();
    const QString id = QStringLiteral("33333333-3333-3333-3333-333333333333");
    hub->addPeripheral(FakeBleRadioHub::makerDevice(id, QStringLiteral("AIR@100112345678")));
    auto delegate = std::make_shared<RecordingCentralDelegate>();
    auto central = BleCentralManager::create(delegate);
    settle();
    central->scanForPeripheralsWithServices({});
    settle();
    auto p = delegate->discovered.value(0);
    ASSERT_TRUE(p);
    central->connectPeripheral(p);
    settle();
    p->discoverServices({});
    settle();
    p->discoverCharacteristics({}, p->serviceWithUUID(BleUUID(0xFFE5)));
    settle();
    auto ffe9 = p->serviceWithUUID(BleUUID(0xFFE5))->characteristicWithUUID(BleUUID(0xFFE9));
    ASSERT_TRUE(ffe9);

    bool onMain = true;
    // The hook runs once per write. onMain stays true only if every write arrived on the main
    // thread.
    hub->onWrite = [&](const FakeBleWrite&) { onMain = onMain && DispatchQueue::isMainThread(); };
    auto worker = DispatchQueue::serial(QStringLiteral("Send Queue"));
    // Each sync block writes one byte, 'a' through 'e'. sync returns only after its block ends, so
    // the calls are issued strictly in order.
    for (char c = 'a'; c <= 'e'; ++c)
        worker->sync([&] { p->writeValue(QByteArray(1, c), ffe9, BleWriteType::WithoutResponse); });
    settle();
    // After settling, all five writes have reached the hub. Their bytes, joined in arrival order,
    // must spell "abcde".
    ASSERT_EQ(hub->writes.size(), 5);
    QByteArray order;
    for (const auto& w : hub->writes)
        order += w.value;
    EXPECT_EQ(order, QByteArray("abcde"));
    EXPECT_TRUE(onMain);
}

TEST(BleRadioIntegration, SimulatedRadioWithoutSimulatorIsPoweredOff)
{
    QTemporaryDir dir;
    // The socket path lies in a fresh temporary folder, so nothing is listening on it.
    SimBleRadio radio(dir.path() + QStringLiteral("/nobody.sock"));
    // This listener records only the state; every other radio callback is ignored.
    struct Listener : BleRadioListener {
        BleManagerState state = BleManagerState::Unknown;
        void radioStateChanged(BleManagerState s) override { state = s; }
        void radioDiscovered(const BleAdvertisement&) override {}
        void radioConnected(const QString&) override {}
        void radioConnectFailed(const QString&, const BleError&) override {}
        void radioDisconnected(const QString&, const BleErrorOpt&) override {}
        void radioServicesDiscovered(const QString&, const QList<BleUUID>&, const BleErrorOpt&) override {}
        void radioCharacteristicsDiscovered(const QString&, const BleUUID&, const QList<BleCharacteristicInfo>&,
                                            const BleErrorOpt&) override {}
        void radioValueUpdated(const QString&, const BleUUID&, const BleUUID&, const QByteArray&,
                               const BleErrorOpt&) override {}
        void radioValueWritten(const QString&, const BleUUID&, const BleUUID&, const BleErrorOpt&) override {}
        void radioNotifyStateUpdated(const QString&, const BleUUID&, const BleUUID&, bool,
                                     const BleErrorOpt&) override {}
    } listener;
    radio.open(&listener);
    // With no simulator to connect to, the radio must report PoweredOff within five seconds.
    EXPECT_TRUE(waitUntil([&] { return listener.state == BleManagerState::PoweredOff; }, 5000));
}

#ifdef QB_HAVE_BLUETOOTH
TEST(BleRadioIntegration, QtBluetoothWithoutAdapterReportsUnsupported)
{
    // The check needs a machine with no adapter, so the test skips itself when one exists.
    if (!QBluetoothLocalDevice::allDevices().isEmpty())
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    auto delegate = std::make_shared<RecordingCentralDelegate>();
    // The factory is set only around create, so only this central is built on QtBleRadio.
    BleRadio::setFactory([] { return std::make_unique<QtBleRadio>(); });
    auto central = BleCentralManager::create(delegate);
    BleRadio::setFactory({});
    // Waits up to ten seconds for the first state report of the real stack.
    ASSERT_TRUE(waitUntil([&] { return !delegate->events.isEmpty(); }, 10000));
    EXPECT_EQ(central->state(), BleManagerState::Unsupported);
    // Requests of a central without a radio are ignored quietly.
    central->scanForPeripheralsWithServices({BleUUID(0xFFF0)});
    EXPECT_FALSE(central->isScanning());
}
#endif
