/*
 * Runs the watch page of one purifier. The constructor builds the layout; awakening turns the
 * context's VXDevID into the device model that every later draw reads, and activation registers
 * the page for model events on the main queue, which deactivation undoes. A draw goes through
 * updateView to the air and place lines, then to the control pad. Several widget changes are
 * queued on the main queue and only reach a page that is still alive. A switch, button or slider
 * change redraws at once, sends the command through the model, then starts lock timers ("holds").
 * While a hold runs, the matching part of the pad ignores the model's reports; a completion
 * attached to a hold redraws the pad and asks the purifier for fresh data.
 */
#include "watch/DeviceInfoViewController.h"

#include "watch/AppViewController.h"
#include "watch/WatchPageStyle.h"
#include "watch/extenGlobalDefine.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/watchkit/WKAttributedString.h"
#include "platform/watchkit/WKInterfaceGroup.h"

#include <algorithm>

namespace watch {

using namespace platform;

namespace {

// Used both for keys named after the page and for the band texts in kBands, which act as keys too.
QString localized(const char* key)
{
    return extenGlobalDefine::TZLocalizedString(QString::fromUtf8(key));
}

// The color_aqi_level constants are hex RGB text, turned into a colour here.
QColor hex(const char* text)
{
    return extenGlobalDefine::colorFromHexRGB(QString::fromLatin1(text));
}

// One row of the band table: the image name, the colour as hex RGB text and the text as a
// localisation key.
struct Band {
    float low;  // above (or, for the first band, at) this value
    float high; // up to and including this value
    const char* picture;
    const char* color;
    const char* text;
};

// The indoor AQI bands, tested in order; the first includes its lower end.
const Band kBands[] = {
    {0, 30, "SunnyDolls_excellent", color_aqi_level_0, "青禾·蓝"},
    {30, 50, "SunnyDolls_excellent", color_aqi_level_1, "优"},
    {50, 100, "SunnyDolls_good", color_aqi_level_2, "良"},
    {100, 150, "SunnyDolls_slight", color_aqi_level_3, "轻度污染"},
    {150, 200, "SunnyDolls_middlelevel", color_aqi_level_4, "中度污染"},
    {200, 300, "SunnyDolls_bad", color_aqi_level_5, "重度污染"},
};

// Traced: 0 and 30 give the first band, 30.5 and 50 the second, 300 the last; 300.5, any negative
// value and NaN match nothing and give null, which the caller handles.
const Band* bandFor(float aqi)
{
    // Tested apart because the loop's strict lower bound would leave out 0.
    if (aqi >= 0 && aqi <= kBands[0].high)
        return &kBands[0];
    for (const Band& band : kBands)
        if (aqi > band.low && aqi <= band.high)
            return &band;
    return nullptr;
}

// Text for the awake log: the device ID when the context holds a VXDevID, "(none)" for a null
// context, otherwise the type name held in the variant.
QString logId(const QVariant& context)
{
    if (const auto device = WKInterfaceController::contextObject<VXDevID>(context))
        return device->devID();
    return context.isNull() ? QStringLiteral("(none)") : QString::fromLatin1(context.typeName());
}

} // namespace

DeviceInfoViewController::DeviceInfoViewController()
{
    // Built here, before awakeWithContext, because LocalizedText writes into these labels and
    // switches.
    setupLayout();
}

DeviceInfoViewController::~DeviceInfoViewController() = default;

void DeviceInfoViewController::setupLayout()
{
    // Objects are added top to bottom in the order they appear on screen.
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{2, 3, 6, 3});
    // The readings (name down to temperature and humidity) fill the first screen and end
    // above the page dots, which cover the screen's foot when the watch shows several pages.
    content->setSpacing(3);

    m_DeviceNameLabel = content->addObject(WatchPageStyle::value(WatchPageStyle::nameFont()));

    // The indoor air: band picture beside the value and its band.
    const auto [aqiPicture, airText] = WatchPageStyle::pictureRow(content, 46);
    m_AQIImage = aqiPicture;
    m_AQIValueTitle = airText->addObject(WatchPageStyle::caption());
    m_AQIValueLabel = airText->addObject(WatchPageStyle::value(WatchPageStyle::bigValueFont()));
    auto* band = content->addObject(WatchPageStyle::row(4));
    m_AQIDescriptTitle = band->addObject(WatchPageStyle::caption());
    m_AQIDescriptionLabel = band->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(band);

