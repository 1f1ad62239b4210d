// The ventilation pad of the main screen: the purifier pad's twin with an auxiliary heater,
// three circulation modes and the fan level read as an air volume. Its locks hold a control
// for 8 s; switching the unit on ends the other locks at once. The locks, touch flags and blink
// flag are shared with the purifier pad; the high-speed effect is the pad's own.
#include "screens/RootInformationView.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"
#include "DeviceModule/VXProductsList.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

using namespace platform;

namespace {

// Same mask as on the purifier pad: 0x81 gives 1, and 0x80 alone gives 0.
int32_t filterState(uint8_t shown)
{
    return shown & 0x7F;
}

int64_t typeNumberOf(const VXAirVentilationerPtr& unit)
{
    // Returns 0 when there is no unit or no ID. The result keys the product list's per-type
    // high-speed level and air volumes.
    return unit && unit->DeviceID() ? unit->DeviceID()->typeNum() : 0;
}

} // namespace

void RootInformationView::UpdateControlPadofVentilation(const VXAirVentilationerPtr& ventilationer)
{
    // The unit is stored even while the view is not loaded, so deferred redraws and user actions
    // read the latest model.
    mVentilationer = ventilationer;
    if (!isViewLoaded())
        return;
    // The blank path turns the power view off and hides the filter lights. Unlike the purifier
    // pad, it touches no labels and no mask.
    if (!ventilationer || (ventilationer->DeviceState() != 0 && ventilationer->DeviceState() != 1)) {
        ControlVentilationPowerState(0);
        hideVentilationFilterLightErrorView();
        return;
    }
    m_VentilationPowerButton->setEnabled(true);
    // Each control follows the report only while its own lock is not holding.
    if (!mLockUIPowerButtonTimer->isLock())
        ControlVentilationPowerState(ventilationer->PowerState());
    if (!mLockUIChildLockTimer->isLock())
        updateVentilationLockViewforLockState(ventilationer->LockState());
    const bool running = ventilationer->DeviceState() == 1;
    // Mode follows the same rule as on the purifier pad: device state 1, no touch and neither the
    // mode lock nor the fan lock holding.
    if (running && !m_isFanSliderTouching && !m_isModeButtonTouching && !mLockUIModButtonTimer->isLock()
        && !mLockUIFanSliderExpTimer->isLock())
        updateVentilationWorkModeView(ventilationer->RunMode());
    if (running && !m_isFanSliderTouching && !mLockUIFanSliderExpTimer->isLock()) {
        // High speed uses the level the product list defines for this unit's type number. Other
        // modes cap the reported quantity at 100.
        const int64_t level = ventilationer->RunMode() == 2
                                  ? VXProductsList::sharedVXProductsList()->hightSpeedFanLevelDefineOfDevie(typeNumberOf(ventilationer))
                                  : std::min<int64_t>(ventilationer->LocalAirQuantity(), 100);
        // After a tap on mode 2 or 3, the fan display keeps what the tap drew while the mode lock
        // holds.
        const bool heldByModeTap = mLockUIModButtonTimer->isLock()
                                   && (mLastUserClickVentilationMod == 2 || mLastUserClickVentilationMod == 3);
        if (!heldByModeTap)
            updateVentilationFanSpeedSliderView(level);
    }
    // Circulation follows reports when running with no touch, and only its own lock holds it; the
    // mode and fan locks do not.
    if (running && !m_isFanSliderTouching && !m_isModeButtonTouching && !mLockUICirculationModButtonTimer->isLock())
        updateVentilationCirculationModeView(ventilationer->CirculationMod());
    // The heater depends only on its lock, so it also follows reports while the device state is 0.
    if (!mLockUIHeaterSwitcherButtonTimer->isLock())
        updateVentilationHeaterViewforHeaterState(ventilationer->HeaterState());
    // The filter lights are redrawn only when the model asks for filter notifications.
    if (ventilationer->ShowFilterNotification())
        updateFilterStateViewForVentilation(ventilationer);
}

