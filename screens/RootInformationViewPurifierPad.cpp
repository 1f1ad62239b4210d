// The purifier pad of the main screen: power, child lock, run mode, the fan ring with its
// high-speed effect, the room's temperature and humidity, and the blinking filter lights with
// their alerts. The pad's own locks hold a control against the purifier's reports for 3 s
// after the user changed it, when the command went out; the filter lights, the alerts and the
// service call are shared with the ventilation pad.
#include "screens/RootInformationView.h"

#include "core/AppParameter.h"
#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXProductsList.h"

#include "platform/foundation/Localization.h"
#include "platform/services/OpenURLService.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <cmath>

using namespace platform;

namespace {

int64_t wholeTowardZero(float value)
{
    if (std::isnan(value) || std::isinf(value))
        return 0;
    return static_cast<int64_t>(std::trunc(value));
}

// The low seven bits of a filter show state carry the state.
int32_t filterState(uint8_t shown)
{
    return shown & 0x7F;
}

} // namespace

// ---- following the purifier -------------------------------------------------------------------

void RootInformationView::UpdateControlPadofCleaner(const VXSuperCleanerPtr& cleaner)
{
    // The purifier is stored even while the view is not loaded, so deferred redraws and the user
    // actions that read mCleaner always see the latest model.
    mCleaner = cleaner;
    if (!isViewLoaded())
        return;
    // With no purifier, or any device state other than 0 or 1 (for example -1), the pad is
    // blanked: the power view goes off, both filter views are hidden and the two labels show "--"
    // without units. The power button is not enabled on this path.
    if (!cleaner || (cleaner->DeviceState() != 0 && cleaner->DeviceState() != 1)) {
        ControlPowerState(0);
        hideFilterSeriousErrorMaskView();
        hideFilterLightErrorView();
        m_DeviceHumidifyLabel->setText(QStringLiteral("--"));
        m_DeviceTemputerLabel->setText(QStringLiteral("--"));
        return;
    }
    m_DevicePowerButton->setEnabled(true);
    // Each report reaches only the controls whose lock is not holding, so a control the user just
    // changed keeps showing that choice until its lock ends.
    if (!mLockUIPowerButtonTimer->isLock())
        ControlPowerState(cleaner->PowerState());
    if (!mLockUIChildLockTimer->isLock())
        updateChildLockViewforLockState(cleaner->LockState());
    // The mode follows a report only while the device state is 1, no finger is on the ring or the
    // mode buttons, and neither the mode lock nor the fan lock holds. The fan lock counts too
    // because a drag shows mode 3 in WindPowerSlideChanged.
    const bool running = cleaner->DeviceState() == 1;
    if (running && !m_isFanSliderTouching && !m_isModeButtonTouching && !mLockUIModButtonTimer->isLock()
        && !mLockUIFanSliderExpTimer->isLock())
        updateWorkModeView(cleaner->RunMode());
    if (running && !m_isFanSliderTouching && !mLockUIFanSliderExpTimer->isLock()) {
        // Mode 2 shows the HighSpeedFanLevel constant. Every other mode caps the reported quantity
        // at 100, so a report of 130 shows as 100.
        const int64_t level = cleaner->RunMode() == 2 ? VXSuperCleaner::HighSpeedFanLevel
                                                      : std::min<int64_t>(cleaner->LocalAirQuantity(), 100);
        // Right after a tap on high speed or manual the display keeps what the tap showed.
        const bool heldByModeTap = mLockUIModButtonTimer->isLock() && (mLastUserClickMod == 2 || mLastUserClickMod == 3);
        // While the mode lock holds after a tap on mode 2 or 3, the ring and label keep what
        // updateWorkModeView drew for that tap.
        if (!heldByModeTap)
            updateFanSpeedSliderView(level);
    }
    const WeatherParametersPtr& air = cleaner->EnvironmentAir();
    // A humidity of -1 means there is no reading, and then both labels show placeholders with
    // their units.
    if (!air || air->atmosphereHumidity() == -1) {
        m_DeviceHumidifyLabel->setText(QStringLiteral("--%"));
        m_DeviceTemputerLabel->setText(QStringLiteral("--℃"));
    } else {
        // Both values are truncated toward zero, so a humidity of 45.8 shows 45% and a temperature
        // of -3.7 shows -3℃.
        m_DeviceHumidifyLabel->setText(Localization::format(QStringLiteral("%d%%"), wholeTowardZero(air->atmosphereHumidity())));
        m_DeviceTemputerLabel->setText(Localization::format(QStringLiteral("%d℃"), wholeTowardZero(air->temperatureNow())));
    }
    // The filter lights are redrawn only when the model asks for filter notifications; otherwise
    // they keep whatever they last showed.
    if (cleaner->ShowFilterNotification())
        updateFilterStateViewForDevice(cleaner);
}

