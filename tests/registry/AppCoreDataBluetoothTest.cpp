// The registry's Bluetooth operations on an in-process radio and the virtual clock: the
// central replaced and dropped, the nearby list, the lookups of a followed device with their
// codes, which password a link may confirm by itself, disconnecting and the state broadcast.

#include "tests/registry/RegistryTestSupport.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "ble/ControllerFrame.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "DeviceModule/VXDevice.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/BleFrameTestSupport.h"
#include "tests/support/FakeBleRadio.h"

#include <gtest/gtest.h>

using namespace registrytest;
using namespace platform;
using qbtest::FakeBleRadioHub;
using qbtest::FakeBleWrite;

namespace {

const QString kHere = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000001");     // kPurifierA's peripheral
const QString kMoved = QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000AA");    // the same purifier, forgotten pairing
const QString kStranger = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002"); // someone else's purifier
// The advertised names are "AIR@" followed by each purifier's serial, and the fixture saves kNameA
// with kPurifierA.
const QString kNameA = QStringLiteral("AIR@") + kPurifierSNA;
const QString kNameB = QStringLiteral("AIR@") + kPurifierSNB;
const QString kSavedPassword = QStringLiteral("482915");

// Builds a whole controller frame for the fake devices to send back, before it is cut into chunks.
QByteArray deviceFrame(uint32_t command, const QByteArray& payload)
{
    return qbtest::controllerFrameBytes(command, payload);
}

// The purifiers behind the radio: the password confirmations they receive, answered "accepted".
struct Devices {
    std::shared_ptr<FakeBleRadioHub> hub;
    // Per-peripheral receive buffer, because the app writes a frame in several chunks.
    QHash<QString, QByteArray> rx;
    QStringList confirmations; // "<peripheral> <password>"