void RootInformationView::ControlVentilationPowerState(int32_t power)
{
    // Power 1 enables the ring. Power 0 zeroes the fan and resets the lock, mode, circulation and
    // heater views, then disables the ring. Any other value only redraws the power button.
    updateVentilationPowerViewforPower(power);
    if (power == 1) {
        if (m_VentilationWindPowerCircularSlider)
            m_VentilationWindPowerCircularSlider->setEnabled(true);
    } else if (power == 0) {
        updateVentilationFanSpeedSliderView(0);
        updateVentilationLockViewforLockState(0);
        updateVentilationWorkModeView(-1);
        // 255 is outside the circulation range 0–2, so it clears the circulation highlight.
        updateVentilationCirculationModeView(255);
        updateVentilationHeaterViewforHeaterState(0);
        if (m_VentilationWindPowerCircularSlider)
            m_VentilationWindPowerCircularSlider->setEnabled(false);
    }
}

void RootInformationView::updateVentilationPowerViewforPower(int32_t power)
{
    later([power](RootInformationView* self) {
        self->setButtonImages(self->m_VentilationPowerButton,
                              power == 1 ? QStringLiteral("PowerButtonHL.png") : QStringLiteral("PowerButton.png"));
    });
}

void RootInformationView::updateVentilationLockViewforLockState(int32_t lock)
{
    later([lock](RootInformationView* self) {
        // The lock and the power state are read when the redraw runs; an unlocked image shows on
        // any unit that is off.
        const bool locked = lock == 1 && self->mVentilationer && self->mVentilationer->PowerState() == 1;
        self->setButtonImages(self->m_VentilationLockButton,
                              locked ? QStringLiteral("ChildLockButton.png") : QStringLiteral("ChildLockButtonUnlock.png"));
    });
}

void RootInformationView::updateVentilationHeaterViewforHeaterState(int32_t heater)
{
    later([heater](RootInformationView* self) {
        // The open-heater image shows only when the heater is 1 and the unit is on at redraw time.
        const bool on = heater == 1 && self->mVentilationer && self->mVentilationer->PowerState() == 1;
        self->setButtonImages(self->m_VentilationHeaterButton,
                              on ? QStringLiteral("HeaterSwitchButtonOpen.png") : QStringLiteral("HeaterSwitchButtonClose.png"));
    });
}

void RootInformationView::updateVentilationWorkModeView(int32_t mode)
{
    const uint32_t asUnsigned = static_cast<uint32_t>(mode);
    const bool powered = mVentilationer && mVentilationer->PowerState() == 1;
    // Unlike the purifier pad, a unit that does not report power 1 also takes the blank path, and
    // the sleep image fades out here instead of hiding at once.
    if ((asUnsigned >= 4 && mode != 101) || !powered) {
        SetVentilationWorkModeTableColorSelect(-1);
        updateVentilationFanSpeedSliderView(0);
        removeVentilationHighSpeedFireView();
        if (m_VentilationAutoSleepModeImage && !m_VentilationAutoSleepModeImage->isHidden())
            fadeOutAutoSleepImage(m_VentilationAutoSleepModeImage);
        return;
    }
    // Mode 101 fades the sleep image in if it was hidden, then counts as mode 0.
    if (mode == 101) {
        if (m_VentilationAutoSleepModeImage->isHidden()) {
            m_VentilationAutoSleepModeImage->setAlpha(0);
            m_VentilationAutoSleepModeImage->setHidden(false);
            later([](RootInformationView* self) {
                QPointer<UIImageView> image = self->m_VentilationAutoSleepModeImage;
                UIView::animateWithDuration(kAutoSleepFadeSeconds, [image] {
                    if (image)
                        image->setAlpha(1);
                });
            });
        }
        mode = 0;
    } else if (!m_VentilationAutoSleepModeImage->isHidden()) {
        fadeOutAutoSleepImage(m_VentilationAutoSleepModeImage);
    }
    SetVentilationWorkModeTableColorSelect(mode);
    // Mode 2 shows the per-type high-speed level. Any other mode only pulls a reported quantity
    // above 100 down to 100.
    if (mode == 2)
        updateVentilationFanSpeedSliderView(VXProductsList::sharedVXProductsList()->hightSpeedFanLevelDefineOfDevie(typeNumberOf(mVentilationer)));
    else if (mVentilationer && mVentilationer->LocalAirQuantity() > 100)
        updateVentilationFanSpeedSliderView(100);
    // This is the mode that OnVentilationWorkModeBtnClicked compares taps with and that the report
    // path checks for the hold.
    mLastUserClickVentilationMod = static_cast<int8_t>(mode);
}

