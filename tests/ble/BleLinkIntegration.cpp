// The Bluetooth link end to end against the devkit's simulated peripherals (qb-blesim)
// through the simulated radio's socket: listing, connecting, the password confirmation,
// product information, a Wi-Fi list in fragments, Wi-Fi settings and the password commands.
// Real I/O: every wait is bounded.

#include "tests/support/BleSimProcess.h"
#include "tests/support/TestSupport.h"

#include "ble/ControllerFrame.h"
#include "ble/VXBleCentralManager.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "DeviceModule/VXSSIDNode.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "ble/bleRemoteVirtualDevice.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace qbtest;

namespace {

// The id the simulated purifier advertises, which the link must report as its uuid.
const QString kPurifierId = QStringLiteral("4B0C1D2E-3F40-4152-8364-758697A8B9CA");
const QString kSerial = QStringLiteral("100112345678");
// Every wait on real I/O gives up after this many milliseconds.
constexpr int kWait = 10000;

// One simulated network; the password key is added only when one is given.
QJsonObject network(const char* ssid, int channel, int security, const char* password = nullptr)
{
    QJsonObject n{{"ssid", QString::fromUtf8(ssid)}, {"channel", channel}, {"security", security}};
    if (password)
        n.insert("password", QString::fromUtf8(password));
    return n;
}

QJsonObject description(const QString& password)
{
    // Seven networks at three per fragment make the three fragments, 1/3 to 3/3, that the first
    // test expects.
    QJsonObject purifier{
        {"serial", kSerial},
        {"id", kPurifierId},
        {"password", password},
        {"productInfo", QJsonObject{{"deviceId", "0123456789abcdef01234567"}, {"fwVer", 102}}},
        {"wifi", QJsonObject{{"perFragment", 3},
                             {"networks", QJsonArray{network("Home", 6, 3, "correct horse"), network("Office", 1, 0),
                                                     network("Cafe", 11, 4), network("Library", 3, 3),
                                                     network("Garage", 9, 0), network("Studio", 4, 3),
                                                     network("Attic", 2, 4)}}}},
    };
    // Advertises the service but no name of the maker's: never listed.
    QJsonObject stranger{{"name", "HRM@777"}, {"id", "4B0C1D2E-3F40-4152-8364-000000000002"}};
    // The radio starts powered on, with the purifier and a device the central must not list.
    return QJsonObject{{"radio", "poweredOn"}, {"devices", QJsonArray{purifier, stranger}}};
}

// Records the link's messages; readyClock starts the first time a state change shows peripheral
// state 3, so the delay to the first password result can be checked.
class MessageRecorder : public bleRemoteDeviceMesageDelegate {
public:
    void bleRemoteDeviceStateChange(const std::shared_ptr<bleRemoteVirtualDevice>& d) override
    {
        if (d->currentPeripheralState() == 3 && !readyClock.isValid())
            readyClock.start();
    }
    void bleRemoteDeviceNetworkStateChange(const std::shared_ptr<bleRemoteVirtualDevice>&) override { ++networkChanges; }
    void bleRemoteDeviceWifiListChange(const std::shared_ptr<bleRemoteVirtualDevice>&) override { ++listChanges; }
    void bleRemoteDeviceSendWifiList(int32_t index, int32_t total) override
    {
        parts << QStringLiteral("%1/%2").arg(index).arg(total);
    }
    void bleRemoteDeviceProductInfoChange(const std::shared_ptr<bleRemoteVirtualDevice>&) override { ++productInfo; }
    void bleRemoteDeviceProtocolPasword(const QString& password, int32_t result) override
    {
        // Only the first result fixes the delay; -1 means no ready state was seen before it.
        if (results.isEmpty())
            firstResultAfterReady = readyClock.isValid() ? readyClock.elapsed() : -1;
        results << QStringLiteral("%1:%2").arg(password).arg(result);
    }

