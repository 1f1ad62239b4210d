// Pictures of the settings, password, firmware, transfer and detector screens in English and
// in simplified Chinese, for a person to look at: each language is a child process (the
// language is chosen once per process).
#include "tests/setup/SettingsScreenScene.h"
#include "tests/support/ChildTest.h"

#include "setup/DeviceVersionUpdateInfoView.h"
#include "setup/ExportDeviceListView.h"
#include "setup/ImportDeviceListView.h"
#include "setup/VXBluetoothSettingView.h"
#include "setup/VXDDListViewController.h"

#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXCleanerVersionState.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace platform;
using namespace settingstest;
using qbtest::UiDriver;

namespace {

// Names of the pictures the gallery takes; the parent test checks one file per name and language,
// so a picture added to the gallery needs its name here too.
const char* const kShots[] = {"settings", "prompt", "sheet", "firmware", "detectors", "import"};

// Any first preferred language starting with "zh" (such as "zh-Hans") gives the suffix "zh"; every
// other language, and an empty list, gives "en".
QString language()
{
    return Localization::preferredLanguages().value(0).startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : QStringLiteral("en");
}

void shoot(UIView* view, const char* name)
{
    // Animations are finished first so the picture shows the settled layout.
    UiDriver::finishAnimations();
    // For example the settings picture in Chinese is saved as "settings_gallery_settings_zh", the
    // name the parent test looks for.
    UiDriver::saveScreenshot(view, QStringLiteral("settings_gallery_%1_%2").arg(QString::fromLatin1(name), language()));
}

} // namespace

