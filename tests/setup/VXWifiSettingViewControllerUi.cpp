// The Wi-Fi provisioning screen against the devkit's simulated purifier behind the fake radio,
// on the virtual clock: the list with its progress, the accordion and its password panels, the
// credentials record on the wire, the result (joined after 1 s, refused with the awaited name,
// no answer), the 16 s list time-out, the close at the fifth disconnected poll, and the
// password kept out of the log.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/LogCapture.h"

#include "setup/VXWifiSettingViewController.h"

#include "ble/VXBleCentralManager.h"
#include "ble/bleRemoteVirtualDevice.h"
#include "DeviceModule/VXDevice.h"

#include "platform/ui/UITextField.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;

namespace {

constexpr uint32_t kQueryWifiList = 0x0604;
constexpr uint32_t kSetSSID = 0x0606;

class Owner : public WifiSettingViewDelegate {
public:
    std::weak_ptr<UIViewController> host;
    int closes = 0;
    void WifiSettingViewWillClose(const std::shared_ptr<bleRemoteVirtualDevice>&) override
    {
        ++closes;
        if (auto h = host.lock())
            h->dismissViewControllerAnimated(false);
    }
};


struct WifiScene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeBleRadioHub> hub = qbtest::FakeBleRadioHub::install();
    InProcessDevice device;
    std::shared_ptr<VXBleCentralManager> central;
    std::shared_ptr<bleRemoteVirtualDevice> link;
    Stage stage;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<VXWifiSettingViewController> screen;

    explicit WifiScene(const QJsonObject& description = purifierDescription())
        : device(hub, description, QStringLiteral("AIR@") + kPurifierSerial)
    {
        device.route();
        central = VXBleCentralManager::initWithPowerAlert(false);
        clock.runPending();
        link = central->bleRemoteDeviceArray().value(0);
        EXPECT_TRUE(link);
        central->connectPeripheral(link->activePeripheral());
        clock.advanceUntilIdle(1.0); // set-up and the link's own password confirmation
        owner->host = stage.host;
    }
    void open(bool resultMode)
    {
        screen = std::make_shared<VXWifiSettingViewController>();
        screen->setOwner(owner);
        screen->setBleDevice(link);
        screen->setNeedKnowResult(resultMode);
        stage.present(screen);
    }
    void advance(double seconds) { clock.advanceUntilIdle(seconds); }
    CollapseClickForWifiCell* row(int i) const { return screen->WifiListTable()->CollapseClickForWifiCellForIndex(i); }
    QStringList rowTitles() const
    {
        QStringList titles;
        for (auto* r : screen->WifiListTable()->dataArray())
            titles << r->TitleLabel()->text();
        return titles;
    }
    // Opens a row by its header and returns its password panel.
    VXWifiSettingTableCell* openRow(int i)
    {
        UiDriver::tap(row(i)->TitleButton());
        UiDriver::finishAnimations();
        return static_cast<VXWifiSettingTableCell*>(row(i)->retainSubViewCtrl().get());
    }
};

QByteArray expectedRecord(const QByteArray& name, uint16_t channel, uint16_t security, const QByteArray& password)
{
    QByteArray r = name.leftJustified(32, '\0', true);
    r += char(channel >> 8);
    r += char(channel & 0xFF);
    r += char(security >> 8);
    r += char(security & 0xFF);
    r += password.leftJustified(120, '\0', true);
    return r;
}

} // namespace