void RootInformationView::SetVentilationWorkModeTableColorSelect(int64_t mode)
{
    later([mode](RootInformationView* self) {
        const bool powered = self->mVentilationer && self->mVentilationer->PowerState() == 1;
        self->highlightButtons({self->m_VentilationControlPadTableButtons.begin(), self->m_VentilationControlPadTableButtons.end()},
                               mode, powered);
    });
}

void RootInformationView::updateVentilationCirculationModeView(int32_t mode)
{
    // The unsigned cast lets only 0, 1 and 2 through. Any other value, such as -1 or 255, clears
    // the highlight and leaves mLastUserClickVentilationCirculMod unchanged.
    if (static_cast<uint32_t>(mode) >= 3) {
        SetVentilationCirculationModeTableColorSelect(-1);
        return;
    }
    SetVentilationCirculationModeTableColorSelect(mode);
    mLastUserClickVentilationCirculMod = static_cast<uint8_t>(mode);
}

void RootInformationView::SetVentilationCirculationModeTableColorSelect(int64_t mode)
{
    // Power is read when the redraw runs, as for the work-mode buttons.
    later([mode](RootInformationView* self) {
        const bool powered = self->mVentilationer && self->mVentilationer->PowerState() == 1;
        self->highlightButtons({self->m_VentilationCirculModButtons.begin(), self->m_VentilationCirculModButtons.end()}, mode,
                               powered);
    });
}

void RootInformationView::updateVentilationFanSpeedSliderView(int64_t level)
{
    // A missing or off unit forces the level to 0, so a late report or drag cannot show a level on
    // an off unit.
    if (!mVentilationer || mVentilationer->PowerState() == 0)
        level = 0;
    // Every level above 100 is high speed here.
    if (static_cast<uint64_t>(level) > 100) {
        // Unlike the purifier pad, any level above 100 fills the ring and adds the fire view after
        // kFireDelaySeconds, not just one constant.
        if (m_VentilationWindPowerCircularSlider)
            m_VentilationWindPowerCircularSlider->setCurrentValue(100);
        later([level](RootInformationView* self) {
            self->ventilationFanlevelValue(level);
            self->afterSeconds(kFireDelaySeconds, [](RootInformationView* s) { s->addVentilationHighSpeedFireView(); });
        });
    } else {
        if (m_VentilationWindPowerCircularSlider)
            m_VentilationWindPowerCircularSlider->setCurrentValue(static_cast<float>(level));
        later([level](RootInformationView* self) {
            self->ventilationFanlevelValue(level);
            self->afterSeconds(kFireDelaySeconds, [](RootInformationView* s) { s->removeVentilationHighSpeedFireView(); });
        });
    }
}

void RootInformationView::ventilationFanlevelValue(int64_t level)
{
    // The level is shown as a percentage. Above 100, the volume is the type's high-speed volume;
    // otherwise it is level × the type's maximum volume / 100 with integer division, so 45 × 350 /
    // 100 gives 157.
    m_VentilationFanLevelLabel->setText(Localization::format(QStringLiteral("%d%%"), level));
    const int64_t type = typeNumberOf(mVentilationer);
    const auto products = VXProductsList::sharedVXProductsList();
    const int64_t volume = level > 100 ? products->hightSpeedAirVolumeDefineOfDevie(type)
                                       : level * products->maxSpeedAirVolumeDefineOfDevie(type) / 100;
    m_VentilationAirVolumeLabel->setText(Localization::format(QStringLiteral("%d"), volume));
}

