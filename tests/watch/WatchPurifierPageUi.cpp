// The watch's purifier page on the virtual clock: what it shows for a purifier that never
// reported (disabled controls, one 4 s redraw chain however often it comes on screen), the
// indoor AQI bands, humidity and temperature, the mode buttons with the auto-sleep mode, the
// fan slider, the power switch with its 3 s hold, a command the hub cannot send and the
// not-connected line that stays while the watch is not connected, a case-only change of the
// purifier's id and a rename on the phone, and a page that goes away while a hold runs; and,
// against a real prosody, the usual line back once the watch's client has logged in again.
// What the page sends is recorded at the purifier model's delegate (or the hub sends it);
// state reports go through the hub as the XMPP client hands them on.

#include "tests/watch/WatchPageFixture.h"

#include "tests/support/LogCapture.h"

#include "watch/DeviceInfoViewController.h"
#include "watch/WatchPageStyle.h"
#include "watch/extenGlobalDefine.h"

#include "DeviceModule/PurifyRealtimeInfo.h"

using namespace platform;
using namespace qbtest;
using watch::DeviceInfoViewController;
using watch::extenGlobalDefine;
using watch::extenVextoraDevice;

namespace {

QString text(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

QColor hex(const char* color)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(color));
}

// Takes the control blocks the model would send and passes its change notices to the hub.
class SendRecorder : public watch::DeviceInfoDelegate {
public:
    bool DeviceUserCtrlChange(const std::shared_ptr<extenVextoraDevice>&, const _usercontrolinfo* info) override
    {
        blocks.append(*info);
        return true;
    }
    void CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device) override
    {
        watch::extenCoreData::sharedextenCoreData()->CleanerRealtimeInfoChange(device);
    }
    QList<_usercontrolinfo> blocks;
};

class WatchPurifierPageUi : public WatchPageFixture {
protected:
    void SetUp() override
    {
        if (qbtest::ranInFreshProcess())
            return;
        WatchPageFixture::SetUp();
        api->on(QStringLiteral("POST"), QStringLiteral("quellbreeze/location"),
                FakeUrlReply::json(QJsonObject{{"result", 1}, {"city", QStringLiteral("北京")}}));
        phoneFollows({}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅"))});
        startApp();
        ASSERT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("DeviceInfoView")});
        pageHolder = page<DeviceInfoViewController>(0);
        ASSERT_TRUE(pageHolder);
        model = pageHolder->mSourceDevice();
        ASSERT_TRUE(model);
        laidOutAt = Clock::monotonicSeconds();
        model->setInfoDelegate(recorder);
    }

    DeviceInfoViewController& p() { return *pageHolder; }

    void advanceTo(double seconds)
    {
        ASSERT_GE(seconds, Clock::monotonicSeconds());
        clock.advance(seconds - Clock::monotonicSeconds());
    }

    // The purifier reports its state, as the XMPP client hands a report to the hub.
    void report(int8_t power, int8_t mode, int32_t level, int32_t aqi = 42, int8_t lock = 0, int32_t temp10 = 235,
                int32_t humidity10 = 453)
    {
        auto info = std::make_shared<PurifyRealtimeInfo>();
        info->setProductID(kPurifierA);
        info->setPowerState(power);
        info->setRunMode(mode);
        info->setLocalAirQuantity(level);
        info->setLocalAQI(aqi);
        info->setLockState(lock);
        info->setLocalTemp(temp10);
        info->setLocalHumidity(humidity10);
        watch::extenCoreData::sharedextenCoreData()->getDeviceRealtimeInfo(info, 1, kPurifierA);
        clock.runUntilIdle();
    }

    // Which of the four mode buttons shows its title in the selection colour.
    QStringList highlighted()
    {
        QStringList on;
        const QList<QPair<QString, WKInterfaceButton*>> buttons{{"auto", p().Control_AutoModeButton()},
                                                                {"sleep", p().Control_SleepModeButton()},
                                                                {"high", p().Control_HighspeedModeButton()},
                                                                {"manual", p().Control_manualModeButton()}};
        for (const auto& [name, button] : buttons)
            if (button->titleColorAtIndex(0) == watch::WatchPageStyle::selectionColor())
                on << name;
        return on;
    }

    // The power and child-lock switches, the highlighted mode and the fan level, as shown.
    QString controlsShown()
    {
        return QStringLiteral("power %1, lock %2, mode %3, fan %4")
            .arg(p().Control_PowerSwitch()->isOn() ? "on" : "off", p().Control_ChildlockSwitch()->isOn() ? "on" : "off",
                 highlighted().join(QLatin1Char('+')), p().Control_WindValueLabel()->text());
    }

    bool allControlsEnabled(bool enabled)
    {
        return p().Control_PowerSwitch()->isEnabled() == enabled && p().Control_ChildlockSwitch()->isEnabled() == enabled
               && p().Control_AutoModeButton()->isEnabled() == enabled && p().Control_SleepModeButton()->isEnabled() == enabled
               && p().Control_HighspeedModeButton()->isEnabled() == enabled
               && p().Control_manualModeButton()->isEnabled() == enabled;
    }

    std::shared_ptr<SendRecorder> recorder = std::make_shared<SendRecorder>();
    std::shared_ptr<DeviceInfoViewController> pageHolder;
    std::shared_ptr<extenVextoraDevice> model;
    // When the pages were laid out: the page's first redraw.
    double laidOutAt = 0;
};