TEST(VXWifiSettingViewControllerUi, ProvisionsTheChosenNetworkAndClosesOnceJoined)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::LogCapture log; // everything the process logs
    WifiScene s;
    s.device.mute(kQueryWifiList);
    s.open(true);

    // The list is asked for at once; its overlay comes after 0.2 s and shows the fragments.
    EXPECT_EQ(s.device.payloadsOf(kQueryWifiList).size(), 1);
    EXPECT_TRUE(s.screen->isCycleQueryWifiStatePause());
    s.advance(0.3);
    EXPECT_EQ(overlayText(), QStringLiteral("Reading Wi-Fi networks"));
    s.screen->bleRemoteDeviceSendWifiList(1, 3);
    qbtest::settle();
    EXPECT_EQ(overlayText(), QStringLiteral("Reading Wi-Fi networks(33%)"));
    s.screen->bleRemoteDeviceSendWifiList(4, 3); // outside the count: nothing
    qbtest::settle();
    EXPECT_EQ(overlayText(), QStringLiteral("Reading Wi-Fi networks(33%)"));

    // Once the overlay has timed out the refresh button is free; the device answers in two
    // fragments this time.
    s.advance(17.0);
    ASSERT_TRUE(overlayText().isEmpty());
    s.device.unmute(kQueryWifiList);
    UiDriver::tap(s.screen->RefreshWifiBtn());
    EXPECT_FALSE(s.screen->RefreshWifiBtn()->isEnabled());
    s.advance(3.5);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.rowTitles(), (QStringList{"Quellbreeze-Home", "Neighbour", "Cafe Guest", QStringLiteral("我家WiFi")}));
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_FALSE(s.screen->isCycleQueryWifiStatePause());
    EXPECT_FALSE(s.screen->MsgLabel()->isHidden());
    EXPECT_EQ(s.screen->MsgLabel()->text(), QStringLiteral("Choose the network for your Vextora Super Air Purifier"));
    EXPECT_EQ(s.screen->WifiListTable()->frameY(), s.screen->MsgLabelContentView()->frame().bottom());
    EXPECT_TRUE(s.row(0)->signalQualityImg()->image().source().startsWith(QStringLiteral("single_3")));
    EXPECT_TRUE(s.row(2)->isSecurityImg()->isHidden());

    // The 5 s poll asks for the Wi-Fi state: the device is on no network.
    s.advance(3.0);
    EXPECT_EQ(s.screen->currentAPLabel()->text(), QStringLiteral("Not on Wi-Fi"));
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_wifi_list_en"));

    // Open the home network, type its password, join.
    VXWifiSettingTableCell* panel = s.openRow(0);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->OKButton()->isEnabled());
    UiDriver::tap(panel->PasswordInputUITextField());
    panel->PasswordInputUITextField()->insertText(QStringLiteral("breeze2024"));
    qbtest::settle();
    EXPECT_TRUE(panel->OKButton()->isEnabled());
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_wifi_password_en"));
    UiDriver::tap(panel->OKButton());
    EXPECT_TRUE(s.device.payloadsOf(kSetSSID).isEmpty());
    s.advance(0.9);
    EXPECT_TRUE(s.device.payloadsOf(kSetSSID).isEmpty()) << "the record goes 1 s after OK";
    s.advance(0.2);
    ASSERT_EQ(s.device.payloadsOf(kSetSSID).size(), 1);
    EXPECT_EQ(s.device.payloadsOf(kSetSSID).first(), expectedRecord("Quellbreeze-Home", 6, 3, "breeze2024"));
    EXPECT_EQ(s.screen->mStartConnectSSID(), QStringLiteral("Quellbreeze-Home"));

    // The device reports connecting at once and joined half a second later; the screen shows it
    // and asks its owner to close one second after that.
    s.advance(0.6);
    EXPECT_EQ(overlayText(), QStringLiteral("On Quellbreeze-Home"));
    EXPECT_EQ(s.screen->currentAPLabel()->text(), QStringLiteral("On Quellbreeze-Home"));
    EXPECT_TRUE(s.screen->mStartConnectSSID().isNull());
    EXPECT_EQ(s.row(0)->TitleLabel()->text(), QStringLiteral("Quellbreeze-Home (connected)"));
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_wifi_joined_en"));
    EXPECT_EQ(s.owner->closes, 0);
    s.advance(1.0);
    EXPECT_EQ(s.owner->closes, 1);
    EXPECT_TRUE(overlayText().isEmpty());

    EXPECT_FALSE(qbtest::LogCapture::text().contains(QStringLiteral("breeze2024")));
}