    explicit Devices(std::shared_ptr<FakeBleRadioHub> h) : hub(std::move(h))
    {
        // Only writes to characteristic 0xFFE9 are parsed; writes to any other characteristic are
        // ignored.
        hub->onWrite = [this](const FakeBleWrite& w) {
            if (w.characteristic != BleUUID(0xFFE9))
                return;
            QByteArray& buffer = rx[w.peripheral];
            buffer += w.value;
            // The first 20 bytes are a header; until they arrive, the length field cannot be read.
            if (buffer.size() < 20)
                return;
            // The payload length is big-endian in bytes 18 and 19: for 0x00 and 0x06, n is 6, so
            // the frame is complete at 26 bytes.
            const uint32_t n = uint32_t(uint8_t(buffer[18]) << 8 | uint8_t(buffer[19]));
            if (uint32_t(buffer.size()) < n + 20)
                return;
            // The command is read big-endian from bytes 6 and 7.
            const uint32_t command = uint32_t(uint8_t(buffer[6]) << 8 | uint8_t(buffer[7]));
            const QByteArray payload = buffer.mid(20, n);
            // The buffer is emptied after each complete frame, so any bytes beyond n + 20 are
            // dropped with it.
            buffer.clear();
            // Only command 0x060A frames are recorded; any other complete frame is consumed
            // silently.
            if (command != 0x060A)
                return;
            // Each confirmation is recorded as "<peripheral> <payload>", with the payload read as
            // Latin-1 text.
            confirmations << w.peripheral + QLatin1Char(' ') + QString::fromLatin1(payload);
            // The reply is sent back in 20-byte notifications on service 0xFFE0, characteristic
            // 0xFFE4, to the same peripheral that wrote.
            for (const QByteArray& chunk : qbtest::twentyByteChunks(deviceFrame(0x0506, QByteArray("\0\0\0\0", 4))))
                hub->notify(w.peripheral, BleUUID(0xFFE0), BleUUID(0xFFE4), chunk);
        };
    }
};

// Records the central's state code at each broadcast.
struct StateRecorder : AppCoreDataBleCentralStateListener {
    void OnVXBleCentralManagerStateChanged() override
    {
        const auto central = AppCoreData::sharedAppCoreData()->vxBleCentral();
        // A broadcast that arrives with no central records -1.
        codes << (central ? central->currentCentralManagerState() : -1);
    }
    QList<int> codes;
};

class AppCoreDataBluetoothTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh-process run skips all setup, and each test body returns early under the same
        // check.
        if (qbtest::ranInFreshProcess())
            return;
        http = useOfflineServices();
        // Two peripherals are in range: the followed purifier at kHere and a stranger at
        // kStranger.
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kHere, kNameA));
        hub->addPeripheral(FakeBleRadioHub::makerDevice(kStranger, kNameB));
        // The followed entry is saved with kHere, kNameA and a non-default password, so the tests
        // can see which password a link sends.
        auto saved = identity(kPurifierA, kPurifierSNA, QStringLiteral("客厅"));
        saved->setDevBleUUID(kHere);
        saved->setDevBleName(kNameA);
        saved->setBlePassword(kSavedPassword);
        AppUser::sharedAppUser()->addAttentionCleanerID(saved);
        core = AppCoreData::sharedAppCoreData();
        // The listener subscribes before the manager opens, so that its first broadcasts are
        // captured too.
        subscribe(core, states);
        core->OpenBluetoothManagerWithAlert(false);
        // Pending work is run, then the fetches the opening started are made to fail, then pending
        // work is run again, so the tests start from a settled state.
        clock.runPending();
        letFetchesFail();
        clock.runPending();
    }

    std::shared_ptr<bleRemoteVirtualDevice> link(const QString& peripheral) const
    {
        // Compares uuidString exactly and returns nullptr when no link matches.
        for (const auto& l : core->vxBleCentral()->bleRemoteDeviceArray())
            if (l->uuidString() == peripheral)
                return l;
        return nullptr;
    }
    // value(0) yields an empty pointer if the user follows nothing.
    std::shared_ptr<VXDevID> savedA() const { return AppUser::sharedAppUser()->attentionCleaners().value(0); }
    // Lets the connection come up and the link confirm its password.
    void settleLink() { clock.advance(1.0); }

    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http;
    // hub is declared before devices, so it is installed before Devices hooks its onWrite.
    std::shared_ptr<FakeBleRadioHub> hub = FakeBleRadioHub::install();
    Devices devices{hub};
    std::shared_ptr<AppCoreData> core;
    std::shared_ptr<StateRecorder> states = std::make_shared<StateRecorder>();
};

} // namespace

TEST_F(AppCoreDataBluetoothTest, TheNearbyListCarriesTheSavedNamesAndOpeningOrClosingReplacesTheCentral)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The node for kHere shows the saved name but an empty device ID and serial; the stranger
    // comes second.
    const QList<VXDeviceListNode> nodes = core->getVXBleDeviceListArray();
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0].BluetoothName(), kNameA);
    EXPECT_EQ(nodes[0].deviceBleSN(), kHere);
    EXPECT_EQ(nodes[0].deviceName(), QStringLiteral("客厅"));
    EXPECT_FALSE(nodes[0].isConnected());
    EXPECT_TRUE(nodes[0].deviceID().isEmpty());
    EXPECT_TRUE(nodes[0].deviceSN().isEmpty());
    EXPECT_EQ(nodes[1].deviceBleSN(), kStranger);
    // The link of the followed device carries its identity.
    EXPECT_EQ(link(kHere)->remoteVirtualDev()->DeviceID()->devID(), kPurifierA);

    // With two nodes, -1 and 2 are out of range and return nothing, with no connect attempt.
    EXPECT_FALSE(core->getAndConnectBleDeviceAtIndex(-1));
    EXPECT_FALSE(core->getAndConnectBleDeviceAtIndex(2));
    const auto first = core->getAndConnectBleDeviceAtIndex(0);
    ASSERT_TRUE(first);
    // Exactly one connect reaches the radio, and the peripheral is remembered as the last
    // connected one.
    EXPECT_EQ(hub->count(QStringLiteral("connect ") + kHere), 1);
    EXPECT_EQ(AppUser::sharedAppUser()->GetLastConnectedDetectorSN(), kHere);
    settleLink();
    EXPECT_TRUE(core->getVXBleDeviceListArray()[0].isConnected());

    // Closing drops the central and its links; lookups find nothing and rescan nothing.
    const auto before = core->vxBleCentral();
    core->CloseBluetoothManager();
    EXPECT_FALSE(core->vxBleCentral());
    EXPECT_FALSE(BlePoweredOnFlag);
    EXPECT_TRUE(core->getVXBleDeviceListArray().isEmpty());
    EXPECT_FALSE(core->getAndConnectBleDeviceWithBleSN(kHere));

    // A rescan is a fresh central: empty at once, filled by what it finds afterwards.
    const int scans = hub->count(QStringLiteral("scan "));
    core->clearAndReScannerBLEWithAlert(false);
    EXPECT_NE(core->vxBleCentral(), before);
    EXPECT_TRUE(core->vxBleCentral()->bleRemoteDeviceArray().isEmpty());
    // The fresh central fills only after pending work runs.
    clock.runPending();
    EXPECT_GT(hub->count(QStringLiteral("scan ")), scans);
    EXPECT_EQ(core->getVXBleDeviceListArray().size(), 2);
}