TEST_F(WatchPurifierPageUi, APurifierThatNeverReportedIsShownOfflineAndRedrawnByOneChain)
{
    if (qbtest::ranInFreshProcess())
        return;
    EXPECT_EQ(host->displayedTitle(), QStringLiteral("客厅"));
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("客厅"));
    EXPECT_EQ(p().AQIImage()->imageName(), QStringLiteral("icon_Logo_White"));
    EXPECT_FALSE(p().AQIImage()->image().isNull()) << "the watch's own logo is in the bundle";
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().AQIValueLabel()->textColor(), QColor(Qt::white));
    EXPECT_EQ(p().AQIDescriptionLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().DeviceLocationLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().DeviceLocationAQILabel()->text(), QString());
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), text("DeviceInfoView_DeviceStateOK"));
    EXPECT_EQ(p().DeviceTemperatureLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(p().DeviceHumidifyLabel()->text(), QStringLiteral("--"));
    EXPECT_TRUE(allControlsEnabled(false));
    EXPECT_FALSE(p().Control_WindSlider()->isEnabled());
    EXPECT_FALSE(p().Control_PowerSwitch()->isOn());
    EXPECT_EQ(p().AQIValueTitle()->text(), text("DeviceInfoView_AQITitle"));
    EXPECT_EQ(p().Control_PowerSwitch()->title(), text("DeviceInfoView_PowerSwitch"));
    screenshot(QStringLiteral("watch_purifier_offline"));

    // Disabled controls ignore taps: nothing is sent.
    EXPECT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    clock.runUntilIdle();
    EXPECT_TRUE(recorder->blocks.isEmpty());

    // The page comes on screen again and again (the screen goes dark and lights up), 1, 2 and
    // 3 s after the pages were laid out (when the first redraw asked for the next).
    ASSERT_TRUE(p().isOfflineRedrawPending());
    for (int i = 1; i <= 3; ++i) {
        advanceTo(laidOutAt + i);
        host->hide();
        host->show();
        clock.runUntilIdle();
        EXPECT_TRUE(p().isActive());
    }
    // The model's name changes without a notice: only a redraw shows it.
    advanceTo(laidOutAt + 3.5);
    model->setName(QStringLiteral("A"));
    advanceTo(laidOutAt + 3.99);
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("客厅"));
    advanceTo(laidOutAt + 4.0);
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("A"));
    // One chain: the next redraw is 4 s later, not 1, 2 or 3 s later as the activations would
    // have it.
    advanceTo(laidOutAt + 4.5);
    model->setName(QStringLiteral("B"));
    advanceTo(laidOutAt + 7.99);
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("A"));
    advanceTo(laidOutAt + 8.0);
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("B"));
    EXPECT_TRUE(p().isOfflineRedrawPending());

    // The first report ends the chain.
    report(1, 3, 40);
    EXPECT_TRUE(allControlsEnabled(true));
    clock.advance(4.0);
    EXPECT_FALSE(p().isOfflineRedrawPending());
}

