// The firmware status screen on the virtual clock with the API answered in-process: waiting
// until the robot's product information and the upgrade record are in, the module texts from
// both, answers from another account, another device or the other kind ignored, the offline
// header with the server-record suffix, the record turning into a tried upgrade after 300 s,
// the activity sign's flash, and the way back.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/FakeUrlTransport.h"

#include "setup/DeviceVersionUpdateInfoView.h"

#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXCleanerVersionState.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/foundation/Settings.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::FakeUrlReply;
using qbtest::FakeUrlTransport;
using qbtest::UiDriver;

namespace {

// Builds the robot's product answer. The purifier block carries the id, the serial and the C1
// version, the controller block carries C2, and the 9331 block carries the version shown on the C3
// line; the latter two setters take int16_t.
std::shared_ptr<VXCPurifyAndControllerAnd9331Info> productInfo(const QString& id, int c1, int c2, int wifi)
{
    auto info = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
    info->purifyProductInfo()->setProductID(id);
    info->purifyProductInfo()->setProductSN(kPurifierSN);
    info->purifyProductInfo()->setLocalFwVer(c1);
    info->controllerProductInfo()->setLocalFwVer(int16_t(c2));
    info->nm9331ProductInfo()->setLocalFwVer(int16_t(wifi));
    return info;
}

// Members are built in declaration order, so the virtual clock and the fake transport are in place
// before the screen exists and before it is given its device.
struct Scene {
    VirtualClock clock;
    std::shared_ptr<FakeUrlTransport> http = FakeUrlTransport::install();
    Window window;
    VXSuperCleanerPtr purifier;
    std::shared_ptr<DeviceVersionUpdateInfoView> screen = std::make_shared<DeviceVersionUpdateInfoView>();
    qint64 recordedAt = 0;

    Scene()
    {
        Settings::write(QStringLiteral("xmpp/host"), QString());
        // C1 is upgrading (step 3, state 2) since about 100 s, C2 finished, the Wi-Fi module
        // has no record.
        recordedAt = Clock::nowMilliseconds() - 98'000;
        // The reply's productID is upper case while the request carries kPurifierID as is, so ids
        // must match ignoring case. C2 has equal current and new versions a day ago, and 9331 has
        // no entry.
        http->on(QStringLiteral("GET"), QStringLiteral("quellbreeze/upgrade"),
                 FakeUrlReply::json(QJsonObject{
                     {"productID", kPurifierID.toUpper()},
                     {"moduleState",
                      QJsonArray{QJsonObject{{"module", "c1"}, {"curFwVer", 12}, {"newFwVer", 13}, {"step", 3}, {"state", 2},
                                             {"timeStamp", recordedAt}},
                                 QJsonObject{{"module", "c2"}, {"curFwVer", 105}, {"newFwVer", 105}, {"step", 0}, {"state", 0},
                                             {"timeStamp", recordedAt - 86'400'000}}}}}));
        // These are the newest versions per module; they fill the "最新版" parts, and C2's 105 equals
        // the installed one.
        http->on(QStringLiteral("GET"), QStringLiteral("version_query/"),
                 FakeUrlReply::json(QJsonObject{{"sn", kPurifierSN},
                                                {"data", QJsonArray{QJsonObject{{"module", "c1"}, {"firmwareVer", 13}},
                                                                    QJsonObject{{"module", "c2"}, {"firmwareVer", 105}},
                                                                    QJsonObject{{"module", "9331"}, {"firmwareVer", 14}}}}}));
        purifier = VXSuperCleaner::initByID(identity(kPurifierID, kPurifierSN, QStringLiteral("Bedroom")));
        // State 0 is online, so the header turns online once both answers are in.
        purifier->setDeviceState(0);
        screen->setDevice(purifier);
        window.present(screen);
    }
    // One refresh period; the tests rely on it being 2 s, so the fifth tick comes 10 s after the
    // device was given.
    void tick() { clock.advance(DeviceVersionUpdateInfoView::RefreshInterval); }
    QString header() const { return screen->DeviceStateLabel()->text(); }
};

} // namespace