void RootInformationView::addVentilationHighSpeedFireView()
{
    addFireView(m_ventilationFireview, m_VentilationCircleSliderContentView, m_VentilationWindPowerCircularSlider);
}

void RootInformationView::removeVentilationHighSpeedFireView()
{
    removeFireView(m_ventilationFireview);
}

void RootInformationView::CreateVentilationCircleWindPowerSlider()
{
    // The ring is built only once its content view has a width; an earlier call does nothing.
    if (!m_VentilationCircleSliderContentView || m_VentilationCircleSliderContentView->bounds().width() <= 0)
        return;
    // A rebuild removes the old ring first so rings do not stack.
    if (m_VentilationWindPowerCircularSlider)
        m_VentilationWindPowerCircularSlider->removeFromSuperview();
    // The four handlers capture this as a raw pointer and forward the ring's events to the
    // ventilation handlers.
    m_VentilationWindPowerCircularSlider = makeRing(
        m_VentilationCircleSliderContentView, [this](UIControl* s) { VentilationWindPowerSlideTouchDown(s); },
        [this](UIControl* s) { VentilationWindPowerSlideChanged(s); }, [this](UIControl* s) { VentilationWindPowerSlideTouchUp(s); },
        [this](UIControl* s) { VentilationWindPowerSlideTouchCancel(s); });
    // The caption switch's button lies over the ring's middle.
    if (m_FanLevelAndAirVolumeSwitchButton)
        m_VentilationcontrolPadFanPad->bringSubviewToFront(m_FanLevelAndAirVolumeSwitchButton);
}

// ---- user actions ---------------------------------------------------------------------------------

void RootInformationView::onVentilationPowerBtnClicked(UIControl*)
{
    // A device state of -1 ignores the tap.
    if (mVentilationer && mVentilationer->DeviceState() != -1)
        toggleVentilationSwitcherPowerOn();
}

void RootInformationView::toggleVentilationSwitcherPowerOn()
{
    if (!mVentilationer || mVentilationer->DeviceState() == -1)
        return;
    // Any nonzero power state counts as on and is switched off.
    if (mVentilationer->PowerState() != 0) {
        ControlVentilationPowerState(0);
        mVentilationer->UserSetDevicePowerSwitch(0);
        // If the off command is refused, all six locks are cancelled so the redraw from the model
        // is not held back.
        if (!padCommandWentOut(mVentilationer.get(),
                               {mLockUIPowerButtonTimer, mLockUIModButtonTimer, mLockUIFanSliderExpTimer, mLockUIChildLockTimer,
                                mLockUICirculationModButtonTimer, mLockUIHeaterSwitcherButtonTimer}))
            return;
        // Once the off command goes out, the five controls other than power are held without a
        // refresh; the single refresh comes from the power lock.
        for (const auto& lock : {mLockUIModButtonTimer, mLockUIFanSliderExpTimer, mLockUIChildLockTimer,
                                 mLockUICirculationModButtonTimer, mLockUIHeaterSwitcherButtonTimer})
            lockControl(lock, kVentilationPadLockSeconds, false);
    } else {
        mVentilationer->UserSetDevicePowerSwitch(1);
        ControlVentilationPowerState(1);
        // Switch-on shows mode 0, but updateVentilationWorkModeView clears it instead if the model
        // does not yet report power 1.
        updateVentilationWorkModeView(0);
        // A unit that did not hear of it has not come on: the redraw shows it off whatever
        // the other locks hold, and they go on as they were.
        if (!padCommandWentOut(mVentilationer.get(), {mLockUIPowerButtonTimer}))
            return;
        // A unit that has just come on shows what it reports: the other locks end now (each
        // runs the refresh it was last started with).
        for (const auto& lock : {mLockUIModButtonTimer, mLockUIFanSliderExpTimer, mLockUIChildLockTimer,
                                 mLockUICirculationModButtonTimer, mLockUIHeaterSwitcherButtonTimer})
            if (lock)
                lock->stopTimer();
    }
    // The power lock is started with a refresh for kVentilationPadLockSeconds on both branches.
    lockControl(mLockUIPowerButtonTimer, kVentilationPadLockSeconds, true);
}