// Power 1 only enables the ring. Power 0 zeroes the fan display, shows the lock as unlocked,
// clears the mode highlight with -1 and disables the ring. Any other value only redraws the power
// button.
void RootInformationView::ControlPowerState(int32_t power)
{
    updateDevicePowerViewforPower(power);
    if (power == 1) {
        if (m_WindPowerCircularSlider)
            m_WindPowerCircularSlider->setEnabled(true);
    } else if (power == 0) {
        updateFanSpeedSliderView(0);
        updateChildLockViewforLockState(0);
        updateWorkModeView(-1);
        if (m_WindPowerCircularSlider)
            m_WindPowerCircularSlider->setEnabled(false);
    }
}

void RootInformationView::updateDevicePowerViewforPower(int32_t power)
{
    // The image change waits for the next turn of the main queue, and the power value is captured
    // when the call is made.
    later([power](RootInformationView* self) {
        self->setButtonImages(self->m_DevicePowerButton, power == 1 ? QStringLiteral("PowerButtonHL.png") : QStringLiteral("PowerButton.png"));
    });
}

void RootInformationView::updateChildLockViewforLockState(int32_t lock)
{
    // mCleaner is read when the deferred block runs, so the power state at redraw time decides the
    // image, not the state at call time.
    later([lock](RootInformationView* self) {
        // A locked purifier that is off shows as unlocked.
        const bool locked = lock == 1 && self->mCleaner && self->mCleaner->PowerState() == 1;
        self->setButtonImages(self->m_ChildLockButton,
                              locked ? QStringLiteral("ChildLockButton.png") : QStringLiteral("ChildLockButtonUnlock.png"));
    });
}

void RootInformationView::updateWorkModeView(int32_t mode)
{
    // The cast to unsigned turns negative values into very large ones, so a single comparison
    // rejects anything below 0 or above 3. For example, -1 becomes 4294967295. Only 101 is let
    // through from outside that range.
    const uint32_t asUnsigned = static_cast<uint32_t>(mode);
    // An out-of-range mode clears every highlight, zeroes the fan display, removes the fire view
    // and hides the sleep image at once, with no fade. mLastUserClickMod is left unchanged.
    if (asUnsigned >= 4 && mode != 101) {
        SetDeviceWorkModeTableColorSelect(-1);
        updateFanSpeedSliderView(0);
        removeHighSpeedFireView();
        if (m_AutoSleepModeImage && !m_AutoSleepModeImage->isHidden())
            m_AutoSleepModeImage->setHidden(true);
        return;
    }
    // Mode 101 fades the sleep image in if it was hidden, then is treated as mode 0 for the
    // highlight and for mLastUserClickMod.
    if (mode == 101) {
        if (m_AutoSleepModeImage->isHidden()) {
            // Alpha is set to 0 before unhiding so the image does not flash at full strength
            // before the fade begins.
            m_AutoSleepModeImage->setAlpha(0);
            m_AutoSleepModeImage->setHidden(false);
            later([](RootInformationView* self) {
                QPointer<UIImageView> image = self->m_AutoSleepModeImage;
                // The QPointer makes the animation do nothing if the image has been destroyed in
                // the meantime.
                UIView::animateWithDuration(kAutoSleepFadeSeconds, [image] {
                    if (image)
                        image->setAlpha(1);
                });
            });
        }
        mode = 0;
    } else if (!m_AutoSleepModeImage->isHidden()) {
        fadeOutAutoSleepImage(m_AutoSleepModeImage);
    }
    SetDeviceWorkModeTableColorSelect(mode);
    // Mode 2 shows high speed. Any other mode only pulls a reported quantity above 100 down to
    // 100; otherwise the fan display is left as it is.
    if (mode == 2)
        updateFanSpeedSliderView(VXSuperCleaner::HighSpeedFanLevel);
    else if (mCleaner && mCleaner->LocalAirQuantity() > 100)
        updateFanSpeedSliderView(100);
    // This is the mode that OnControlPadBtnClicked compares taps with and that
    // UpdateControlPadofCleaner checks for the hold after a mode tap.
    mLastUserClickMod = static_cast<int8_t>(mode);
}

