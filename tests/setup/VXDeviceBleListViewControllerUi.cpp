// The nearby-device list with the central registry's Bluetooth central on the fake radio and
// the devkit's simulated devices in process, on the virtual clock: rows by kind and the
// followed look, a tap through the refused password, the typed one and the product
// information to the hand-over, answers that come before the checking overlay, the 6 s steps
// with their one retry per opening, a late answer after the time-out alert, and the sequence
// ended by a touch outside the panel.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"

#include "setup/VXDeviceBleListViewController.h"

#include "core/QNTimer.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDevice.h"
#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace setuptest;
using qbtest::UiDriver;

namespace {

constexpr uint32_t kConfirmPassword = 0x060A;
constexpr uint32_t kQueryProductInfo = 0x0607;

// What the drawer list does for the list, recorded.
class ListDelegate : public VXDeviceBleListViewDelegate {
public:
    int backs = 0;
    int refreshes = 0;
    int manual = 0;
    QList<std::shared_ptr<bleRemoteVirtualDevice>> selected;
    void VXDeviceBleListViewWillBackKeepBLEConnect(bool keep) override { backs += keep ? 100 : 1; }
    void VXDeviceBleListNeedRefreshInView(const std::shared_ptr<VXDeviceBleListViewController>& list) override
    {
        ++refreshes;
        AppCoreData::sharedAppCoreData()->clearAndReScannerBLEWithAlert(true);
        std::weak_ptr<VXDeviceBleListViewController> weak = list;
        QNTimer::delayTimingSecond(2.0, [weak] {
            if (auto l = weak.lock())
                l->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
        });
    }
    void BLEListNeedUpdataInVew(const std::shared_ptr<VXDeviceBleListViewController>&) override {}
    void switchToManualRegisteOf() override { ++manual; }
    void VXDeviceBleListViewSelectBleDevice(const std::shared_ptr<bleRemoteVirtualDevice>& device) override
    {
        selected << device;
    }
};

struct ListScene {
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> offline = useOfflineServices();
    std::shared_ptr<qbtest::FakeBleRadioHub> hub = qbtest::FakeBleRadioHub::install();
    InProcessDevice purifier;
    InProcessDevice unit;
    Stage stage;
    std::shared_ptr<ListDelegate> delegate = std::make_shared<ListDelegate>();
    std::shared_ptr<VXDeviceBleListViewController> screen;

    explicit ListScene(const QString& purifierPassword = QString())
        : purifier(hub, purifierDescription(purifierPassword), QStringLiteral("AIR@") + kPurifierSerial),
          unit(hub, unitDescription(), QStringLiteral("FAS@") + kUnitSerial)
    {
        InProcessDevice::routeAll(hub, {&purifier, &unit});
    }
    // Opens the list of a kind: it rescans at once and has its rows 2 s later.
    void open(int64_t kind)
    {
        screen = std::make_shared<VXDeviceBleListViewController>();
        screen->setDelegate(delegate);
        screen->setShowProductType(kind);
        stage.present(screen);
        clock.advanceUntilIdle(2.5);
    }
    QStringList rows() const
    {
        QStringList names;
        for (const auto& n : screen->VXPurifyListArray())
            names << n.BluetoothName();
        return names;
    }
    void tapRow(int row)
    {
        UITableView* table = screen->DetectorListTable();
        UiDriver::tap(table, table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)).center());
    }
    void advance(double seconds) { clock.advanceUntilIdle(seconds); }
    bool panelShown() const
    {
        return screen->isPasswordViewAddIn() && screen->InputBLEPasswordView()->superview()
            && screen->InputBLEPasswordView()->alpha() == 1.0;
    }
    void typePassword(const QString& digits)
    {
        UITextField* field = screen->BLEPasswordTextfield();
        for (const QChar c : digits) {
            field->editor()->end(false);
            field->insertText(QString(c));
            qbtest::settle();
        }
    }
};

} // namespace