// The device sends its first fragment at once, before the list overlay's 0.2 s: the progress
// is on screen from then on until the list is complete, never the bare text after it.
TEST(VXWifiSettingViewControllerUi, TheListsProgressShowsFromAFragmentBeforeTheOverlaysDelay)
{
    if (qbtest::ranInFreshProcess())
        return;
    WifiScene s;
    s.open(true);
    constexpr double kStep = 0.05;
    const QStringList seen = overlayTimeline(s.clock, kStep, 20);
    const std::string timeline = seen.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(seen.value(0), QStringLiteral("Reading Wi-Fi networks(50%)")) << timeline;
    const qsizetype shown = runLength(seen, 0);
    EXPECT_GE(shown * kStep, 0.2) << timeline;
    EXPECT_FALSE(seen.contains(QStringLiteral("Reading Wi-Fi networks"))) << timeline;
    EXPECT_TRUE(seen.mid(shown).filter(QStringLiteral("Reading")).isEmpty()) << timeline;
    UiDriver::finishAnimations();
    EXPECT_EQ(s.rowTitles().size(), 4) << "the list is complete";
}

TEST(VXWifiSettingViewControllerUi, ARefusedJoinNamesTheAwaitedNetworkAndTheScreenStays)
{
    if (qbtest::ranInFreshProcess())
        return;
    WifiScene s;
    s.open(true);
    s.advance(5.0); // the list, and the first poll
    ASSERT_EQ(s.screen->WifiListTable()->dataArray().size(), 4);
    VXWifiSettingTableCell* panel = s.openRow(0);
    panel->PasswordInputUITextField()->insertText(QStringLiteral("wrong-one"));
    qbtest::settle();
    UiDriver::tap(panel->OKButton());
    // OK stays disabled after its tap, also once its look is back to idle.
    s.advance(0.6);
    EXPECT_FALSE(panel->OKButton()->isEnabled());

    // Connecting (state 2) for the awaited network, then state 0 with no name.
    s.advance(0.5);
    EXPECT_TRUE(s.screen->isStartConnectSSID());
    EXPECT_EQ(overlayText(), QStringLiteral("Connecting to Quellbreeze-Home…"));
    s.advance(0.5);
    EXPECT_EQ(overlayText(), QStringLiteral("Could not join Quellbreeze-Home"));
    EXPECT_TRUE(s.screen->mStartConnectSSID().isNull());
    EXPECT_FALSE(s.screen->isStartConnectSSID());
    s.advance(3.0);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_EQ(s.owner->closes, 0);

    // State 3 is no Wi-Fi and no result: neither success nor failure follows.
    auto state = std::make_shared<VXSSIDNode>();
    state->setSsidName(QStringLiteral("Quellbreeze-Home"));
    state->setWifiState(3);
    s.link->remoteVirtualDev()->setCurrentSSID(state);
    s.screen->bleRemoteDeviceNetworkStateChange(s.link);
    qbtest::settle();
    EXPECT_EQ(s.screen->currentAPLabel()->text(), QStringLiteral("Not on Wi-Fi"));
    EXPECT_EQ(s.owner->closes, 0);

    // A refresh while the list is shown makes the rows anew: the open row and its typed
    // password are gone.
    VXWifiSettingTableCell* other = s.openRow(1);
    other->PasswordInputUITextField()->insertText(QStringLiteral("half-typed"));
    s.screen->OnRefreshWifilistBtnClick(nullptr);
    EXPECT_EQ(s.screen->MsgLabel()->text(), QStringLiteral("Refresh the list"));
    EXPECT_EQ(s.screen->WifiListTable()->isClickedArray(), (QList<bool>{false, false, false, false}));
    EXPECT_NE(s.row(1)->retainSubViewCtrl().get(), other);
}