TEST_F(WatchPurifierPageUi, TheIndoorAQIPicksItsBand)
{
    if (qbtest::ranInFreshProcess())
        return;
    report(1, 3, 40, 42, 0, 255, 453);
    EXPECT_EQ(p().DeviceLocationLabel()->text(), QStringLiteral("北京"));
    EXPECT_EQ(p().DeviceLocationAQILabel()->text(), QStringLiteral("(0)")) << "a located city without a record yet";
    EXPECT_EQ(p().DeviceTemperatureLabel()->text(), QStringLiteral("26℃"));
    EXPECT_EQ(p().DeviceHumidifyLabel()->text(), QStringLiteral("45%"));

    struct Case {
        float aqi;
        const char* value;
        QColor valueColor;
        const char* picture;
        QString band;
        QColor bandColor;
        const char* state;
    };
    const QColor white(Qt::white);
    const Case cases[] = {
        {0, "0", hex("0x0098E1"), "SunnyDolls_excellent", text("青禾·蓝"), hex("0x0098E1"), "DeviceInfoView_DeviceStateOK"},
        {30, "30", hex("0x0098E1"), "SunnyDolls_excellent", text("青禾·蓝"), hex("0x0098E1"), "DeviceInfoView_DeviceStateOK"},
        {30.5f, "30", hex("0x70c129"), "SunnyDolls_excellent", text("优"), hex("0x70c129"), "DeviceInfoView_DeviceStateOK"},
        {100, "100", hex("0xcfc520"), "SunnyDolls_good", text("良"), hex("0xcfc520"), "DeviceInfoView_DeviceStateOK"},
        {300, "300", hex("0x833a81"), "SunnyDolls_bad", text("重度污染"), hex("0x833a81"), "DeviceInfoView_DeviceStateOK"},
        {300.5f, "300", hex("0x725135"), "SunnyDolls_VeryBad", text("严重污染"), hex("0x725135"), "DeviceInfoView_DeviceStateOK"},
        {-1, "--", hex("0x0098E1"), "icon_Logo_White", text("优"), hex("0x0098E1"), "DeviceInfoView_DeviceStateWatting"},
        {-10, "--", white, "icon_Logo_White", text("DeviceInfoView_AQIDescpNoThisCityAQI"), white, "DeviceInfoView_DeviceStateWatting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aqi);
        model->DeviceWeather()->setAQI(c.aqi);
        p().updateView();
        clock.runUntilIdle();
        EXPECT_EQ(p().AQIValueLabel()->text(), QString::fromLatin1(c.value));
        EXPECT_EQ(p().AQIValueLabel()->textColor(), c.valueColor);
        EXPECT_EQ(p().AQIImage()->imageName(), QString::fromLatin1(c.picture));
        EXPECT_FALSE(p().AQIImage()->image().isNull());
        EXPECT_EQ(p().AQIDescriptionLabel()->text(), c.band);
        EXPECT_EQ(p().AQIDescriptionLabel()->textColor(), c.bandColor);
        EXPECT_EQ(p().DeviceRunningStateLabel()->text(), text(c.state));
    }

    // A located city that has no AQI; no humidity reading.
    auto weather = std::make_shared<WeatherParameters>();
    weather->setAQI(-10);
    model->LocationCity()->setWeather(weather);
    model->DeviceWeather()->setAtmosphereHumidity(-1);
    model->DeviceWeather()->setAQI(42);
    p().updateView();
    clock.runUntilIdle();
    EXPECT_EQ(p().DeviceLocationAQILabel()->text(), QStringLiteral("(-10)"));
    EXPECT_EQ(p().DeviceHumidifyLabel()->text(), QStringLiteral("--%"));
    EXPECT_EQ(p().DeviceTemperatureLabel()->text(), QStringLiteral("--℃"));
    weather->setAQI(67.8f);
    model->DeviceWeather()->setAtmosphereHumidity(45.3f);
    p().updateView();
    screenshot(QStringLiteral("watch_purifier_running_top"));
    ASSERT_TRUE(WatchDriver::scrollIntoView(p().Control_WindSlider()));
    screenshot(QStringLiteral("watch_purifier_running_controls"));
}

TEST_F(WatchPurifierPageUi, ModeButtonsFollowTheDeviceAndSendOnlyANewMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Auto in its sleep variant: the auto button carries the sleep text and counts as auto.
    report(1, watch::DeviceInfoViewController::AutoSleepMode, 30);
    EXPECT_EQ(highlighted(), QStringList{"auto"});
    EXPECT_EQ(p().Control_AutoModeButton()->title(), text("DeviceInfoView_AutoSleepModeButton"));
    EXPECT_EQ(p().mLastUserClickMod(), 0);
    ASSERT_TRUE(WatchDriver::tap(p().Control_AutoModeButton()));
    clock.runUntilIdle();
    EXPECT_TRUE(recorder->blocks.isEmpty()) << "the mode shown counts as auto: nothing is sent";
    EXPECT_FALSE(p().mLockUIModButtonTimer()->isLock());

    report(1, 2, 120);
    EXPECT_EQ(highlighted(), QStringList{"high"});
    EXPECT_EQ(p().Control_AutoModeButton()->title(), text("DeviceInfoView_AutoModeButton"));
    EXPECT_EQ(p().Control_WindSlider()->value(), 100);
    EXPECT_EQ(p().Control_WindValueLabel()->text(), QStringLiteral("120%"));

    // A mode the watch does not know, at level 40: nothing highlighted, the slider at 40.
    report(1, 7, 40);
    EXPECT_EQ(highlighted(), QStringList{});
    EXPECT_EQ(p().Control_WindSlider()->value(), 40);
    EXPECT_EQ(p().Control_WindValueLabel()->text(), QStringLiteral("40%"));

    report(1, 1, 40);
    EXPECT_EQ(highlighted(), QStringList{"sleep"});
    ASSERT_TRUE(WatchDriver::tap(p().Control_SleepModeButton()));
    clock.runUntilIdle();
    EXPECT_TRUE(recorder->blocks.isEmpty()) << "a tap on the mode shown sends nothing";

    // Manual: sent at once and held for 3 s against what the device says meanwhile.
    ASSERT_TRUE(WatchDriver::tap(p().Control_manualModeButton()));
    const double tapped = Clock::monotonicSeconds();
    clock.runUntilIdle();
    ASSERT_EQ(recorder->blocks.size(), 1);
    EXPECT_EQ(recorder->blocks.last().RunMode, 3);
    EXPECT_EQ(recorder->blocks.last().PowerState, 1);
    EXPECT_EQ(highlighted(), QStringList{"manual"});
    advanceTo(tapped + 1.0);
    model->setRunMode(0);
    watch::extenCoreData::sharedextenCoreData()->CleanerRealtimeInfoChange(model);
    clock.runUntilIdle();
    EXPECT_EQ(highlighted(), QStringList{"manual"}) << "held for 3 s";
    advanceTo(tapped + 3.0);
    EXPECT_FALSE(p().mLockUIModButtonTimer()->isLock());
    // The answer to the query that ends the hold.
    watch::extenCoreData::sharedextenCoreData()->CleanerRealtimeInfoChange(model);
    clock.runUntilIdle();
    EXPECT_EQ(highlighted(), QStringList{"auto"});
}

TEST_F(WatchPurifierPageUi, TheSliderSendsTheWholeLevelInManualMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    report(1, 0, 30);
    EXPECT_EQ(highlighted(), QStringList{"auto"});
    p().WindspeedSliderChanged(57.9f);
    clock.runUntilIdle();
    ASSERT_EQ(recorder->blocks.size(), 1);
    EXPECT_EQ(recorder->blocks.last().LocalAirQuantity, 57);
    EXPECT_EQ(recorder->blocks.last().RunMode, 3);
    EXPECT_EQ(highlighted(), QStringList{"manual"});
    EXPECT_EQ(p().Control_WindSlider()->value(), 57);
    EXPECT_EQ(p().Control_WindValueLabel()->text(), QStringLiteral("57%"));
    EXPECT_TRUE(p().mLockUIFanSliderExpTimer()->isLock());

    // The same level again sends nothing; the "+" key moves one step and sends it.
    p().WindspeedSliderChanged(57.2f);
    EXPECT_EQ(recorder->blocks.size(), 1);
    WKInterfaceSlider* slider = p().Control_WindSlider();
    ASSERT_TRUE(WatchDriver::tap(slider, slider->incrementRect().center()));
    clock.runUntilIdle();
    ASSERT_EQ(recorder->blocks.size(), 2);
    EXPECT_EQ(recorder->blocks.last().LocalAirQuantity, 67);
    EXPECT_EQ(p().Control_WindValueLabel()->text(), QStringLiteral("67%"));

    // Switched off, the slider is ignored.
    report(0, 0, 0);
    clock.advance(3.0);
    p().WindspeedSliderChanged(80);
    EXPECT_EQ(recorder->blocks.size(), 2);
}

TEST_F(WatchPurifierPageUi, ACommandThatIsNotSentIsNeverShownAsDone)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The hub sends the commands, and its client, started 2 s after the hub, is not logged in:
    // nobody listens at the server's address.
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    model->setInfoDelegate(hub);
    clock.advance(watch::extenCoreData::XmppStartDelay);
    ASSERT_TRUE(hub->xmppController());
    ASSERT_FALSE(hub->xmppController()->isLogin());
    const QString reported = QStringLiteral("power on, lock on, mode sleep, fan 40%");
    const QString notConnected = text("DeviceInfoView_DeviceStateOffline");
    EXPECT_NE(notConnected, QStringLiteral("DeviceInfoView_DeviceStateOffline")) << "the string tables have the text";
    report(1, 1, 40, 42, 1);
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), text("DeviceInfoView_DeviceStateOK"))
        << "nothing has been refused yet";

    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"power off", [&] { ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch())); }},
        {"child lock off", [&] { ASSERT_TRUE(WatchDriver::tap(p().Control_ChildlockSwitch())); }},
        {"manual mode", [&] { ASSERT_TRUE(WatchDriver::tap(p().Control_manualModeButton())); }},
        {"fan level", [&] { p().WindspeedSliderChanged(70); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report(1, 1, 40, 42, 1);
        ASSERT_EQ(controlsShown(), reported);
        c.command();
        const double sent = Clock::monotonicSeconds();
        // At once, through the 3 s a sent command would be held, and after them: the purifier
        // as it last reported, and the line saying why nothing changed.
        for (const double at : {0.0, 1.0, 2.9, 3.5}) {
            SCOPED_TRACE(at);
            advanceTo(sent + at);
            clock.runUntilIdle();
            EXPECT_EQ(controlsShown(), reported) << "nothing reached the purifier";
            EXPECT_EQ(p().DeviceRunningStateLabel()->text(), notConnected);
            EXPECT_TRUE(allControlsEnabled(true));
            EXPECT_FALSE(p().mLockUIPowerButtonTimer()->isLock() || p().mLockUIModButtonTimer()->isLock()
                         || p().mLockUIChildLockTimer()->isLock() || p().mLockUIFanSliderExpTimer()->isLock());
        }
    }
    ASSERT_TRUE(WatchDriver::scrollIntoView(p().DeviceRunningStateLabel()));
    screenshot(QStringLiteral("watch_purifier_command_not_sent"));
}

