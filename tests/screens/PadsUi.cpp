// The purifier and ventilation pads on the virtual clock: what they show for a device's
// reports, what a tap or a drag sends to the device, how the pads' own locks hold a control
// against reports and end with a redraw and a query, commands the registry cannot send, the
// touch flags, the fire effect, the air volume, and the filter alerts with their links.
#include "tests/screens/MainScreenTestSupport.h"
#include "tests/support/ChildTest.h"

#include "core/AppParameter.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXProductsList.h"

#include <QtMath>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace mainscreentest;
using namespace platform;
using qbtest::UiDriver;

namespace {

// What the pads ask the devices to send. Each command is taken as sent, or, with
// `throughRegistry`, handed on to the registry, which sends it or refuses it.
struct Sends : CleanerInfoDelegate, VentilationInfoDelegate {
    // Each delegate call appends one line built from the control block it was handed, before
    // anything is decided, so a command the registry refuses still shows here; tests compare the
    // whole list and clear it between phases.
    QStringList log;
    // With false, every user-control call answers true without the registry, so the pad takes each
    // command as sent and holds its locks; the refused-command walk turns it on only after the pad
    // is built and showing.
    bool throughRegistry = false;
    // Logs power, lock, run mode and fan level in that order; the expected strings in the tests,
    // such as "power=1 lock=0 mode=3 level=66", follow this layout exactly.
    bool DeviceUserCtrlChange(const std::shared_ptr<VXSuperCleaner>& device, const _usercontrolinfo* i) override
    {
        log << QStringLiteral("power=%1 lock=%2 mode=%3 level=%4").arg(i->PowerState).arg(i->LockState).arg(i->RunMode).arg(i->LocalAirQuantity);
        // Short-circuits: the registry is asked only when `throughRegistry` is set, and its answer
        // becomes the pad's answer.
        return !throughRegistry || AppCoreData::sharedAppCoreData()->DeviceUserCtrlChange(device, i);
    }
    // Filter confirmations never go through the registry here; the three states are logged in
    // filter order, so "filters 1 0 0" means filter 1 confirmed and the other two at 0.
    bool DeviceUserForceSetFilterState(const std::shared_ptr<VXSuperCleaner>&, int32_t f1, int32_t f2, int32_t f3) override
    {
        log << QStringLiteral("filters %1 %2 %3").arg(f1).arg(f2).arg(f3);
        return true;
    }
    // The ventilation block adds heater and circulation between run mode and level, so its log
    // lines are longer than the purifier's.
    bool VentilationerUserCtrlChange(const std::shared_ptr<VXAirVentilationer>& device, const _ventilationusercontrolinfo* i) override
    {
        log << QStringLiteral("power=%1 lock=%2 mode=%3 heater=%4 circulation=%5 level=%6")
                   .arg(i->PowerState)
                   .arg(i->LockState)
                   .arg(i->RunMode)
                   .arg(i->HeaterState)
                   .arg(i->CirculationMod)
                   .arg(i->LocalAirQuantity);
        // The same choice as for the purifier: taken as sent unless `throughRegistry` is set.
        return !throughRegistry || AppCoreData::sharedAppCoreData()->VentilationerUserCtrlChange(device, i);
    }
    // Filter confirmations from the ventilation pad are logged and accepted in the same way as the
    // purifier's.
    bool VentilationerUserForceSetFilterState(const std::shared_ptr<VXAirVentilationer>&, int32_t f1, int32_t f2, int32_t f3) override
    {
        log << QStringLiteral("filters %1 %2 %3").arg(f1).arg(f2).arg(f3);
        return true;
    }
};

// Compares by the normal-state image's source, so states are read from file names such as
// PowerButtonHL.png and ChildLockButtonUnlock.png.
QString normalImage(UIButton* button)
{
    return button->imageForState(UIControlStateNormal).source();
}

// A button counts as highlighted only when its background equals the screen's selected colour
// exactly; any other colour counts as not highlighted.
bool highlighted(UIButton* button)
{
    return button->backgroundColor() == RootInformationView::selectedButtonColour();
}

// A point on a ring, `degrees` clockwise from 3 o'clock on screen.
QPointF onRing(EFCircularSlider* ring, double degrees)
{
    // Screen y grows downward, so positive angles turn clockwise: 90 is 6 o'clock, 180 is 9
    // o'clock and 270 is 12 o'clock.
    const double a = qDegreesToRadians(degrees);
    // Centre plus the unit vector scaled by the radius; for 270 degrees, (cos, sin) is (0, -1), so
    // the point lies one radius straight above the centre.
    return ring->circleCenterPoint() + QPointF(std::cos(a), std::sin(a)) * ring->radius();
}

// The purifier pad's power, child lock, highlighted mode and fan level, as shown.
QString purifierControlsShown(const RootInformationView& screen)
{
    // Every highlighted mode is collected and joined with '+', so none highlighted gives an empty
    // field ("mode , fan 0%") and two would show as "1+3".
    QStringList modes;
    for (int mode : {0, 1, 2, 3})
        if (highlighted(screen.ControlPadModeButton(mode)))
            modes << QString::number(mode);
    // Power reads "on" only for the highlighted power image and lock reads "on" only for the
    // locked image; any other image reads "off".
    return QStringLiteral("power %1, lock %2, mode %3, fan %4")
        .arg(normalImage(screen.DevicePowerButton()) == QStringLiteral("PowerButtonHL.png") ? "on" : "off",
             normalImage(screen.ChildLockButton()) == QStringLiteral("ChildLockButton.png") ? "on" : "off",
             modes.join(u'+'), screen.FanLevelLabel()->text());
}

// The same of the ventilation pad, with its heater and highlighted circulation mode.
QString ventilationControlsShown(const RootInformationView& screen)
{
    // Built the same way as the purifier's string, so the refused-command walk can compare either
    // pad through `shown()`.
    QStringList modes;
    for (int mode : {0, 1, 2, 3})
        if (highlighted(screen.VentilationControlPadModeButton(mode)))
            modes << QString::number(mode);
    // Circulation buttons are addressed by index 1 to 3, but the string reports each lit button's
    // tag, so it can be compared with reported circulation values: the tests expect button 2 lit
    // for circulation 1 and "circulation=2" sent from button 3.
    QStringList circulations;
    for (int index : {1, 2, 3})
        if (highlighted(screen.VentilationCirculModClickBtn(index)))
            circulations << QString::number(screen.VentilationCirculModClickBtn(index)->tag());
    return QStringLiteral("power %1, lock %2, mode %3, fan %4, heater %5, circulation %6")
        .arg(normalImage(screen.VentilationPowerButton()) == QStringLiteral("PowerButtonHL.png") ? "on" : "off",
             normalImage(screen.VentilationLockButton()) == QStringLiteral("ChildLockButton.png") ? "on" : "off",
             modes.join(u'+'), screen.VentilationFanLevelLabel()->text(),
             normalImage(screen.VentilationHeaterButton()) == QStringLiteral("HeaterSwitchButtonOpen.png") ? "on" : "off",
             circulations.join(u'+'));
}

// The pads' locks that hold, by control.
QStringList padLocksHeld(const RootInformationView& screen)
{
    // Locks are listed in a fixed order, power, child lock, mode, fan, heater, circulation, and
    // the expected lists in the tests depend on that order.
    QStringList held;
    // The same six screen lock timers are read for either pad, so the result is by control, not by
    // device.
    const std::pair<const char*, std::shared_ptr<VXLockTimer>> locks[] = {
        {"power", screen.lockUIPowerButtonTimer()},
        {"child lock", screen.lockUIChildLockTimer()},
        {"mode", screen.lockUIModButtonTimer()},
        {"fan", screen.lockUIFanSliderExpTimer()},
        {"heater", screen.lockUIHeaterSwitcherButtonTimer()},
        {"circulation", screen.lockUICirculationModButtonTimer()},
    };
    for (const auto& [name, lock] : locks)
        if (lock->isLock())
            held << QString::fromLatin1(name);
    return held;
}

// Builds a screen following the purifier, shows it, installs a fresh Sends as the purifier's
// delegate, feeds it a running report in the given mode and level, then redraws and lets
// animations end. The defaults are manual (3) at 45.
struct PurifierPad : Scene {
    // Kept on the fixture so tests can read the log and switch `throughRegistry` after
    // construction.
    std::shared_ptr<Sends> sends = std::make_shared<Sends>();
    VXSuperCleanerPtr device;
    PurifierPad(int8_t runMode = 3, int32_t level = 45)
    {
        followPurifier();
        show();
        device = purifier();
        // The delegate is installed before the report and the redraw, so every command a later tap
        // sends lands in `sends`.
        device->setInfoDelegate(sends);
        reportRunning(device, runMode, level);
        refresh();
        // Half a second lets the first redraw's animations end before a test looks at the pad.
        finish(0.5);
    }