void RootInformationView::OnVentilationLockButtonClicked(UIControl*)
{
    // The lock can only be toggled while the unit reports power 1.
    if (mVentilationer && mVentilationer->PowerState() == 1)
        toggleSwitcherVentilationLock();
}

void RootInformationView::toggleSwitcherVentilationLock()
{
    if (!mVentilationer || mVentilationer->DeviceState() == -1)
        return;
    // Any nonzero lock state toggles to 0, and 0 toggles to 1.
    const int8_t locked = mVentilationer->LockState() ? 0 : 1;
    // The image is drawn before the command goes out; a refused command cancels the lock and
    // redraws from the model.
    updateVentilationLockViewforLockState(locked);
    mVentilationer->UserSetDeviceChildLock(locked);
    if (!padCommandWentOut(mVentilationer.get(), {mLockUIChildLockTimer}))
        return;
    lockControl(mLockUIChildLockTimer, kVentilationPadLockSeconds, true);
}

void RootInformationView::OnHeaterSwitchButtonClicked(UIControl*)
{
    // The heater can only be switched while the unit reports power 1.
    if (mVentilationer && mVentilationer->PowerState() == 1)
        toggleVentilationSwitcherHeater();
}

void RootInformationView::toggleVentilationSwitcherHeater()
{
    if (!mVentilationer || mVentilationer->DeviceState() == -1)
        return;
    // Any nonzero heater state toggles to 0, and 0 toggles to 1.
    const int8_t heater = mVentilationer->HeaterState() ? 0 : 1;
    // As with the lock, the image comes first, and a refused command cancels the heater lock and
    // redraws.
    updateVentilationHeaterViewforHeaterState(heater);
    mVentilationer->UserSetDeviceHeaterSwitch(heater);
    if (!padCommandWentOut(mVentilationer.get(), {mLockUIHeaterSwitcherButtonTimer}))
        return;
    lockControl(mLockUIHeaterSwitcherButtonTimer, kVentilationPadLockSeconds, true);
}

void RootInformationView::OnVentilationControlPadBtnTouchDown(UIControl* sender)
{
    if (mVentilationer && mVentilationer->PowerState() == 1) {
        // Touch-down highlights the pressed mode and sets the shared touch flag, which holds back
        // both mode and circulation reports.
        SetVentilationWorkModeTableColorSelect(sender->tag());
        m_isModeButtonTouching = true;
    }
}

void RootInformationView::OnVentilationWorkModeBtnClicked(UIControl* sender)
{
    if (mVentilationer && mVentilationer->PowerState() == 1) {
        const auto mode = static_cast<int8_t>(sender->tag());
        // A tap on the mode already shown sends nothing.
        if (mode != mLastUserClickVentilationMod) {
            const int8_t shownBefore = mLastUserClickVentilationMod;
            updateVentilationWorkModeView(mode);
            mVentilationer->UserSetDeviceWorkMod(mode);
            // The fan lock is passed too because the mode redraw may have moved the fan display.
            if (padCommandWentOut(mVentilationer.get(), {mLockUIModButtonTimer, mLockUIFanSliderExpTimer})) {
                lockControl(mLockUIModButtonTimer, kVentilationPadLockSeconds, true);
                mLastUserClickVentilationMod = mode;
            } else {
                mLastUserClickVentilationMod = shownBefore; // as on the purifier pad
            }
        }
    }
    m_isModeButtonTouching = false;
}

