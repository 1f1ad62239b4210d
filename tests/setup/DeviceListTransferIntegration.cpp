// Carrying the device list from one application home to another against a real prosody: the
// first home exports a purifier and a ventilation unit to the clipboard; the second, logged
// in with an account of its own, imports them: both are listed under the right headers, all
// selected, added to its lists with their passwords, and followed on its roster on the
// server (seen by a second client). Importing the same list again keeps what this home knows
// of the devices, and the Bluetooth password set here when the list carries only the default
// one. With the server down, an import reports 0 imported.
#include "tests/setup/SettingsTestSupport.h"
#include "tests/setup/XmppRosterPeer.h"
#include "tests/support/ChildTest.h"
#include "tests/support/ProsodyFixture.h"

#include "setup/ExportDeviceListView.h"
#include "setup/ImportDeviceListView.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

#include "platform/foundation/Settings.h"
#include "platform/ui/UIPasteboard.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;
using qbtest::waitUntil;

namespace {

const QString kAccountPassword = QStringLiteral("47110815");

struct MainScreen : ImportDeviceListSuperContentView {
    QStringList calls;
    void OnNewDeviceIDAddInApp() override { calls << QStringLiteral("added"); }
    void RefreshView() override { calls << QStringLiteral("refresh"); }
};

QString headerText(DeviceListTransferView& screen, int64_t section)
{
    UIView* header = screen.tableViewViewForHeaderInSection(screen.DeviceListTable(), section);
    auto* label = header ? qobject_cast<UILabel*>(header->subviews().value(0)) : nullptr;
    const QString text = label ? label->text() : QString();
    delete header;
    return text;
}

} // namespace

// The first home: follows two devices and exports both. The clipboard of the offscreen
// platform stays in its process, so the text is handed on through the output.
TEST(DeviceListTransferIntegration, DISABLED_ExportFromTheFirstHome)
{
    VirtualClock clock;
    Settings::write(QStringLiteral("xmpp/host"), QString());
    auto purifier = identity(kPurifierID, kPurifierSN, QStringLiteral("卧室"));
    purifier->setBlePassword(QStringLiteral("482915"));
    AppUser::sharedAppUser()->addAttentionCleanerID(purifier);
    AppUser::sharedAppUser()->addAttentionVentilationID(identity(kUnitID, kUnitSN, QStringLiteral("Hall")));
    Window window;
    auto screen = std::make_shared<ExportDeviceListView>();
    window.present(screen);
    UiDriver::tap(screen->SelectAllButton());
    UiDriver::tap(screen->ExportButton());
    UiDriver::finishAnimations();
    ASSERT_TRUE(UiDriver::findLabel(window.window.rootView(), QStringLiteral("成功复制 2 台设备信息到剪贴板")));
    printf("CLIPBOARD:%s\n", UIPasteboard::generalPasteboard().string().toUtf8().constData());
    printf("HINT:%s\n", UIPasteboard::generalPasteboard().dataForType(QStringLiteral("x-kde-passwordManagerHint")).constData());
    fflush(stdout);
}

