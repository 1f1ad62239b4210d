// The firmware status screen against the real peers: the installed versions from the server
// robot of the device simulator over prosody, the upgrade progress and the newest versions
// from the API stand-in, in real time. One module in progress (step 4, packet 12), one
// complete and newest, one tried more than 300 s ago; the device going off line switches the
// header to the server record.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ApiStubFixture.h"
#include "tests/support/DeviceSimFixture.h"
#include "tests/support/ProsodyFixture.h"

#include "setup/DeviceVersionUpdateInfoView.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Settings.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::waitUntil;

namespace {

const QByteArray kDevices = R"({"devices": [
  {"id": "5a3f0c2e7b9d41e8a6c2f013", "serial": "100116050001", "type": "purifier",
   "product": {"pocalFwVer_c1": 116, "pocalFwVer_c2": 105, "pocalFwVer_9331": 14}}
]})";

QString at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

} // namespace

TEST(FirmwareStatusIntegration, VersionsFromTheRobotAndRecordsFromTheApiServer)
{
    if (qbtest::ranInFreshProcess())
        return;
    qbtest::ApiStubFixture api;
    ASSERT_TRUE(api.start());
    // One CA for both servers: the settings trust one CA file.
    qbtest::ProsodyFixture prosody;
    prosody.setCertificateDir(qbtest::ApiStubFixture::certificates(QStringLiteral("certs")));
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    Settings::write(QStringLiteral("xmpp/accountPassword"), QStringLiteral("47110815"));
    qbtest::DeviceSimFixture sim;
    ASSERT_TRUE(sim.startWithDevices(kDevices, &error)) << error.toStdString();

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 c1At = now - 100'000;
    const qint64 c2At = now - 40LL * 86'400'000;
    const qint64 wifiAt = now - 400'000;
    api.setReply(QStringLiteral("quellbreeze/upgrade"), {}, 200,
                 QJsonObject{{"productID", kPurifierID},
                             {"moduleState",
                              QJsonArray{QJsonObject{{"module", "c1"}, {"curFwVer", 116}, {"newFwVer", 117}, {"step", 4},
                                                     {"state", 12}, {"timeStamp", c1At}},
                                         QJsonObject{{"module", "c2"}, {"curFwVer", 104}, {"newFwVer", 105}, {"step", 3},
                                                     {"state", 3}, {"timeStamp", c2At}},
                                         QJsonObject{{"module", "9331"}, {"curFwVer", 14}, {"newFwVer", 15}, {"step", 3},
                                                     {"state", 2}, {"timeStamp", wifiAt}}}}});

    // The purifier is followed: the registry follows it on the new account and learns its presence.
    AppUser::sharedAppUser()->addAttentionCleanerID(identity(kPurifierID, kPurifierSN, QStringLiteral("Bedroom")));
    const auto core = AppCoreData::sharedAppCoreData();
    const auto purifier = core->allCleaners().value(kPurifierID);
    ASSERT_TRUE(purifier);
    ASSERT_TRUE(waitUntil([&] { return purifier->DeviceState() >= 0; }, 20000)) << sim.output().toStdString();

    Window window;
    auto screen = std::make_shared<DeviceVersionUpdateInfoView>();
    screen->setDevice(purifier);
    window.present(screen);
    EXPECT_EQ(screen->DeviceStateLabel()->text(), QStringLiteral("等待获取设备信息..."));
    ASSERT_TRUE(waitUntil([&] { return screen->DeviceStateLabel()->text() == QStringLiteral("设备在线，获取版本升级信息如下："); },
                          15000))
        << screen->DeviceStateLabel()->text().toStdString() << '\n' << sim.output().toStdString();
    ASSERT_TRUE(api.waitForRequests(QStringLiteral("version_query/"), 1));
    EXPECT_EQ(api.requests(QStringLiteral("quellbreeze/upgrade")).value(0).param(QStringLiteral("productID")), kPurifierID);
    EXPECT_EQ(api.requests(QStringLiteral("version_query/")).value(0).param(QStringLiteral("sn")), kPurifierSN);
    // The newest versions of a 1001 purifier in the stand-in: C1 112, C2 105, Wi-Fi 14.
    ASSERT_TRUE(waitUntil([&] { return screen->ModuleUpdateStateLabel02()->text().contains(QStringLiteral("已是最新版")); }, 10000));
    EXPECT_EQ(screen->ModuleUpdateStateLabel01()->text(),
              QStringLiteral("C1模块\n\n当前版本号: 116(最新版：112)，正在升级至: 117\n"
                             "升级状态：c3分包下传c1固件（第12包），发送完毕c1将自动升级"));
    EXPECT_EQ(screen->ModuleUpdateStateLabel02()->text(),
              QStringLiteral("C2模块\n\n当前版本号: 105 (已是最新版)\n于 %1 升级完成").arg(at(c2At)));
    EXPECT_EQ(screen->ModuleUpdateStateLabel03()->text(),
              QStringLiteral("C3模块\n\n当前版本号: 14 (已是最新版)\n于 %1 尝试升级版本 15").arg(at(wifiAt)));
    qbtest::UiDriver::saveScreenshot(screen->view(), QStringLiteral("setup-firmware-status-live"));

    // The device leaves: its presence turns the header to the server's record.
    sim.stop();
    ASSERT_TRUE(waitUntil([&] {
        return screen->DeviceStateLabel()->text() == QStringLiteral("设备离线，无法获取实时信息，以下为服务器记录最后信息：");
    }, 15000)) << screen->DeviceStateLabel()->text().toStdString();
    EXPECT_TRUE(screen->ModuleUpdateStateLabel02()->text().startsWith(QStringLiteral("C2模块")));
}