    // What the refused-command walk needs of each pad.
    static constexpr const char* Kind = "purifier";
    // How long a sent purifier command holds its control; the walk steps to this plus half a
    // second to get past it.
    static constexpr double HoldSeconds = 3;
    QString shown() const { return purifierControlsShown(*screen); }
    OrlFireView* fire() const { return screen->fireview(); }
    // The modes a tap is compared with.
    QString tapComparedWith() const { return QString::number(screen->lastUserClickMod()); }
    // Reports the child lock on, so the running state reads "lock on" before a command is tried.
    void setReportedControls() { device->setLockState(1); }
};

struct VentilationPad : Scene {
    std::shared_ptr<Sends> sends = std::make_shared<Sends>();
    VXAirVentilationerPtr device;
    // Defaults to manual (3) at 33; otherwise set up exactly like the purifier pad, but against
    // the ventilation unit.
    VentilationPad(int8_t runMode = 3, int32_t level = 33)
    {
        followUnit();
        show();
        device = unit();
        device->setInfoDelegate(sends);
        reportRunning(device, runMode, level);
        refresh();
        finish(0.5);
    }

    static constexpr const char* Kind = "ventilation";
    // The ventilation pad holds a sent command for 8 seconds, against the purifier's 3.
    static constexpr double HoldSeconds = 8;
    QString shown() const { return ventilationControlsShown(*screen); }
    OrlFireView* fire() const { return screen->ventilationFireview(); }
    // A ventilation tap is compared with both the last clicked mode and the last clicked
    // circulation, so both must stay at the reported values.
    QString tapComparedWith() const
    {
        return QStringLiteral("%1, circulation %2")
            .arg(screen->lastUserClickVentilationMod())
            .arg(screen->lastUserClickVentilationCirculMod());
    }
    // Reports lock on, heater on and circulation 2, matching the running string "lock on ...
    // heater on, circulation 2" that the ventilation walk expects.
    void setReportedControls()
    {
        device->setLockState(1);
        device->setHeaterState(1);
        device->setCirculationMod(2);
    }
};

// A pad command the registry refuses, tried on a pad whose device reports itself running (or
// off), and the control block the registry was handed.
template <class Pad>
struct RefusedCommand {
    // Used for the trace and, with spaces turned into dashes, in the screenshot name.
    const char* name;
    // When true, the device is reported off before the command is tried, and the off string is
    // expected throughout.
    bool reportedOff;
    // The user action tried on the pad: a tap or a drag.
    std::function<void(Pad&)> command;
    // The exact log line the pad is expected to hand on; it must be the only entry in the log.
    QString tried;
};

// The registry refuses a command while its XMPP client is not logged in (here it has no
// server at all): nothing reached the device, so the pad holds nothing and shows the device
// as it last reported itself, at once and after the time a sent command is held.
template <class Pad>
void expectRefusedCommandsShowTheReportedState(const std::vector<RefusedCommand<Pad>>& cases, const QString& running,
                                               const QString& off, const QString& tapComparedWith)
{
    // Each case builds its own pad, so no lock, log line or flag from one case carries into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 1 at level 40 is what the expected "mode 1, fan 40%" running strings describe.
        Pad s(1, 40);
        // The walk depends on the registry having no server; with one, the commands might go out
        // and the pad would hold them.
        ASSERT_FALSE(AppCoreData::sharedAppCoreData()->isConnectedVextoraServer());
        s.sends->throughRegistry = true;
        s.setReportedControls();
        // Going off takes both the power state and the device state at 0, as in the other off
        // tests.
        if (c.reportedOff) {
            s.device->setPowerState(0);
            s.device->setDeviceState(0);
        }
        // The redraw makes the reported controls visible; the assertion guards the starting point,
        // so a later mismatch is blamed on the command.
        s.refresh();
        const QString reported = c.reportedOff ? off : running;
        ASSERT_EQ(s.shown(), reported);

        c.command(s);
        s.settle();
        // One entry shows the pad did try the command and sent nothing else.
        EXPECT_EQ(s.sends->log, QStringList{c.tried});
        EXPECT_FALSE(s.device->lastUserControlSent()) << "the registry refused it";
        EXPECT_EQ(s.shown(), reported) << "at once: nothing reached the device";
        // An empty list means no lock was taken at all, not merely one that has already ended.
        EXPECT_EQ(padLocksHeld(*s.screen), QStringList{});
        // Checked only for running cases; in the off cases the tap is a switch-on.
        if (!c.reportedOff) {
            EXPECT_EQ(s.tapComparedWith(), tapComparedWith) << "the modes a tap is compared with";
        }

        // Neither the screen's redraws nor the end of the time a sent command is held bring
        // the user's choice back.
        double now = 0;
        // Steps to 1 s, then to the hold plus half a second, advancing by the difference: for the
        // purifier, 1.0 and then 2.5 more, ending at 3.5 s.
        for (const double after : {1.0, Pad::HoldSeconds + 0.5}) {
            SCOPED_TRACE(after);
            s.clock.advance(after - now);
            now = after;
            s.refresh();
            EXPECT_EQ(s.shown(), reported);
            // By 1 s the 0.3 s delay of the high-speed effect has passed, so no effect may appear
            // even in the high-speed case.
            EXPECT_EQ(s.fire(), nullptr);
            EXPECT_EQ(padLocksHeld(*s.screen), QStringList{});
        }
        // For example, "pads-purifier-command-not-sent-power-off".
        s.shot(QStringLiteral("pads-%1-command-not-sent-").arg(QLatin1String(Pad::Kind))
               + QString::fromLatin1(c.name).replace(u' ', u'-'));
    }
}

} // namespace