TEST_F(WatchPurifierPageUi, NotConnectedStaysOnTheLineWhenThePageIsSwipedAwayAndBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneChanges({}, {watchTestPurifier(kPurifierA, QStringLiteral("客厅")), watchTestPurifier(kPurifierB, QStringLiteral("卧室"))});
    ASSERT_EQ(host->pageIdentifiers(), (QStringList{QStringLiteral("DeviceInfoView"), QStringLiteral("DeviceInfoView")}));
    pageHolder = page<DeviceInfoViewController>(0);
    ASSERT_TRUE(pageHolder);
    ASSERT_EQ(p().mSourceDevice(), model);
    const auto other = page<DeviceInfoViewController>(1);
    ASSERT_TRUE(other);
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    model->setInfoDelegate(hub);
    clock.advance(watch::extenCoreData::XmppStartDelay);
    ASSERT_TRUE(hub->xmppController());
    ASSERT_FALSE(hub->xmppController()->isLogin());
    ASSERT_EQ(host->currentPageIndex(), 0);
    report(1, 3, 40, 42, 1);
    const QString reported = QStringLiteral("power on, lock on, mode manual, fan 40%");
    ASSERT_EQ(controlsShown(), reported);

    // A command that cannot go out (and the 3 s a sent one would be held), then the
    // purifier's page swiped away and back.
    ASSERT_TRUE(WatchDriver::tap(p().Control_ChildlockSwitch()));
    clock.advance(3.0);
    clock.runUntilIdle();
    const QString notConnected = text("DeviceInfoView_DeviceStateOffline");
    ASSERT_EQ(p().DeviceRunningStateLabel()->text(), notConnected);
    WatchDriver::swipe(host.get(), WatchDriver::Direction::Left);
    clock.runUntilIdle();
    ASSERT_EQ(host->currentPageIndex(), 1);
    EXPECT_FALSE(p().isActive());
    EXPECT_EQ(other->DeviceRunningStateLabel()->text(), notConnected) << "the whole watch is not connected";
    WatchDriver::swipe(host.get(), WatchDriver::Direction::Right);
    clock.runUntilIdle();
    ASSERT_EQ(host->currentPageIndex(), 0);
    ASSERT_TRUE(p().isActive());
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), notConnected);
    EXPECT_EQ(controlsShown(), reported);

    // Redraws of their own (the AQI changes and the page is redrawn) say it too.
    model->DeviceWeather()->setAQI(-1);
    p().updateView();
    clock.runUntilIdle();
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), notConnected);
    ASSERT_TRUE(WatchDriver::scrollIntoView(p().DeviceRunningStateLabel()));
    screenshot(QStringLiteral("watch_purifier_not_connected_after_swipe"));
}