TEST(VXWifiSettingViewControllerUi, WithoutAnAnswerTheListAndTheResultTimeOut)
{
    if (qbtest::ranInFreshProcess())
        return;
    WifiScene s;
    s.device.mute(kQueryWifiList);
    s.device.mute(kSetSSID);
    s.open(true);
    s.advance(15.9);
    EXPECT_EQ(overlayText(), QStringLiteral("Reading Wi-Fi networks"));
    s.advance(0.2);
    EXPECT_EQ(overlayText(), QStringLiteral("The device did not answer"));
    s.advance(1.0);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_FALSE(s.screen->isCycleQueryWifiStatePause());
    EXPECT_TRUE(s.screen->RefreshWifiBtn()->isEnabled());

    // A result that never comes ends after 50 s.
    s.device.unmute(kQueryWifiList);
    UiDriver::tap(s.screen->RefreshWifiBtn());
    s.advance(5.0);
    VXWifiSettingTableCell* panel = s.openRow(2); // the open network: no password field
    EXPECT_TRUE(panel->PasswordInputUITextField()->isHidden());
    EXPECT_DOUBLE_EQ(panel->view()->frameHeight(), VXWifiSettingTableCell::kOpenHeight);
    EXPECT_TRUE(panel->OKButton()->isEnabled());
    UiDriver::tap(panel->OKButton());
    s.advance(1.1);
    ASSERT_EQ(s.device.payloadsOf(kSetSSID).size(), 1);
    EXPECT_EQ(s.device.payloadsOf(kSetSSID).first(), expectedRecord("Cafe Guest", 11, 0, QByteArray()));
    s.advance(1.0);
    EXPECT_EQ(s.screen->mStartConnectSSID(), QStringLiteral("Cafe Guest"));
    s.advance(47.8);
    EXPECT_EQ(overlayText(), QStringLiteral("Connecting to Cafe Guest…"));
    s.advance(0.2);
    EXPECT_EQ(overlayText(), QStringLiteral("The device did not answer"));
    s.advance(1.0);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_TRUE(s.screen->mStartConnectSSID().isNull());
    EXPECT_EQ(s.owner->closes, 0);
    // The open row's OK sends once until the accordion is rebuilt.
    EXPECT_FALSE(panel->OKButton()->isEnabled());
}

TEST(VXWifiSettingViewControllerUi, ReturnInAnEmptyFieldSendsAndTheScreenClosesAfterSending)
{
    if (qbtest::ranInFreshProcess())
        return;
    WifiScene s;
    s.open(false);
    s.advance(5.0);
    VXWifiSettingTableCell* panel = s.openRow(1);
    EXPECT_EQ(panel->PasswordInputUITextField()->tag(), 1);
    // The field takes at most 64 UTF-16 units.
    UiDriver::tap(panel->PasswordInputUITextField());
    panel->PasswordInputUITextField()->insertText(QString(64, QLatin1Char('k')));
    panel->PasswordInputUITextField()->insertText(QStringLiteral("k"));
    EXPECT_EQ(panel->PasswordInputUITextField()->text().size(), 64);
    panel->PasswordInputUITextField()->setText(QString());
    panel->PasswordInputUITextField()->pressReturn();
    s.advance(1.1);
    ASSERT_EQ(s.device.payloadsOf(kSetSSID).size(), 1);
    EXPECT_EQ(s.device.payloadsOf(kSetSSID).first(), expectedRecord("Neighbour", 1, 4, QByteArray()));
    EXPECT_EQ(s.owner->closes, 0);
    s.advance(0.5);
    EXPECT_EQ(s.owner->closes, 1) << "not in result mode the screen closes 1.5 s after sending";
}

TEST(VXWifiSettingViewControllerUi, TheFifthDisconnectedPollCloses)
{
    if (qbtest::ranInFreshProcess())
        return;
    WifiScene s;
    s.open(false);
    s.advance(1.0);
    s.hub->dropConnection(s.device.identifier());
    s.advance(20.0); // four disconnected ticks
    EXPECT_EQ(s.screen->disConnectedCount(), 4);
    s.central->connectPeripheral(s.link->activePeripheral());
    s.advance(5.0); // a connected tick resets the count
    EXPECT_EQ(s.screen->disConnectedCount(), 0);
    EXPECT_EQ(s.owner->closes, 0);

    s.hub->dropConnection(s.device.identifier());
    s.advance(20.0);
    EXPECT_EQ(s.owner->closes, 0);
    s.advance(5.0);
    EXPECT_EQ(s.owner->closes, 1);
}