TEST(PadsUi, ThePurifierPadFollowsTheReportedFanLevel)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Each case gives a reported mode and level with the label text, ring value, effect presence
    // and highlighted mode it must produce.
    const struct {
        const char* name;
        int8_t mode;
        int32_t level;
        QString text;
        float ring;
        bool fire;
        int highlightedMode;
    } cases[] = {
        {"manual 45", 3, 45, QStringLiteral("45%"), 45, false, 3},
        {"manual 150 is shown as full", 3, 150, QStringLiteral("100%"), 100, false, 3},
        {"high speed", 2, 120, QStringLiteral("120%"), 100, true, 2},
        {"auto", 0, 30, QStringLiteral("30%"), 30, false, 0},
        {"an unknown mode shows no mode and the level", 4, 70, QStringLiteral("70%"), 70, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pad per case, so the effect check is not affected by a previous case's timers.
        PurifierPad s(c.mode, c.level);
        EXPECT_EQ(s.screen->FanLevelLabel()->text(), c.text);
        EXPECT_EQ(s.screen->WindPowerCircularSlider()->currentValue(), c.ring);
        EXPECT_EQ(s.screen->fireview() != nullptr, c.fire);
        for (int mode : {0, 1, 2, 3}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(highlighted(s.screen->ControlPadModeButton(mode)), mode == c.highlightedMode);
        }
        // The reading labels do not depend on mode or level; every case expects the same values.
        EXPECT_EQ(s.screen->DeviceTemputerLabel()->text(), QStringLiteral("23℃"));
        EXPECT_EQ(s.screen->DeviceHumidifyLabel()->text(), QStringLiteral("45%"));
        EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButtonHL.png"));
    }
}

TEST(PadsUi, HighSpeedLightsTheFireUnderTheRingAThirdOfASecondLater)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Starts in manual, so the switch to high speed below is a change the pad must animate.
    PurifierPad s(3, 45);
    reportRunning(s.device, 2, 120);
    s.refresh();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("120%"));
    EXPECT_EQ(s.screen->fireview(), nullptr);
    // 0.29 s is still inside the delay; the further 0.02 s brings it to 0.31 s, just past the
    // third of a second.
    s.clock.advance(0.29);
    EXPECT_EQ(s.screen->fireview(), nullptr);
    s.clock.advance(0.02);
    ASSERT_NE(s.screen->fireview(), nullptr);
    // Under the ring, at its right side, in the lower half.
    EXPECT_EQ(s.screen->fireview()->superview(), s.screen->CircleSliderContentView());
    // The effect must be the first subview, which puts it beneath the ring.
    EXPECT_EQ(s.screen->CircleSliderContentView()->subviews().first(), s.screen->fireview());
    const int lw = s.screen->WindPowerCircularSlider()->lineWidth();
    // The effect is one line width wide and sits against the right edge: with a line width of 10,
    // x runs from 149 to 159.
    EXPECT_EQ(s.screen->fireview()->frame(), QRectF(160 - lw - 1, 88, lw, 80));
    // Back to manual: the fire goes 0.3 s after the level is shown.
    reportRunning(s.device, 3, 60);
    s.refresh();
    // Leaving high speed removes the effect only after the same delay, not at once.
    EXPECT_NE(s.screen->fireview(), nullptr);
    s.clock.advance(0.31);
    EXPECT_EQ(s.screen->fireview(), nullptr);
}

TEST(PadsUi, PowerOnHoldsTheSwitchForThreeSecondsThenRedrawsAndQueries)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Built running, then reported off, so the tap below is a switch-on.
    PurifierPad s;
    s.device->setPowerState(0);
    s.device->setDeviceState(0);
    s.refresh();
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButton.png"));
    // Cleared so that only queries made after the tap are counted.
    s.recorder->queries.clear();

    UiDriver::tap(s.screen->DevicePowerButton());
    s.settle();
    // Switching on sends auto (mode 0) with the last level, 45; the auto highlight appears before
    // any report confirms it.
    EXPECT_EQ(s.sends->log, (QStringList{"power=1 lock=0 mode=0 level=45"}));
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButtonHL.png"));
    EXPECT_TRUE(highlighted(s.screen->ControlPadModeButton(0))) << "auto is shown at once";

    // A report that still says off, within the lock, does not move the switch.
    s.clock.advance(1.0);
    // A report at 1 s still saying off is ignored while the power lock holds, and no query is made
    // before the lock ends.
    s.device->setPowerState(0);
    s.refresh();
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButtonHL.png"));
    EXPECT_TRUE(s.recorder->queries.isEmpty());

    // At the end of the lock the pad follows the purifier again and asks it for its state.
    s.clock.advance(2.05);
    s.settle();
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButton.png"));
    EXPECT_EQ(s.recorder->queries, (QStringList{kPurifier}));
}

TEST(PadsUi, PowerOffShowsOffAtOnceAndHoldsModeFanAndLock)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s(1, 40);
    UiDriver::tap(s.screen->DevicePowerButton());
    s.settle();
    // Switching off keeps the mode (1) but sends level 0; the display drops to 0%, disables the
    // ring and lights no mode.
    EXPECT_EQ(s.sends->log, (QStringList{"power=0 lock=0 mode=1 level=0"}));
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButton.png"));
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("0%"));
    EXPECT_FALSE(s.screen->WindPowerCircularSlider()->isEnabled());
    for (int mode : {0, 1, 2, 3})
        EXPECT_FALSE(highlighted(s.screen->ControlPadModeButton(mode)));
}

TEST(PadsUi, ARingDragShowsManualAtOnceAndSendsOnlyOnRelease)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Starts in auto at 30, so manual can only come from the drag.
    PurifierPad s(0, 30);
    EFCircularSlider* ring = s.screen->WindPowerCircularSlider();
    // The trailing true leaves the finger down; the release is sent separately below. From 180.5
    // to 270.5 degrees the ring lands on 66%.
    UiDriver::drag(ring, onRing(ring, 180.5), onRing(ring, 270.5), 8, 0.2, true);
    s.settle();
    EXPECT_TRUE(s.screen->isFanSliderTouching());
    // While touching, the label and the manual highlight follow the finger, and the log stays
    // empty.
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("66%"));
    EXPECT_TRUE(highlighted(s.screen->ControlPadModeButton(3)));
    EXPECT_TRUE(s.sends->log.isEmpty()) << s.sends->log.join('\n').toStdString();
    // Reports during the drag do not move the ring.
    s.device->setLocalAirQuantity(10);
    s.refresh();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("66%"));

    UiDriver::release(ring, onRing(ring, 270.5));
    s.settle();
    EXPECT_FALSE(s.screen->isFanSliderTouching());
    // The release sends manual at the dragged level, and both the fan lock and the mode lock hold
    // it.
    EXPECT_EQ(s.sends->log, (QStringList{"power=1 lock=0 mode=3 level=66"}));
    EXPECT_TRUE(s.screen->lockUIFanSliderExpTimer()->isLock());
    EXPECT_TRUE(s.screen->lockUIModButtonTimer()->isLock());
}