TEST_F(WatchPurifierPageUi, AReportReachesThePageAfterThePhoneChangedOnlyTheLetterCaseOfTheId)
{
    if (qbtest::ranInFreshProcess())
        return;
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    phoneChanges({}, {watchTestPurifier(kPurifierA.toUpper(), QStringLiteral("客厅"))});
    ASSERT_EQ(page<DeviceInfoViewController>(0), pageHolder) << "the same purifier: no new layout";
    EXPECT_EQ(hub->dequeueReusableDeviceInfoWithID(hub->getDeviceIDArray().first()), model);

    report(1, 3, 40, 57);
    EXPECT_EQ(p().AQIValueLabel()->text(), QStringLiteral("57"));
    EXPECT_TRUE(allControlsEnabled(true));
    EXPECT_EQ(controlsShown(), QStringLiteral("power on, lock off, mode manual, fan 40%"));
}

TEST_F(WatchPurifierPageUi, ARenameOnThePhoneShowsAtTheNextRedraw)
{
    if (qbtest::ranInFreshProcess())
        return;
    phoneChanges({}, {watchTestPurifier(kPurifierA, QStringLiteral("卧室"))});
    ASSERT_EQ(page<DeviceInfoViewController>(0), pageHolder) << "the same purifier: no new layout";
    report(1, 3, 40);
    EXPECT_EQ(p().DeviceNameLabel()->text(), QStringLiteral("卧室"));
    EXPECT_EQ(host->displayedTitle(), QStringLiteral("卧室"));
}

