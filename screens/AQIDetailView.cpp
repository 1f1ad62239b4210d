/*
 * Drives the AQI history chart of one purifier or ventilation unit, with span buttons, extra-line
 * toggles and a read-out of one sample. setCleaner or setVentilation makes the page the device's
 * history delegate. viewWillAppear restores the span and line bitmask stored in the device's
 * environment record and asks for a history. Each delivery reaches RefreshAQIListOfDevice or
 * RefreshAQIListOfVentilation, which reload the PDQBLineGraphView; the chart's callbacks then read
 * environment()->lastAQIArray() by index. A QNTimer asks again on every span but 24 hours, a
 * run-loop timer holds reloads back around a touch, and the update overlay and its timeout run on
 * delayed calls kept in m_delayedCalls so they can be cancelled.
 */
#include "screens/AQIDetailView.h"

#include "core/NSStringAdditions.h"
#include "core/PDUIStyleDefine.h"
#include "core/QNDateHelper.h"
#include "core/VextoraSystem.h"

#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXProductsList.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>

using platform::UIButton;
using platform::UIColor;
using platform::UIControl;
using platform::UIFont;
using platform::UILabel;
using platform::UIView;

namespace {

// Every page colour below is written as eight hex digits for PDUIStyleDefine::colorFromHexRGBA.
QColor hex(const char* text)
{
    return PDUIStyleDefine::colorFromHexRGBA(QLatin1String(text));
}

// The page's colours.
constexpr const char* kPageBlue = "3298FFff";
constexpr const char* kRunningColor = "4de28cff";
constexpr const char* kSwitchedOffColor = "fa9a4fff";
constexpr const char* kOfflineColor = "e9575fff";
constexpr const char* kWindColor = "ffffffa0";
constexpr const char* kTemperatureColor = "e3cf57ff";
constexpr const char* kHumidityColor = "4169E1ff";

// A sample's device state: offline, and the state of a point the server had no reading for.
constexpr int32_t kStateOffline = -1;
constexpr int32_t kStateUnknown = -99;

// Extra lines are drawn at this opacity so the AQI line stands out against them.
constexpr double kExtraLineAlpha = 0.6;
// This is the top of the wind scale for a purifier; a ventilation unit takes its scale from the
// product list instead (see maxValueForlineGraph).
constexpr double kPurifierWindMaximum = 120;
constexpr int64_t kVentilationTypeForWind = 1201;

// Gives the caption for the chart's top right corner. LineAQI and unknown tags give an empty text,
// which drawLegendLabelButton treats as no caption.
QString lineName(int64_t tag)
{
    switch (tag) {
    case AQIDetailView::LineWind: return QStringLiteral("风速");
    case AQIDetailView::LineTemperature: return QStringLiteral("温度");
    case AQIDetailView::LineHumidity: return QStringLiteral("湿度");
    default: return QString();
    }
}

// Gives the fixed colour of an extra line's points and segments. Other tags fall back to white,
// although the AQI line gets per-sample colours elsewhere.
QColor lineColor(int64_t tag)
{
    switch (tag) {
    case AQIDetailView::LineWind: return hex(kWindColor);
    case AQIDetailView::LineTemperature: return hex(kTemperatureColor);
    case AQIDetailView::LineHumidity: return hex(kHumidityColor);
    default: return UIColor::whiteColor();
    }
}

UILabel* makeLabel(UIView* parent, const QFont& font, const QColor& color,
                   platform::NSTextAlignment alignment = platform::NSTextAlignment::Left)
{
    auto* label = new UILabel();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(UIColor::clearColor());
    parent->addSubview(label);
    return label;
}

} // namespace

AQIDetailView::AQIDetailView() = default;

AQIDetailView::~AQIDetailView()
{
    // Timers hold themselves while scheduled; the page's must not outlive it.
    if (m_circleUpdataDeviceAQI)
        m_circleUpdataDeviceAQI->stopTimer();
    if (m_UserTouchTimer)
        m_UserTouchTimer->invalidate();
    // Each pending delayed call holds the page only weakly, but it is invalidated here so none
    // stays scheduled after the page is gone.
    for (const auto& call : std::as_const(m_delayedCalls))
        call->invalidate();
}

// Yields this page as the requested listener interface, or empty when no shared_ptr owns the page
// or the page does not implement that interface.
template <typename Listener>
std::shared_ptr<Listener> AQIDetailView::selfAs()
{
    return std::dynamic_pointer_cast<Listener>(weak_from_this().lock());
}

// ---- the device ------------------------------------------------------------------------------------

void AQIDetailView::setCleaner(const VXSuperCleanerPtr& cleaner)
{
    // Setting a purifier clears any ventilation unit; a null purifier leaves the page without a
    // device and registers nothing.
    mCleaner = cleaner;
    mVentilationer.reset();
    if (!mCleaner)
        return;
    // The device now reports new histories to RefreshAQIListOfDevice. The record's stored span is
    // applied at once: setButton skips buttons not yet built, but setDevLastAQIType still starts
    // or stops the refresh timer.
    mCleaner->setAQIListDelegate(selfAs<DeviceAQIListShowDelegate>());
    if (const auto record = mCleaner->EnvironmentAir()) {
        setDevLastAQIType(record->AQIArrayType());
        m_mLastAQIType = record->AQIArrayType();
    }
}