TEST(DeviceListTransferIntegration, ExportedInOneHomeImportedAndFollowedInAnother)
{
    if (qbtest::ranInFreshProcess())
        return;
    // ---- the first home exports ----
    QTemporaryDir firstHome;
    qbtest::ChildTestOptions options;
    options.environment.insert(QStringLiteral("QUELLBREEZE_HOME"), firstHome.path());
    options.mergeErrors = true;
    const auto exported = qbtest::runChildTest(QStringLiteral("DeviceListTransferIntegration.DISABLED_ExportFromTheFirstHome"), options);
    ASSERT_EQ(exported.exitCode, 0) << exported.output.toStdString();
    const auto clip = QRegularExpression(QStringLiteral("CLIPBOARD:(\\[.*\\])")).match(exported.output);
    ASSERT_TRUE(clip.hasMatch()) << exported.output.toStdString();
    EXPECT_TRUE(exported.output.contains(QStringLiteral("HINT:secret")));
    UIPasteboard::generalPasteboard().setString(clip.captured(1));

    // ---- this home logs in with an account of its own and imports ----
    qbtest::ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    Settings::write(QStringLiteral("xmpp/accountPassword"), kAccountPassword);
    Settings::write(QStringLiteral("api/baseURL"), QStringLiteral("https://127.0.0.1:9/"));
    ASSERT_TRUE(AppUser::sharedAppUser()->attentionCleaners().isEmpty());
    const auto core = AppCoreData::sharedAppCoreData();
    const auto xmpp = core->xmppController();
    ASSERT_TRUE(waitUntil([&] { return xmpp->isLogin(); }, 20000)) << prosody.log().toStdString();

    Window window;
    // Taps the screen's import button; true when the alert that comes up says `result`, which
    // is then acknowledged.
    const auto importSaying = [&](ImportDeviceListView& screen, const QString& result) {
        UiDriver::tap(screen.ImportButton());
        UiDriver::finishAnimations();
        if (!UiDriver::findLabel(window.window.rootView(), result))
            return false;
        const bool acknowledged = UiDriver::tapButton(window.window.rootView(), QStringLiteral("OK"));
        UiDriver::finishAnimations();
        qbtest::settle();
        return acknowledged;
    };
    auto main = std::make_shared<MainScreen>();
    auto screen = std::make_shared<ImportDeviceListView>();
    screen->setSuperContentView(main);
    ASSERT_EQ(screen->setImportDeviceListString(UIPasteboard::generalPasteboard().string()), 0);
    window.present(screen);
    ASSERT_EQ(screen->datasourceArray().size(), 2);
    EXPECT_EQ(headerText(*screen, 0), QStringLiteral("青禾新风系统"));
    EXPECT_EQ(screen->datasourceArray()[0].value(0)->devID(), kUnitID);
    EXPECT_EQ(headerText(*screen, 1), QStringLiteral("青禾空气净化器"));
    EXPECT_EQ(screen->datasourceArray()[1].value(0)->devID(), kPurifierID);
    EXPECT_EQ(screen->selectedDevIDs().size(), 2);
    EXPECT_TRUE(screen->ImportButton()->isEnabled());
    EXPECT_EQ(screen->SelectAllButton()->titleForState(UIControlStateNormal), QStringLiteral("取消全选"));

    ASSERT_TRUE(importSaying(*screen, QStringLiteral("成功导入 2 台设备信息")));
    EXPECT_EQ(main->calls, (QStringList{"added", "refresh"}));
    const auto user = AppUser::sharedAppUser();
    ASSERT_EQ(user->attentionCleaners().size(), 1);
    EXPECT_EQ(user->attentionCleaners()[0]->devName(), QStringLiteral("卧室"));
    EXPECT_EQ(user->attentionCleaners()[0]->blePassword(), QStringLiteral("482915"));
    ASSERT_EQ(user->attentionVentilations().size(), 1);
    EXPECT_EQ(user->attentionVentilations()[0]->devSN(), kUnitSN);

    auto peer = XmppRosterPeer::logIn(core->GetLocalXMPPUDID(), kAccountPassword);
    ASSERT_TRUE(peer);
    QStringList contacts;
    EXPECT_TRUE(waitUntil([&] {
        contacts = peer->contacts();
        return contacts.contains(kPurifierID) && contacts.contains(kUnitID);
    }, 10000)) << contacts.join(QLatin1Char(' ')).toStdString();
    peer.reset();

    // ---- the same list again: the names and passwords are the list's, what this phone knows
    // of the devices (Bluetooth identity here, default selection, chart choices) stays ----
    const auto followed = user->attentionCleaners()[0];
    const auto followedUnit = user->attentionVentilations()[0];
    followed->setDevBleUUID(QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000A"));
    followed->setDevBleName(QStringLiteral("AIR@") + kPurifierSN);
    followed->setIsDefaultSelected(true);
    followed->setAQIListType(2);
    followed->setAQILineType(3);
    // The Bluetooth passwords: one the list brings replaces this phone's, except that the
    // default one (a phone that never set any; empty in the text) does not replace a password
    // set here. The first round imports the exported list itself.
    const QString exportedList = UIPasteboard::generalPasteboard().string();
    const QString defaultPassword = VXDevID::defaultBlePassword();
    struct Round {
        const char* what;
        QString text;
        QString localPurifier, localUnit;
        QString expectedPurifier, expectedUnit;
    } rounds[] = {
        {"the exported list: a custom one over the default, the default over a custom one", exportedList,
         defaultPassword, QStringLiteral("135790"), QStringLiteral("482915"), QStringLiteral("135790")},
        {"a custom one over a custom one, an empty one over a custom one",
         QStringLiteral("[{\"SN\":\"%1\",\"ID\":\"%2\",\"Name\":\"卧室\",\"Password\":\"246810\"},"
                        "{\"SN\":\"%3\",\"ID\":\"%4\",\"Name\":\"Hall\",\"Password\":\"\"}]")
             .arg(kPurifierSN, kPurifierID, kUnitSN, kUnitID),
         QStringLiteral("482915"), QStringLiteral("135790"), QStringLiteral("246810"), QStringLiteral("135790")},
        {"the default over the default, a custom one over the default",
         QStringLiteral("[{\"SN\":\"%1\",\"ID\":\"%2\",\"Name\":\"卧室\",\"Password\":\"%5\"},"
                        "{\"SN\":\"%3\",\"ID\":\"%4\",\"Name\":\"Hall\",\"Password\":\"582016\"}]")
             .arg(kPurifierSN, kPurifierID, kUnitSN, kUnitID, defaultPassword),
         defaultPassword, defaultPassword, defaultPassword, QStringLiteral("582016")},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        followed->setBlePassword(round.localPurifier);
        followedUnit->setBlePassword(round.localUnit);
        auto reimport = std::make_shared<ImportDeviceListView>();
        reimport->setSuperContentView(main);
        ASSERT_EQ(reimport->setImportDeviceListString(round.text), 0);
        window.present(reimport);
        ASSERT_TRUE(importSaying(*reimport, QStringLiteral("成功导入 2 台设备信息")));
        ASSERT_EQ(user->attentionCleaners().size(), 1);
        ASSERT_EQ(user->attentionVentilations().size(), 1);
        EXPECT_EQ(user->attentionCleaners()[0], followed);
        EXPECT_EQ(user->attentionVentilations()[0], followedUnit);
        EXPECT_EQ(followed->blePassword(), round.expectedPurifier);
        EXPECT_EQ(followedUnit->blePassword(), round.expectedUnit);
        EXPECT_EQ(followed->devName(), QStringLiteral("卧室"));
        EXPECT_EQ(followed->devBleUUID(), QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000A"));
        EXPECT_EQ(followed->devBleName(), QStringLiteral("AIR@") + kPurifierSN);
        EXPECT_TRUE(followed->isDefaultSelected());
        EXPECT_EQ(followed->AQIListType(), 2);
        EXPECT_EQ(followed->AQILineType(), 3);
    }
    // What the store holds, not only the live records.
    const auto stored = AppUser::GetVentilationDeviceIDArray();
    ASSERT_TRUE(stored && stored->size() == 1);
    EXPECT_EQ(stored->at(0)->blePassword(), QStringLiteral("582016"));

    // ---- the server goes down: nothing more is imported ----
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return !xmpp->isLogin(); }, 15000));
    auto again = std::make_shared<ImportDeviceListView>();
    ASSERT_EQ(again->setImportDeviceListString(UIPasteboard::generalPasteboard().string()), 0);
    window.present(again);
    EXPECT_TRUE(importSaying(*again, QStringLiteral("已导入 0 台设备信息，发生网络连接错误，请确认手机能够联网。或尝试关闭导致通信错误的VPN.")));
}