void RootInformationView::OnVentilationControlPadBtnTouchoutside(UIControl*)
{
    // Releasing outside the button puts the highlight back on the unit's reported run mode.
    if (mVentilationer && mVentilationer->PowerState() == 1)
        SetVentilationWorkModeTableColorSelect(mVentilationer->RunMode());
    m_isModeButtonTouching = false;
}

void RootInformationView::OnVentilationCirculationBtnTouchDown(UIControl* sender)
{
    // Touch-down highlights the pressed circulation button. No touch flag is set here, unlike the
    // mode buttons.
    if (mVentilationer && mVentilationer->PowerState() == 1)
        SetVentilationCirculationModeTableColorSelect(sender->tag());
}

void RootInformationView::OnVentilationCirculationBtnClicked(UIControl* sender)
{
    if (!mVentilationer || mVentilationer->PowerState() != 1)
        return;
    const auto mode = static_cast<int32_t>(sender->tag());
    // The int tag is compared with the stored uint8_t, so a tag that the stored value cannot hold
    // always counts as a change.
    if (mode != mLastUserClickVentilationCirculMod) {
        const uint8_t shownBefore = mLastUserClickVentilationCirculMod;
        // A tag outside 0–2 clears the highlight, but its low byte is still sent on the next line.
        updateVentilationCirculationModeView(mode);
        mVentilationer->UserSetDeviceCirculationMod(static_cast<uint8_t>(mode & 0xFF));
        if (!padCommandWentOut(mVentilationer.get(), {mLockUICirculationModButtonTimer})) {
            mLastUserClickVentilationCirculMod = shownBefore;
            return;
        }
        // The lock starts with a refresh, and only then is the new mode stored for later
        // comparisons.
        lockControl(mLockUICirculationModButtonTimer, kVentilationPadLockSeconds, true);
        mLastUserClickVentilationCirculMod = static_cast<uint8_t>(mode);
    }
}

void RootInformationView::OnVentilationCirculationBtnTouchOutside(UIControl*)
{
    // Releasing outside puts the highlight back on the unit's reported circulation mode.
    if (mVentilationer && mVentilationer->PowerState() == 1)
        SetVentilationCirculationModeTableColorSelect(mVentilationer->CirculationMod());
}

void RootInformationView::VentilationWindPowerSlideTouchDown(UIControl*)
{
    // While this flag is set, reports move neither the ring, the mode nor the circulation
    // highlight.
    m_isFanSliderTouching = true;
}

void RootInformationView::VentilationWindPowerSlideChanged(UIControl*)
{
    if (!m_VentilationWindPowerCircularSlider)
        return;
    // The float value is truncated, so 57.8 gives 57.
    const auto level = static_cast<int32_t>(m_VentilationWindPowerCircularSlider->currentValue());
    if (mVentilationer && mVentilationer->PowerState() == 1 && level != mVentilationer->LocalAirQuantity()) {
        // Any level that differs from the model's quantity shows manual mode 3 and the new level;
        // nothing is sent until touch-up.
        updateVentilationWorkModeView(3);
        updateVentilationFanSpeedSliderView(level);
    }
}

void RootInformationView::VentilationWindPowerSlideTouchUp(UIControl*)
{
    // The condition is true when there is no unit or its power is 1, so a drag on an off unit
    // sends nothing but still ends below.
    if (!(mVentilationer && mVentilationer->PowerState() != 1) && m_VentilationWindPowerCircularSlider) {
        const auto level = static_cast<int32_t>(m_VentilationWindPowerCircularSlider->currentValue());
        if (mVentilationer && level != mVentilationer->LocalAirQuantity()) {
            mVentilationer->UserSetDeviceFanSpeed(static_cast<uint32_t>(level));
            if (padCommandWentOut(mVentilationer.get(), {mLockUIModButtonTimer, mLockUIFanSliderExpTimer})) {
                // Both locks last the same time, and only the fan lock refreshes at its end.
                lockControl(mLockUIModButtonTimer, kVentilationPadLockSeconds, false);
                lockControl(mLockUIFanSliderExpTimer, kVentilationPadLockSeconds, true);
            }
        }
    }
    m_isFanSliderTouching = false;
}