TEST(PadsUi, AReleaseOnTheModelsOwnLevelSendsNothing)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Already in manual at 66, so a drag to the same point ends at the level the device reported.
    PurifierPad s(3, 66);
    EFCircularSlider* ring = s.screen->WindPowerCircularSlider();
    // Without the trailing flag the drag releases itself; the touch ends with nothing sent.
    UiDriver::drag(ring, onRing(ring, 180.5), onRing(ring, 270.5), 8, 0.2);
    s.settle();
    EXPECT_TRUE(s.sends->log.isEmpty());
    EXPECT_FALSE(s.screen->isFanSliderTouching());
}

TEST(PadsUi, AReleaseWhileThePurifierIsOffEndsTheDrag)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s(3, 45);
    EFCircularSlider* ring = s.screen->WindPowerCircularSlider();
    // The touch handlers are called directly so the power state can change between finger down and
    // finger up.
    s.screen->WindPowerSlideTouchDown(ring);
    // The purifier was switched off elsewhere while the finger was down.
    s.device->setPowerState(0);
    s.screen->WindPowerSlideTouchUp(ring);
    // The touch flag must clear even though no command goes out; otherwise the next report below
    // would be held back.
    EXPECT_FALSE(s.screen->isFanSliderTouching());
    EXPECT_TRUE(s.sends->log.isEmpty());
    // So the next report is shown, not held back.
    reportRunning(s.device, 3, 70);
    s.refresh();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("70%"));

    // The same for a mode press released outside while off.
    s.screen->OnControlPadBtnTouchDown(s.screen->ControlPadModeButton(1));
    EXPECT_TRUE(s.screen->isModeButtonTouching());
    s.device->setPowerState(0);
    s.screen->OnControlPadBtnTouchoutside(s.screen->ControlPadModeButton(1));
    EXPECT_FALSE(s.screen->isModeButtonTouching());
}

TEST(PadsUi, ModeTapsSendOnceAndHoldTheFanDisplayOnlyForManualAndHighSpeed)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s(0, 30);
    // Tapping the mode already shown sends nothing.
    UiDriver::tap(s.screen->ControlPadModeButton(0));
    s.settle();
    EXPECT_TRUE(s.sends->log.isEmpty()) << "the mode shown already";

    UiDriver::tap(s.screen->ControlPadModeButton(2));
    s.settle();
    // High speed is sent with level 120 and shown at once, along with its 120% label.
    EXPECT_EQ(s.sends->log, (QStringList{"power=1 lock=0 mode=2 level=120"}));
    EXPECT_TRUE(highlighted(s.screen->ControlPadModeButton(2)));
    EXPECT_FALSE(highlighted(s.screen->ControlPadModeButton(0)));
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("120%"));
    // A report inside the lock does not change the fan display.
    s.device->setRunMode(0);
    s.device->setLocalAirQuantity(30);
    s.refresh();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("120%"));
    s.clock.advance(3.05);
    s.settle();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("30%"));

    // After a tap on sleep the fan display follows reports at once.
    s.sends->log.clear();
    UiDriver::tap(s.screen->ControlPadModeButton(1));
    s.settle();
    // Sleep is sent once, but it takes no fan lock, so the level 20 report shows at once.
    EXPECT_EQ(s.sends->log.size(), 1);
    s.device->setLocalAirQuantity(20);
    s.refresh();
    EXPECT_EQ(s.screen->FanLevelLabel()->text(), QStringLiteral("20%"));
}

TEST(PadsUi, AutoSleepFadesInWithTheAutoButtonAndOutWithTheNextMode)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Run mode 101 is shown as auto, lights the auto-sleep image, and sets the last clicked mode
    // to 0.
    PurifierPad s(101, 20);
    EXPECT_FALSE(s.screen->AutoSleepModeImage()->isHidden());
    EXPECT_TRUE(highlighted(s.screen->ControlPadModeButton(0)));
    EXPECT_EQ(s.screen->lastUserClickMod(), 0);
    reportRunning(s.device, 1, 20);
    s.refresh();
    // 1.1 s covers the fade-out once the report moves to sleep.
    s.finish(1.1);
    EXPECT_TRUE(s.screen->AutoSleepModeImage()->isHidden());
}

TEST(PadsUi, TheChildLockShowsUnlockedWhileThePurifierIsOff)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s;
    s.device->setLockState(1);
    s.refresh();
    // A reported lock shows the locked image.
    EXPECT_EQ(normalImage(s.screen->ChildLockButton()), QStringLiteral("ChildLockButton.png"));
    UiDriver::tap(s.screen->ChildLockButton());
    s.settle();
    // The tap sends lock 0 with the running mode and level unchanged.
    EXPECT_EQ(s.sends->log, (QStringList{"power=1 lock=0 mode=3 level=45"}));
    EXPECT_EQ(normalImage(s.screen->ChildLockButton()), QStringLiteral("ChildLockButtonUnlock.png"));
    s.device->setLockState(1);
    s.device->setPowerState(0);
    s.device->setDeviceState(0);
    // After the 3 s hold, the device reports locked but off; the pad shows unlocked, so off
    // overrides the reported lock.
    s.clock.advance(3.1);
    s.refresh();
    EXPECT_EQ(normalImage(s.screen->ChildLockButton()), QStringLiteral("ChildLockButtonUnlock.png"));
    // Off: a tap on the lock does nothing.
    s.sends->log.clear();
    // While off, a tap on the lock sends nothing.
    UiDriver::tap(s.screen->ChildLockButton());
    EXPECT_TRUE(s.sends->log.isEmpty());
}

TEST(PadsUi, AnOfflinePurifierShowsTheOffPadAndIgnoresTaps)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s;
    // Device state -1 shows the off pad and plain dashes, and a tap on power sends nothing.
    s.device->setDeviceState(-1);
    s.refresh();
    EXPECT_EQ(normalImage(s.screen->DevicePowerButton()), QStringLiteral("PowerButton.png"));
    EXPECT_EQ(s.screen->DeviceTemputerLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(s.screen->DeviceHumidifyLabel()->text(), QStringLiteral("--"));
    UiDriver::tap(s.screen->DevicePowerButton());
    EXPECT_TRUE(s.sends->log.isEmpty());
    // Before the first report the readings show dashes with their units.
    s.device->setDeviceState(1);
    // Online again, with humidity -1: both readings show dashes with their units.
    s.device->EnvironmentAir()->setAtmosphereHumidity(-1);
    s.refresh();
    EXPECT_EQ(s.screen->DeviceTemputerLabel()->text(), QStringLiteral("--℃"));
    EXPECT_EQ(s.screen->DeviceHumidifyLabel()->text(), QStringLiteral("--%"));
}