void RootInformationView::fadeOutAutoSleepImage(UIImageView* image)
{
    // The guard is checked both when the deferred block starts and inside each animation block, so
    // a destroyed image is never touched.
    QPointer<UIImageView> target(image);
    later([target](RootInformationView*) {
        if (!target)
            return;
        // The completion hides the image after its alpha reaches 0. updateWorkModeView only fades
        // the image in again when it finds it hidden.
        UIView::animateWithDuration(
            kAutoSleepFadeSeconds,
            [target] {
                if (target)
                    target->setAlpha(0);
            },
            [target](bool) {
                if (target)
                    target->setHidden(true);
            });
    });
}

// A button gets the selected colour only when the pad is powered and its tag equals selected;
// every other button is cleared. A selected value that no button's tag carries, such as the -1 the
// callers pass, clears them all.
void RootInformationView::highlightButtons(const QList<QPointer<UIButton>>& buttons, int64_t selected, bool powered)
{
    for (const auto& button : buttons) {
        if (!button)
            continue;
        // Null entries in the list are skipped.
        button->setBackgroundColor(powered && button->tag() == selected ? selectedButtonColour() : UIColor::clearColor());
    }
}

void RootInformationView::SetDeviceWorkModeTableColorSelect(int64_t mode)
{
    // Power is read when the redraw runs, so a highlight requested just before the purifier turns
    // off clears every button instead.
    later([mode](RootInformationView* self) {
        const bool powered = self->mCleaner && self->mCleaner->PowerState() == 1;
        self->highlightButtons({self->m_ControlPadTableButtons.begin(), self->m_ControlPadTableButtons.end()}, mode, powered);
    });
}

void RootInformationView::updateFanSpeedSliderView(int64_t level)
{
    // Levels 0–100 set the ring and the label, then remove the fire view after kFireDelaySeconds.
    // HighSpeedFanLevel puts the ring at 100, shows the constant's own number in the label and
    // adds the fire view after the same delay. Any other value changes nothing.
    if (level >= 0 && level <= 100) {
        if (m_WindPowerCircularSlider)
            m_WindPowerCircularSlider->setCurrentValue(static_cast<float>(level));
        later([level](RootInformationView* self) {
            self->m_FanLevelLabel->setText(Localization::format(QStringLiteral("%d%%"), level));
            self->afterSeconds(kFireDelaySeconds, [](RootInformationView* s) { s->removeHighSpeedFireView(); });
        });
    } else if (level == VXSuperCleaner::HighSpeedFanLevel) {
        if (m_WindPowerCircularSlider)
            m_WindPowerCircularSlider->setCurrentValue(100);
        later([level](RootInformationView* self) {
            self->m_FanLevelLabel->setText(Localization::format(QStringLiteral("%d%%"), level));
            self->afterSeconds(kFireDelaySeconds, [](RootInformationView* s) { s->addHighSpeedFireView(); });
        });
    }
}

void RootInformationView::addFireView(QPointer<OrlFireView>& slot, UIView* content, EFCircularSlider* ring)
{
    // Each slot holds at most one fire view, and nothing is added without a content view.
    if (slot || !content)
        return;
    const double w = content->bounds().width();
    const double h = content->bounds().height();
    // The fire view takes the ring's line width, or a height of 280 with no ring gives
    // floor(280/14) = 20.
    const double lineWidth = ring ? ring->lineWidth() : std::floor(h / 14);
    // The right edge sits 1 point inside the content view, the top 8 points below the middle, and
    // the height is half the view. With w=300, h=280 and lineWidth 20, the frame is (279, 148, 20,
    // 140).
    auto* fire = new OrlFireView(QRectF(w - lineWidth - 1, h / 2 + 8, lineWidth, h / 2));
    // Index 0 places the fire view behind the other subviews, so the ring draws over it.
    content->insertSubview(fire, 0);
    slot = fire;
}

void RootInformationView::removeFireView(QPointer<OrlFireView>& slot)
{
    // The slot is cleared even if its view is already gone, so addFireView can add a new one
    // afterwards.
    if (slot)
        slot->removeFromSuperview();
    slot = nullptr;
}

void RootInformationView::addHighSpeedFireView()
{
    addFireView(m_fireview, m_CircleSliderContentView, m_WindPowerCircularSlider);
}

void RootInformationView::removeHighSpeedFireView()
{
    removeFireView(m_fireview);
}