void AQIDetailView::setVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation)
{
    mVentilationer = ventilation;
    mCleaner.reset();
    if (!mVentilationer)
        return;
    // This is the same step for a ventilation unit, which reports to RefreshAQIListOfVentilation.
    mVentilationer->setAQIListDelegate(selfAs<VentilationAQIListShowDelegate>());
    if (const auto record = mVentilationer->EnvironmentAir()) {
        setDevLastAQIType(record->AQIArrayType());
        m_mLastAQIType = record->AQIArrayType();
    }
}

std::shared_ptr<VXDeviceModel> AQIDetailView::shownDevice() const
{
    if (mCleaner)
        return mCleaner;
    return mVentilationer;
}

WeatherParametersPtr AQIDetailView::environment() const
{
    const auto device = shownDevice();
    return device ? device->EnvironmentAir() : WeatherParametersPtr();
}

std::optional<AQITimeNode> AQIDetailView::sample(int64_t index) const
{
    // Every chart callback reads samples through here, fetching the device's list again on each
    // call. An index outside the list, negative included, gives nothing instead of touching the
    // list.
    const WeatherParametersPtr record = environment();
    if (!record)
        return std::nullopt;
    const AQITimeNodeListPtr samples = record->lastAQIArray();
    if (!samples || index < 0 || index >= samples->size())
        return std::nullopt;
    return samples->at(qsizetype(index));
}

std::optional<int64_t> AQIDetailView::tagOfLine(uint64_t lineNum) const
{
    if (lineNum >= uint64_t(m_showLineTagArray.size()))
        return std::nullopt;
    return m_showLineTagArray[qsizetype(lineNum)];
}

// ---- life cycle ------------------------------------------------------------------------------------

void AQIDetailView::viewDidLoad()
{
    VXDBaseViewController::viewDidLoad();
    setupLayout();
    LocalizedLabelText();

    // Reloads start allowed and the first delivery is forced to reload. The default lines, AQI and
    // wind, hold until viewWillAppear reads the record's bitmask.
    m_allowReloadGraph = true;
    m_couldUpdateGraphWhenFirstTimeAfterChangeMode = true;
    m_isUpdateActivityRunning = false;
    m_showLineTagArray = {LineAQI, LineWind};
    drawLegendLabelButton();

    PDQBLineGraphView* graph = m_AQILineGraphView;
    graph->setColorBackground(hex(kPageBlue));
    graph->setColorLine(UIColor::whiteColor());
    graph->setColorXaxisLabel(UIColor::whiteColor());
    graph->setWidthLine(2);
    graph->setEnableTouchReport(true);
    graph->setEnablePopUpReport(true);
    graph->setEnableBezierCurve(false);
    // The chart asks this page for every value, colour, limit and label through the
    // PDQBLineGraphDelegate callbacks below.
    graph->setDelegate(selfAs<PDQBLineGraphDelegate>());

    // Legend colours match the point colours chosen by colorForDevstate and lineColor.
    m_LegendLabel_Run->setTextColor(hex(kRunningColor));
    m_LegendLabel_PurifyOff->setTextColor(hex(kSwitchedOffColor));
    m_LegendLabel_OutLine->setTextColor(hex(kOfflineColor));
    m_LegendLabel_WindSpeed->setTextColor(hex(kWindColor));
    m_LegendLabel_Temperature->setTextColor(hex(kTemperatureColor));
    m_LegendLabel_Humidify->setTextColor(hex(kHumidityColor));
}