TEST_F(WatchPurifierPageUi, PowerOffShowsAtOnceAndTheHoldEndsWithARedraw)
{
    if (qbtest::ranInFreshProcess())
        return;
    report(1, 0, 40, 42, 1);
    EXPECT_TRUE(p().Control_PowerSwitch()->isOn());
    EXPECT_TRUE(p().Control_ChildlockSwitch()->isOn());
    EXPECT_TRUE(p().Control_WindSlider()->isEnabled());

    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    const double tapped = Clock::monotonicSeconds();
    clock.runUntilIdle();
    ASSERT_EQ(recorder->blocks.size(), 1);
    EXPECT_EQ(recorder->blocks.last().PowerState, 0);
    EXPECT_FALSE(p().Control_PowerSwitch()->isOn());
    EXPECT_EQ(p().Control_WindSlider()->value(), 0);
    EXPECT_FALSE(p().Control_WindSlider()->isEnabled());
    EXPECT_EQ(highlighted(), QStringList{});
    EXPECT_FALSE(p().Control_ChildlockSwitch()->isOn());
    EXPECT_TRUE(p().mLockUIPowerButtonTimer()->isLock());

    // Switched off, child lock and modes are ignored.
    ASSERT_TRUE(WatchDriver::tap(p().Control_SleepModeButton()));
    p().OnChildSwitcherChanged(true);
    clock.runUntilIdle();
    EXPECT_EQ(recorder->blocks.size(), 1);

    // Whatever the model says within the 3 s, the switch keeps the user's choice.
    advanceTo(tapped + 1.0);
    model->setPowerState(1);
    model->setDeviceState(1);
    watch::extenCoreData::sharedextenCoreData()->CleanerRealtimeInfoChange(model);
    clock.runUntilIdle();
    EXPECT_FALSE(p().Control_PowerSwitch()->isOn());
    advanceTo(tapped + 2.99);
    EXPECT_FALSE(p().Control_PowerSwitch()->isOn());
    EXPECT_TRUE(p().mLockUIPowerButtonTimer()->isLock());
    advanceTo(tapped + 3.0);
    EXPECT_FALSE(p().mLockUIPowerButtonTimer()->isLock());
    // The answer to the query that ends the hold.
    watch::extenCoreData::sharedextenCoreData()->CleanerRealtimeInfoChange(model);
    clock.runUntilIdle();
    EXPECT_TRUE(p().Control_PowerSwitch()->isOn());

    // The purifier says it is off; switched on from the page it runs in auto again.
    report(0, 3, 0);
    EXPECT_FALSE(p().Control_PowerSwitch()->isOn());
    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    clock.runUntilIdle();
    ASSERT_EQ(recorder->blocks.size(), 2);
    EXPECT_EQ(recorder->blocks.last().PowerState, 1);
    EXPECT_EQ(recorder->blocks.last().RunMode, 0);
    EXPECT_TRUE(p().Control_PowerSwitch()->isOn());
    EXPECT_EQ(highlighted(), QStringList{"auto"});
}