TEST_F(AppCoreDataBluetoothTest, ALookupOfAFollowedDeviceReportsWhatItFound)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Each case gives the stored identifier and serial, and the expected code, result and whether
    // a rescan starts.
    struct Case {
        const char* name;
        QString bleUUID;
        QString sn;
        int32_t code;
        bool found;
        bool rescans;
    } cases[] = {
        {"identifier and serial as seen", kHere, kPurifierSNA, AppCoreData::BleLookupFound, true, false},
        {"the identifier alone", kHere, QString(), AppCoreData::BleLookupFound, true, false},
        {"the identifier now used by another device", kStranger, kPurifierSNA, AppCoreData::BleLookupIdentifierReused, false, false},
        {"the name under another identifier", QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000FF"), kPurifierSNA,
         AppCoreData::BleLookupNameMoved, false, false},
        {"nothing known", QString(), QString(), AppCoreData::BleLookupNotFound, false, false},
        {"an identifier nobody uses", QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000FF"), QString(),
         AppCoreData::BleLookupNotFound, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a new record; a null serial is left unset, not set to empty.
        auto record = std::make_shared<VXDevID>();
        record->setDevBleUUID(c.bleUUID);
        if (!c.sn.isNull())
            record->setDevSN(c.sn);
        // Only the case with an unused identifier and no serial should trigger a scan.
        const int scans = hub->count(QStringLiteral("scan "));
        AppCoreData::BleLookupError error;
        const auto found = core->getAndConnectBLEDeviceID(record, &error);
        EXPECT_EQ(error.domain, QStringLiteral("getAndConnectBLEDeviceID"));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(bool(found), c.found);
        EXPECT_EQ(hub->count(QStringLiteral("scan ")) > scans, c.rescans);
        // A hit copies the saved entry's serial and name into the record passed in.
        if (found) {
            EXPECT_EQ(record->devSN(), kPurifierSNA);
            EXPECT_EQ(record->devName(), QStringLiteral("客厅"));
        }
    }
    // A null record returns nothing.
    EXPECT_FALSE(core->getAndConnectBLEDeviceID(nullptr));
}

TEST_F(AppCoreDataBluetoothTest, TheSavedPasswordGoesOnlyToThePeripheralItWasSavedWith)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Found by its own identifier: the link confirms the saved password by itself.
    auto byIdentifier = std::make_shared<VXDevID>();
    byIdentifier->setDevBleUUID(kHere);
    byIdentifier->setDevSN(kPurifierSNA);
    // Identifier and serial both match the saved entry, so the link may send the saved password.
    const auto here = core->getAndConnectBLEDeviceID(byIdentifier);
    ASSERT_TRUE(here);
    settleLink();
    // Exactly one confirmation is sent, to kHere with the saved password.
    EXPECT_EQ(devices.confirmations, QStringList{kHere + QLatin1Char(' ') + kSavedPassword});
    EXPECT_EQ(here->remoteVirtualDev()->DeviceID()->devName(), QStringLiteral("客厅"));
}