void AQIDetailView::setupLayout()
{
    UIView* root = view();
    root->setBackgroundColor(UIColor::whiteColor());
    const QColor white = UIColor::whiteColor();

    auto* header = new UIView();
    header->setBackgroundColor(hex(kPageBlue));
    root->addSubview(header);
    m_headerView = header;
    auto* title = makeLabel(header, UIFont::systemFontOfSize(18), white, platform::NSTextAlignment::Center);
    // The base class keeps the title label, so PageTitleLabel finds it for layout and
    // localisation.
    setPageTitleLabel(title);
    auto* dismiss = new UIButton();
    dismiss->setImage(platform::UIImage::imageNamed(QStringLiteral("AQIDetail_Close.svg")), platform::UIControlStateNormal);
    dismiss->addTarget([this](UIControl* sender) { OnDismissBtnClicked(sender); }, platform::UIControlEventTouchUpInside, this);
    header->addSubview(dismiss);
    m_dismissButton = dismiss;

    // The chart and its captions, legend and line toggles on the page's blue.
    auto* panel = new UIView();
    panel->setBackgroundColor(hex(kPageBlue));
    root->addSubview(panel);
    m_chartPanel = panel;
    const QFont caption = UIFont::systemFontOfSize(12);
    m_GraphTopLeftLabel = makeLabel(panel, caption, white);
    m_GraphTopRightLabel = makeLabel(panel, caption, white, platform::NSTextAlignment::Right);
    auto* graph = new PDQBLineGraphView();
    panel->addSubview(graph);
    m_AQILineGraphView = graph;

    const QFont legend = UIFont::systemFontOfSize(13);
    m_LegendLabel_Run = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    m_LegendLabel_PurifyOff = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    m_LegendLabel_OutLine = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    m_LegendLabel_WindSpeed = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    m_LegendLabel_Temperature = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    m_LegendLabel_Humidify = makeLabel(panel, legend, white, platform::NSTextAlignment::Center);
    // The toggle buttons are invisible; viewDidLayoutSubviews lays each one exactly over its
    // legend label, so a tap on the label's text runs the action.
    auto toggle = [&](void (AQIDetailView::*action)(UIControl*)) {
        auto* button = new UIButton();
        button->addTarget([this, action](UIControl* sender) { (this->*action)(sender); },
                          platform::UIControlEventTouchUpInside, this);
        panel->addSubview(button);
        return button;
    };
    m_windspeedButton = toggle(&AQIDetailView::OnWindspeedBtnClicked);
    m_temperatureButton = toggle(&AQIDetailView::OnTemperatureBtnClicked);
    m_humidifyButton = toggle(&AQIDetailView::OnHumidifyBtnClicked);

    auto span = [&](void (AQIDetailView::*action)(UIControl*)) {
        auto* button = new UIButton();
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setCornerRadius(4);
        button->setBorderWidth(1);
        button->setBorderColor(hex(kPageBlue));
        button->addTarget([this, action](UIControl* sender) { (this->*action)(sender); },
                          platform::UIControlEventTouchUpInside, this);
        root->addSubview(button);
        return button;
    };
    // All three spans start tappable; setDevLastAQIType later disables the span in use and fills
    // it blue.
    m_Btn10mint = span(&AQIDetailView::Btn10mint_Click);
    m_Btn60mint = span(&AQIDetailView::Btn60mint_Click);
    m_Btn24hour = span(&AQIDetailView::Btn24hour_Click);
    setButton(m_Btn10mint, true);
    setButton(m_Btn60mint, true);
    setButton(m_Btn24hour, true);

    auto* readOut = new UIView();
    root->addSubview(readOut);
    m_readOutPanel = readOut;
    const QColor dark = UIColor::colorWithWhite(0.25);
    m_subViewDateLabel = makeLabel(readOut, UIFont::systemFontOfSize(14), UIColor::colorWithWhite(0.45),
                                   platform::NSTextAlignment::Center);
    m_subViewMsgLabel = makeLabel(readOut, UIFont::systemFontOfSize(48, QFont::Light), hex(kPageBlue),
                                  platform::NSTextAlignment::Center);
    m_subViewMsgSublabel = makeLabel(readOut, UIFont::systemFontOfSize(16), dark, platform::NSTextAlignment::Center);
    m_subViewWindMsgLabel = makeLabel(readOut, UIFont::systemFontOfSize(13), dark, platform::NSTextAlignment::Center);
    m_subViewWindMsgLabel->setAdjustsFontSizeToFitWidth(true);
    // These placeholders stay until lineGraphDidFinishLoading or a touch fills the read-out.
    m_subViewDateLabel->setText(QLatin1String(kNoDateText));
    m_subViewMsgLabel->setText(QLatin1String(kNoAQIText));
}

void AQIDetailView::viewDidLayoutSubviews()
{
    VXDBaseViewController::viewDidLayoutSubviews();
    UIView* root = viewIfLoaded();
    if (!root || !m_headerView)
        return;
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    m_headerView->setFrame(QRectF(0, 0, w, 64));
    if (UILabel* title = PageTitleLabel())
        title->setFrame(QRectF(56, 20, w - 112, 44));
    m_dismissButton->setFrame(QRectF(6, 20, 44, 44));

    // The chart takes what the fixed rows leave.
    const double chartHeight = std::max(200.0, h - 407);
    const double panelHeight = 24 + chartHeight + 60;
    m_chartPanel->setFrame(QRectF(0, 64, w, panelHeight));
    m_GraphTopLeftLabel->setFrame(QRectF(12, 4, w / 2 - 12, 18));
    m_GraphTopRightLabel->setFrame(QRectF(w / 2, 4, w / 2 - 12, 18));
    m_AQILineGraphView->setFrame(QRectF(0, 24, w, chartHeight));
    const double third = (w - 24) / 3;
    const double legendY = 24 + chartHeight + 4;
    m_LegendLabel_Run->setFrame(QRectF(12, legendY, third, 24));
    m_LegendLabel_PurifyOff->setFrame(QRectF(12 + third, legendY, third, 24));
    m_LegendLabel_OutLine->setFrame(QRectF(12 + 2 * third, legendY, third, 24));
    const double toggleY = legendY + 28;
    // Each label and its button share one frame, one third of the width each: (390 - 24) / 3 = 122
    // at a width of 390.
    const QList<QPair<UILabel*, UIButton*>> toggles{{m_LegendLabel_WindSpeed, m_windspeedButton},
                                                    {m_LegendLabel_Temperature, m_temperatureButton},
                                                    {m_LegendLabel_Humidify, m_humidifyButton}};
    for (qsizetype i = 0; i < toggles.size(); ++i) {
        const QRectF frame(12 + third * double(i), toggleY, third, 24);
        toggles[i].first->setFrame(frame);
        toggles[i].second->setFrame(frame);
    }

    const double spanY = 64 + panelHeight + 14;
    // Three buttons share the width with 20-point margins and two 8-point gaps: (390 - 56) / 3 is
    // about 111.3 each.
    const double spanWidth = (w - 40 - 16) / 3;
    m_Btn10mint->setFrame(QRectF(20, spanY, spanWidth, 34));
    m_Btn60mint->setFrame(QRectF(20 + spanWidth + 8, spanY, spanWidth, 34));
    m_Btn24hour->setFrame(QRectF(20 + 2 * (spanWidth + 8), spanY, spanWidth, 34));

    const double readOutY = spanY + 44;
    m_readOutPanel->setFrame(QRectF(0, readOutY, w, std::max(0.0, h - readOutY)));
    m_subViewDateLabel->setFrame(QRectF(16, 6, w - 32, 20));
    m_subViewMsgLabel->setFrame(QRectF(16, 28, w - 32, 58));
    m_subViewMsgSublabel->setFrame(QRectF(16, 88, w - 32, 22));
    m_subViewWindMsgLabel->setFrame(QRectF(12, 114, w - 24, 20));
}

