// The lower area of the main screen: the device pads slide over the weather pad while a device
// page is on screen, the empty-state view covers it while nothing is followed, the weather
// tables are filled and a picked day is highlighted, the detector pad shows its detector, the
// ventilation pad switches between fan level and air volume, and pressed highlights are
// cleared after a drawer gesture.
#include "screens/RootInformationView.h"

#include "core/VextoraSystem.h"

#include "platform/ui/UIColor.h"

using namespace platform;

// Moves the pad between the weather view's bounds and a rectangle of the same size just above
// them, fading it out on the way up and in on the way down. hiddenFlag makes a repeated request in
// the same direction do nothing. For example, bounds (0, 0, 320, 120) give an "above" rectangle of
// (0, -120, 320, 120).
void RootInformationView::slidePad(UIView* pad, bool hide, bool& hiddenFlag)
{
    if (!pad || !m_CityWeatherView)
        return;
    const QRectF r = m_CityWeatherView->bounds();
    const QRectF above(r.x(), r.y() - r.height(), r.width(), r.height());
    // Raised first, so the pad covers the weather contents in both directions of the slide.
    m_CityWeatherView->bringSubviewToFront(pad);
    // The animation block may run after the pad is gone; the guarded pointer makes it skip the pad
    // instead of touching it.
    QPointer<UIView> target(pad);
    if (hide && !hiddenFlag) {
        // The start frame and alpha are set before animating, so the slide always begins from the
        // resting position even if an earlier slide was cut short.
        pad->setFrame(r);
        pad->setAlpha(1);
        UIView::animateWithDuration(kPadSlideOutSeconds, [target, above] {
            if (target) {
                target->setFrame(above);
                target->setAlpha(0);
            }
        });
        // The flag changes at once, not when the animation ends, so a call during the slide
        // reverses it instead of repeating it.
        hiddenFlag = true;
    } else if (!hide && hiddenFlag) {
        pad->setFrame(above);
        pad->setAlpha(0);
        UIView::animateWithDuration(kPadSlideInSeconds, [target, r] {
            if (target) {
                target->setFrame(r);
                target->setAlpha(1);
            }
        });
        hiddenFlag = false;
    }
}

void RootInformationView::DeviceControlPadViewHide(bool hide)
{
    // Each pad is paired with its own hidden flag; the slide itself is handed to later with the
    // view passed in.
    later([hide](RootInformationView* self) { self->slidePad(self->m_PurifierControlView, hide, self->m_isCleanerControlPadHide); });
}

void RootInformationView::VentilationControlPadViewHide(bool hide)
{
    later([hide](RootInformationView* self) {
        self->slidePad(self->m_VentilationControlView, hide, self->m_isVentilationControlPadHide);
    });
}

void RootInformationView::DetectorInfoPadViewHide(bool hide)
{
    later([hide](RootInformationView* self) { self->slidePad(self->m_DetectorInfoView, hide, self->m_isDetectorInfoPadHide); });
}

// Keeps the no-device view above or below the weather view by swapping just these two entries in
// the parent's subview order. Both must be direct subviews, or nothing happens. For example, a =
// 2, b = 5 and front = true swap them, so the no-device view moves to 5, over the weather.
void RootInformationView::bringNodeviceViewFront(bool front)
{
    if (!m_NotifyForNoDeviceView || !m_CityWeatherView)
        return;
    const QList<UIView*> subviews = view()->subviews();
    const int a = subviews.indexOf(m_NotifyForNoDeviceView.data());
    const int b = subviews.indexOf(m_CityWeatherView.data());
    if (a < 0 || b < 0)
        return;
    // Swaps only when the current order differs from the requested one; calling it twice with the
    // same argument leaves the order alone.
    if ((a < b && front) || (a > b && !front))
        view()->exchangeSubviewAtIndex(a, b);
}

void RootInformationView::UpdateWeatherPadofCity(const CityInfoPtr& city)
{
    if (!city)
        return;
    later([city](RootInformationView* self) {
        const WeatherParametersPtr& weather = city->Weather();
        // Without weather data every table is cleared, including table 0.
        if (weather && weather->haveWeatherData()) {
            const QList<WeatherForecastParamPtr>& days = weather->forecastArray();
            // A city with fewer days leaves the other tables empty, not showing an earlier city's.
            for (int i = 0; i < 5; ++i)
                self->setTableWeatherForecast(i + 1, i < days.size() ? days.at(i) : nullptr);
            // DaySelectIndex 0 or 1 shows the city's current weather in table 0; 2 and up pick
            // forecast entry DaySelectIndex - 1. For example, 3 shows days.at(2), the third
            // forecast day.
            if (static_cast<uint64_t>(self->DaySelectIndex) >= 2) {
                const int64_t day = self->DaySelectIndex - 1;
                // A chosen day past the end of the forecast, or a null entry, clears table 0
                // instead of keeping the previous day.
                self->setTable0Weather(day < days.size() && days.at(day) ? WeatherTableRecord(days.at(day))
                                                                         : WeatherTableRecord(std::monostate{}));
            } else {
                self->setTable0Weather(weather);
            }
        } else {
            for (int table = 1; table <= 5; ++table)
                self->setTableWeatherForecast(table, nullptr);
            self->setTable0Weather(std::monostate{});
        }
        // After a refill any pressed highlight is cleared, with -1 as the no-selection value used
        // throughout this file.
        self->SetWeatherTableColorSelect(-1);
    });
}