// The DISABLED_ prefix keeps this out of normal runs; the parent test starts it by name in a child
// process, once per language.
TEST(SettingsScreenshotsUi, DISABLED_Gallery)
{
    // The settings screen with a Wi-Fi report, then the password prompt.
    {
        Scene s;
        s.settle();
        s.poll();
        // The poll lets the screen start polling, and the extra second lets what it scheduled run
        // before the Wi-Fi state is reported.
        s.clock.advance(1.0);
        // The link reports Wi-Fi state 1 with internet 1 on the named network, and the screen is
        // told the state changed.
        s.screen->bleRemoteDeviceNetworkStateChange(s.report(kHere, 1, 1, QStringLiteral("Quellbreeze-Home")));
        s.settle();
        shoot(s.window->window.rootView(), "settings");
        // A password reply of status 1 is handed to the screen before the Wi-Fi button is tapped,
        // so the tap brings up the password prompt.
        s.screen->bleRemoteDeviceProtocolPasword(QStringLiteral("731925"), 1);
        s.settle();
        UiDriver::tap(s.screen->WifiSettingButton());
        shoot(s.window->window.rootView(), "prompt");
    }
    // The password sheet's Modify page.
    {
        Scene s;
        // The scripted purifier and the saved identity get the same password, and following the
        // identity again stores it.
        s.device.password = QStringLiteral("482915");
        s.purifier->DeviceID()->setBlePassword(QStringLiteral("482915"));
        AppUser::sharedAppUser()->addAttentionCleanerID(s.purifier->DeviceID());
        s.settle();
        s.poll();
        s.clock.advance(1.0);
        s.settle();
        UiDriver::tap(s.screen->BLESettingButton());
        s.settle();
        // Stops the test instead of tapping through a missing sheet.
        ASSERT_TRUE(s.screen->bleSettingView());
        UiDriver::tap(s.screen->bleSettingView()->BLEPWDMenu_ChangePwdButton());
        shoot(s.window->window.rootView(), "sheet");
    }
    // The firmware status of a purifier whose records are in.
    {
        VirtualClock clock;
        auto http = qbtest::FakeUrlTransport::install();
        Window window;
        auto purifier = VXSuperCleaner::initByID(identity(kPurifierID, kPurifierSN, QStringLiteral("卧室")));
        auto screen = std::make_shared<DeviceVersionUpdateInfoView>();
        screen->setDevice(purifier);
        window.present(screen);
        // Timestamps are relative to the virtual now: module c1 reports 100 s ago, c2 9,000 s ago.
        const qint64 now = Clock::nowMilliseconds();
        purifier->UpdateState()->applyUpdateStepReply(QJsonObject{
            {"productID", kPurifierID},
            {"moduleState", QJsonArray{QJsonObject{{"module", "c1"}, {"curFwVer", 12}, {"newFwVer", 13}, {"step", 3}, {"state", 2},
                                                   {"timeStamp", now - 100'000}},
                                       QJsonObject{{"module", "c2"}, {"curFwVer", 105}, {"newFwVer", 105}, {"timeStamp", now - 9'000'000}}}}});
        // The latest versions make c1 outdated (12 on the device, 13 available) and c2 current
        // (105 both).
        purifier->UpdateState()->applyLatestVersionReply(QJsonObject{
            {"sn", kPurifierSN},
            {"data", QJsonArray{QJsonObject{{"module", "c1"}, {"firmwareVer", 13}}, QJsonObject{{"module", "c2"}, {"firmwareVer", 105}}}}});
        auto info = std::make_shared<VXCPurifyAndControllerAnd9331Info>();
        info->purifyProductInfo()->setProductID(kPurifierID);
        info->purifyProductInfo()->setLocalFwVer(12);
        info->controllerProductInfo()->setLocalFwVer(105);
        info->nm9331ProductInfo()->setLocalFwVer(14);
        screen->getDeviceProductInfo(info, 1, QStringLiteral("admin_robot"));
        // Advancing one refresh interval lets the screen redraw from the records above.
        clock.advance(DeviceVersionUpdateInfoView::RefreshInterval);
        shoot(window.window.rootView(), "firmware");
    }
    // The detector list, empty as the registry gives it.
    {
        VirtualClock clock;
        Window window;
        auto list = std::make_shared<VXDDListViewController>();
        list->loadViewIfNeeded();
        // An empty list is set explicitly, as the registry gives it.
        list->setVXDDList(QList<VXDDListNodePtr>());
        window.present(list);
        shoot(window.window.rootView(), "detectors");
    }
    // The import list with one device already followed.
    {
        VirtualClock clock;
        auto http = qbtest::FakeUrlTransport::install();
        Settings::write(QStringLiteral("xmpp/host"), QString());
        Window window;
        auto screen = std::make_shared<ImportDeviceListView>();
        const QJsonArray devices{
            QJsonObject{{"SN", kUnitSN}, {"ID", kUnitID}, {"Name", QStringLiteral("书房新风")}, {"Password", ""}},
            QJsonObject{{"SN", kPurifierSN}, {"ID", kPurifierID}, {"Name", QStringLiteral("卧室")}, {"Password", "482915"}}};
        // The import string is compact JSON of two devices, one with an empty password; a result
        // of 0 is required before presenting.
        ASSERT_EQ(screen->setImportDeviceListString(QString::fromUtf8(QJsonDocument(devices).toJson(QJsonDocument::Compact))), 0);
        window.present(screen);
        shoot(window.window.rootView(), "import");
    }
}

TEST(SettingsScreenshotsUi, TheScreensInEnglishAndChinese)
{
    // In the child process this test returns at once, so only the parent starts children.
    if (qbtest::ranInFreshProcess())
        return;
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("zh-Hans")}) {
        SCOPED_TRACE(lang.toStdString());
        qbtest::ChildTestOptions options;
        // The language is chosen once per process, so each language gets its own child, selected
        // through this environment variable.
        options.environment.insert(QStringLiteral("QUELLBREEZE_LANG"), lang);
        // Standard error is merged so the failure message below shows the child's whole output.
        options.mergeErrors = true;
        const auto child = qbtest::runChildTest(QStringLiteral("SettingsScreenshotsUi.DISABLED_Gallery"), options);
        EXPECT_TRUE(child.finished);
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        // "zh-Hans" maps to the same "zh" suffix that language() gives inside the child.
        const QString suffix = lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("zh");
        for (const char* name : kShots)
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/settings_gallery_%2_%3.png")
                                              .arg(qbtest::screenshotDir(), QString::fromLatin1(name), suffix)))
                << name;
    }
}