    // Holds the running-state line, so it is set to wrap over as many lines as it needs and to
    // take the whole width.
    m_DeviceRunningStateLabel = content->addObject(WatchPageStyle::value(WatchPageStyle::captionFont()));
    m_DeviceRunningStateLabel->setNumberOfLines(0);
    m_DeviceRunningStateLabel->setRelativeWidth(1.0);

    // The place row: the city's name, then its AQI in brackets.
    auto* location = content->addObject(WatchPageStyle::row(4));
    m_LocationCityTitle = location->addObject(WatchPageStyle::caption());
    m_DeviceLocationLabel = location->addObject(WatchPageStyle::value());
    m_DeviceLocationAQILabel = location->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(location);

    auto* climate = content->addObject(WatchPageStyle::row(4));
    m_TemputerTitle = climate->addObject(WatchPageStyle::caption());
    m_DeviceTemperatureLabel = climate->addObject(WatchPageStyle::value());
    m_HumidifyTitle = climate->addObject(WatchPageStyle::caption());
    m_DeviceHumidifyLabel = climate->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(climate);

    m_Control_PowerSwitch = content->addObject(new WKInterfaceSwitch());
    m_Control_PowerSwitch->setAction([this](bool on) { OnPowerSwitcherChanged(on); });
    m_Control_ChildlockSwitch = content->addObject(new WKInterfaceSwitch());
    m_Control_ChildlockSwitch->setAction([this](bool on) { OnChildSwitcherChanged(on); });

    // Half width each, so two buttons share a row.
    auto modeButton = [](WKInterfaceGroup* row) {
        auto* button = row->addObject(new WKInterfaceButton());
        button->setRelativeWidth(0.5);
        button->setFont(WatchPageStyle::valueFont());
        return button;
    };
    // Buttons in order auto, sleep, high speed, manual: modes 0 to 3, the same order
    // SetDeviceWorkModeTableColorSelect uses to pick the highlighted one.
    auto* modes1 = content->addObject(WatchPageStyle::row(3));
    m_Control_AutoModeButton = modeButton(modes1);
    m_Control_SleepModeButton = modeButton(modes1);
    auto* modes2 = content->addObject(WatchPageStyle::row(3));
    m_Control_HighspeedModeButton = modeButton(modes2);
    m_Control_manualModeButton = modeButton(modes2);
    m_Control_AutoModeButton->setAction([this] { OnAutoModeButtonClicked(); });
    m_Control_SleepModeButton->setAction([this] { OnSleepModeButtonClicked(); });
    m_Control_HighspeedModeButton->setAction([this] { OnHighspeedModeButtonClicked(); });
    m_Control_manualModeButton->setAction([this] { OnManualModeButtonClicked(); });

    auto* fan = content->addObject(WatchPageStyle::row(4));
    m_WindspeedTitle = fan->addObject(WatchPageStyle::caption());
    m_Control_WindValueLabel = fan->addObject(WatchPageStyle::value());
    WatchPageStyle::centreVertically(fan);
    // Fan speed in percent, 0 to 100, moved in ten steps.
    m_Control_WindSlider = content->addObject(new WKInterfaceSlider());
    m_Control_WindSlider->setMinimum(0);
    m_Control_WindSlider->setMaximum(100);
    m_Control_WindSlider->setNumberOfSteps(10);
    m_Control_WindSlider->setAction([this](float value) { WindspeedSliderChanged(value); });
}

// ---- life cycle --------------------------------------------------------------------------

void DeviceInfoViewController::awakeWithContext(const QVariant& context)
{
    WKInterfaceController::awakeWithContext(context);
    // Runs before initParams; the auto button's title set here may later be replaced by
    // updateWorkModeView.
    LocalizedText();
    qCInfo(lcWatchPages).noquote() << "device info view awake, context:" << logId(context);
    // Clears the device and replaces every lock timer, so a page awoken again starts with no holds
    // running.
    initParams();

    const auto device = contextObject<VXDevID>(context);
    // Without a VXDevID the device stays empty, and every draw and glance save returns at once.
    if (!device) {
        AppViewController::sharedAppViewController()->debugForViewReceiveErrorContext();
        return;
    }
    m_SourceDevice = extenCoreData::sharedextenCoreData()->dequeueReusableDeviceInfoWithID(device);
    // The model may know no device for this ID; the page then stays blank the same way.
    if (!m_SourceDevice)
        AppViewController::sharedAppViewController()->debugForViewReceiveErrorContext();
    updateView();
    UpdateGlanceCacheData();
}