TEST(VXDeviceBleListViewControllerUi, RowsFollowTheKindAndMarkFollowedDevices)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s;
    auto followed = std::make_shared<VXDevID>();
    followed->setDevID(kUnitID);
    followed->setDevSN(kUnitSerial);
    followed->setDevName(QStringLiteral("书房新风"));
    followed->setDevBleUUID(kUnitUUID);
    ASSERT_GE(AppUser::sharedAppUser()->addAttentionVentilationID(followed), 0);

    s.open(VXDeviceBleListViewController::kKindAll);
    EXPECT_EQ(s.delegate->refreshes, 1) << "opening the list rescans";
    EXPECT_EQ(s.screen->PageTitleLabel()->text(), QStringLiteral("Add a device"));
    EXPECT_EQ(s.rows().size(), 2);
    EXPECT_FALSE(s.screen->header()->isRefreshing());
    auto* unitCell = qobject_cast<VXDeviceListCell*>(s.screen->DetectorListTable()->cellForRowAtIndexPath(
        NSIndexPath::indexPathForRow(s.rows().indexOf(QStringLiteral("FAS@") + kUnitSerial), 0)));
    ASSERT_TRUE(unitCell);
    EXPECT_FALSE(unitCell->TwoNameLabelContentView()->isHidden());
    EXPECT_TRUE(unitCell->OneLabelContentView()->isHidden());
    EXPECT_EQ(unitCell->TwoNameLabel_DeviceNameLabel()->text(), QStringLiteral("书房新风"));
    EXPECT_EQ(unitCell->TwoNameLabel_BluetoothNameLabel()->text(), QStringLiteral("FAS@1201D4E5F6A7 (added)"));
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_list_en"));

    // The refresh button shows its overlay for 3 s and rescans.
    UiDriver::tap(s.screen->RefreshButton());
    s.advance(0.1);
    EXPECT_EQ(overlayText(), QStringLiteral("Looking for devices…"));
    EXPECT_EQ(s.delegate->refreshes, 2);
    s.advance(3.0);
    EXPECT_TRUE(overlayText().isEmpty());

    s.screen->setShowProductType(VXDeviceBleListViewController::kKindVentilation);
    EXPECT_EQ(s.screen->PageTitleLabel()->text(), QStringLiteral("Add a Vextora fresh-air system"));
    s.screen->setVXPurifyListArray(AppCoreData::sharedAppCoreData()->getVXBleDeviceListArray());
    EXPECT_EQ(s.rows(), QStringList{QStringLiteral("FAS@") + kUnitSerial});

    UiDriver::tap(s.screen->SwitchToManualRegisteViewButton());
    EXPECT_EQ(s.delegate->manual, 1);
    UiDriver::tap(s.screen->BackButton());
    EXPECT_EQ(s.delegate->backs, 1) << "back asks to leave without keeping the Bluetooth link";
}

TEST(VXDeviceBleListViewControllerUi, ARefusedPasswordIsAskedForAndTheLinkHandedOver)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s(QStringLiteral("246810"));
    s.open(VXDeviceBleListViewController::kKindPurifier);
    ASSERT_EQ(s.rows(), QStringList{QStringLiteral("AIR@") + kPurifierSerial});

    // The tap connects; the link confirms the default password by itself, which the device
    // refuses: the panel fades in.
    s.tapRow(0);
    s.advance(0.1);
    EXPECT_EQ(overlayText(), QStringLiteral("Connecting…"));
    EXPECT_TRUE(s.screen->isWaitingBLEPassworResult());
    s.advance(1.5);
    UiDriver::finishAnimations();
    ASSERT_TRUE(s.panelShown());
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_FALSE(s.screen->BLEPasswordConfirmButton()->isEnabled());
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_list_password_en"));

    // A wrong password, checked slowly enough for the overlay to show what happened.
    s.purifier.hold(kConfirmPassword);
    s.typePassword(QStringLiteral("111111"));
    EXPECT_TRUE(s.screen->BLEPasswordConfirmButton()->isEnabled());
    UiDriver::tap(s.screen->BLEPasswordConfirmButton());
    s.advance(0.3);
    EXPECT_TRUE(overlayText().isEmpty()) << "the checking overlay comes 0.4 s after the tap";
    s.advance(0.15);
    EXPECT_EQ(overlayText(), QStringLiteral("Checking the password…"));
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->isPasswordViewAddIn());
    s.purifier.release(kConfirmPassword);
    s.advance(0.2);
    EXPECT_EQ(overlayText(), QStringLiteral("Wrong password"));
    s.advance(1.5);
    UiDriver::finishAnimations();
    EXPECT_TRUE(overlayText().isEmpty());
    ASSERT_TRUE(s.panelShown());
    EXPECT_TRUE(s.screen->BLEPasswordTextfield()->text().isEmpty());

    // The right one: product information, then the hand-over.
    s.typePassword(QStringLiteral("246810"));
    UiDriver::tap(s.screen->BLEPasswordConfirmButton());
    s.advance(3.0);
    ASSERT_EQ(s.delegate->selected.size(), 1);
    const auto link = s.delegate->selected.first();
    const auto identity = link->remoteVirtualDev()->DeviceID();
    EXPECT_EQ(identity->devID(), kPurifierID);
    EXPECT_EQ(identity->devSN(), kPurifierSerial);
    EXPECT_EQ(identity->blePassword(), QStringLiteral("246810"));
    EXPECT_EQ(s.purifier.payloadsOf(kConfirmPassword).size(), 3); // default, wrong, right
    s.advance(1.1);
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_FALSE(s.stage.alert());
}