void RootInformationView::SetWeatherTableColorSelect(int64_t tag)
{
    later([tag](RootInformationView* self) {
        // Today's button and the forecast buttons are handled as one list; null pointers are
        // skipped.
        QList<QPointer<UIButton>> buttons{self->m_WeatherToday_ClickBtn};
        for (const auto& button : self->m_WeatherTableClickBtns)
            buttons << button;
        for (const auto& button : buttons)
            if (button)
                button->setBackgroundColor(tag != 0 && button->tag() == tag ? selectedButtonColour() : UIColor::clearColor());
    });
}

void RootInformationView::OnWeatherTableBtnTouchDown(UIControl* sender)
{
    // Touch-down only highlights the pressed button; the day changes on click.
    SetWeatherTableColorSelect(sender->tag());
}

void RootInformationView::OnWeatherTableBtnTouchoutside(UIControl*)
{
    SetWeatherTableColorSelect(-1);
}

void RootInformationView::OnWeatherTableBtnClicked(UIControl* sender)
{
    // The button's tag doubles as the day index that UpdateWeatherPadofCity reads.
    DaySelectIndex = sender->tag();
    RefreshView();
}

void RootInformationView::UpdateInfoPadofDetector(const VXDustDetectorPtr& detector)
{
    if (!isViewLoaded())
        return;
    if (detector) {
        m_DetectorNameLabel->setText(detector->detectorName());
        m_DetectorManufactNameLabel->setText(detector->manufacturerName());
        // Any non-zero work state counts as connected; a null detector shows as disconnected.
        setIsDetectorConnect(detector->workState() != 0);
    } else {
        setIsDetectorConnect(false);
    }
}

void RootInformationView::setIsDetectorConnect(bool connected)
{
    // The flag is stored even when the button does not exist yet.
    mIsDetectorConnect = connected;
    if (!m_DetectorConnectButton)
        return;
    const UIImage on = UIImage::imageNamed(QStringLiteral("DetectorConnected.png"));
    const UIImage off = UIImage::imageNamed(QStringLiteral("DetectorDisconnected.png"));
    m_DetectorConnectButton->setImage(connected ? on : off, UIControlStateNormal);
    // The highlighted image is the opposite state, so a press shows what the tap will switch to.
    m_DetectorConnectButton->setImage(connected ? off : on, UIControlStateHighlighted);
}

void RootInformationView::showVentilationFanLevelValueInformation()
{
    if (!isViewLoaded())
        return;
    m_VentilationFanLevelLabel->setHidden(false);
    m_VentilationWindSpeedUILable->setText(TZLocalizedString(QStringLiteral("风速")));
    m_VentilationAirVolumeLabel->setHidden(true);
    m_VentilationAirVolumeUnitLabel->setHidden(true);
}

void RootInformationView::showVentilationAirVolumeValueInformation()
{
    // The air volume is only meaningful once the unit has told its volume limits.
    if (!isViewLoaded() || !mVentilationer || mVentilationer->MaxVentilationAirVolume() == VXAirVentilationer::VolumeNotReported
        || mVentilationer->HighSpeedVentilationAirVolume() == VXAirVentilationer::VolumeNotReported)
        return;
    m_VentilationAirVolumeLabel->setHidden(false);
    m_VentilationAirVolumeUnitLabel->setHidden(false);
    m_VentilationWindSpeedUILable->setText(TZLocalizedString(QStringLiteral("风量")));
    m_VentilationFanLevelLabel->setHidden(true);
}

void RootInformationView::OnFanLevelAndAirVolumeSwitchButtonClicked(UIControl*)
{
    // Toggles according to which label is visible. If the air volume limits are not reported, the
    // air-volume call returns unchanged, so the fan level stays on screen.
    if (m_VentilationFanLevelLabel->isHidden())
        showVentilationFanLevelValueInformation();
    else
        showVentilationAirVolumeValueInformation();
}

void RootInformationView::ResetBtnViewClickedState()
{
    // Clears the weather highlight and puts each mode table back on the device's current run mode,
    // so no pressed state outlives a drawer gesture.
    SetWeatherTableColorSelect(-1);
    if (mCleaner)
        SetDeviceWorkModeTableColorSelect(mCleaner->RunMode());
    if (mVentilationer)
        SetVentilationWorkModeTableColorSelect(mVentilationer->RunMode());
    m_isModeButtonTouching = false;
}