TEST(FirmwareStatusUi, ModuleTextsOnceTheRobotAndTheServerHaveAnswered)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    EXPECT_EQ(s.screen->DeviceNameLabel()->text(), QStringLiteral("设备名称：Bedroom"));
    EXPECT_EQ(s.header(), QStringLiteral("等待获取设备信息..."));
    EXPECT_TRUE(s.screen->ModuleUpdateStateView()->isHidden());
    ASSERT_TRUE(s.screen->activityIndicator());
    EXPECT_TRUE(s.screen->activityIndicator()->isAnimating());

    // Nothing is asked before the first tick, 2 s after the device was given.
    EXPECT_EQ(s.http->count(QStringLiteral("quellbreeze/upgrade")), 0);
    // The first tick sends both queries: the record by productID and the newest versions by
    // serial.
    s.tick();
    EXPECT_EQ(s.http->count(QStringLiteral("quellbreeze/upgrade")), 1);
    EXPECT_EQ(s.http->requests(QStringLiteral("quellbreeze/upgrade")).first().param(QStringLiteral("productID")), kPurifierID);
    EXPECT_EQ(s.http->requests(QStringLiteral("version_query/")).first().param(QStringLiteral("sn")), kPurifierSN);
    // By the second tick the record is applied, but without the robot's installed versions the
    // header keeps waiting.
    s.tick();
    // The record is in, the installed versions are not: still waiting.
    EXPECT_TRUE(s.purifier->UpdateState()->latestUpdateTime().isValid());
    EXPECT_EQ(s.header(), QStringLiteral("等待获取设备信息..."));

    // Answers that are not the robot's about this purifier change nothing.
    s.screen->getDeviceProductInfo(productInfo(kPurifierID, 99, 99, 99), 1, kPurifierID);
    s.screen->getDeviceProductInfo(productInfo(kPurifierID2, 99, 99, 99), 1, QStringLiteral("admin_robot"));
    auto other = std::make_shared<VXVentilationAndControllerAnd9331Info>();
    other->ventilationProductInfo()->setProductID(kPurifierID);
    s.screen->getDeviceProductInfo(other, 1, QStringLiteral("admin_robot"));
    s.screen->getDeviceProductInfo(nullptr, 0, QStringLiteral("admin_robot"));
    EXPECT_FALSE(s.screen->hadUpdateDeviceCurrentVersion());
    EXPECT_EQ(s.purifier->HwParameters()->C1FwVer(), 0);

    // The robot's answer with the id in upper case is taken; the texts appear only after the next
    // tick.
    s.screen->getDeviceProductInfo(productInfo(kPurifierID.toUpper(), 12, 105, 201), 1, QStringLiteral("admin_robot"));
    EXPECT_TRUE(s.screen->hadUpdateDeviceCurrentVersion());
    s.tick();
    EXPECT_EQ(s.header(), QStringLiteral("设备在线，获取版本升级信息如下："));
    EXPECT_FALSE(s.screen->ModuleUpdateStateView()->isHidden());
    EXPECT_TRUE(s.screen->activityIndicator()->isHidden());
    EXPECT_EQ(s.screen->ModuleUpdateStateLabel01()->text(),
              QStringLiteral("C1模块\n\n当前版本号: 12(最新版：13)，正在升级至: 13\n升级状态：c3开始下载c1新固件"));
    EXPECT_EQ(s.screen->ModuleUpdateStateLabel02()->text(),
              QStringLiteral("C2模块\n\n当前版本号: 105 (已是最新版)\n于 %1 升级完成")
                  .arg(QDateTime::fromMSecsSinceEpoch(s.recordedAt - 86'400'000).toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
    // An installed 201 above the newest 14 still gets no newest mark, and with no 9331 record the
    // line reports that no upgrade record was uploaded.
    EXPECT_EQ(s.screen->ModuleUpdateStateLabel03()->text(),
              QStringLiteral("C3模块\n\n当前版本号: 201 (最新版：14)\n升级前版本较低，未上传升级记录。"));
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-firmware-status"));

    // Offline: the header says so and that what follows is the server's record.
    s.screen->DeviceID(QStringLiteral("someone-else"), false);
    EXPECT_EQ(s.purifier->DeviceState(), 0);
    s.screen->DeviceID(kPurifierID.toUpper(), false);
    EXPECT_EQ(s.purifier->DeviceState(), -1);
    // The next tick shows the offline header with the server-record suffix because a record is
    // held; at 106 s, C1 is still in progress.
    s.tick();
    EXPECT_EQ(s.header(), QStringLiteral("设备离线，无法获取实时信息，以下为服务器记录最后信息："));
    EXPECT_TRUE(s.screen->ModuleUpdateStateLabel01()->text().contains(QStringLiteral("正在升级至")));
    UiDriver::saveScreenshot(s.screen->view(), QStringLiteral("setup-firmware-status-offline"));

    // 300 s after the record the upgrade counts as tried.
    s.clock.advance(200);
    EXPECT_EQ(s.screen->ModuleUpdateStateLabel01()->text(),
              QStringLiteral("C1模块\n\n当前版本号: 12 (最新版：13)\n于 %1 尝试升级版本 13")
                  .arg(QDateTime::fromMSecsSinceEpoch(s.recordedAt).toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
    // An online notice with the plain id brings the online header back on the next tick.
    s.screen->DeviceID(kPurifierID, true);
    s.tick();
    EXPECT_EQ(s.header(), QStringLiteral("设备在线，获取版本升级信息如下："));
}

TEST(FirmwareStatusUi, TheSignFlashesEveryFourthTickAndTheRefreshStopsWithTheScreen)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    UIActivityIndicatorView* sign = s.screen->activityIndicator();
    ASSERT_TRUE(sign);
    // The sign is hidden by hand, so only the screen's own flash can show it again.
    sign->setHidden(true);
    for (int i = 0; i < 4; ++i)
        s.tick();
    EXPECT_TRUE(sign->isHidden());
    // The fifth tick, 10 s after the device was given, shows it for 1 s.
    s.tick();
    EXPECT_FALSE(sign->isHidden());
    // One second later it is hidden again, and the count records a single flash.
    s.clock.advance(1.0);
    EXPECT_TRUE(sign->isHidden());
    EXPECT_EQ(s.screen->debugCountShowActivity(), 1);

    ASSERT_TRUE(s.screen->backButton());
    // Going back dismisses the screen, and the two ticks after it send no further record query, so
    // the refresh has stopped with the screen.
    UiDriver::tap(s.screen->backButton());
    UiDriver::finishAnimations();
    EXPECT_FALSE(s.window.root->presentedViewController());
    const int queries = s.http->count(QStringLiteral("quellbreeze/upgrade"));
    s.tick();
    s.tick();
    EXPECT_EQ(s.http->count(QStringLiteral("quellbreeze/upgrade")), queries);
}

TEST(FirmwareStatusUi, ADeviceOfNeitherKindLeavesTheScreenEmpty)
{
    if (qbtest::ranInFreshProcess())
        return;
    VirtualClock clock;
    auto http = FakeUrlTransport::install();
    Window window;
    auto screen = std::make_shared<DeviceVersionUpdateInfoView>();
    // Without a device nothing is named, the refresh timer never runs and no request goes out,
    // even after 10 s.
    screen->setDevice(nullptr);
    window.present(screen);
    clock.advance(10);
    EXPECT_TRUE(screen->DeviceNameLabel()->text().isEmpty());
    EXPECT_FALSE(screen->refreshTimer()->isRunning());
    EXPECT_EQ(http->requests().size(), 0);
}