void DeviceInfoViewController::willActivate()
{
    WKInterfaceController::willActivate();
    // Needs shared_from_this, so the page must be owned by a shared pointer; events arrive on the
    // main queue.
    extenCoreData::sharedextenCoreData()->addDelegate(std::dynamic_pointer_cast<QNListener>(shared_from_this()),
                                                      DispatchQueue::main());
    const auto manager = AppViewController::sharedAppViewController();
    manager->setCurrentViewType(AppViewController::PurifierPageType);
    // When the manager does not reload the view itself, the page draws its own.
    if (!manager->manageAndReloadView())
        updateView();
    UpdateGlanceCacheData();
}

void DeviceInfoViewController::didDeactivate()
{
    // Stops model events while the page is off screen; the glance item is still saved after that.
    extenCoreData::sharedextenCoreData()->removeDelegate(this);
    UpdateGlanceCacheData();
    WKInterfaceController::didDeactivate();
}

void DeviceInfoViewController::initParams()
{
    // Each redraw checks this pointer first, so until awake sets it nothing is drawn.
    m_SourceDevice.reset();
    m_LockUIPowerButtonTimer = std::make_shared<VXLockTimer>();
    m_LockUIModButtonTimer = std::make_shared<VXLockTimer>();
    m_LockUIChildLockTimer = std::make_shared<VXLockTimer>();
    m_LockUIFanSliderExpTimer = std::make_shared<VXLockTimer>();
    m_LastUserClickMod = 0;
    m_autoButtonString = localized("DeviceInfoView_AutoModeButton");
}

void DeviceInfoViewController::LocalizedText()
{
    // Set again to the device's name by each updateView.
    setTitle(localized("DeviceInfoView_Title"));
    m_AQIValueTitle->setText(localized("DeviceInfoView_AQITitle"));
    m_AQIDescriptTitle->setText(localized("DeviceInfoView_AQIDescriptTitle"));
    m_LocationCityTitle->setText(localized("DeviceInfoView_LocationCityTitle"));
    m_TemputerTitle->setText(localized("DeviceInfoView_TemputerTitle"));
    m_HumidifyTitle->setText(localized("DeviceInfoView_HumidifyTitle"));
    m_WindspeedTitle->setText(localized("DeviceInfoView_WindspeedTitle"));
    m_Control_PowerSwitch->setTitle(localized("DeviceInfoView_PowerSwitch"));
    m_Control_ChildlockSwitch->setTitle(localized("DeviceInfoView_ChildlockSwitch"));
    m_Control_AutoModeButton->setTitle(localized("DeviceInfoView_AutoModeButton"));
    m_Control_SleepModeButton->setTitle(localized("DeviceInfoView_SleepModeButton"));
    m_Control_manualModeButton->setTitle(localized("DeviceInfoView_ManualModeButton"));
    m_Control_HighspeedModeButton->setTitle(localized("DeviceInfoView_HighspeedModeButton"));
}

void DeviceInfoViewController::UpdateGlanceCacheData()
{
    // Saves the device's ID and its AQI; the AQI saved is 0 when the device has no weather record.
    if (!m_SourceDevice)
        return;
    const auto hub = extenCoreData::sharedextenCoreData();
    hub->saveGlanceViewCacheData(m_SourceDevice->DeviceID());
    const WeatherParametersPtr& air = m_SourceDevice->DeviceWeather();
    hub->saveGlanceViewCacheAQIValue(air ? air->AQI() : 0.0f);
}

void DeviceInfoViewController::CleanerRealtimeInfoChange(const std::shared_ptr<extenVextoraDevice>& device)
{
    // Reports without an ID on either side are ignored; IDs are compared without regard to letter
    // case.
    if (!device || !m_SourceDevice || !device->DeviceID() || !m_SourceDevice->DeviceID())
        return;
    if (device->DeviceID()->devID().compare(m_SourceDevice->DeviceID()->devID(), Qt::CaseInsensitive) == 0)
        updateView();
}

void DeviceInfoViewController::XmppConnectionRestored()
{
    updateView();
}

// ---- drawing ------------------------------------------------------------------------------