void RootInformationView::VentilationWindPowerSlideTouchCancel(UIControl*)
{
    // A cancelled drag sends nothing and only clears the touch flag.
    m_isFanSliderTouching = false;
}

void RootInformationView::OnVentilationSettingViewClicked(UIControl*)
{
    const auto delegate = viewDelegate();
    // Both a delegate and a unit are needed to push the settings screen.
    if (delegate && mVentilationer)
        delegate->PushSettingViewFrontForVentilationDevice(mVentilationer);
}

// ---- filter lights and alerts --------------------------------------------------------------------

void RootInformationView::updateFilterStateViewForVentilation(const VXAirVentilationerPtr& ventilationer)
{
    // Unlike the purifier pad, the serious-error mask is not hidden first.
    if (!ventilationer)
        return;
    const int32_t s1 = filterState(ventilationer->Filter1ShowState());
    const int32_t s2 = filterState(ventilationer->Filter2ShowState());
    const int32_t s3 = filterState(ventilationer->Filter3ShowState());
    // Any nonzero state shows the light view; when all three are zero, it is hidden.
    if (s1 || s2 || s3)
        showVentFilterLightErrorViewWithFilter1State(s1, s2, s3);
    else
        hideVentilationFilterLightErrorView();
}

void RootInformationView::showVentFilterLightErrorViewWithFilter1State(int32_t filter1, int32_t filter2, int32_t filter3)
{
    // Lights 0–2 follow the filters; light 3 stays visible as the blink's reference.
    m_VentFilterLightImages[0]->setHidden(filter1 == 0);
    m_VentFilterLightImages[1]->setHidden(filter2 == 0);
    m_VentFilterLightImages[2]->setHidden(filter3 == 0);
    startFilterBlink(m_VentFilterLightImages);
    m_VentFilterLightErrorView->setHidden(false);
}

void RootInformationView::hideVentilationFilterLightErrorView()
{
    // Without the error view nothing happens, and the blink is not stopped either.
    if (!m_VentFilterLightErrorView)
        return;
    m_VentFilterLightErrorView->setHidden(true);
    stopFilterBlink(m_VentFilterLightImages);
}

void RootInformationView::OnVentilationFilterLightErrorButtonClicked(UIControl*)
{
    if (!mVentilationer)
        return;
    // Passing true routes every alert in the chain to showVentFilterErrorAlert.
    chainFilterAlerts(filterState(mVentilationer->Filter1ShowState()), filterState(mVentilationer->Filter2ShowState()),
                      filterState(mVentilationer->Filter3ShowState()), true);
}

void RootInformationView::showVentFilterErrorAlert(int32_t filter, int32_t state, std::function<void()> completion)
{
    const NSAttributedString message = filterAlertMessage(filter, state);
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("滤网提示")), message.string(), 1);
    alert->setAttributedStringForAlertMessage(message);
    QPointer<RootInformationView> self(this);
    const auto then = [completion] {
        if (completion)
            completion();
    };
    // Only state 2 gets a confirm button, and there is no shop button; other states offer only the
    // phone and cancel buttons.
    if (state == 2) {
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("我已更换")), 2, [self, filter, then] {
            if (self && self->mVentilationer) {
                self->mVentilationer->UserSetFilterStateToHadBeingReplaceForce(filter);
                self->updateFilterStateViewForVentilation(self->mVentilationer);
            }
            then();
        });
    }
    // The phone button appears only when the tel link can be opened.
    if (canCallServerPhone()) {
        alert->addDefaultButtonTitle(TZLocalizedString(QStringLiteral("联系客服400电话")), 4, [self] {
            if (self)
                self->CallVextoraServerPhone();
        });
    }
    // Cancel runs then, so the chain goes on to the next filter.
    alert->addCancelButtonTitle(TZLocalizedString(QStringLiteral("我知道了")), then);
    alert->showOnViewController(shared_from_this(), true);
}