TEST_F(AppCoreDataBluetoothTest, ANameOnlyLookupMovesTheEntryButNotItsPasswordToTheNewPeripheral)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The phone forgot the pairing: the same purifier now shows under a new identifier, and
    // the identifier it was saved with is gone.
    hub->peripheral(kHere)->name = QStringLiteral("AIR@100300000000");
    hub->addPeripheral(FakeBleRadioHub::makerDevice(kMoved, kNameA));
    core->clearAndReScannerBLEWithAlert(false);
    clock.runPending();
    ASSERT_TRUE(link(kMoved));

    // The lookup by name returns kMoved's link and moves the saved entry onto it.
    const auto moved = core->getAndConnectBleDeviceWithBleName(kNameA);
    ASSERT_EQ(moved, link(kMoved));
    EXPECT_EQ(savedA()->devBleUUID(), kMoved) << "the entry learns the new identifier";
    EXPECT_EQ(moved->remoteVirtualDev()->DeviceID()->devID(), kPurifierA);
    settleLink();
    // Not the saved password: it was saved with another peripheral.
    EXPECT_EQ(devices.confirmations, QStringList{kMoved + QLatin1Char(' ') + VXDevID::defaultBlePassword()});
    // The entry, saved again through the identity change, keeps the user's password.
    EXPECT_EQ(savedA()->blePassword(), kSavedPassword);
    // The saved defaults still hold one entry, which unarchives with the new identifier and the
    // old password.
    const QVariantList stored = UserDefaults::standard().arrayForKey(QString::fromLatin1(AppUser::UserDeviceDefault));
    ASSERT_EQ(stored.size(), 1);
    const auto back = KeyedUnarchiver::unarchive<VXDevID>(stored[0].toByteArray(), {VXDevID::kClassName});
    EXPECT_EQ(back->devBleUUID(), kMoved);
    EXPECT_EQ(back->blePassword(), kSavedPassword);

    // A name no peripheral advertises returns nothing.
    EXPECT_FALSE(core->getAndConnectBleDeviceWithBleName(QStringLiteral("AIR@100199999999")));
}

TEST_F(AppCoreDataBluetoothTest, ASerialOnlyLookupFillsTheIdentifierAndConfirmsTheDefaultPassword)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Clearing the saved identifier forces a lookup by serial alone.
    savedA()->setDevBleUUID(QString());
    auto bySerial = identity(kPurifierA, kPurifierSNA);
    AppCoreData::BleLookupError error;
    const auto found = core->getAndConnectBLEDeviceID(bySerial, &error);
    ASSERT_TRUE(found);
    EXPECT_EQ(error.code, AppCoreData::BleLookupFound);
    // The identifier and name found are written both to the record passed in and to the saved
    // entry.
    EXPECT_EQ(bySerial->devBleUUID(), kHere);
    EXPECT_EQ(bySerial->devBleName(), kNameA);
    EXPECT_EQ(savedA()->devBleUUID(), kHere);
    EXPECT_EQ(savedA()->devBleName(), kNameA);
    settleLink();
    // The default password is sent, because no identifier had been saved alongside the password.
    EXPECT_EQ(devices.confirmations, QStringList{kHere + QLatin1Char(' ') + VXDevID::defaultBlePassword()});
}