void AQIDetailView::LocalizedLabelText()
{
    if (UILabel* title = PageTitleLabel())
        title->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_Title")));
    m_GraphTopLeftLabel->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LeftLegend")));
    m_GraphTopRightLabel->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_RightLegend")));
    m_LegendLabel_Run->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendDeviceOn")));
    m_LegendLabel_PurifyOff->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendDeviceOff")));
    m_LegendLabel_OutLine->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendOffline")));
    m_LegendLabel_WindSpeed->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendWindspeed")));
    m_LegendLabel_Temperature->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendTemperature")));
    m_LegendLabel_Humidify->setText(TZLocalizedString(QStringLiteral("AQIDetailPage_LegendHumidify")));
    const QList<QPair<UIButton*, const char*>> spans{{m_Btn10mint, "AQIDetailPage_TimeZone10Min"},
                                                     {m_Btn60mint, "AQIDetailPage_TimeZone60Min"},
                                                     {m_Btn24hour, "AQIDetailPage_TimeZone24Hour"}};
    for (const auto& [button, key] : spans) {
        const QString text = TZLocalizedString(QLatin1String(key));
        button->setTitle(text, platform::UIControlStateNormal);
        button->setTitle(text, platform::UIControlStateHighlighted);
    }
}

void AQIDetailView::viewWillAppear(bool animated)
{
    VXDBaseViewController::viewWillAppear(animated);
    // Without an environment record, the defaults from viewDidLoad stay and no history is
    // requested.
    const WeatherParametersPtr record = environment();
    if (!record)
        return;
    setDevLastAQIType(record->AQIArrayType());
    m_mLastAQIType = record->AQIArrayType();
    // Bits 1, 2 and 4 turn on wind, temperature and humidity, the reverse of
    // AQILineNumberToInteger. Example: 5 gives {AQI, wind, humidity}, with AQI always first.
    const int64_t lines = record->AQILineArray();
    m_showLineTagArray = {LineAQI};
    if (lines & 1)
        m_showLineTagArray.append(LineWind);
    if (lines & 2)
        m_showLineTagArray.append(LineTemperature);
    if (lines & 4)
        m_showLineTagArray.append(LineHumidity);
    drawLegendLabelButton();
    QueryDevAQIListPro();
}

void AQIDetailView::viewWillDisappear(bool animated)
{
    VXDBaseViewController::viewWillDisappear(animated);
    // Both timers stop, so a hidden page neither asks the server again nor keeps a touch hold;
    // viewWillAppear restarts the refresh through setDevLastAQIType.
    StopCircleDevAQIList();
    StopUserTouchTimer();
}

// ---- spans and refresh -----------------------------------------------------------------------------

void AQIDetailView::setDevLastAQIType(int64_t span)
{
    // Values outside Span10Minutes to Span24Hours are ignored and leave the buttons and timer as
    // they are.
    if (span < Span10Minutes || span > Span24Hours)
        return;
    // The span in use becomes the disabled button, and the other two stay tappable.
    setButton(m_Btn10mint, span != Span10Minutes);
    setButton(m_Btn60mint, span != Span60Minutes);
    setButton(m_Btn24hour, span != Span24Hours);
    // The 24-hour span gets no periodic refresh; shorter spans keep asking every kRefreshSeconds.
    if (span == Span24Hours)
        StopCircleDevAQIList();
    else
        StartCircleDevAQIList();
}

void AQIDetailView::setButton(UIButton* button, bool enable)
{
    if (!button)
        return;
    button->setEnabled(enable);
    // Enabled buttons get black titles on a clear background; the disabled one, the span in use,
    // gets white at 0.8 opacity on the page blue.
    const QColor title = enable ? UIColor::blackColor() : UIColor::withAlpha(UIColor::whiteColor(), 0.8);
    for (const platform::UIControlState state :
         {platform::UIControlStateNormal, platform::UIControlStateHighlighted, platform::UIControlStateDisabled})
        button->setTitleColor(title, state);
    button->setBackgroundColor(enable ? UIColor::clearColor() : hex(kPageBlue));
}

void AQIDetailView::StartCircleDevAQIList()
{
    // Stopping first keeps a single refresh timer, so calling this on every delivery only restarts
    // the countdown.
    StopCircleDevAQIList();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_circleUpdataDeviceAQI = QNTimer::newTimer();
    m_circleUpdataDeviceAQI->startTimerTimingSecond(
        kRefreshSeconds,
        [weak] {
            // The timer holds the page weakly, so a destroyed page ends the refresh silently.
            if (auto page = std::static_pointer_cast<AQIDetailView>(weak.lock()))
                page->QueryDevAQIListPro();
        },
        true);
}

void AQIDetailView::StopCircleDevAQIList()
{
    if (m_circleUpdataDeviceAQI) {
        m_circleUpdataDeviceAQI->stopTimer();
        m_circleUpdataDeviceAQI.reset();
    }
}

void AQIDetailView::QueryDevAQIListPro()
{
    // This passes -1 where chooseSpan passes the chosen span; the answer comes back through the
    // history delegate callbacks.
    if (const auto device = shownDevice())
        device->GetLastAQIValueFromNetWorkServer(-1);
}