// A device that answers a typed password at once, before the checking overlay's 0.4 s are
// over: the answer is on screen all the same, from when it came and for its time (a wrong
// password 1.5 s, then the panel again; a right one until the product information is asked
// for 1 s later), and the checking text never comes after it.
TEST(VXDeviceBleListViewControllerUi, AnAnswerBeforeTheCheckingOverlayIsShownForItsTime)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s;
    s.open(VXDeviceBleListViewController::kKindVentilation);
    ASSERT_EQ(s.rows(), QStringList{QStringLiteral("FAS@") + kUnitSerial});
    s.tapRow(0);
    s.advance(1.6);
    UiDriver::finishAnimations();
    ASSERT_TRUE(s.panelShown()) << "the unit refuses the default password";

    constexpr double kStep = 0.05;
    struct Case {
        const char* password;
        QString result;
        double seconds;
        QString after;
    };
    const Case cases[] = {
        {"111111", QStringLiteral("Wrong password"), 1.5, QString()},
        {"482915", QStringLiteral("Password accepted"), 1.0, QStringLiteral("Reading the device information…")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        s.typePassword(QString::fromLatin1(c.password));
        UiDriver::tap(s.screen->BLEPasswordConfirmButton());
        // What the overlay shows, every 50 ms from the tap on.
        const QStringList seen = overlayTimeline(s.clock, kStep, 60);
        const std::string timeline = seen.join(QStringLiteral(" | ")).toStdString();
        const qsizetype first = seen.indexOf(c.result);
        ASSERT_GE(first, 0) << timeline;
        EXPECT_LT(first * kStep, 0.4) << "the answer came at once; " << timeline;
        const qsizetype shown = runLength(seen, first);
        EXPECT_NEAR(shown * kStep, c.seconds, kStep + 0.001) << timeline;
        ASSERT_LT(first + shown, seen.size());
        EXPECT_EQ(seen[first + shown], c.after) << timeline;
        EXPECT_FALSE(seen.mid(first).contains(QStringLiteral("Checking the password…"))) << timeline;
        UiDriver::finishAnimations();
    }
    EXPECT_EQ(s.unit.payloadsOf(kConfirmPassword).size(), 3); // default, wrong, right
    ASSERT_EQ(s.delegate->selected.size(), 1);
    EXPECT_EQ(s.delegate->selected.first()->remoteVirtualDev()->DeviceID()->devID(), kUnitID);
}