TEST_F(AppCoreDataBluetoothTest, DisconnectingAndTheStateBroadcast)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Every state change of the central reaches the listener once: off; then on, and a
    // device found for each purifier that the new scan discovers.
    states->codes.clear();
    hub->setState(BleManagerState::PoweredOff);
    clock.runPending();
    EXPECT_EQ(states->codes, QList<int>{VXBleCentralManager::kStatePoweredOff});
    EXPECT_FALSE(BlePoweredOnFlag);
    states->codes.clear();
    hub->setState(BleManagerState::PoweredOn);
    clock.runPending();
    // Power-on is broadcast once, followed by one device-found broadcast for each of the two
    // peripherals the scan finds.
    EXPECT_EQ(states->codes, (QList<int>{VXBleCentralManager::kStatePoweredOn, VXBleCentralManager::kStateDeviceFound,
                                         VXBleCentralManager::kStateDeviceFound}));
    EXPECT_TRUE(BlePoweredOnFlag);

    // Not connected: the central is replaced instead.
    const auto before = core->vxBleCentral();
    // kHere is not connected, so disconnecting replaces the central instead of cancelling a link.
    core->DisconnectPurifyBleWithBleSN(kHere);
    EXPECT_NE(core->vxBleCentral(), before);
    // Lets the new central scan, so kHere can be found again.
    clock.runPending();

    ASSERT_TRUE(core->getAndConnectBleDeviceWithBleSN(kHere));
    settleLink();
    const auto central = core->vxBleCentral();
    // The lowercase identifier still matches: the link is cancelled once and the central is kept.
    core->DisconnectPurifyBleWithBleSN(kHere.toLower());
    EXPECT_EQ(core->vxBleCentral(), central);
    EXPECT_EQ(hub->count(QStringLiteral("cancel ") + kHere), 1);
    // An identifier no link uses changes nothing.
    core->DisconnectPurifyBleWithBleSN(QStringLiteral("BBBBBBBB-0000-0000-0000-0000000000FF")); // nothing
    EXPECT_EQ(core->vxBleCentral(), central);
}

TEST_F(AppCoreDataBluetoothTest, DetectorLinksComeOnlyFromTheCentralsDetectorList)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The central never fills its detector list: nothing is found.
    EXPECT_FALSE(core->getAndConnectDetectorOfIndex(0));
    EXPECT_FALSE(core->getAndConnectDetectorWithBleSN(kStranger));
    EXPECT_FALSE(core->getPeripheralAndConnectWithBleSN(kStranger));
    EXPECT_TRUE(core->getVXDetectorListArray().isEmpty());

    // A link put there: found by index or identifier, connected, remembered, disconnected.
    auto detector = bleRemoteDetectorDevice::create();
    detector->setActivePeripheral(link(kStranger)->activePeripheral());
    core->vxBleCentral()->setBleRemoteDetectorDeviceArray({detector});
    // With one detector, -1 and 1 are out of range.
    EXPECT_FALSE(core->getAndConnectDetectorOfIndex(-1));
    EXPECT_FALSE(core->getAndConnectDetectorOfIndex(1));
    EXPECT_EQ(core->getAndConnectDetectorOfIndex(0), detector);
    // Connecting sets connectState to 1, sends one connect to the radio and remembers kStranger.
    EXPECT_EQ(detector->connectState(), 1);
    EXPECT_EQ(hub->count(QStringLiteral("connect ") + kStranger), 1);
    EXPECT_EQ(AppUser::sharedAppUser()->GetLastConnectedDetectorSN(), kStranger);
    settleLink();
    // The lookup ignores case and does not reconnect a link that is already connected.
    EXPECT_EQ(core->getAndConnectDetectorWithBleSN(kStranger.toLower()), detector);
    EXPECT_EQ(hub->count(QStringLiteral("connect ") + kStranger), 1) << "already connected";

    // bleWithSN searches detectors only: an empty identifier and the purifier kHere both return
    // nothing.
    EXPECT_EQ(core->bleWithSN(kStranger.toLower()), detector);
    EXPECT_FALSE(core->bleWithSN(QString()));
    EXPECT_FALSE(core->bleWithSN(kHere));
    core->updateVXDetectorInfoByBLEManager(); // no registered detectors: changes nothing
    EXPECT_TRUE(core->getVXDetectorListArray().isEmpty());

    // Disconnecting cancels once, sets connectState to 0 and clears the remembered serial.
    core->DisconnectDetectorBleWithBleSN(kStranger.toLower());
    EXPECT_EQ(hub->count(QStringLiteral("cancel ") + kStranger), 1);
    EXPECT_EQ(detector->connectState(), 0);
    EXPECT_EQ(AppUser::sharedAppUser()->GetLastConnectedDetectorSN(), QStringLiteral(""));
}