void AQIDetailView::chooseSpan(int64_t span)
{
    // Order: select the button, show the update overlay with its timeout, ask for the chosen span,
    // then set the refresh timer for it.
    setDevLastAQIType(span);
    startUpdateActivityView();
    if (const auto device = shownDevice())
        device->GetLastAQIValueFromNetWorkServer(int32_t(span));
    if (span == Span24Hours)
        StopCircleDevAQIList();
    else
        StartCircleDevAQIList();
    // Dropping the touch hold and forcing the next reload makes the new span's history replace the
    // chart, even right after a read-out was shown.
    StopUserTouchTimer();
    m_couldUpdateGraphWhenFirstTimeAfterChangeMode = true;
}

void AQIDetailView::Btn10mint_Click(UIControl*) { chooseSpan(Span10Minutes); }
void AQIDetailView::Btn60mint_Click(UIControl*) { chooseSpan(Span60Minutes); }
void AQIDetailView::Btn24hour_Click(UIControl*) { chooseSpan(Span24Hours); }

void AQIDetailView::OnDismissBtnClicked(UIControl*)
{
    // Closing is left to the delegate; with none set, the button does nothing.
    if (m_delegate)
        m_delegate->AQIViewBack();
}

// ---- a history arrives -----------------------------------------------------------------------------

void AQIDetailView::RefreshAQIListOfDevice(const std::shared_ptr<VXSuperCleaner>& device)
{
    // This is ignored while a ventilation unit is shown or when either id is missing. Ids match by
    // devID ignoring case.
    if (!device || !mCleaner || !device->DeviceID() || !mCleaner->DeviceID())
        return;
    if (!isEqualIgnoreCaseToString(device->DeviceID()->devID(), mCleaner->DeviceID()->devID()))
        return;
    // Records the span actually delivered, which the x-axis format uses and a timeout restores.
    if (const auto record = mCleaner->EnvironmentAir())
        m_mLastAQIType = record->AQIArrayType();
    updateGraph();
    // A delivery ends the update overlay, which also cancels its pending timeout.
    removeUpdateActivityView();
}

void AQIDetailView::RefreshAQIListOfVentilation(const std::shared_ptr<VXAirVentilationer>& device)
{
    if (!device || !mVentilationer || !device->DeviceID() || !mVentilationer->DeviceID())
        return;
    if (!isEqualIgnoreCaseToString(device->DeviceID()->devID(), mVentilationer->DeviceID()->devID()))
        return;
    if (const auto record = mVentilationer->EnvironmentAir())
        m_mLastAQIType = record->AQIArrayType();
    updateGraph();
    removeUpdateActivityView();
}

void AQIDetailView::updateGraph()
{
    // A reload happens when no touch hold is active, or when it is the first since a span or line
    // change; that forced reload uses up the flag.
    if ((m_allowReloadGraph || m_couldUpdateGraphWhenFirstTimeAfterChangeMode) && m_AQILineGraphView) {
        m_AQILineGraphView->reloadGraph();
        m_couldUpdateGraphWhenFirstTimeAfterChangeMode = false;
    }
    // Then buttons and refresh timer are re-synced to the record's span. For spans other than 24
    // hours this restarts the refresh countdown on every delivery.
    if (const auto record = environment())
        setDevLastAQIType(record->AQIArrayType());
}

// ---- lines -----------------------------------------------------------------------------------------

void AQIDetailView::toggleLine(int64_t tag)
{
    // Only extra tags come here, so LineAQI is never removed. Example: {AQI, wind} toggled with
    // temperature gives {AQI, wind, temperature} and the stored bitmask 3.
    if (m_showLineTagArray.contains(tag))
        m_showLineTagArray.removeAll(tag);
    else
        m_showLineTagArray.append(tag);
    // Writing the bitmask back to the record lets viewWillAppear restore the same lines next time.
    if (const auto record = environment())
        record->setAQILineArray(int32_t(AQILineNumberToInteger(m_showLineTagArray)));
    drawLegendLabelButton();
    m_couldUpdateGraphWhenFirstTimeAfterChangeMode = true;
    // Replaying a delivery for the shown device reloads the chart with the new line count at once,
    // without waiting for the server.
    if (mCleaner)
        RefreshAQIListOfDevice(mCleaner);
    else if (mVentilationer)
        RefreshAQIListOfVentilation(mVentilationer);
}

void AQIDetailView::OnWindspeedBtnClicked(UIControl*) { toggleLine(LineWind); }
void AQIDetailView::OnTemperatureBtnClicked(UIControl*) { toggleLine(LineTemperature); }
void AQIDetailView::OnHumidifyBtnClicked(UIControl*) { toggleLine(LineHumidity); }

int64_t AQIDetailView::AQILineNumberToInteger(const QList<int64_t>& tags)
{
    // LineAQI and unknown tags add no bit, and a repeated tag sets the same bit again.
    int64_t bits = 0;
    for (const int64_t tag : tags) {
        if (tag == LineWind)
            bits |= 1;
        else if (tag == LineTemperature)
            bits |= 2;
        else if (tag == LineHumidity)
            bits |= 4;
    }
    return bits;
}