void RootInformationView::CreateCircleWindPowerSlider()
{
    // The ring is built only once the content view has a width. A call before layout does nothing,
    // and a later call builds the ring.
    if (!m_CircleSliderContentView || m_CircleSliderContentView->bounds().width() <= 0)
        return;
    // A rebuild first removes the old ring so repeated layout passes do not stack rings.
    if (m_WindPowerCircularSlider)
        m_WindPowerCircularSlider->removeFromSuperview();
    // The four handlers capture this as a raw pointer and forward the ring's touch-down, change,
    // touch-up and cancel events to the purifier pad's handlers.
    m_WindPowerCircularSlider = makeRing(
        m_CircleSliderContentView, [this](UIControl* s) { WindPowerSlideTouchDown(s); },
        [this](UIControl* s) { WindPowerSlideChanged(s); }, [this](UIControl* s) { WindPowerSlideTouchUp(s); },
        [this](UIControl* s) { WindPowerSlideTouchCancel(s); });
}

// ---- locks --------------------------------------------------------------------------------------

void RootInformationView::lockControl(const std::shared_ptr<VXLockTimer>& lock, uint32_t seconds, bool refresh)
{
    // A null lock is ignored. Without refresh, the lock just expires and the control follows the
    // next report that arrives.
    if (!lock)
        return;
    if (!refresh) {
        lock->startTimerTimingSecond(seconds, {});
        return;
    }
    // The lock still holds while its completion runs: the redraw waits for the next turn of
    // the main queue, when the control follows the device again.
    QPointer<RootInformationView> self(this);
    lock->startTimerTimingSecond(seconds, [self] {
        // The QPointer and the m_tearingDown check keep the completion off a destroyed or closing
        // screen. Otherwise it re-reads the whole screen and asks the server for the device's
        // state.
        if (!self || self->m_tearingDown)
            return;
        self->later([](RootInformationView* screen) {
            screen->RefreshView();
            screen->queryDeviceStateFromWeb();
        });
    });
}

bool RootInformationView::padCommandWentOut(const VXDeviceModel* device, std::initializer_list<std::shared_ptr<VXLockTimer>> shownControls)
{
    // With no device, or with the model marking the last user command as sent, this returns true
    // and the caller starts its locks.
    if (!device || device->lastUserControlSent())
        return true;
    // Only the ventilation unit redraws the ventilation pad; any other device redraws the purifier
    // pad.
    const bool ventilation = device == mVentilationer.get();
    // The model kept the device's last report (and what commands that did go out still hold):
    // a lock now would show the user's choice as carried out for its whole time. A lock that
    // an earlier command started over one of these controls ends too, for the control shows
    // this action's choice; without its refresh, as the query it makes could not go out
    // either.
    for (const std::shared_ptr<VXLockTimer>& lock : shownControls) {
        if (lock)
            lock->cancelTimer();
    }
    // The redraw is deferred and reads the model, so the choice just drawn is replaced by the
    // device's last report. The false return tells the caller to start no lock.
    later([ventilation](RootInformationView* self) {
        if (ventilation)
            self->UpdateControlPadofVentilation(self->mVentilationer);
        else
            self->UpdateControlPadofCleaner(self->mCleaner);
    });
    return false;
}

// ---- user actions -------------------------------------------------------------------------------

void RootInformationView::onDevicePowerBtnClicked(UIControl*)
{
    // A device state of -1 ignores the tap.
    if (mCleaner && mCleaner->DeviceState() != -1)
        toggleSwitcherPowerOn();
}

void RootInformationView::toggleSwitcherPowerOn()
{
    if (!mCleaner || mCleaner->DeviceState() == -1)
        return;
    // Any nonzero power state counts as on and is switched off. On this branch the off pad is
    // drawn before the command goes out; on the other branch the command goes out first.
    if (mCleaner->PowerState() != 0) {
        ControlPowerState(0);
        mCleaner->UserSetDevicePowerSwitch(0);
        // If the off command is refused, every lock holding a control that the off pad redrew is
        // cancelled, so the redraw is not held back.
        if (!padCommandWentOut(mCleaner.get(),
                               {mLockUIPowerButtonTimer, mLockUIModButtonTimer, mLockUIFanSliderExpTimer, mLockUIChildLockTimer}))
            return;
        // Once the off command goes out, the mode, fan and child-lock controls are held without a
        // refresh so that reports arriving during switch-off do not light them again. The single
        // refresh comes from the power lock.
        lockControl(mLockUIModButtonTimer, kPurifierPadLockSeconds, false);
        lockControl(mLockUIFanSliderExpTimer, kPurifierPadLockSeconds, false);
        lockControl(mLockUIChildLockTimer, kPurifierPadLockSeconds, false);
    } else {
        mCleaner->UserSetDevicePowerSwitch(1);
        ControlPowerState(1);
        // Switch-on shows mode 0 as the pad's starting choice.
        updateWorkModeView(0);
        // Refused, the purifier is still off, and the redraw shows the off pad whatever the
        // other locks hold.
        if (!padCommandWentOut(mCleaner.get(), {mLockUIPowerButtonTimer}))
            return;
    }
    // The power lock is the one started with a refresh, so its end redraws the screen and queries
    // the device.
    lockControl(mLockUIPowerButtonTimer, kPurifierPadLockSeconds, true);
}