TEST(PadsUi, TheSettingsButtonAsksTheDelegate)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s;
    UiDriver::tap(s.screen->SettingButton());
    // The settings tap is recorded with the purifier's id, not sent to the device.
    EXPECT_EQ(s.recorder->told, (QStringList{"settings purifier " + kPurifier}));
}

TEST(PadsUi, FilterLightsBlinkAndTheirAlertsFollowOneAnother)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    // The server answers the filter-display query with data 1; `ShowFilterNotification` must be
    // true before the lights can show.
    s.transport->on(QStringLiteral("GET"), QStringLiteral("quellbreeze/filterDisplay"),
                    qbtest::FakeUrlReply::json(QJsonObject{{"code", 200}, {"data", 1}}));
    followPurifier();
    s.show();
    // Lets the filter-display request finish before the device is fetched and its filters
    // reported.
    s.clock.runUntilIdle();
    auto device = s.purifier();
    ASSERT_TRUE(device->ShowFilterNotification());
    auto sends = std::make_shared<Sends>();
    device->setInfoDelegate(sends);
    reportRunning(device, 3, 45);
    device->setFilter1ShowState(1);
    device->setFilter2ShowState(0);
    // 0x80 | 2 is 130; with the high bit masked off, filter 3 reads state 2, and filter 2 at 0
    // keeps its light hidden.
    device->setFilter3ShowState(0x80 | 2); // the high bit is not part of the state
    s.refresh();
    s.finish(0.5);
    EXPECT_FALSE(s.screen->FilterLightErrorView()->isHidden());
    EXPECT_FALSE(s.screen->Filter1LightErrorImage()->isHidden());
    EXPECT_TRUE(s.screen->Filter2LightErrorImage()->isHidden());
    EXPECT_FALSE(s.screen->Filter3LightErrorImage()->isHidden());
    // Two filters are lit, so the panel shows and the blink runs.
    EXPECT_TRUE(s.screen->isFilterErrorAnimationRunning());

    // The first alert is for filter 1 (state 1); its confirmation sends filter 1 as 1 and the
    // other two as 0.
    UiDriver::tap(s.screen->FilterLightErrorButton());
    s.finish(0.5);
    EXPECT_TRUE(UiDriver::findLabel(s.window.get(), TZLocalizedString(QStringLiteral("滤网提示"))));
    EXPECT_TRUE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("如何清洗滤网"))));
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("联系客服400电话"))))
        << "no dialer on this platform";
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("我已清洗"))));
    s.finish(0.5);
    EXPECT_EQ(sends->log.last(), QStringLiteral("filters 1 0 0"));
    // Filter 3 needs replacing: its own alert follows, with the shop.
    ASSERT_TRUE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我已更换"))));
    // The shop link comes from the product list by the purifier's serial number; it must not be
    // empty, or the link check below would prove nothing.
    const QString shop = VXProductsList::sharedVXProductsList()->storeLinkForDeviceFilter(kPurifierSN);
    ASSERT_FALSE(shop.isEmpty());
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("购买滤网"))));
    s.finish(0.5);
    // The shop button opens only that link, and no further alert follows.
    EXPECT_EQ(s.links->opened, (QList<QUrl>{QUrl(shop)}));
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我知道了"))));

    // The help page opens, and the chain ends there.
    device->setFilter1ShowState(1);
    UiDriver::tap(s.screen->FilterLightErrorButton());
    s.finish(0.5);
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("如何清洗滤网"))));
    s.finish(0.5);
    EXPECT_EQ(s.links->opened.last(), QUrl(AppParameter::sharedAppParameter()->helperVideoURLCleanupFilter3()));
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我已更换"))));

    // All clear: the panel hides and the blink stops.
    device->setFilter1ShowState(0);
    device->setFilter3ShowState(0);
    s.refresh();
    EXPECT_TRUE(s.screen->FilterLightErrorView()->isHidden());
    EXPECT_FALSE(s.screen->isFilterErrorAnimationRunning());
}

TEST(PadsUi, WithADialerTheAlertOffersTheServiceLine)
{
    if (qbtest::ranInFreshProcess())
        return;
    PurifierPad s;
    // With a dialer, the alert offers the service line in place of the replace button.
    s.links->hasDialer = true;
    s.screen->showFilterErrorAlert(2, 3, nullptr);
    s.finish(0.5);
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我已更换"))));
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("联系客服400电话"))));
    s.finish(0.5);
    // The service line first shows the number, and only the confirm button opens a tel: link.
    EXPECT_TRUE(UiDriver::findLabel(s.window.get(), RootInformationView::servicePhoneNumber()));
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("确定"))));
    s.finish(0.5);
    ASSERT_EQ(s.links->opened.size(), 1);
    EXPECT_EQ(s.links->opened.first().scheme(), QStringLiteral("tel"));
    EXPECT_EQ(s.links->opened.first().path(), QStringLiteral("4000001234"));

    // Without one, the call explains how to reach the service instead.
    s.links->hasDialer = false;
    // Without a dialer, the call shows an explanation and opens no link, so the count stays at
    // one.
    s.screen->CallVextoraServerPhone();
    s.finish(0.5);
    EXPECT_TRUE(UiDriver::findLabel(s.window.get(), TZLocalizedString(QStringLiteral("您的设备不支持拨打电话"))));
    EXPECT_EQ(s.links->opened.size(), 1);
}

TEST(PadsUi, ACommandTheRegistryCannotSendIsNeverShownAsDone)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Running cases start with the reported "lock on, mode 1, fan 40%"; switching on from off
    // sends auto with the kept level 40, and every refused tap must leave the last clicked mode at
    // 1.
    expectRefusedCommandsShowTheReportedState<PurifierPad>(
        {
            {"power off", false, [](PurifierPad& s) { UiDriver::tap(s.screen->DevicePowerButton()); },
             QStringLiteral("power=0 lock=1 mode=1 level=0")},
            {"power on", true, [](PurifierPad& s) { UiDriver::tap(s.screen->DevicePowerButton()); },
             QStringLiteral("power=1 lock=1 mode=0 level=40")},
            {"child lock off", false, [](PurifierPad& s) { UiDriver::tap(s.screen->ChildLockButton()); },
             QStringLiteral("power=1 lock=0 mode=1 level=40")},
            {"manual mode", false, [](PurifierPad& s) { UiDriver::tap(s.screen->ControlPadModeButton(3)); },
             QStringLiteral("power=1 lock=1 mode=3 level=40")},
            // A tap on high speed would also hold the fan ring at 120%.
            {"high speed", false, [](PurifierPad& s) { UiDriver::tap(s.screen->ControlPadModeButton(2)); },
             QStringLiteral("power=1 lock=1 mode=2 level=120")},
            {"fan level", false,
             [](PurifierPad& s) {
                 EFCircularSlider* ring = s.screen->WindPowerCircularSlider();
                 UiDriver::drag(ring, onRing(ring, 180.5), onRing(ring, 270.5), 8, 0.2);
             },
             QStringLiteral("power=1 lock=1 mode=3 level=66")},
        },
        QStringLiteral("power on, lock on, mode 1, fan 40%"), QStringLiteral("power off, lock off, mode , fan 0%"),
        QStringLiteral("1"));
}