void AQIDetailView::drawLegendLabelButton()
{
    if (!m_LegendLabel_WindSpeed)
        return;
    // Every toggle is first reset to unmarked, then the shown lines are marked in the loop.
    m_LegendLabel_WindSpeed->setText(QStringLiteral("● 风速"));
    m_LegendLabel_Temperature->setText(QStringLiteral("● 温度"));
    m_LegendLabel_Humidify->setText(QStringLiteral("● 湿度"));
    m_GraphTopRightLabel->setHidden(true);
    for (qsizetype i = 0; i < m_showLineTagArray.size(); ++i) {
        const int64_t tag = m_showLineTagArray[i];
        switch (tag) {
        case LineWind: m_LegendLabel_WindSpeed->setText(QStringLiteral("√ 风速")); break;
        case LineTemperature: m_LegendLabel_Temperature->setText(QStringLiteral("√ 温度")); break;
        case LineHumidity: m_LegendLabel_Humidify->setText(QStringLiteral("√ 湿度")); break;
        default: break;
        }
        // The top right caption names the second shown line, the first extra one, and stays hidden
        // when only AQI is shown. Example: {AQI, humidity} captions humidity.
        if (i == 1 && !lineName(tag).isEmpty()) {
            m_GraphTopRightLabel->setHidden(false);
            m_GraphTopRightLabel->setText(lineName(tag));
        }
    }
}

// ---- chart data ------------------------------------------------------------------------------------

std::optional<uint64_t> AQIDetailView::numberOfLinesInLineGraph(PDQBLineGraphView*)
{
    return uint64_t(m_showLineTagArray.size());
}

std::optional<int64_t> AQIDetailView::numberOfPointsInLineGraph(PDQBLineGraphView*, uint64_t)
{
    const WeatherParametersPtr record = environment();
    const AQITimeNodeListPtr samples = record ? record->lastAQIArray() : AQITimeNodeListPtr();
    // Every line has as many points as the sample list; no record or no list gives 0 points.
    return samples ? int64_t(samples->size()) : 0;
}

std::optional<double> AQIDetailView::lineGraphLineNumValueForPointAtIndex(PDQBLineGraphView*, uint64_t lineNum, int64_t index)
{
    const std::optional<AQITimeNode> node = sample(index);
    const std::optional<int64_t> tag = tagOfLine(lineNum);
    // A missing sample or line is plotted as 0.
    if (!node || !tag)
        return 0.0;
    switch (*tag) {
    case LineAQI: return double(node->aqivalue());
    case LineWind: return double(node->windvalue());
    case LineTemperature: return double(node->temperature());
    case LineHumidity: return double(node->humidify());
    default: return 0.0;
    }
}

std::optional<double> AQIDetailView::maxValueForlineGraph(PDQBLineGraphView*, uint64_t lineNum)
{
    switch (tagOfLine(lineNum).value_or(-1)) {
    case LineAQI: return PDQBLineGraphView::kAutomaticLimit;
    case LineWind:
        // A ventilation unit's wind scale is the product list's top fan level for
        // kVentilationTypeForWind; a purifier uses the fixed 120.
        if (!mCleaner && mVentilationer)
            return double(VXProductsList::sharedVXProductsList()->hightSpeedFanLevelDefineOfDevie(kVentilationTypeForWind));
        return kPurifierWindMaximum;
    // Together with minValueForlineGraph, temperature spans -10 to 60, humidity 0 to 100 and wind
    // starts at 0.
    case LineTemperature: return 60.0;
    case LineHumidity: return 100.0;
    default: return 0.0;
    }
}

std::optional<double> AQIDetailView::minValueForlineGraph(PDQBLineGraphView*, uint64_t lineNum)
{
    return tagOfLine(lineNum).value_or(-1) == LineTemperature ? -10.0 : 0.0;
}

std::optional<bool> AQIDetailView::lineGraphLineNumIfShowForIndex(PDQBLineGraphView*, uint64_t lineNum, int64_t index)
{
    const std::optional<AQITimeNode> node = sample(index);
    if (!node)
        return false;
    // Online samples show every line. Offline and no-reading samples hide the extra lines but keep
    // the AQI line, whose colour then shows the state.
    if (node->devState() != kStateOffline && node->devState() != kStateUnknown)
        return true;
    return tagOfLine(lineNum).value_or(-1) == LineAQI;
}

std::optional<QColor> AQIDetailView::lineGraphLineNumPointColorForIndex(PDQBLineGraphView*, uint64_t lineNum, int64_t index)
{
    const int64_t tag = tagOfLine(lineNum).value_or(-1);
    if (tag == LineAQI) {
        const std::optional<AQITimeNode> node = sample(index);
        // AQI points are coloured by the device state of their sample, and extra lines keep one
        // colour throughout.
        return node ? colorForDevstate(node->devState()) : UIColor::whiteColor();
    }
    return lineColor(tag);
}

std::optional<QColor> AQIDetailView::lineGraphLineNumLineColorForIndex(PDQBLineGraphView*, uint64_t lineNum, int64_t index)
{
    const int64_t tag = tagOfLine(lineNum).value_or(-1);
    if (tag != LineAQI)
        return lineColor(tag);
    const std::optional<AQITimeNode> node = sample(index);
    if (!node)
        return UIColor::whiteColor();
    // The stretch into an offline sample is drawn in the offline colour.
    const std::optional<AQITimeNode> next = sample(index + 1);
    // Example: running, running, offline draws the second segment in the offline colour. The last
    // sample has no next one and keeps its own state colour.
    if (node->devState() != kStateOffline && next && next->devState() == kStateOffline)
        return hex(kOfflineColor);
    return colorForDevstate(node->devState());
}

std::optional<double> AQIDetailView::lineGraphLineNumLineAlphaForIndex(PDQBLineGraphView*, uint64_t lineNum, int64_t)
{
    const int64_t tag = tagOfLine(lineNum).value_or(-1);
    // Tags from LineWind through LineHumidity are dimmed to kExtraLineAlpha; the AQI line and
    // unknown tags are fully opaque.
    return tag >= LineWind && tag <= LineHumidity ? kExtraLineAlpha : 1.0;
}