void DeviceInfoViewController::setRunningState(const QString& key)
{
    // While the watch is known not to be connected no command reaches the purifier and the
    // page shows only its last report: whatever else the line would say, it says that.
    if (extenCoreData::sharedextenCoreData()->isNotConnected()) {
        // The offline text replaces whatever key was asked for; this call does not come back here,
        // so the two methods cannot loop.
        hideOfflineMaskView(true);
        return;
    }
    m_DeviceRunningStateLabel->setText(extenGlobalDefine::TZLocalizedString(key));
}

void DeviceInfoViewController::hideOfflineMaskView(bool offline)
{
    // With false, the OK text goes through setRunningState, so the offline text still wins while
    // not connected.
    if (offline)
        m_DeviceRunningStateLabel->setText(localized("DeviceInfoView_DeviceStateOffline"));
    else
        setRunningState(QStringLiteral("DeviceInfoView_DeviceStateOK"));
}

void DeviceInfoViewController::updateView()
{
    // The running-state line ends up with whatever setRunningState call comes last: the air part
    // runs first, then the control part.
    if (!m_SourceDevice)
        return;
    setTitle(m_SourceDevice->Name());
    m_DeviceNameLabel->setText(m_SourceDevice->Name());
    updateDeviceWeatherView();
    updateDeviceControlView();
}

void DeviceInfoViewController::updateDeviceWeatherView()
{
    if (!m_SourceDevice)
        return;
    // For state -1 the air part shows dashes and returns without changing the running-state line
    // or asking for a redraw; the control part then treats state -1 as neither 0 nor 1.
    if (m_SourceDevice->DeviceState() == -1) {
        m_AQIImage->setImageNamed(QString::fromLatin1(LogoImageName));
        m_AQIValueLabel->setText(QStringLiteral("--"));
        m_AQIValueLabel->setTextColor(WatchPageStyle::white());
        m_AQIDescriptionLabel->setText(QStringLiteral("--"));
        m_AQIDescriptionLabel->setTextColor(WatchPageStyle::white());
        m_DeviceLocationLabel->setText(QStringLiteral("--"));
        m_DeviceLocationAQILabel->setText(QString());
        return;
    }
    // Stays on screen only when the device has no weather record, because updateAQIValueAndColor
    // otherwise writes OK or waiting over it.
    setRunningState(QStringLiteral("DeviceInfoView_DeviceStateConnecting"));
    if (const extenCityInfoPtr& city = m_SourceDevice->LocationCity()) {
        m_DeviceLocationLabel->setText(city->Name());
        // 0 when the city has no weather record.
        const int aqi = city->Weather() ? WatchPageStyle::truncated(city->Weather()->AQI()) : 0;
        m_DeviceLocationAQILabel->setText(QStringLiteral("(%1)").arg(aqi));
    } else {
        m_DeviceLocationLabel->setText(QStringLiteral("--"));
        m_DeviceLocationAQILabel->setText(QString());
    }
    updateAQIValueAndColor();
}

void DeviceInfoViewController::updateAQIValueAndColor()
{
    if (!m_SourceDevice || !m_SourceDevice->DeviceWeather()) {
        m_AQIImage->setImageNamed(QString::fromLatin1(LogoImageName));
        m_AQIValueLabel->setText(QStringLiteral("--"));
        m_AQIValueLabel->setTextColor(WatchPageStyle::white());
        m_AQIDescriptionLabel->setText(QStringLiteral("--"));
        m_AQIDescriptionLabel->setTextColor(WatchPageStyle::white());
        // Keeps looking while there is no record; the no-record flag allows one pending redraw at
        // a time.
        updateViewLater(NoRecordRedrawSeconds, &DeviceInfoViewController::m_noRecordRedrawPending);
        return;
    }
    const float aqi = m_SourceDevice->DeviceWeather()->AQI();
    setRunningState(QStringLiteral("DeviceInfoView_DeviceStateOK"));
    m_AQIValueLabel->setText(QString::number(WatchPageStyle::truncated(aqi)));
    // Example: an AQI of 75 falls in the third band and shows its picture, colour and text.
    if (const Band* band = bandFor(aqi)) {
        const QColor color = hex(band->color);
        m_AQIImage->setImageNamed(QString::fromLatin1(band->picture));
        m_AQIValueLabel->setTextColor(color);
        m_AQIDescriptionLabel->setText(localized(band->text));
        m_AQIDescriptionLabel->setTextColor(color);
        return;
    }
    // Every value above 300 shares this last picture and colour.
    if (aqi > 300) {
        const QColor color = hex(color_aqi_level_6);
        m_AQIImage->setImageNamed(QStringLiteral("SunnyDolls_VeryBad"));
        m_AQIValueLabel->setTextColor(color);
        m_AQIDescriptionLabel->setText(localized("严重污染"));
        m_AQIDescriptionLabel->setTextColor(color);
        return;
    }
    // No value yet (-1), none for the place (-10), or nothing readable.
    const QColor level0 = hex(color_aqi_level_0);
    // Reached for negative values and NaN: the value shows dashes with the first band's colour and
    // text, and the running state reads waiting.
    m_AQIImage->setImageNamed(QString::fromLatin1(LogoImageName));
    m_AQIValueLabel->setTextColor(level0);
    m_AQIDescriptionLabel->setText(localized("优"));
    m_AQIDescriptionLabel->setTextColor(level0);
    setRunningState(QStringLiteral("DeviceInfoView_DeviceStateWatting"));
    m_AQIValueLabel->setText(QStringLiteral("--"));
    // Only an exact -10 switches to white and the no-AQI-for-this-city text.
    if (aqi == -10.0f) {
        m_AQIValueLabel->setTextColor(WatchPageStyle::white());
        m_AQIDescriptionLabel->setText(localized("DeviceInfoView_AQIDescpNoThisCityAQI"));
        m_AQIDescriptionLabel->setTextColor(WatchPageStyle::white());
    }
}