void RootInformationView::OnChildLockButtonClicked(UIControl*)
{
    // The child lock can only be toggled while the power state is 1.
    if (mCleaner && mCleaner->PowerState() == 1)
        toggleSwitcherChildLock();
}

void RootInformationView::toggleSwitcherChildLock()
{
    if (!mCleaner || mCleaner->DeviceState() == -1)
        return;
    // Any nonzero lock state counts as locked and toggles to 0; a state of 0 toggles to 1.
    const int8_t locked = mCleaner->LockState() ? 0 : 1;
    // The new image is drawn before the command goes out. If the command is refused,
    // padCommandWentOut cancels the child lock's timer and redraws from the model.
    updateChildLockViewforLockState(locked);
    mCleaner->UserSetDeviceChildLock(locked);
    if (!padCommandWentOut(mCleaner.get(), {mLockUIChildLockTimer}))
        return;
    lockControl(mLockUIChildLockTimer, kPurifierPadLockSeconds, true);
}

void RootInformationView::OnControlPadBtnTouchDown(UIControl* sender)
{
    if (mCleaner && mCleaner->PowerState() == 1) {
        // Touch-down highlights the pressed button at once and sets the touch flag, so reports
        // cannot move the highlight during the press.
        SetDeviceWorkModeTableColorSelect(sender->tag());
        m_isModeButtonTouching = true;
    }
}

void RootInformationView::OnControlPadBtnClicked(UIControl* sender)
{
    if (mCleaner && mCleaner->PowerState() == 1) {
        const auto mode = static_cast<int8_t>(sender->tag());
        // A tap on the mode already shown sends nothing.
        if (mode != mLastUserClickMod) {
            const int8_t shownBefore = mLastUserClickMod;
            // This redraw may move the fan display too, which is why the fan lock is also passed
            // to padCommandWentOut below.
            updateWorkModeView(mode);
            mCleaner->UserSetDeviceWorkMod(mode);
            if (padCommandWentOut(mCleaner.get(), {mLockUIModButtonTimer, mLockUIFanSliderExpTimer})) {
                // Only the mode lock starts, with a refresh. The fan display is held through
                // heldByModeTap for modes 2 and 3. After a sent tap, the raw tag is stored, so a
                // tapped 101 is kept as 101.
                lockControl(mLockUIModButtonTimer, kPurifierPadLockSeconds, true);
                mLastUserClickMod = mode;
            } else {
                // The redraw shows the model's mode; until then (and should it show none) the
                // mode the purifier was last shown in stays the one a tap is compared with.
                mLastUserClickMod = shownBefore;
            }
        }
    }
    // The press is over whatever the purifier's state: a flag left set would hold back every
    // report until the next full press.
    m_isModeButtonTouching = false;
}

void RootInformationView::OnControlPadBtnTouchoutside(UIControl*)
{
    // Releasing outside the button puts the highlight back on the model's run mode.
    if (mCleaner && mCleaner->PowerState() == 1)
        SetDeviceWorkModeTableColorSelect(mCleaner->RunMode());
    m_isModeButtonTouching = false;
}

void RootInformationView::WindPowerSlideTouchDown(UIControl*)
{
    // While this flag is set, reports move neither the ring nor the mode highlight.
    m_isFanSliderTouching = true;
}

void RootInformationView::WindPowerSlideChanged(UIControl*)
{
    if (!m_WindPowerCircularSlider)
        return;
    // The float value is truncated, so 57.8 gives 57.
    const auto level = static_cast<int32_t>(m_WindPowerCircularSlider->currentValue());
    // During a drag, any level that differs from the model's quantity shows manual mode 3 and the
    // new level. Nothing is sent until touch-up.
    if (mCleaner && mCleaner->PowerState() == 1 && level != mCleaner->LocalAirQuantity()) {
        updateWorkModeView(3);
        updateFanSpeedSliderView(level);
    }
}