TEST_F(WatchPurifierPageUi, AHoldThatEndsAfterThePageIsGoneDoesNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    report(1, 0, 40, 42, 1);
    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    p().OnChildSwitcherChanged(true); // ignored: the page already shows it off
    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch())); // and on again: a new hold
    clock.runUntilIdle();
    ASSERT_TRUE(p().mLockUIPowerButtonTimer()->isLock());

    // The phone stops following the purifier: the message page replaces the purifier page,
    // which goes although its holds still run.
    std::weak_ptr<DeviceInfoViewController> gone = pageHolder;
    pageHolder.reset();
    phoneChanges({}, {});
    ASSERT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("ShowMessageView")});
    clock.runUntilIdle();
    EXPECT_TRUE(gone.expired()) << "a running hold does not keep the page";

    // The holds end, and their lock timers are let go: nothing runs on the page that is gone.
    const qsizetype sent = recorder->blocks.size();
    clock.advance(3.5);
    clock.runUntilIdle();
    EXPECT_EQ(recorder->blocks.size(), sent);
    EXPECT_EQ(host->pageIdentifiers(), QStringList{QStringLiteral("ShowMessageView")});
}

// The page against a real prosody, the network on real time with bounded waits: the watch's
// client logs in, the server goes away, and from the first command that cannot go out until
// the client has logged in again the line says the watch is not connected.
class WatchPurifierPageIntegration : public WatchPurifierPageUi {
protected:
    // Lets virtual time pass a second at a time (the client's connection check and its retries
    // run on it), giving the network real time after each step, until the client is logged in.
    bool stepUntilLoggedIn(const std::shared_ptr<watch::XmppCommuController>& client, double maxSeconds)
    {
        for (double t = 0; t < maxSeconds && !client->isLogin(); t += 1.0) {
            clock.advance(1.0);
            const auto stream = client->xmppStream();
            waitUntil([&] { return client->isLogin() || !stream || stream->isDisconnected(); }, 15000);
            clock.runUntilIdle();
        }
        return client->isLogin();
    }
};