std::optional<QString> AQIDetailView::prefixForPopupLabelOnLineGraph(PDQBLineGraphView*, uint64_t lineNum)
{
    switch (tagOfLine(lineNum).value_or(-1)) {
    case LineAQI: return QStringLiteral("AQI:");
    case LineWind: return QStringLiteral("风速:");
    case LineTemperature: return QStringLiteral("温度:");
    case LineHumidity: return QStringLiteral("湿度:");
    default: return QString(QLatin1String(""));
    }
}

std::optional<int64_t> AQIDetailView::numberOfGapsBetweenLabelsOnLineGraph(PDQBLineGraphView*)
{
    return 1;
}

std::optional<QString> AQIDetailView::lineGraphLineNumLabelOnXAxisForIndex(PDQBLineGraphView*, uint64_t, int64_t index)
{
    const std::optional<AQITimeNode> node = sample(index);
    if (!node)
        return std::nullopt;
    // The format follows the span last delivered, not the button last tapped; the 24-hour span
    // shows whole hours.
    const QString format = m_mLastAQIType == Span24Hours ? QStringLiteral("HH:00") : QStringLiteral("HH:mm");
    QString text = QNDateHelper::stringFromDate(node->ndate(), format);
    text.remove(QChar(0x65F6)); // 时
    return text;
}

// ---- read-out and touch hold -----------------------------------------------------------------------

void AQIDetailView::fillReadOut(const AQITimeNode& node)
{
    // The read-out shows the sample's full date, its AQI as the large number, temperature and
    // humidity to one decimal, wind as delivered, and the band text.
    m_subViewDateLabel->setText(QNDateHelper::stringFromDate(node.ndate(), QStringLiteral("yyyy/MM/dd HH:mm")));
    m_subViewMsgLabel->setText(QString::number(node.aqivalue()));
    m_subViewWindMsgLabel->setText(QStringLiteral("温度: ") + QString::number(double(node.temperature()), 'f', 1)
                                   + QStringLiteral("℃  |  湿度: ") + QString::number(double(node.humidify()), 'f', 1)
                                   + QStringLiteral("%  |  风速: ") + QString::number(node.windvalue()));
    m_subViewMsgSublabel->setText(descriptionOfAQINode(node));
}

bool AQIDetailView::lineGraphDidTouchGraphWithClosestIndex(PDQBLineGraphView*, int64_t index)
{
    // The read-out shows the sample closest to the touch, and the hold then keeps a history that
    // arrives meanwhile from redrawing the chart under it.
    if (const std::optional<AQITimeNode> node = sample(index))
        fillReadOut(*node);
    StartUserTouchTimer();
    return true;
}

bool AQIDetailView::lineGraphDidReleaseTouchFromGraphWithClosestIndex(PDQBLineGraphView*, double)
{
    return true;
}

void AQIDetailView::lineGraphDidFinishLoading(PDQBLineGraphView*)
{
    const WeatherParametersPtr record = environment();
    const AQITimeNodeListPtr samples = record ? record->lastAQIArray() : AQITimeNodeListPtr();
    // After each reload the read-out shows the newest sample, or the placeholders when there are
    // none.
    if (samples && !samples->isEmpty()) {
        fillReadOut(samples->last());
        return;
    }
    m_subViewDateLabel->setText(QLatin1String(kNoDateText));
    m_subViewMsgLabel->setText(QLatin1String(kNoAQIText));
    m_subViewMsgSublabel->setText(QString(QLatin1String("")));
}

void AQIDetailView::StartUserTouchTimer()
{
    if (m_UserTouchTimer)
        m_UserTouchTimer->invalidate();
    // The hold is released at the run loop's next pass: it only keeps back a history that
    // is delivered together with the touch.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    m_UserTouchTimer = platform::RunLoopTimer::schedule(0, false, [weak] {
        if (auto page = std::static_pointer_cast<AQIDetailView>(weak.lock()))
            page->removeTouchFlag();
    });
    // Reloads stay off until removeTouchFlag or StopUserTouchTimer turn them back on.
    m_allowReloadGraph = false;
}

void AQIDetailView::StopUserTouchTimer()
{
    if (m_UserTouchTimer) {
        m_UserTouchTimer->invalidate();
        m_UserTouchTimer.reset();
    }
    m_allowReloadGraph = true;
}

void AQIDetailView::removeTouchFlag()
{
    // This runs from the timer after it has fired, so only the reference is dropped.
    m_UserTouchTimer.reset();
    m_allowReloadGraph = true;
}

// ---- texts -----------------------------------------------------------------------------------------

QColor AQIDetailView::colorForDevstate(int64_t state)
{
    // State 1 is running, 0 is switched off and -1 is offline; the no-reading state -99 and any
    // other value are white.
    switch (state) {
    case 1: return hex(kRunningColor);
    case 0: return hex(kSwitchedOffColor);
    case kStateOffline: return hex(kOfflineColor);
    default: return UIColor::whiteColor();
    }
}

QString AQIDetailView::descriptionOfAQINode(const std::optional<AQITimeNode>& node)
{
    if (!node)
        return QString();
    // An offline sample shows the offline text instead of an AQI band.
    if (node->devState() == kStateOffline)
        return TZLocalizedString(QStringLiteral("AQIDetailPage_DeviceOffline"));
    return platform::Localization::format(TZLocalizedString(QStringLiteral("AQIDetailPage_AQIMsgLabel%@")),
                                          descriptionOfAQIValue(node->aqivalue()));
}