void RootInformationView::WindPowerSlideTouchUp(UIControl*)
{
    // Only the send depends on the power: the drag is over either way, or the pad would ignore
    // the purifier's reports until the next drag.
    if (!(mCleaner && mCleaner->PowerState() != 1) && m_WindPowerCircularSlider) {
        const auto level = static_cast<int32_t>(m_WindPowerCircularSlider->currentValue());
        if (mCleaner && level != mCleaner->LocalAirQuantity()) {
            mCleaner->UserSetDeviceFanSpeed(static_cast<uint32_t>(level));
            // The mode lock is passed as well because the drag showed mode 3.
            if (padCommandWentOut(mCleaner.get(), {mLockUIModButtonTimer, mLockUIFanSliderExpTimer})) {
                // Both locks last the same time, and only the fan lock refreshes at its end; that
                // one refresh re-reads both controls.
                lockControl(mLockUIModButtonTimer, kPurifierPadLockSeconds, false);
                lockControl(mLockUIFanSliderExpTimer, kPurifierPadLockSeconds, true);
            }
        }
    }
    m_isFanSliderTouching = false;
}

void RootInformationView::WindPowerSlideTouchCancel(UIControl*)
{
    // A cancelled drag sends nothing. The ring keeps the dragged value until the next report moves
    // it.
    m_isFanSliderTouching = false;
}

void RootInformationView::OnSettingViewClicked(UIControl*)
{
    const auto delegate = viewDelegate();
    // Both a delegate and a purifier are needed to push the settings screen.
    if (delegate && mCleaner)
        delegate->PushSettingViewFrontForPurifyDevice(mCleaner);
}

// ---- filter lights ------------------------------------------------------------------------------

void RootInformationView::updateFilterStateViewForDevice(const VXSuperCleanerPtr& cleaner)
{
    // The serious-error mask is hidden on every update; its flag makes the animation run only
    // once.
    hideFilterSeriousErrorMaskView();
    if (!cleaner)
        return;
    const int32_t s1 = filterState(cleaner->Filter1ShowState());
    const int32_t s2 = filterState(cleaner->Filter2ShowState());
    const int32_t s3 = filterState(cleaner->Filter3ShowState());
    // Any nonzero state among the three filters shows the light view; when all three are zero, it
    // is hidden.
    if (s1 || s2 || s3)
        showFilterLightErrorViewWithFilter1State(s1, s2, s3);
    else
        hideFilterLightErrorView();
}

void RootInformationView::startFilterBlink(const std::array<QPointer<UIImageView>, 4>& lights)
{
    // Only one blink runs at a time. In the background nothing starts, and a later call in the
    // foreground starts it.
    if (m_isFilterErrorAnimationRunning || !m_isViewInTheForeground)
        return;
    m_isFilterErrorAnimationRunning = true;
    // Earlier animations are cleared and every light is set dark, so the repeating animation
    // starts from alpha 0.
    view()->removeAllAnimations();
    for (const auto& light : lights)
        if (light)
            light->setAlpha(0);
    later([lights](RootInformationView*) {
        UIView::animateWithDuration(kFilterBlinkSeconds, 0, UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse, [lights] {
            // The target is chosen from the fourth light when the block runs. That light was just
            // set near 0, so the target is 1, and repeat with autoreverse swings the lights
            // between the two values. With no fourth light, the target is 0.
            const double alpha = lights[3] && lights[3]->alpha() < 0.1 ? 1.0 : 0.0;
            for (const auto& light : lights)
                if (light)
                    light->setAlpha(alpha);
        });
    });
}

void RootInformationView::stopFilterBlink(const std::array<QPointer<UIImageView>, 4>& lights)
{
    // Animations are removed from both the root view and each light, and the flag is cleared so
    // the next start can run.
    view()->removeAllAnimations();
    for (const auto& light : lights)
        if (light)
            light->removeAllAnimations();
    m_isFilterErrorAnimationRunning = false;
}

void RootInformationView::showFilterLightErrorViewWithFilter1State(int32_t filter1, int32_t filter2, int32_t filter3)
{
    // Lights 0–2 follow the three filters. Light 3 is never hidden here because it is the blink's
    // reference.
    m_FilterLightImages[0]->setHidden(filter1 == 0);
    m_FilterLightImages[1]->setHidden(filter2 == 0);
    m_FilterLightImages[2]->setHidden(filter3 == 0);
    startFilterBlink(m_FilterLightImages);
    m_FilterLightErrorView->setHidden(false);
}