// A command that went out is held as before; one the registry then refuses shows what the
// purifier was last told, and leaves the lock of another control the sent one holds.
TEST(PadsUi, ACommandThatIsNotSentShowsWhatTheSentOnesHold)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Sequence: the child lock is sent at 0 s and the drag at 0.5 s, so the child lock, mode and
    // fan locks all hold.
    PurifierPad s(1, 40);
    s.device->setLockState(1);
    s.refresh();
    s.recorder->queries.clear();
    UiDriver::tap(s.screen->ChildLockButton());
    s.settle();
    s.clock.advance(0.5);
    EFCircularSlider* ring = s.screen->WindPowerCircularSlider();
    UiDriver::drag(ring, onRing(ring, 180.5), onRing(ring, 270.5), 8, 0.2);
    s.settle();
    ASSERT_EQ(s.sends->log, (QStringList{"power=1 lock=0 mode=1 level=40", "power=1 lock=0 mode=3 level=66"}));
    ASSERT_EQ(purifierControlsShown(*s.screen), QStringLiteral("power on, lock off, mode 3, fan 66%"));
    ASSERT_EQ(padLocksHeld(*s.screen), (QStringList{"child lock", "mode", "fan"}));

    // The client is no longer logged in: a tap on high speed goes nowhere.
    s.clock.advance(0.5);
    // From here the registry decides, and it refuses because there is no server.
    s.sends->throughRegistry = true;
    UiDriver::tap(s.screen->ControlPadModeButton(2));
    s.settle();
    // The third log entry is the refused high-speed command.
    ASSERT_EQ(s.sends->log.size(), 3);
    EXPECT_FALSE(s.device->lastUserControlSent());
    // The pad still shows manual at 66, the last values sent, and drops the mode and fan locks but
    // keeps the child lock's.
    EXPECT_EQ(purifierControlsShown(*s.screen), QStringLiteral("power on, lock off, mode 3, fan 66%"));
    EXPECT_EQ(padLocksHeld(*s.screen), QStringList{"child lock"});
    s.clock.advance(0.5);
    // At 1.5 s the high-speed effect would be past its delay; none shows, and the dropped locks
    // made no query.
    EXPECT_EQ(s.screen->fireview(), nullptr);
    EXPECT_TRUE(s.recorder->queries.isEmpty()) << "the mode and fan locks ended without their refresh";

    // The child lock's own lock ends as it would have: a redraw and a question.
    s.clock.advance(1.55);
    s.settle();
    EXPECT_EQ(padLocksHeld(*s.screen), QStringList{});
    EXPECT_EQ(s.recorder->queries, (QStringList{kPurifier}));
    EXPECT_EQ(purifierControlsShown(*s.screen), QStringLiteral("power on, lock off, mode 3, fan 66%"));
}

TEST(PadsUi, AFilterConfirmationTheRegistryCannotSendLeavesTheFilterLightOn)
{
    if (qbtest::ranInFreshProcess())
        return;
    // No Sends delegate is installed here, so nothing in this test reports the confirmation as
    // sent.
    Scene s;
    s.transport->on(QStringLiteral("GET"), QStringLiteral("quellbreeze/filterDisplay"),
                    qbtest::FakeUrlReply::json(QJsonObject{{"code", 200}, {"data", 1}}));
    followPurifier();
    s.show();
    s.clock.runUntilIdle();
    auto device = s.purifier();
    ASSERT_TRUE(device->ShowFilterNotification());
    ASSERT_FALSE(AppCoreData::sharedAppCoreData()->isConnectedVextoraServer());
    reportRunning(device, 3, 45);
    // State 2 is the filter that needs replacing; the alert below offers the replace confirmation.
    device->setFilter1ShowState(2);
    s.refresh();
    s.finish(0.5);
    ASSERT_FALSE(s.screen->FilterLightErrorView()->isHidden());

    UiDriver::tap(s.screen->FilterLightErrorButton());
    s.finish(0.5);
    ASSERT_TRUE(UiDriver::tapButton(s.window.get(), TZLocalizedString(QStringLiteral("我已更换"))));
    s.finish(0.5);
    // After the refused confirmation, the state stays 2, the filter is not locked, and its light
    // stays on.
    EXPECT_EQ(device->Filter1ShowState(), 2) << "the purifier was told nothing";
    EXPECT_FALSE(device->isFilterLocked(1));
    EXPECT_FALSE(s.screen->FilterLightErrorView()->isHidden());
    EXPECT_FALSE(s.screen->Filter1LightErrorImage()->isHidden());
    s.shot(QStringLiteral("pads-purifier-filter-confirmation-not-sent"));
}

// ---- ventilation pad ----------------------------------------------------------------------------

TEST(PadsUi, TheVentilationPadShowsLevelAndAirVolume)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The volumes match level × 320 / 100 with the fraction dropped (33 → 105.6 → 105), and 480 at
    // high speed; 320 and 480 are the limits set in the caption test.
    const struct {
        const char* name;
        int8_t mode;
        int32_t level;
        QString text;
        QString volume;
        bool fire;
    } cases[] = {
        {"level 33", 3, 33, QStringLiteral("33%"), QStringLiteral("105"), false},
        {"level 50", 3, 50, QStringLiteral("50%"), QStringLiteral("160"), false},
        {"level 100", 3, 100, QStringLiteral("100%"), QStringLiteral("320"), false},
        {"high speed", 2, 150, QStringLiteral("150%"), QStringLiteral("480"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pad per case; its constructor's half-second wait is past the effect's 0.3 s
        // delay.
        VentilationPad s(c.mode, c.level);
        EXPECT_EQ(s.screen->VentilationFanLevelLabel()->text(), c.text);
        EXPECT_EQ(s.screen->VentilationAirVolumeLabel()->text(), c.volume);
        EXPECT_EQ(s.screen->ventilationFireview() != nullptr, c.fire);
        // Guarded so that a missing effect fails the expectation above instead of dereferencing
        // null.
        if (c.fire && s.screen->ventilationFireview()) {
            EXPECT_EQ(s.screen->ventilationFireview()->superview(), s.screen->VentilationCircleSliderContentView());
        }
    }
}

namespace {

// The high-speed effect under a pad's ring, or none.
OrlFireView* fireUnder(UIView* ringContent)
{
    // Returns the first subview of that type; `qobject_cast` yields null for other views, so a
    // ring with no effect gives null.
    for (UIView* subview : ringContent->subviews())
        if (auto* fire = qobject_cast<OrlFireView*>(subview))
            return fire;
    return nullptr;
}

} // namespace

TEST(PadsUi, EachPadShowsItsOwnDevicesHighSpeedEffect)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Both devices are followed before the scene is built, so both pads exist on one screen.
    followPurifier();
    followUnit();
    Scene s;
    s.show();
    reportRunning(s.purifier(), 2, 120);
    reportRunning(s.unit(), 2, 150);
    UIView* purifierRing = s.screen->CircleSliderContentView();
    UIView* unitRing = s.screen->VentilationCircleSliderContentView();

    // Scrolls to the purifier's block; one second covers the scroll and the effect's delay.
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.finish(1.0);
    ASSERT_EQ(s.screen->cleaner(), s.purifier());
    EXPECT_TRUE(fireUnder(purifierRing));

    // The purifier's effect stays with its pad and does not keep the unit's from showing.
    s.screen->setScrollerViewToIndex({PlaceOrderBlockVentilation, 0});
    s.finish(1.0);
    ASSERT_EQ(s.screen->ventilationer(), s.unit());
    EXPECT_TRUE(fireUnder(unitRing));
    s.shot(QStringLiteral("pads-ventilation-high-speed-after-purifier"));

    // The unit leaving high speed takes away its own effect only.
    reportRunning(s.unit(), 3, 60);
    s.refresh();
    s.finish(1.0);
    EXPECT_FALSE(fireUnder(unitRing));
    EXPECT_TRUE(fireUnder(purifierRing));
    s.screen->setScrollerViewToIndex({PlaceOrderBlockPurifier, 0});
    s.finish(1.0);
    EXPECT_TRUE(fireUnder(purifierRing));
}