    QElapsedTimer readyClock;
    qint64 firstResultAfterReady = -1;
    QStringList results;
    QStringList parts;
    int networkChanges = 0;
    int listChanges = 0;
    int productInfo = 0;
};

class CentralRecorder : public VXBleCentralManagerDelegate {
public:
    void VXBleCentralStateChange() override { ++changes; }
    int changes = 0;
};

// One central and one connected link per test, with recorders kept alive as shared delegates.
struct Session {
    std::shared_ptr<CentralRecorder> states = std::make_shared<CentralRecorder>();
    std::shared_ptr<MessageRecorder> messages = std::make_shared<MessageRecorder>();
    std::shared_ptr<VXBleCentralManager> central;
    std::shared_ptr<bleRemoteVirtualDevice> link;

    // Opens Bluetooth, waits for the purifier and connects it.
    bool connect(const std::function<void(bleRemoteVirtualDevice&)>& beforeConnecting = {})
    {
        // Connecting fails if no device is listed in time; the hook runs after the message
        // delegate is set and before connectPeripheral.
        central = VXBleCentralManager::initWithPowerAlert(false);
        central->setDelegate(states);
        if (!waitUntil([&] { return !central->bleRemoteDeviceArray().isEmpty(); }, kWait))
            return false;
        link = central->bleRemoteDeviceArray()[0];
        link->setDelegateMsg(messages);
        if (beforeConnecting)
            beforeConnecting(*link);
        central->connectPeripheral(link->activePeripheral());
        // Success waits for the first password result, so every test begins with the automatic
        // confirmation already answered.
        return waitUntil([&] { return !messages->results.isEmpty(); }, kWait);
    }
};

} // namespace

TEST(BleLinkIntegration, APurifierIsListedConnectedConfirmedAndProvisioned)
{
    BleSimProcess sim(description(VXDevID::defaultBlePassword()));
    ASSERT_TRUE(sim.isRunning()) << sim.log().toStdString();

    Session s;
    ASSERT_TRUE(s.connect([](bleRemoteVirtualDevice& link) {
        // A password saved for this very peripheral: confirmed unasked.
        EXPECT_TRUE(link.setSavedBlePassword(QStringLiteral("246810"), kPurifierId));
    })) << sim.log().toStdString();

    // Listed once, whatever else advertises.
    EXPECT_EQ(s.central->bleRemoteDeviceArray().size(), 1);
    EXPECT_EQ(s.link->nameString(), QStringLiteral("AIR@") + kSerial);
    EXPECT_EQ(s.link->uuidString(), kPurifierId);
    // The link was complete (3); the password service, found after the send service, leaves
    // the step at 2 again.
    EXPECT_TRUE(s.messages->readyClock.isValid());
    EXPECT_GE(s.central->currentCentralManagerState(), 2);

    // The confirmation went out half a second after the write characteristic was found; the
    // device has no password, so the default one is stored.
    EXPECT_GE(s.messages->firstResultAfterReady, 450);
    EXPECT_EQ(s.messages->results, QStringList{QStringLiteral("246810:2")});
    auto device = s.link->remoteVirtualDev();
    ASSERT_TRUE(device);
    // Result 2 stores the default password, which this run expects to read back as 731925.
    EXPECT_EQ(device->DeviceID()->blePassword(), QStringLiteral("731925"));
    EXPECT_TRUE(s.link->BleCommuCtrl()->isBLEConnected());

    // Product information.
    s.link->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
    ASSERT_TRUE(waitUntil([&] { return s.messages->productInfo > 0; }, kWait)) << sim.log().toStdString();
    EXPECT_EQ(device->DeviceID()->devID(), QStringLiteral("0123456789abcdef01234567"));
    EXPECT_EQ(device->DeviceID()->devSN(), kSerial);
    auto cleaner = std::dynamic_pointer_cast<VXSuperCleaner>(device);
    ASSERT_TRUE(cleaner);
    EXPECT_EQ(cleaner->HwParameters()->C1FwVer(), 102);

    // The Wi-Fi list in three fragments.
    s.link->BleCommuCtrl()->Queue_SendtoControllerQueryWifiList();
    ASSERT_TRUE(waitUntil([&] { return s.messages->listChanges > 0; }, kWait)) << sim.log().toStdString();
    EXPECT_EQ(s.messages->parts, (QStringList{"1/3", "2/3", "3/3"}));
    const auto list = device->wifilist();
    QStringList names;
    for (const auto& n : list)
        names << n->ssidName();
    EXPECT_EQ(names, (QStringList{"Home", "Office", "Cafe", "Library", "Garage", "Studio", "Attic"}));

    // Wi-Fi settings, as the provisioning screen sends them.
    _ssidsettingInfo info = list[0]->ssidSettingInfoWithPassword(QStringLiteral("correct horse"));
    SwapSSIDSettingInfo(&info);
    // The receive buffer and pending tasks are cleared first, so the state awaited below answers
    // this command.
    s.link->CleanReceiveBufManual();
    s.link->BleCommuCtrl()->CleanAllTaskWaitTobeDone();
    s.link->BleCommuCtrl()->Queue_SendtoControllerSetSSID(&info);
    ASSERT_TRUE(waitUntil([&] { return device->CurrentSSID() && device->CurrentSSID()->wifiState() == 1; }, kWait))
        << sim.log().toStdString();
    EXPECT_EQ(device->CurrentSSID()->ssidName(), QStringLiteral("Home"));
    EXPECT_EQ(device->CurrentSSID()->internetConnectable(), 1);
}

