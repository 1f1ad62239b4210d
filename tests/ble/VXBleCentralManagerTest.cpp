// The central manager on an in-process radio and the virtual clock: state codes and the
// Bluetooth-off alert, acceptance by name, one link per peripheral, the connection check.

#include "tests/support/FakeBleRadio.h"
#include "tests/support/TestSupport.h"

#include "ble/BlePowerOffAlert.h"
#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"

#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// Peripheral identifiers. kPurifierId is the one accepted in the listing test and the first link
// in the reset test; kOtherId is refused in the listing test and becomes the second link in the
// reset test.
const QString kPurifierId = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kOtherId = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");

// On each state change it appends the central's current state code, or -1 once the central has
// been destroyed. Holding the central as a weak_ptr means the recorder never keeps it alive.
class StateRecorder : public VXBleCentralManagerDelegate {
public:
    void VXBleCentralStateChange() override { codes << (central.lock() ? central.lock()->currentCentralManagerState() : -1); }
    std::weak_ptr<VXBleCentralManager> central;
    QList<int> codes;
};

// Installs a BlePowerOffAlert presenter for as long as it lives. Each show logs "show
// title/message/cancel" and returns a handle whose close() logs "close", so the log records both
// the order and the texts of alerts. The destructor clears the presenter so that no later test
// calls back into a recorder that no longer exists.
struct AlertRecorder {
    struct Alert : BlePowerOffAlert::Handle {
        AlertRecorder* owner;
        explicit Alert(AlertRecorder* o) : owner(o) {}
        void close() override { owner->log << QStringLiteral("close"); }
    };
    QStringList log;
    AlertRecorder()
    {
        BlePowerOffAlert::setPresenter([this](const QString& title, const QString& message, const QString& cancel) {
            log << QStringLiteral("show %1/%2/%3").arg(title, message, cancel);
            return std::make_shared<Alert>(this);
        });
    }
    ~AlertRecorder() { BlePowerOffAlert::setPresenter({}); }
};

// The hub is installed in the initializer list, before the body creates the central, so the
// central's first state report comes from the fake radio in the given state. The recorder gets its
// central before runPending delivers that first report, which is why every test starts with
// exactly one code.
struct World {
    VirtualClock clock;
    std::shared_ptr<FakeBleRadioHub> hub;
    std::shared_ptr<StateRecorder> recorder = std::make_shared<StateRecorder>();
    std::shared_ptr<VXBleCentralManager> central;

    explicit World(BleManagerState state = BleManagerState::PoweredOn, bool alert = false)
        : hub(FakeBleRadioHub::install(state))
    {
        central = VXBleCentralManager::initWithPowerAlert(alert);
        central->setDelegate(recorder);
        recorder->central = central;
        clock.runPending();
    }
};

} // namespace

TEST(VXBleCentralManagerTest, PowerStatesGiveTheirCodesAndTheOwnAlert)
{
    AlertRecorder alerts;
    World w(BleManagerState::PoweredOff, true);
    EXPECT_EQ(w.recorder->codes, QList<int>{11});
    EXPECT_EQ(alerts.log, QStringList{QStringLiteral("show 未开启蓝牙/请开启蓝牙以连接设备/好")});
    EXPECT_FALSE(BlePoweredOnFlag);

    // Both changes are made before any pending work runs, yet the codes come out as 6 and then 11,
    // so each change is delivered on its own.
    w.hub->setState(BleManagerState::Resetting);
    w.hub->setState(BleManagerState::PoweredOff);
    w.clock.runPending();
    // mid(1) skips the first show, leaving only the close of the old alert and the show of the new
    // one from the Resetting/PoweredOff cycle.
    EXPECT_EQ(alerts.log.mid(1), (QStringList{"close", "show 未开启蓝牙/请开启蓝牙以连接设备/好"}));

    w.hub->setState(BleManagerState::PoweredOn);
    w.clock.runPending();
    EXPECT_EQ(alerts.log.last(), QStringLiteral("close"));
    EXPECT_EQ(w.recorder->codes, (QList<int>{11, 6, 11, 10}));
    // Only the scan requests are kept; a single "scan FFF0" means scanning starts once, at
    // power-on.
    EXPECT_EQ(w.hub->requests.filter(QStringLiteral("scan")), QStringList{QStringLiteral("scan FFF0")});
    EXPECT_TRUE(BlePoweredOnFlag);
    EXPECT_TRUE(BleSupportedFlag);

    w.hub->setState(BleManagerState::Unsupported);
    w.clock.runPending();
    EXPECT_EQ(w.recorder->codes.last(), 7);
    EXPECT_FALSE(BleSupportedFlag);
    EXPECT_FALSE(BlePoweredOnFlag);
}

TEST(VXBleCentralManagerTest, WithoutTheAlertOnlyTheCodeGoesOut)
{
    AlertRecorder alerts;
    World w(BleManagerState::PoweredOff, false);
    EXPECT_EQ(w.recorder->codes, QList<int>{11});
    EXPECT_TRUE(alerts.log.isEmpty());
}