void DeviceInfoViewController::updateDeviceControlView()
{
    // The pad always reads the page's own device.
    UpdateControlPadofCleaner(m_SourceDevice);
}

void DeviceInfoViewController::UpdateControlPadofCleaner(const std::shared_ptr<extenVextoraDevice>& device)
{
    if (!device)
        return;
    const int32_t state = device->DeviceState();
    // Any state but 0 or 1 (for example -1) shows a disabled pad with power off, dashes for the
    // readings and OK text, which setRunningState replaces with offline text while not connected,
    // then asks for one more draw after OfflineRedrawSeconds.
    if (state != 0 && state != 1) {
        setControlPadeEnable(false);
        // Power 0 also queues slider 0, child lock off and no mode highlighted.
        ControlPowerState(0);
        setRunningState(QStringLiteral("DeviceInfoView_DeviceStateOK"));
        m_DeviceHumidifyLabel->setText(QStringLiteral("--"));
        m_DeviceTemperatureLabel->setText(QStringLiteral("--"));
        updateViewLater(OfflineRedrawSeconds, &DeviceInfoViewController::m_offlineRedrawPending);
        return;
    }
    setControlPadeEnable(true);
    // Each part of the pad keeps the user's last change while its hold runs instead of taking the
    // model's older report.
    if (!m_LockUIPowerButtonTimer->isLock())
        ControlPowerState(device->PowerState());
    if (!m_LockUIChildLockTimer->isLock())
        updateChildLockViewforLockState(device->LockState());
    // The mode is drawn only in state 1, and not while a mode or fan hold runs.
    if (state == 1 && !m_LockUIModButtonTimer->isLock() && !m_LockUIFanSliderExpTimer->isLock())
        updateWorkModeView(device->RunMode());
    if (state == 1 && !m_LockUIFanSliderExpTimer->isLock()) {
        // High-speed mode (2) stands for 120; otherwise the fan value is capped at 100, so 150 is
        // drawn as 100.
        const int64_t level = device->RunMode() == 2 ? 120 : std::min<int64_t>(device->LocalAirQuantity(), 100);
        // Right after the user picks high speed or manual, those modes set the slider themselves,
        // so the report does not move it.
        const bool modeHeld = m_LockUIModButtonTimer->isLock() && (m_LastUserClickMod == 2 || m_LastUserClickMod == 3);
        if (!modeHeld)
            updateFanSpeedSliderView(level);
    }
    const WeatherParametersPtr& air = device->DeviceWeather();
    const float humidity = air ? air->atmosphereHumidity() : -1.0f;
    // Humidity -1 stands for no record; a record whose humidity is exactly -1 is drawn the same
    // way.
    if (humidity == -1.0f) {
        m_DeviceHumidifyLabel->setText(QStringLiteral("--%"));
        m_DeviceTemperatureLabel->setText(QStringLiteral("--℃"));
    } else {
        // Adds 0.5 before truncating, for both humidity and temperature.
        m_DeviceHumidifyLabel->setText(QStringLiteral("%1%").arg(WatchPageStyle::truncated(humidity + 0.5)));
        m_DeviceTemperatureLabel->setText(QStringLiteral("%1℃").arg(WatchPageStyle::truncated(air->temperatureNow() + 0.5)));
    }
}