TEST(BleLinkIntegration, ThePasswordIsConfirmedSetChangedAndCleared)
{
    BleSimProcess sim(description(QStringLiteral("482915")));
    ASSERT_TRUE(sim.isRunning()) << sim.log().toStdString();

    Session s;
    ASSERT_TRUE(s.connect([](bleRemoteVirtualDevice& link) {
        // Saved with another peripheral: the device is not told it unasked.
        EXPECT_FALSE(link.setSavedBlePassword(QStringLiteral("482915"), QStringLiteral("4B0C1D2E-0000-0000-0000-000000000009")));
    })) << sim.log().toStdString();
    // The device holds a password other than the one tried, so the automatic confirmation reports
    // 1.
    EXPECT_EQ(s.messages->results, QStringList{QStringLiteral("731925:1")});
    auto identity = s.link->remoteVirtualDev()->DeviceID();

    // Each step takes the first result after its own command, so results of earlier steps cannot
    // satisfy it.
    auto step = [&](const std::function<void()>& command, const QString& expected) {
        const qsizetype before = s.messages->results.size();
        command();
        EXPECT_TRUE(waitUntil([&] { return s.messages->results.size() > before; }, kWait)) << sim.log().toStdString();
        EXPECT_EQ(s.messages->results.value(before), expected);
    };
    step([&] { s.link->BleCommuCtrl()->ConfirmBLEProtocolPassword(QStringLiteral("482915")); }, QStringLiteral("482915:0"));
    EXPECT_EQ(identity->blePassword(), QStringLiteral("482915"));
    // A change with the wrong old password reports 1 and leaves the stored password as it was.
    step([&] { s.link->BleCommuCtrl()->SendtoControllerChangeProtocolPassword(QStringLiteral("111111"), QStringLiteral("222222")); },
         QStringLiteral("222222:1"));
    EXPECT_EQ(identity->blePassword(), QStringLiteral("482915"));
    step([&] { s.link->BleCommuCtrl()->SendtoControllerChangeProtocolPassword(QStringLiteral("482915"), QStringLiteral("135790")); },
         QStringLiteral("135790:3"));
    EXPECT_EQ(identity->blePassword(), QStringLiteral("135790"));
    // Clearing reports the default password with code 4 and stores it; setting then reports code 3
    // with the new one.
    step([&] { s.link->BleCommuCtrl()->SendtoControllerCleanProtocolPassword(QStringLiteral("135790")); },
         QStringLiteral("731925:4"));
    EXPECT_EQ(identity->blePassword(), QStringLiteral("731925"));
    step([&] { s.link->BleCommuCtrl()->SendtoControllerSetProtocolPassword(QStringLiteral("864200")); },
         QStringLiteral("864200:3"));
    EXPECT_EQ(identity->blePassword(), QStringLiteral("864200"));
}