TEST_F(WatchPurifierPageIntegration, TheLineSaysNotConnectedUntilTheWatchLogsInAgain)
{
    if (qbtest::ranInFreshProcess())
        return;
    ProsodyFixture prosody;
    QString error;
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    XmppLogCapture log(false); // the client switches the stanza log on
    const auto hub = watch::extenCoreData::sharedextenCoreData();
    model->setInfoDelegate(hub);
    clock.advance(watch::extenCoreData::XmppStartDelay);
    const auto client = hub->xmppController();
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitUntil([&] { return client->isLogin(); }, 30000)) << prosody.log().toStdString();
    clock.runUntilIdle();
    report(1, 1, 40, 42, 1);
    const QString noAlerts = text("DeviceInfoView_DeviceStateOK");
    const QString notConnected = text("DeviceInfoView_DeviceStateOffline");
    ASSERT_EQ(p().DeviceRunningStateLabel()->text(), noAlerts);

    // Logged in, a command goes out and is held as the user chose it.
    ASSERT_TRUE(WatchDriver::tap(p().Control_ChildlockSwitch()));
    clock.runUntilIdle();
    EXPECT_EQ(controlsShown(), QStringLiteral("power on, lock off, mode sleep, fan 40%"));
    EXPECT_TRUE(p().mLockUIChildLockTimer()->isLock());
    clock.advance(3.0);
    clock.runUntilIdle();
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), noAlerts) << "the hold's state question went out";
    const QString shown = controlsShown();
    ASSERT_EQ(shown, QStringLiteral("power on, lock off, mode sleep, fan 40%"));

    // The server goes away: the next command cannot go out.
    prosody.stop();
    ASSERT_TRUE(waitUntil([&] { return !client->isLogin(); }, 15000));
    clock.runUntilIdle();
    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    clock.runUntilIdle();
    EXPECT_EQ(controlsShown(), shown);
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), notConnected);
    EXPECT_FALSE(p().mLockUIPowerButtonTimer()->isLock());

    // It comes back, and the client logs in again with its account: the usual line returns.
    ASSERT_TRUE(prosody.start(&error)) << error.toStdString();
    ASSERT_TRUE(stepUntilLoggedIn(client, 90.0)) << prosody.log().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            clock.runUntilIdle();
            return p().DeviceRunningStateLabel()->text() == noAlerts;
        },
        5000))
        << p().DeviceRunningStateLabel()->text().toStdString();
    EXPECT_EQ(controlsShown(), shown);

    // And commands go out again.
    ASSERT_TRUE(WatchDriver::tap(p().Control_PowerSwitch()));
    clock.runUntilIdle();
    EXPECT_EQ(controlsShown(), QStringLiteral("power off, lock off, mode , fan 0%"));
    EXPECT_TRUE(p().mLockUIPowerButtonTimer()->isLock());
    EXPECT_EQ(p().DeviceRunningStateLabel()->text(), noAlerts);
}

} // namespace