void DeviceInfoViewController::setControlPadeEnable(bool enabled)
{
    // All seven controls change together.
    m_Control_PowerSwitch->setEnabled(enabled);
    m_Control_ChildlockSwitch->setEnabled(enabled);
    m_Control_WindSlider->setEnabled(enabled);
    m_Control_AutoModeButton->setEnabled(enabled);
    m_Control_SleepModeButton->setEnabled(enabled);
    m_Control_manualModeButton->setEnabled(enabled);
    m_Control_HighspeedModeButton->setEnabled(enabled);
}

void DeviceInfoViewController::ControlPowerState(int8_t power)
{
    updateDevicePowerViewforPower(power);
    // Power 1 enables only the slider; the other controls keep their state. Values other than 0 or
    // 1 change only the switch.
    if (power == 1) {
        m_Control_WindSlider->setEnabled(true);
    } else if (power == 0) {
        // Power off: slider 0, child lock off, no mode highlighted, slider disabled.
        updateFanSpeedSliderView(0);
        updateChildLockViewforLockState(0);
        updateWorkModeView(-1);
        m_Control_WindSlider->setEnabled(false);
    }
}

void DeviceInfoViewController::queueUpdate(std::function<void(DeviceInfoViewController&)> update)
{
    // The update runs after the current event; a page destroyed by then is skipped.
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    DispatchQueue::main()->async([weak, update = std::move(update)] {
        if (const auto page = std::static_pointer_cast<DeviceInfoViewController>(weak.lock()))
            update(*page);
    });
}

void DeviceInfoViewController::updateDevicePowerViewforPower(int8_t power)
{
    // The switch is set on the main queue, after the caller's own steps.
    queueUpdate([power](DeviceInfoViewController& page) { page.m_Control_PowerSwitch->setOn(power == 1); });
}

void DeviceInfoViewController::updateChildLockViewforLockState(int8_t lock)
{
    // The purifier's power is read when the update runs, not when it is asked for.
    queueUpdate([lock](DeviceInfoViewController& page) {
        const bool powered = page.m_SourceDevice && page.m_SourceDevice->PowerState() == 1;
        // The lock shows as on only while the purifier is powered.
        page.m_Control_ChildlockSwitch->setOn(lock == 1 && powered);
    });
}

void DeviceInfoViewController::updateWorkModeView(int8_t mode)
{
    // 4 to 100 and every negative value: no mode of the watch's four.
    if (static_cast<uint8_t>(mode) >= 4 && mode < AutoSleepMode) {
        SetDeviceWorkModeTableColorSelect(-1);
        updateFanSpeedSliderView(0);
        return;
    }
    // Auto sleep lights the auto button under its own title and is stored as mode 0.
    if (mode == AutoSleepMode) {
        m_autoButtonString = localized("DeviceInfoView_AutoSleepModeButton");
        mode = 0;
    } else {
        m_autoButtonString = localized("DeviceInfoView_AutoModeButton");
    }
    m_Control_AutoModeButton->setTitle(m_autoButtonString);
    SetDeviceWorkModeTableColorSelect(mode);
    // High speed shows 120%; other modes move the slider only when the fan value is 101 or more,
    // forcing it to 100.
    if (mode == 2)
        updateFanSpeedSliderView(120);
    else if (m_SourceDevice && m_SourceDevice->LocalAirQuantity() >= 101)
        updateFanSpeedSliderView(100);
    // onModeButton compares against this, so a tap on the mode already shown does nothing.
    m_LastUserClickMod = mode;
}

void DeviceInfoViewController::SetDeviceWorkModeTableColorSelect(int64_t mode)
{
    const QList<QPair<WKInterfaceButton*, QString>> buttons{
        {m_Control_AutoModeButton, m_autoButtonString},
        {m_Control_SleepModeButton, localized("DeviceInfoView_SleepModeButton")},
        {m_Control_HighspeedModeButton, localized("DeviceInfoView_HighspeedModeButton")},
        {m_Control_manualModeButton, localized("DeviceInfoView_ManualModeButton")},
    };
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Only the button whose index equals mode is highlighted; -1 highlights none.
        const QColor color = i == mode ? WatchPageStyle::selectionColor() : WatchPageStyle::lightGrayColor();
        buttons.at(i).first->setAttributedTitle(WKAttributedString(buttons.at(i).second, color));
    }
}