TEST(PadsUi, TheVentilationCaptionShowsTheAirVolumeOnlyOnceItsLimitsAreKnown)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationPad s;
    // The product table gives the unit's type its limits; a unit of a type it does not know
    // waits for the unit's own factory configuration.
    s.device->setMaxVentilationAirVolume(VXAirVentilationer::VolumeNotReported);
    // With both limits unreported, the air volume stays hidden and the switch button keeps the fan
    // level shown.
    s.device->setHighSpeedVentilationAirVolume(VXAirVentilationer::VolumeNotReported);
    EXPECT_FALSE(s.screen->VentilationFanLevelLabel()->isHidden());
    EXPECT_TRUE(s.screen->VentilationAirVolumeLabel()->isHidden());
    UiDriver::tap(s.screen->FanLevelAndAirVolumeSwitchButton());
    EXPECT_FALSE(s.screen->VentilationFanLevelLabel()->isHidden()) << "the limits are not known yet";
    // Once the limits are known, each tap toggles between volume with its unit and fan level, and
    // the caption changes to match.
    s.device->setMaxVentilationAirVolume(320);
    s.device->setHighSpeedVentilationAirVolume(480);
    UiDriver::tap(s.screen->FanLevelAndAirVolumeSwitchButton());
    EXPECT_TRUE(s.screen->VentilationFanLevelLabel()->isHidden());
    EXPECT_FALSE(s.screen->VentilationAirVolumeLabel()->isHidden());
    EXPECT_FALSE(s.screen->VentilationAirVolumeUnitLabel()->isHidden());
    EXPECT_EQ(s.screen->VentilationWindSpeedUILable()->text(), TZLocalizedString(QStringLiteral("风量")));
    UiDriver::tap(s.screen->FanLevelAndAirVolumeSwitchButton());
    EXPECT_FALSE(s.screen->VentilationFanLevelLabel()->isHidden());
    EXPECT_EQ(s.screen->VentilationWindSpeedUILable()->text(), TZLocalizedString(QStringLiteral("风速")));
}

TEST(PadsUi, SwitchingTheUnitOffHoldsEveryControlForEightSeconds)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationPad s(1, 40);
    // Circulation 1 lights button 2 and the heater shows on before the switch-off.
    s.device->setCirculationMod(1);
    s.device->setHeaterState(1);
    s.refresh();
    EXPECT_TRUE(highlighted(s.screen->VentilationCirculModClickBtn(2)));
    EXPECT_EQ(normalImage(s.screen->VentilationHeaterButton()), QStringLiteral("HeaterSwitchButtonOpen.png"));
    s.recorder->queries.clear();

    UiDriver::tap(s.screen->VentilationPowerButton());
    s.settle();
    ASSERT_EQ(s.sends->log.size(), 1);
    // Only the power field is checked, because the rest of the block is not what this test covers.
    EXPECT_TRUE(s.sends->log.first().startsWith(QStringLiteral("power=0")));
    EXPECT_EQ(normalImage(s.screen->VentilationPowerButton()), QStringLiteral("PowerButton.png"));
    // Switching off shows the heater closed and lights no circulation at once.
    EXPECT_EQ(normalImage(s.screen->VentilationHeaterButton()), QStringLiteral("HeaterSwitchButtonClose.png"));
    EXPECT_FALSE(highlighted(s.screen->VentilationCirculModClickBtn(2)));

    // The unit reports itself running again: the pad keeps showing off for 8 s.
    s.clock.advance(4);
    // At 4 s the power lock still holds, so the running report at level 60 with circulation 2 is
    // ignored: off, 0%, no mode, no circulation, no query.
    ASSERT_TRUE(s.screen->lockUIPowerButtonTimer()->isLock());
    reportRunning(s.device, 1, 60);
    s.device->setCirculationMod(2);
    s.refresh();
    EXPECT_EQ(normalImage(s.screen->VentilationPowerButton()), QStringLiteral("PowerButton.png"));
    EXPECT_EQ(s.screen->VentilationFanLevelLabel()->text(), QStringLiteral("0%"));
    EXPECT_FALSE(highlighted(s.screen->VentilationControlPadModeButton(1)));
    EXPECT_FALSE(highlighted(s.screen->VentilationCirculModClickBtn(3)));
    EXPECT_TRUE(s.recorder->queries.isEmpty());

    // 4 + 4.05 = 8.05 s, past the 8 s hold: the pad shows the report (circulation 2 on button 3)
    // and queries the unit once.
    s.clock.advance(4.05);
    s.settle();
    EXPECT_EQ(normalImage(s.screen->VentilationPowerButton()), QStringLiteral("PowerButtonHL.png"));
    EXPECT_EQ(s.screen->VentilationFanLevelLabel()->text(), QStringLiteral("60%"));
    EXPECT_TRUE(highlighted(s.screen->VentilationControlPadModeButton(1)));
    EXPECT_TRUE(highlighted(s.screen->VentilationCirculModClickBtn(3)));
    EXPECT_EQ(s.recorder->queries, (QStringList{kUnit}));
}

TEST(PadsUi, SwitchingTheUnitOnEndsTheOtherLocksAtOnce)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationPad s(0, 30);
    // A manual tap takes the mode lock before the unit goes off by itself.
    UiDriver::tap(s.screen->VentilationControlPadModeButton(3));
    s.settle();
    ASSERT_TRUE(s.screen->lockUIModButtonTimer()->isLock());
    // The unit goes off by itself; the user switches it on again.
    s.device->setPowerState(0);
    s.device->setDeviceState(0);
    s.refresh();
    s.recorder->queries.clear();
    // A sent switch-on ends the mode lock at once with its own redraw and query, while the power
    // lock starts its 8 s.
    UiDriver::tap(s.screen->VentilationPowerButton());
    s.settle();
    EXPECT_FALSE(s.screen->lockUIModButtonTimer()->isLock());
    EXPECT_TRUE(s.screen->lockUIPowerButtonTimer()->isLock());
    // The mode lock's own end redrew and queried at once.
    EXPECT_EQ(s.recorder->queries, (QStringList{kUnit}));
    // The power lock's end after 8.05 s adds the second query.
    s.clock.advance(8.05);
    s.settle();
    EXPECT_EQ(s.recorder->queries, (QStringList{kUnit, kUnit}));
}