TEST(VXDeviceBleListViewControllerUi, ProductInformationGetsOneRetryPerOpeningAndALateAnswerStillCounts)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s;
    s.purifier.mute(kQueryProductInfo);
    s.open(VXDeviceBleListViewController::kKindPurifier);
    s.tapRow(0);
    s.advance(2.0); // connected, no password set, the query 1 s after the answer
    EXPECT_TRUE(s.screen->isWaitingIDforRegiste());
    EXPECT_EQ(overlayText(), QStringLiteral("Reading the device information…"));
    EXPECT_EQ(s.purifier.payloadsOf(kQueryProductInfo).size(), 1);

    // The first 6 s run out: one retry with a fresh 6 s.
    s.advance(6.0);
    EXPECT_EQ(s.purifier.payloadsOf(kQueryProductInfo).size(), 2);
    EXPECT_EQ(s.screen->retryQueryProductInfoCount(), 1);
    EXPECT_FALSE(s.stage.alert());
    s.advance(6.0);
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("等待连接超时"));
    EXPECT_FALSE(s.screen->isRegistProcessRunning());
    UiDriver::saveScreenshot(&s.stage.window, QStringLiteral("setup_list_timeout_en"));
    ASSERT_TRUE(s.stage.tapAlertButton(QStringLiteral("OK")));
    UiDriver::finishAnimations();
    EXPECT_TRUE(overlayText().isEmpty());

    // A second tap in the same opening: the link is connected, the query goes at once, and its
    // time-out brings the alert without a retry.
    s.tapRow(0);
    s.advance(0.5);
    EXPECT_EQ(s.purifier.payloadsOf(kQueryProductInfo).size(), 3);
    s.advance(6.0);
    EXPECT_EQ(s.purifier.payloadsOf(kQueryProductInfo).size(), 3);
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("等待连接超时"));
    ASSERT_TRUE(s.stage.tapAlertButton(QStringLiteral("OK")));

    // A password result after the alert is ignored.
    s.screen->bleRemoteDeviceProtocolPasword(VXDevID::defaultBlePassword(), 2);
    s.advance(2.0);
    EXPECT_EQ(s.purifier.payloadsOf(kQueryProductInfo).size(), 3);

    // The answer comes after all: the link is still handed over.
    s.purifier.unmute(kQueryProductInfo);
    s.screen->selectedremotePurifyDev()->BleCommuCtrl()->Queue_SendtoControllerQueryProductInfo();
    s.advance(3.5);
    ASSERT_EQ(s.delegate->selected.size(), 1);
    EXPECT_EQ(s.delegate->selected.first()->remoteVirtualDev()->DeviceID()->devID(), kPurifierID);
}

TEST(VXDeviceBleListViewControllerUi, ATouchOutsideThePanelEndsTheSequence)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s(QStringLiteral("246810"));
    s.open(VXDeviceBleListViewController::kKindPurifier);
    s.tapRow(0);
    s.advance(1.6);
    UiDriver::finishAnimations();
    ASSERT_TRUE(s.panelShown());

    // Confirming five digits only closes the panel: no check, no timer.
    s.typePassword(QStringLiteral("12345"));
    s.screen->OnBLEPasswordConfirmButtonClicked(nullptr);
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->isPasswordViewAddIn());
    EXPECT_EQ(s.purifier.payloadsOf(kConfirmPassword).size(), 1);
    EXPECT_FALSE(s.screen->isWaitingBLEPassworResult());

    // Shown again (the link's own check is refused again), then a touch on the dimmed cover.
    s.screen->passwordViewFadeIn();
    UiDriver::finishAnimations();
    UiDriver::tap(s.screen->InputBLEPasswordView(), QPointF(10, 400));
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.screen->isPasswordViewAddIn());
    EXPECT_FALSE(s.screen->isRegistProcessRunning());
    s.advance(7.0);
    EXPECT_FALSE(s.stage.alert()) << "the sequence ended silently";
    EXPECT_TRUE(s.delegate->selected.isEmpty());
}

TEST(VXDeviceBleListViewControllerUi, AnInvalidDeviceIdEndsWithTheAlertAndNoOverlay)
{
    if (qbtest::ranInFreshProcess())
        return;
    ListScene s;
    s.purifier.hold(kQueryProductInfo);
    s.open(VXDeviceBleListViewController::kKindPurifier);
    s.tapRow(0);
    s.advance(2.0);
    ASSERT_TRUE(s.screen->isWaitingIDforRegiste());
    const auto link = s.screen->selectedremotePurifyDev();
    link->remoteVirtualDev()->DeviceID()->setDevID(QStringLiteral("not-a-device-id"));
    link->remoteVirtualDev()->DeviceID()->setDevSN(kPurifierSerial);
    s.screen->bleRemoteDeviceProductInfoChange(link);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("Invalid device"));
    EXPECT_TRUE(overlayText().isEmpty());
    EXPECT_TRUE(s.delegate->selected.isEmpty());
    s.advance(7.0);
    EXPECT_EQ(s.stage.alertTitle(), QStringLiteral("Invalid device")) << "no time-out alert follows";
}