void RootInformationView::hideFilterLightErrorView()
{
    // Without the error view nothing happens, and the blink is not stopped either.
    if (!m_FilterLightErrorView)
        return;
    m_FilterLightErrorView->setHidden(true);
    stopFilterBlink(m_FilterLightImages);
}

void RootInformationView::hideFilterSeriousErrorMaskView()
{
    // The flag set at the end makes every later call return at once.
    if (mIsControlPadFilterErrMaskViewHide || !m_FilterErrorMaskView)
        return;
    QPointer<RootInformationView> self(this);
    // Over 0.35 s, the mask shrinks to 70% and fades out while the mode tables and the fan pad
    // return to full opacity.
    UIView::animateWithDuration(
        0.35,
        [self] {
            if (!self)
                return;
            self->m_FilterErrorMaskView->setTransform(QTransform::fromScale(0.7, 0.7));
            self->m_FilterErrorMaskView->setAlpha(0);
            for (const auto& table : self->m_ControlPadTableViews)
                table->setAlpha(1);
            self->m_controlPadFanPad->setAlpha(1);
        },
        [self](bool) {
            if (!self)
                return;
            // When the animation finishes, the mask is hidden and moved behind the purifier
            // control view's other subviews.
            self->m_FilterErrorMaskView->setHidden(true);
            self->m_PurifierControlView->sendSubviewToBack(self->m_FilterErrorMaskView);
        });
    // The flag is set immediately rather than in the completion, so calls made during the
    // animation do not start it again.
    mIsControlPadFilterErrMaskViewHide = true;
}

QString RootInformationView::stringForFilterState(int32_t state)
{
    // States 0–3 map to localized texts. Any other state gives an empty string, and the alert then
    // names only the filter.
    switch (state) {
    case 0:
        return TZLocalizedString(QStringLiteral("DeviceInfoView_FilterErrDsp_OK"));
    case 1:
        return TZLocalizedString(QStringLiteral("DeviceInfoView_FilterErrDsp_NeedClean"));
    case 2:
        return TZLocalizedString(QStringLiteral("DeviceInfoView_FilterErrDsp_NeedReplace"));
    case 3:
        return TZLocalizedString(QStringLiteral("DeviceInfoView_FilterErrDsp_NoFilter"));
    default:
        return {};
    }
}

// ---- filter alerts --------------------------------------------------------------------------------

void RootInformationView::OnFilterLightErrorButtonClicked(UIControl*)
{
    if (!mCleaner)
        return;
    // The purifier's three masked states go into the chain with ventilation set to false.
    chainFilterAlerts(filterState(mCleaner->Filter1ShowState()), filterState(mCleaner->Filter2ShowState()),
                      filterState(mCleaner->Filter3ShowState()), false);
}

void RootInformationView::chainFilterAlerts(int32_t s1, int32_t s2, int32_t s3, bool ventilation)
{
    // Alerts are shown one after another for each filter whose state is nonzero, in order 1, 2, 3,
    // with each alert's completion opening the next. For example, s1=0, s2=2, s3=1 shows filter 2,
    // then filter 3. When all three are zero, nothing is shown.
    QPointer<RootInformationView> self(this);
    // self is checked at every step, so the chain stops if the screen is gone.
    const auto show = [self, ventilation](int32_t filter, int32_t state, std::function<void()> next) {
        if (!self)
            return;
        if (ventilation)
            self->showVentFilterErrorAlert(filter, state, std::move(next));
        else
            self->showFilterErrorAlert(filter, state, std::move(next));
    };
    // The third step shows filter 3 only when its state is nonzero, and it has no step after it.
    const auto third = [show, s3] {
        if (s3)
            show(3, s3, nullptr);
    };
    if (s1) {
        show(1, s1, [show, s2, s3, third] {
            if (s2)
                show(2, s2, s3 ? std::function<void()>(third) : nullptr);
            else
                third();
        });
    } else if (s2) {
        show(2, s2, s3 ? std::function<void()>(third) : nullptr);
    } else if (s3) {
        show(3, s3, nullptr);
    }
}