void DeviceInfoViewController::updateFanSpeedSliderView(int64_t value)
{
    // 0 to 100 are shown as they are, for example 40 as "40%"; 120 puts the slider at its end with
    // the label "120%"; every other value is ignored.
    if (value >= 0 && value <= 100) {
        queueUpdate([value](DeviceInfoViewController& page) {
            page.m_Control_WindSlider->setValue(float(value));
            page.m_Control_WindValueLabel->setText(Localization::format(QStringLiteral("%d%%"), value));
        });
    } else if (value == 120) {
        queueUpdate([](DeviceInfoViewController& page) {
            page.m_Control_WindSlider->setValue(100);
            page.m_Control_WindValueLabel->setText(Localization::format(QStringLiteral("%d%%"), 120));
        });
    }
}

void DeviceInfoViewController::updateViewLater(double seconds, bool DeviceInfoViewController::*pending)
{
    // The member pointer picks the no-record or the offline flag, so each kind of delayed redraw
    // has at most one pending.
    if (this->*pending)
        return;
    this->*pending = true;
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    RunLoopTimer::schedule(seconds, false, [weak, pending] {
        const auto page = std::static_pointer_cast<DeviceInfoViewController>(weak.lock());
        if (!page)
            return;
        (*page).*pending = false;
        page->updateView();
    });
}

// ---- the user's actions -------------------------------------------------------------------

VXLockTimer::Block DeviceInfoViewController::lockCompletion()
{
    // Run when a hold ends: redraws the pad from the model, then asks the purifier for fresh data;
    // a failed ask shows the page as not connected.
    std::weak_ptr<WKInterfaceController> weak = weak_from_this();
    return [weak] {
        // Also run when the lock timer is destroyed: a page that is gone does nothing.
        const auto page = std::static_pointer_cast<DeviceInfoViewController>(weak.lock());
        if (!page)
            return;
        page->updateDeviceControlView();
        if (page->m_SourceDevice
            && !extenCoreData::sharedextenCoreData()->sendQueryRealtimeInfoforDeviceID(page->m_SourceDevice->DeviceID()))
            page->showNotConnected();
    };
}

void DeviceInfoViewController::showNotConnected()
{
    // Queued, so the offline text comes after the widget changes queued by the redraw.
    queueUpdate([](DeviceInfoViewController& page) {
        page.updateDeviceControlView();
        page.hideOfflineMaskView(true);
    });
}

bool DeviceInfoViewController::commandWentOut()
{
    // Needs a device; every caller has checked for one before sending.
    if (m_SourceDevice->lastUserControlSent())
        return true;
    // Nothing reached the purifier, so nothing is held for it: the page lets go of every hold
    // (the model keeps what earlier commands did send) and shows the model at once, with the
    // line saying the watch is not connected. The switch or button the user touched was
    // changed at once above; this redraw comes after it in the queue.
    for (const std::shared_ptr<VXLockTimer>& hold :
         {m_LockUIPowerButtonTimer, m_LockUIModButtonTimer, m_LockUIChildLockTimer, m_LockUIFanSliderExpTimer})
        hold->cancelTimer(); // ending it must not redraw or ask anything
    updateDeviceControlView();
    hideOfflineMaskView(true);
    return false;
}

void DeviceInfoViewController::OnPowerSwitcherChanged(bool)
{
    // The switch's new value is not used; the toggle follows the model's power state.
    if (!m_SourceDevice || m_SourceDevice->DeviceState() == -1)
        return;
    toggleSwitcherPowerOn();
    qCInfo(lcWatchPages) << "onDevicePowerBtnClicked";
}