QString AQIDetailView::descriptionOfAQIValue(int64_t aqi)
{
    // A negative value gives --. Bounds are inclusive: 50 is the first band, 120 the third (101 to
    // 150), and anything above 300 the last.
    if (aqi < 0)
        return QStringLiteral("--");
    const char* band = aqi <= 50 ? "优"
        : aqi <= 100             ? "良"
        : aqi <= 150             ? "轻度污染"
        : aqi <= 200             ? "中度污染"
        : aqi <= 300             ? "重度污染"
                                 : "严重污染";
    return TZLocalizedString(QString::fromUtf8(band));
}

// ---- updating indicator ----------------------------------------------------------------------------

void AQIDetailView::performAfterDelay(double seconds, std::function<void(AQIDetailView*)> call)
{
    std::weak_ptr<UIViewController> weak = weak_from_this();
    // Each call gets its own id so cancelPreviousPerformRequests and the destructor can invalidate
    // it.
    const uint64_t id = ++m_lastDelayedCall;
    m_delayedCalls.insert(id, platform::RunLoopTimer::schedule(seconds, false, [weak, call, id] {
        auto page = std::static_pointer_cast<AQIDetailView>(weak.lock());
        if (!page)
            return;
        // The entry is removed before the call runs, so the call can schedule or cancel others
        // without invalidating the timer that is firing now.
        page->m_delayedCalls.remove(id);
        call(page.get());
    }));
}

void AQIDetailView::cancelPreviousPerformRequests()
{
    // Swapping the map out first means no entry is left in it while the timers are invalidated.
    const auto calls = std::exchange(m_delayedCalls, {});
    for (const auto& call : calls)
        call->invalidate();
}

void AQIDetailView::startUpdateActivityView()
{
    // Starting again removes the earlier overlay, which also cancels its pending timeout.
    if (m_isUpdateActivityRunning)
        removeActivityView();
    // The overlay appears through a zero-delay call; the timeout follows after
    // kUpdateTimeoutSeconds unless a delivery removes the overlay first.
    displayActivityViewWithText(TZLocalizedString(QStringLiteral("AQIDetailPage_Update")), true, false, true, 0, 0);
    performAfterDelay(kUpdateTimeoutSeconds, [](AQIDetailView* page) { page->updateActiveTimeOut(); });
    m_isUpdateActivityRunning = true;
}

void AQIDetailView::updateActiveTimeOut()
{
    // A timeout that fires after the overlay was removed does nothing.
    if (!m_isUpdateActivityRunning)
        return;
    changeActivityViewWithText(TZLocalizedString(QStringLiteral("AQIDetailPage_UpdateTimeout")));
    performAfterDelay(kTimeoutNoticeSeconds, [](AQIDetailView* page) { page->removeUpdateActivityView(); });
    // Buttons and timer return to the last delivered span, undoing the span chosen when no history
    // came.
    setDevLastAQIType(m_mLastAQIType);
}

void AQIDetailView::removeUpdateActivityView()
{
    if (m_isUpdateActivityRunning)
        removeActivityView();
}

void AQIDetailView::removeActivityView()
{
    // Cancelling every delayed call also drops a display not yet run and any pending timeout or
    // removal.
    m_isUpdateActivityRunning = false;
    if (m_activityView)
        m_activityView->removeAnimated(m_useBezelStyle);
    m_activityView.clear();
    cancelPreviousPerformRequests();
}

void AQIDetailView::displayActivityViewWithText(const QString& text, bool bezelStyle, bool coverNavBar, bool netActive,
                                                uint64_t labelWidth, double delay)
{
    // The settings are stored for displayActivityView, which reads them when the delayed call
    // runs.
    m_labelText1 = text;
    m_labelText2.clear();
    m_useBezelStyle = bezelStyle;
    m_coverNavBar = coverNavBar;
    m_useNetworkActivity = netActive;
    m_labelWidth = labelWidth;
    performAfterDelay(delay, [](AQIDetailView* page) { page->displayActivityView(); });
}

void AQIDetailView::displayActivityView()
{
    UIView* host = viewIfLoaded();
    // The overlay normally covers the page's view; to cover the navigation bar it goes on the
    // navigation controller view's superview, or that view itself.
    if (m_coverNavBar)
        if (platform::UINavigationController* navigation = navigationController())
            if (UIView* navigationView = navigation->viewIfLoaded())
                host = navigationView->superview() ? navigationView->superview() : navigationView;
    if (!host)
        return;
    using Style = platform::UIActivityOverlayView::Style;
    // An empty text shows only the spinner in the plain style.
    if (!m_labelText1.isEmpty())
        m_activityView = platform::UIActivityOverlayView::showInView(host, m_labelText1,
                                                                     m_useBezelStyle ? Style::Bezel : Style::Plain,
                                                                     double(m_labelWidth));
    else
        m_activityView = platform::UIActivityOverlayView::showInView(host, QString(), Style::Plain);
    // The platform here has no status-bar network indicator; the overlay's spinner stands for it.
}

void AQIDetailView::changeActivityViewWithText(const QString& text)
{
    if (m_activityView)
        m_activityView->setText(text);
}

void AQIDetailView::changeActivityView()
{
    if (m_activityView)
        m_activityView->setText(m_labelText2);
    // Shows the second text, then removes the overlay after three seconds.
    performAfterDelay(3.0, [](AQIDetailView* page) { page->removeActivityView(); });
}