// The radio is off while the peripherals are added, so all three exist before PoweredOn starts the
// scan.
TEST(VXBleCentralManagerTest, MakersDevicesAreListedOnceAndOthersNever)
{
    World w(BleManagerState::PoweredOff);
    w.hub->addPeripheral(FakeBleRadioHub::makerDevice(kPurifierId, QStringLiteral("AIR@100212345678")));
    w.hub->addPeripheral(FakeBleRadioHub::makerDevice(kOtherId, QStringLiteral("AIR@12345")));           // no serial
    w.hub->addPeripheral(FakeBleRadioHub::makerDevice(QStringLiteral("AAAAAAAA-0000-0000-0000-000000000003"), QString())); // no name
    w.hub->setState(BleManagerState::PoweredOn);
    w.clock.runPending();
    w.hub->advertise(kPurifierId);
    w.hub->advertise(kOtherId);
    w.hub->advertise(kPurifierId);
    w.clock.runPending();

    ASSERT_EQ(w.central->bleRemoteDeviceArray().size(), 1);
    const auto link = w.central->bleRemoteDeviceArray()[0];
    EXPECT_EQ(link->uuidString(), kPurifierId);
    EXPECT_EQ(link->nameString(), QStringLiteral("AIR@100212345678"));
    EXPECT_EQ(link->superCentra(), w.central);
    // After 11 and 10, one code 2 is recorded per advertisement: three in all, for the repeat and
    // the refused device as well. The list still holds a single link.
    EXPECT_EQ(w.recorder->codes, (QList<int>{11, 10, 2, 2, 2}));

    // A disconnection reported by the platform changes neither the code nor the list.
    w.central->connectPeripheral(link->activePeripheral());
    w.clock.runPending();
    w.hub->dropConnection(kPurifierId);
    w.clock.runPending();
    EXPECT_EQ(w.central->bleRemoteDeviceArray().size(), 1);
    // 3 is the code after connectPeripheral.
    EXPECT_EQ(w.central->currentCentralManagerState(), 3);
}

// The table lists, for each connect mode, the seconds after the connect call at which connect
// requests are expected within watchSeconds. A failing peripheral is asked every 2.5 s, five times
// in all; a pending or successful one only once.
TEST(VXBleCentralManagerTest, TheConnectionCheckAsksAtMostFiveTimesInTenSeconds)
{
    struct Case {
        const char* name;
        FakeBlePeripheral::ConnectMode mode;
        double watchSeconds;
        QStringList requestTimes;
    } cases[] = {
        {"falls back to disconnected every time", FakeBlePeripheral::ConnectMode::Fail, 30,
         {"0.0", "2.5", "5.0", "7.5", "10.0"}},
        {"the first request stays pending", FakeBlePeripheral::ConnectMode::Pending, 30, {"0.0"}},
        // (A connected device that then never answers its password confirmation is asked
        // again by the link after 5 s; that is the link's business, so look before then.)
        {"connects at once: the first tick ends the check", FakeBlePeripheral::ConnectMode::Succeed, 3, {"0.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        auto p = FakeBleRadioHub::makerDevice(kPurifierId, QStringLiteral("AIR@100112345678"));
        p.connectMode = c.mode;
        w.hub->addPeripheral(p);
        w.hub->advertise(kPurifierId);
        w.clock.runPending();
        ASSERT_EQ(w.central->bleRemoteDeviceArray().size(), 1);
        // start is read after the setup, so every time is measured from the connectPeripheral
        // call.
        const double start = Clock::monotonicSeconds();
        QStringList times;
        w.hub->requests.clear();
        auto peripheral = w.central->bleRemoteDeviceArray()[0]->activePeripheral();
        w.central->connectPeripheral(peripheral);
        // The clock is sampled every 0.5 s. Any connect requests that appeared since the last
        // sample get the current offset, so the times fall on a half-second grid (2.5, 5.0, ...).
        // Two requests within one step would share a stamp.
        for (double t = 0; t < c.watchSeconds; t += 0.5) {
            for (int n = w.hub->count(QStringLiteral("connect")); times.size() < n;)
                times << QString::number(Clock::monotonicSeconds() - start, 'f', 1);
            w.clock.advance(0.5);
        }
        EXPECT_EQ(times, c.requestTimes);
        // By the end of each watch window the check is over in every mode.
        EXPECT_FALSE(w.central->isCheckingConnection());
    }
}

TEST(VXBleCentralManagerTest, ASecondConnectWhileCheckingResetsTheCountAndAsksNothing)
{
    World w;
    auto first = FakeBleRadioHub::makerDevice(kPurifierId, QStringLiteral("AIR@100112345678"));
    first.connectMode = FakeBlePeripheral::ConnectMode::Fail;
    w.hub->addPeripheral(first);
    w.hub->addPeripheral(FakeBleRadioHub::makerDevice(kOtherId, QStringLiteral("FAS@120112345678")));
    w.hub->advertise(kPurifierId);
    w.hub->advertise(kOtherId);
    w.clock.runPending();
    ASSERT_EQ(w.central->bleRemoteDeviceArray().size(), 2);
    w.hub->requests.clear();
    w.central->connectPeripheral(w.central->bleRemoteDeviceArray()[0]->activePeripheral());
    // 5.1 s covers the ticks at 2.5 and 5.0, so the first peripheral has been asked at 0, 2.5 and
    // 5.0 before the second connect.
    w.clock.advance(5.1); // two ticks
    w.central->connectPeripheral(w.central->bleRemoteDeviceArray()[1]->activePeripheral());
    w.clock.advance(20);
    // Connecting the second peripheral while the check runs only resets the count; the second
    // peripheral itself is never asked.
    EXPECT_EQ(w.hub->count(QStringLiteral("connect ") + kOtherId), 0);
    // The reset count gives the first peripheral four more ticks: 0, 2.5, 5.0 and then
    // 7.5, 10.0, 12.5, 15.0.
    EXPECT_EQ(w.hub->count(QStringLiteral("connect ") + kPurifierId), 7);
}