TEST(PadsUi, CirculationAndHeaterTapsSendOnceAndNeedTheUnitRunning)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationPad s(0, 30);
    // Circulation 0 lights button 1, so the first tap below sends nothing.
    s.device->setCirculationMod(0);
    s.refresh();
    UiDriver::tap(s.screen->VentilationCirculModClickBtn(1));
    s.settle();
    EXPECT_TRUE(s.sends->log.isEmpty()) << "the circulation shown already";
    // Button 3 sends circulation 2 (its tag), and the heater tap sends heater 1; each is shown at
    // once.
    UiDriver::tap(s.screen->VentilationCirculModClickBtn(3));
    s.settle();
    EXPECT_EQ(s.sends->log.size(), 1);
    EXPECT_TRUE(s.sends->log.last().contains(QStringLiteral("circulation=2")));
    EXPECT_TRUE(highlighted(s.screen->VentilationCirculModClickBtn(3)));
    UiDriver::tap(s.screen->VentilationHeaterButton());
    s.settle();
    EXPECT_TRUE(s.sends->log.last().contains(QStringLiteral("heater=1")));
    EXPECT_EQ(normalImage(s.screen->VentilationHeaterButton()), QStringLiteral("HeaterSwitchButtonOpen.png"));

    // A reported circulation of 3 or more highlights none.
    s.clock.advance(8.1);
    s.device->setCirculationMod(3);
    s.refresh();
    for (int i = 1; i <= 3; ++i)
        EXPECT_FALSE(highlighted(s.screen->VentilationCirculModClickBtn(i)));

    // Off: heater and circulation taps send nothing.
    s.device->setPowerState(0);
    s.sends->log.clear();
    UiDriver::tap(s.screen->VentilationHeaterButton());
    UiDriver::tap(s.screen->VentilationCirculModClickBtn(2));
    EXPECT_TRUE(s.sends->log.isEmpty());
}

TEST(PadsUi, AVentilationFilterThatNeedsCleaningOffersOnlyTheOKButton)
{
    if (qbtest::ranInFreshProcess())
        return;
    VentilationPad s;
    // An alert for a ventilation filter that needs cleaning shows only the OK button, with no
    // cleaned confirmation and no help.
    s.screen->showVentFilterErrorAlert(1, 1, nullptr);
    s.finish(0.5);
    EXPECT_TRUE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我知道了"))));
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("我已清洗"))));
    EXPECT_FALSE(UiDriver::findButton(s.window.get(), TZLocalizedString(QStringLiteral("如何清洗滤网"))));
}

TEST(PadsUi, AVentilationCommandTheRegistryCannotSendIsNeverShownAsDone)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The ventilation running state adds heater on and circulation 2; switching on from off sends
    // level 0, unlike the purifier's kept 40, and the circulation button with index 1 sends
    // circulation 0.
    expectRefusedCommandsShowTheReportedState<VentilationPad>(
        {
            {"power off", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationPowerButton()); },
             QStringLiteral("power=0 lock=0 mode=1 heater=0 circulation=2 level=0")},
            {"power on", true, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationPowerButton()); },
             QStringLiteral("power=1 lock=0 mode=0 heater=0 circulation=2 level=0")},
            {"child lock off", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationLockButton()); },
             QStringLiteral("power=1 lock=0 mode=1 heater=1 circulation=2 level=40")},
            {"manual mode", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationControlPadModeButton(3)); },
             QStringLiteral("power=1 lock=1 mode=3 heater=1 circulation=2 level=40")},
            {"high speed", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationControlPadModeButton(2)); },
             QStringLiteral("power=1 lock=1 mode=2 heater=1 circulation=2 level=150")},
            {"fan level", false,
             [](VentilationPad& s) {
                 EFCircularSlider* ring = s.screen->VentilationWindPowerCircularSlider();
                 UiDriver::drag(ring, onRing(ring, 180.5), onRing(ring, 270.5), 8, 0.2);
             },
             QStringLiteral("power=1 lock=1 mode=3 heater=1 circulation=2 level=66")},
            {"heater off", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationHeaterButton()); },
             QStringLiteral("power=1 lock=1 mode=1 heater=0 circulation=2 level=40")},
            {"circulation 0", false, [](VentilationPad& s) { UiDriver::tap(s.screen->VentilationCirculModClickBtn(1)); },
             QStringLiteral("power=1 lock=1 mode=1 heater=1 circulation=0 level=40")},
        },
        QStringLiteral("power on, lock on, mode 1, fan 40%, heater on, circulation 2"),
        QStringLiteral("power off, lock off, mode , fan 0%, heater off, circulation "), QStringLiteral("1, circulation 2"));
}

// Switching the unit on ends the pad's other locks only when the unit was told: after a sent
// switch-off, a switch-on the registry refuses shows the unit off and leaves them holding.
TEST(PadsUi, ASwitchOnThatIsNotSentLeavesTheUnitOffAndItsLocks)
{
    if (qbtest::ranInFreshProcess())
        return;
    // The sent switch-off takes all six locks.
    VentilationPad s(1, 40);
    s.recorder->queries.clear();
    UiDriver::tap(s.screen->VentilationPowerButton());
    s.settle();
    ASSERT_EQ(s.sends->log.size(), 1);
    const QString off = QStringLiteral("power off, lock off, mode , fan 0%, heater off, circulation ");
    ASSERT_EQ(ventilationControlsShown(*s.screen), off);
    ASSERT_EQ(padLocksHeld(*s.screen), (QStringList{"power", "child lock", "mode", "fan", "heater", "circulation"}));

    s.clock.advance(1.0);
    // One second later, the switch-on goes through the registry and is refused.
    s.sends->throughRegistry = true;
    UiDriver::tap(s.screen->VentilationPowerButton());
    s.settle();
    ASSERT_EQ(s.sends->log.size(), 2);
    EXPECT_TRUE(s.sends->log.last().startsWith(QStringLiteral("power=1")));
    EXPECT_FALSE(s.device->lastUserControlSent());
    EXPECT_EQ(ventilationControlsShown(*s.screen), off);
    // Only the power lock ends; a refused switch-on does not release the other five.
    EXPECT_EQ(padLocksHeld(*s.screen), (QStringList{"child lock", "mode", "fan", "heater", "circulation"}));
    // 1.0 + 7.5 = 8.5 s, past the switch-off's 8 s: the other locks end, the pad still shows off,
    // and no query is made.
    s.clock.advance(7.5);
    s.settle();
    EXPECT_EQ(ventilationControlsShown(*s.screen), off);
    EXPECT_EQ(padLocksHeld(*s.screen), QStringList{});
    EXPECT_TRUE(s.recorder->queries.isEmpty()) << "the locks of the switch-off end without a refresh";
}