NSAttributedString RootInformationView::filterAlertMessage(int32_t filter, int32_t state) const
{
    // The message is a plain prefix, the filter's name and number in bold, then the state text and
    // a newline in plain type, all at 17 pt.
    NSTextAttributes plain;
    plain.font = UIFont::systemFontOfSize(17);
    NSTextAttributes bold;
    bold.font = UIFont::boldSystemFontOfSize(17);
    NSAttributedString message;
    message.append(TZLocalizedString(QStringLiteral("检测到 ")), plain);
    // The name comes first, directly followed by the number, for example the localized name and
    // then 2.
    message.append(Localization::format(QStringLiteral("%@%d"), TZLocalizedString(QStringLiteral("滤网")), filter), bold);
    message.append(Localization::format(QStringLiteral(" %@\n"), stringForFilterState(state)), plain);
    return message;
}

void RootInformationView::showFilterErrorAlert(int32_t filter, int32_t state, std::function<void()> completion)
{
    const NSAttributedString message = filterAlertMessage(filter, state);
    // The alert is created with the plain string, and the styled version then replaces it for
    // display.
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("滤网提示")), message.string(), 1);
    alert->setAttributedStringForAlertMessage(message);
    QPointer<RootInformationView> self(this);
    // then ignores a null completion. It runs after the confirm buttons and the cancel button, but
    // not after the help, shop or phone buttons, which end the chain there.
    const auto then = [completion] {
        if (completion)
            completion();
    };
    // State 1 offers a cleaned confirmation, which forces the state reset and redraws the lights,
    // plus a button that opens the cleaning help video. State 2 offers a replaced confirmation and
    // an optional shop button. Other states get only the phone and cancel buttons.
    if (state == 1) {
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("我已清洗")), 2, [self, filter, then] {
            if (self && self->mCleaner) {
                self->mCleaner->UserSetFilterStateToHadBeingCleanupForce(filter);
                self->updateFilterStateViewForDevice(self->mCleaner);
            }
            then();
        });
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("如何清洗滤网")), 3, [] {
            OpenURLService::shared()->openURL(QUrl(AppParameter::sharedAppParameter()->helperVideoURLCleanupFilter3()));
        });
    } else if (state == 2) {
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("我已更换")), 2, [self, filter, then] {
            if (self && self->mCleaner) {
                self->mCleaner->UserSetFilterStateToHadBeingReplaceForce(filter);
                self->updateFilterStateViewForDevice(self->mCleaner);
            }
            then();
        });
        // The serial is empty when there is no purifier or ID. The store link is looked up by
        // serial, and the shop button appears only when a link comes back.
        const QString serial = mCleaner && mCleaner->DeviceID() ? mCleaner->DeviceID()->devSN() : QString();
        const QString shop = VXProductsList::sharedVXProductsList()->storeLinkForDeviceFilter(serial);
        if (!shop.isEmpty()) {
            alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("购买滤网")), 3,
                                         [shop] { OpenURLService::shared()->openURL(QUrl(shop)); });
        }
    }
    // The phone button appears only when the tel link can be opened.
    if (canCallServerPhone()) {
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("联系客服400电话")), 4, [self] {
            if (self)
                self->CallVextoraServerPhone();
        });
    }
    alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("我知道了")), then);
    // shared_from_this requires the screen to be owned by a shared_ptr when an alert is shown.
    alert->showOnViewController(shared_from_this(), true);
}

// ---- the service call ------------------------------------------------------------------------------

namespace {

QUrl servicePhoneLink()
{
    // Only digits are kept, so "12-34 56" becomes the link tel:123456.
    QString digits;
    for (const QChar c : RootInformationView::servicePhoneNumber())
        if (c.isDigit())
            digits += c;
    return QUrl(QStringLiteral("tel:") + digits);
}

} // namespace

bool RootInformationView::canCallServerPhone() const
{
    return OpenURLService::shared()->canOpenURL(servicePhoneLink());
}

void RootInformationView::CallVextoraServerPhone()
{
    std::shared_ptr<QNCompatibleAlert> alert;
    // When calling is possible, a confirm alert opens the tel link. Otherwise, an alert shows the
    // number inside a localized text so the user can dial it by hand.
    if (canCallServerPhone()) {
        alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("确定拨打客服电话？")), servicePhoneNumber(), 1);
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("确定")), 0,
                                     [] { OpenURLService::shared()->openURL(servicePhoneLink()); });
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("取消")), 1, {});
    } else {
        alert = std::make_shared<QNCompatibleAlert>(
            TZLocalizedString(QStringLiteral("您的设备不支持拨打电话")),
            Localization::format(TZLocalizedString(QStringLiteral("MainPage_CallServicePhoneManually%@")), servicePhoneNumber()), 1);
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("确定")), 0, {});
    }
    alert->showOnViewController(shared_from_this(), true);
}