void DeviceInfoViewController::toggleSwitcherPowerOn()
{
    if (!m_SourceDevice) {
        qCInfo(lcWatchPages) << "设置PowerOn失败，没有对应设备";
        return;
    }
    if (m_SourceDevice->DeviceState() == -1) {
        qCInfo(lcWatchPages) << "设备离线，无法操作";
        return;
    }
    // Any power state but 0 counts as on and is turned off: drawn first, then sent.
    if (m_SourceDevice->PowerState() != 0) {
        ControlPowerState(0);
        m_SourceDevice->UserSetDevicePowerSwitch(0);
        if (!commandWentOut())
            return;
        // These holds have no completion; the power hold's completion below covers them.
        m_LockUIModButtonTimer->startTimerTimingSecond(UILockSeconds, nullptr);
        m_LockUIFanSliderExpTimer->startTimerTimingSecond(UILockSeconds, nullptr);
        m_LockUIChildLockTimer->startTimerTimingSecond(UILockSeconds, nullptr);
    } else {
        // Turning on is sent first, then drawn with the auto mode highlighted.
        m_SourceDevice->UserSetDevicePowerSwitch(1);
        ControlPowerState(1);
        updateWorkModeView(0);
        if (!commandWentOut())
            return;
    }
    // Reached only when the command went out; this is the one hold of the action that redraws and
    // asks when it ends.
    m_LockUIPowerButtonTimer->startTimerTimingSecond(UILockSeconds, lockCompletion());
}

void DeviceInfoViewController::OnChildSwitcherChanged(bool)
{
    // The child lock changes only while the purifier is on.
    if (!m_SourceDevice || m_SourceDevice->PowerState() != 1)
        return;
    toggleSwitcherChildLock();
}

void DeviceInfoViewController::toggleSwitcherChildLock()
{
    if (!m_SourceDevice) {
        qCInfo(lcWatchPages) << "设置童锁失败，没有绑定设备";
        return;
    }
    if (m_SourceDevice->DeviceState() == -1) {
        qCInfo(lcWatchPages) << "设备离线，无法操作";
        return;
    }
    // Flips the model's lock state, drawing the new state before sending it.
    if (m_SourceDevice->LockState() != 0) {
        updateChildLockViewforLockState(0);
        m_SourceDevice->UserSetDeviceChildLock(0);
    } else {
        updateChildLockViewforLockState(1);
        m_SourceDevice->UserSetDeviceChildLock(1);
    }
    if (!commandWentOut())
        return;
    m_LockUIChildLockTimer->startTimerTimingSecond(UILockSeconds, lockCompletion());
    qCInfo(lcWatchPages) << "toggleSwitcherChildLock";
}

void DeviceInfoViewController::onModeButton(int8_t mode)
{
    // Ignored while off, and when the mode is the one last drawn or picked.
    if (!m_SourceDevice || m_SourceDevice->PowerState() != 1 || m_LastUserClickMod == mode)
        return;
    // Also stores the mode, so a second tap of the same button returns above.
    updateWorkModeView(mode);
    m_SourceDevice->UserSetDeviceWorkMod(mode);
    if (!commandWentOut())
        return;
    m_LockUIModButtonTimer->startTimerTimingSecond(UILockSeconds, lockCompletion());
    m_LastUserClickMod = mode;
}

void DeviceInfoViewController::OnAutoModeButtonClicked()
{
    // The auto button sends mode 0; the three handlers below send 1, 2 and 3.
    onModeButton(0);
}

void DeviceInfoViewController::OnSleepModeButtonClicked()
{
    onModeButton(1);
}

void DeviceInfoViewController::OnHighspeedModeButtonClicked()
{
    onModeButton(2);
}

void DeviceInfoViewController::OnManualModeButtonClicked()
{
    onModeButton(3);
}

void DeviceInfoViewController::WindspeedSliderChanged(float value)
{
    if (!m_SourceDevice || m_SourceDevice->PowerState() != 1)
        return;
    // The fan level is the slider's value truncated; the same level as the model's returns at
    // once.
    const int level = WatchPageStyle::truncated(value);
    if (level == m_SourceDevice->LocalAirQuantity())
        return;
    // Moving the slider shows manual mode (3) and sets the slider and label before the command is
    // sent.
    updateWorkModeView(3);
    updateFanSpeedSliderView(level);
    // Negative levels are sent as 0.
    m_SourceDevice->UserSetDeviceFanSpeed(static_cast<uint32_t>(std::max(level, 0)));
    if (!commandWentOut())
        return;
    // The mode hold has no completion; the fan hold's completion redraws and asks when it ends.
    m_LockUIModButtonTimer->startTimerTimingSecond(UILockSeconds, nullptr);
    m_LockUIFanSliderExpTimer->startTimerTimingSecond(UILockSeconds, lockCompletion());
}

} // namespace watch
