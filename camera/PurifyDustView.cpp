/*
 * Runs the virtual-dust camera screen for one purifier, ventilation unit or city. The AQI comes
 * from whichever of the three is set first, in that order. It picks an AQI band, which colours the
 * big AQI label, sets the smoke mask's opacity and moves the particle count. setupLayout builds
 * the labels and a hidden caption in viewDidLoad. viewWillAppear starts the camera and animation
 * and applies the attached object, and viewWillDisappear stops them. Sharing runs from the button
 * to a camera still, then composeSharePicture, then shareStep, which freezes the picture on screen
 * while the share sheet is up.
 */
#include "camera/PurifyDustView.h"

#include "camera/DustVirCameraView.h"

#include "core/QNCompatibleAlert.h"
#include "core/VextoraSystem.h"

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "weather/CityInfo.h"
#include "weather/WeatherParameters.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcPurifyDust, "quellbreeze.camera.purify")

using namespace platform;

bool g_dustViewShown = false;
std::weak_ptr<PurifyDustView> g_purifyDustView;
std::weak_ptr<DustVirCameraView> g_dustVirCameraView;

// Rows are ordered by ascending lower bound. setAQIValue keeps the last row whose bound the value
// reaches, so reordering the rows would change every lookup.
const PurifyDustView::AQIBand PurifyDustView::kAQIBands[7] = {
    {0, "0x0098E1", 0.0}, {30, "0x70c129", 0.0}, {50, "0xcfc520", 0.1}, {100, "0xe59e27", 0.2},
    {150, "0xc14a3a", 0.4}, {200, "0x833a81", 0.6}, {300, "0x725135", 0.8},
};

namespace {

// The caption's text sizes at the screen's own size; the share picture uses three times them.
constexpr double kCaptionTitleSize = 12;
constexpr double kCaptionLineSize = 10;
constexpr double kCaptionNoteSize = 7;

// The record the screen reads: a device's environment or a city's weather.
WeatherParametersPtr recordOf(const std::shared_ptr<VXSuperCleaner>& cleaner,
                              const std::shared_ptr<VXAirVentilationer>& ventilation, const std::shared_ptr<CityInfo>& city)
{
    // Checked in this order, so a cleaner hides a ventilation unit or city that is also set. With
    // none set, callers get null and report -99.
    if (cleaner)
        return cleaner->EnvironmentAir();
    if (ventilation)
        return ventilation->EnvironmentAir();
    if (city)
        return city->Weather();
    return nullptr;
}

} // namespace

PurifyDustView::PurifyDustView() = default;

PurifyDustView::~PurifyDustView() = default;

std::shared_ptr<PurifyDustView> PurifyDustView::self()
{
    // Locks weak_from_this, so the result is null when no shared_ptr owns the screen. The async
    // callbacks below keep only a weak copy of it and return once the screen is gone.
    return std::static_pointer_cast<PurifyDustView>(weak_from_this().lock());
}

// ---- layout -------------------------------------------------------------------------------------

void PurifyDustView::setupLayout()
{
    buildDustLayers();
    UIView* root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();

    m_DeviceNameLabel = makeDustLabel(root, QRectF(60, 28, w - 120, 28), UIFont::boldSystemFontOfSize(18), NSTextAlignment::Center);
    m_DeviceNameLabel->setText(QStringLiteral("--"));
    m_DeviceNameLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_AQIValueTitle = makeDustLabel(root, QRectF(0, 66, w, 20), UIFont::systemFontOfSize(14), NSTextAlignment::Center);
    m_AQIValueTitle->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_AQIValueLabel = makeDustLabel(root, QRectF(0, 86, w, 64), UIFont::boldSystemFontOfSize(56), NSTextAlignment::Center);
    m_AQIValueLabel->setText(QStringLiteral("--"));
    m_AQIValueLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    addCloseAndShareButtons([this](UIControl* sender) { OnCloseButtonClicked(sender); },
                            [this](UIControl* sender) { OnShareButtonClicked(sender); });

    // The caption laid over the share picture; hidden but while a picture is composed.
    auto* caption = new UIView(QRectF(0, 0, w, h));
    // The caption ignores touches, so even while shown it never blocks the buttons beneath it.
    caption->setUserInteractionEnabled(false);
    auto* band = new UIView();
    band->setBackgroundColor(QColor(0, 0, 0, 90));
    // Tag 1 is how layoutCaption finds this translucent band again, since no member keeps it.
    band->setTag(1);
    caption->addSubview(band);
    // The caption labels start with empty frames; layoutCaption below places them at scale 1.
    m_Screenshort2TitleLabel = makeDustLabel(caption, {}, UIFont::boldSystemFontOfSize(kCaptionTitleSize), NSTextAlignment::Left);
    m_Screenshort2AQILabel = makeDustLabel(caption, {}, UIFont::systemFontOfSize(kCaptionLineSize), NSTextAlignment::Left);
    m_Screenshort2TimeLabel = makeDustLabel(caption, {}, UIFont::systemFontOfSize(kCaptionLineSize), NSTextAlignment::Left);
    m_Screenshort22DBtitle = makeDustLabel(caption, {}, UIFont::systemFontOfSize(kCaptionNoteSize), NSTextAlignment::Right);
    caption->setHidden(true);
    root->addSubview(caption);
    m_ScreenShort2View = caption;
    layoutCaption(QSizeF(w, h), 1.0);

    auto* unused = new UIView(QRectF(0, 0, w, h));
    unused->setHidden(true);
    root->addSubview(unused);
    m_ScreenShortView = unused;
}

void PurifyDustView::layoutCaption(const QSizeF& size, double s)
{
    // Returns early if setupLayout has not built the caption yet.
    if (!m_ScreenShort2View)
        return;
    const double w = size.width();
    const double h = size.height();
    m_ScreenShort2View->setFrame(QRectF(QPointF(0, 0), size));
    if (UIView* band = m_ScreenShort2View->viewWithTag(1))
        band->setFrame(QRectF(0, h - 96 * s, w, 96 * s));
    m_Screenshort2TitleLabel->setFrame(QRectF(16 * s, h - 88 * s, w - 32 * s, 20 * s));
    m_Screenshort2AQILabel->setFrame(QRectF(16 * s, h - 64 * s, w - 32 * s, 16 * s));
    m_Screenshort2TimeLabel->setFrame(QRectF(16 * s, h - 46 * s, w - 32 * s, 16 * s));
    m_Screenshort22DBtitle->setFrame(QRectF(16 * s, h - 24 * s, w - 32 * s, 14 * s));
}

// ---- life cycle -----------------------------------------------------------------------------------

void PurifyDustView::viewDidLoad()
{
    DustCameraScreenBase::viewDidLoad();
    setupLayout();
    m_AQIValueTitle->setText(TZLocalizedString(QStringLiteral("VirtualDustView_AQIValueText")));
    m_Screenshort22DBtitle->setText(TZLocalizedString(QStringLiteral("VirtualDustView_PressToDB")));

    // Cleared so that the first viewDidLayoutSubviews after loading resets the camera layout,
    // once.
    m_isInitCameraViewSize = false;
    removeFrozenPicture();

    if (createGLContext())
        setupGL(true);

    cameraView()->setDelegate(cameraDelegateSelf());
    setStatusBarHidden(true);
    setShareMenuShow(false);
    StopParticleSlowDecentTimer();
}

void PurifyDustView::viewWillAppear(bool animated)
{
    DustCameraScreenBase::viewWillAppear(animated);
    // A frozen share picture left from an earlier appearance is cleared before the camera
    // restarts.
    removeFrozenPicture();
    view()->layoutIfNeeded();
    if (particleSystem())
        startAnimation();
    g_dustViewShown = true;
    // viewWillDisappear clears this again, so the globals name this screen only while it is shown.
    g_purifyDustView = self();
    // Smoke starts clear. applyAttachedObject raises it to the band's opacity; with nothing
    // attached it stays at 0.
    setSmokeAlpha(0);
    applyAttachedObject();
    m_ShareButton->setHidden(false);
    m_CloseButton->setHidden(false);
    m_ScreenShortView->setHidden(true);
    m_ScreenShort2View->setHidden(true);
    cameraView()->startRunning();
}

void PurifyDustView::viewWillDisappear(bool animated)
{
    DustCameraScreenBase::viewWillDisappear(animated);
    cameraView()->stopRunning();
    stopAnimation();
    g_dustViewShown = false;
    g_purifyDustView.reset();
    removeFrozenPicture();
}

void PurifyDustView::viewDidLayoutSubviews()
{
    DustCameraScreenBase::viewDidLayoutSubviews();
    // Runs once per load: only viewDidLoad clears the flag set here, and nothing happens before
    // the camera view exists.
    if (m_isInitCameraViewSize || !cameraView())
        return;
    m_isInitCameraViewSize = true;
    cameraView()->resetCameraViewLayout();
}

// ---- the attached object ----------------------------------------------------------------------

void PurifyDustView::setShowDevice(const std::shared_ptr<VXSuperCleaner>& device)
{
    // Stored now and shown on a later main-queue turn. If the view is not loaded yet,
    // viewWillAppear's applyAttachedObject shows it instead. Other attached objects are not
    // cleared; a cleaner outranks them when the screen appears.
    mCurrentCleaner = device;
    std::weak_ptr<PurifyDustView> weak = self();
    DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen || !screen->mCurrentCleaner || !screen->isViewLoaded())
            return;
        screen->setAQIValue(int(std::trunc(screen->mCurrentCleaner->EnvironmentAir()->AQI())));
        screen->m_DeviceNameLabel->setText(screen->mCurrentCleaner->Name());
    });
}

void PurifyDustView::setShowVentilation(const std::shared_ptr<VXAirVentilationer>& ventilation)
{
    // Works the same queued way as setShowDevice. When the screen appears, this unit shows only if
    // no cleaner is attached.
    mCurrentVentilation = ventilation;
    std::weak_ptr<PurifyDustView> weak = self();
    DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen || !screen->mCurrentVentilation || !screen->isViewLoaded())
            return;
        screen->setAQIValue(int(std::trunc(screen->mCurrentVentilation->EnvironmentAir()->AQI())));
        screen->m_DeviceNameLabel->setText(screen->mCurrentVentilation->Name());
    });
}

void PurifyDustView::setShowCity(const std::shared_ptr<CityInfo>& city)
{
    // Works the same queued way as setShowDevice. When the screen appears, this city shows only if
    // neither a cleaner nor a ventilation unit is attached.
    mCurrentCity = city;
    std::weak_ptr<PurifyDustView> weak = self();
    DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen || !screen->mCurrentCity || !screen->isViewLoaded())
            return;
        screen->setAQIValue(int(std::trunc(screen->mCurrentCity->Weather()->AQI())));
        screen->m_DeviceNameLabel->setText(screen->mCurrentCity->Name());
    });
}

void PurifyDustView::applyAttachedObject()
{
    QString name;
    if (mCurrentCleaner)
        name = mCurrentCleaner->Name();
    else if (mCurrentVentilation)
        name = mCurrentVentilation->Name();
    else if (mCurrentCity)
        name = mCurrentCity->Name();
    else
        return;
    // AQIValue follows the same cleaner, ventilation, city order as the name chain above, so the
    // label and the value come from one object.
    setAQIValue(AQIValue());
    m_DeviceNameLabel->setText(name);
}

int PurifyDustView::AQIValue() const
{
    const WeatherParametersPtr record = recordOf(mCurrentCleaner, mCurrentVentilation, mCurrentCity);
    // std::trunc cuts toward zero: 87.9 gives 87.
    return record ? int(std::trunc(record->AQI())) : -99;
}

float PurifyDustView::TemperatureValue() const
{
    const WeatherParametersPtr record = recordOf(mCurrentCleaner, mCurrentVentilation, mCurrentCity);
    return record ? record->temperatureNow() : -99.0f;
}

float PurifyDustView::HumidifyValue() const
{
    const WeatherParametersPtr record = recordOf(mCurrentCleaner, mCurrentVentilation, mCurrentCity);
    return record ? record->atmosphereHumidity() : -99.0f;
}

// ---- AQI bands ------------------------------------------------------------------------------------

int PurifyDustView::particleTargetForAQI(int v)
{
    // v x 100 is an integer; the division or product is taken in single precision.
    const float hundred = float(v * 100);
    // Worked values: 40 gives 4000 / 50 = 80, 75 gives 7500 / 30 = 250, 120 gives 12000 / 15 =
    // 800, 180 gives 2250 and 250 gives 6250. The target jumps at band edges, from 98 at 49 to 166
    // at 50.
    if (v < 30)
        return kMinShowParticle;
    if (v < 50)
        return int(hundred / 50.0f);
    if (v < 100)
        return int(hundred / 30.0f);
    if (v < 150)
        return int(hundred / 15.0f);
    if (v < 200)
        return int(hundred * 0.125f);
    if (v < 300)
        return int(hundred * 0.25f);
    return kParticleCount;
}

void PurifyDustView::setAQIValue(int value)
{
    // Negative input, such as the -99 reported with no record, counts as 0 and lands in the first
    // band.
    const int v = std::max(value, 0);
    if (m_AQIValueLabel)
        m_AQIValueLabel->setText(Localization::format(QStringLiteral("%d"), v));
    // The first bound is 0 and v is at least 0, so some band always matches, and the loop keeps
    // the highest one reached. For example, 120 ends on the band starting at 100, with smoke 0.2.
    const AQIBand* band = &kAQIBands[0];
    for (const AQIBand& candidate : kAQIBands)
        if (v >= candidate.lowerBound)
            band = &candidate;
    if (m_AQIValueLabel)
        m_AQIValueLabel->setTextColor(colorFromHexRGB(QString::fromLatin1(band->labelColor)));
    setSmokeAlpha(band->smokeAlpha);
    // Labels and smoke update regardless; the particle move is requested only when a particle
    // system exists.
    if (particleSystem())
        ShowParticleSlowDecentTo(std::clamp(particleTargetForAQI(v), int(kMinShowParticle), int(kParticleCount)));
}

// ---- buttons --------------------------------------------------------------------------------------

void PurifyDustView::OnCloseButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The status bar hidden in viewDidLoad is restored first. With no delegate left, the screen is
    // not dismissed.
    setStatusBarHidden(false);
    if (auto d = delegate())
        d->backOfPurifyDustCameraView();
}

void PurifyDustView::OnShareButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The button stays disabled until the camera answers. CameraSnapShotFailed re-enables it, and
    // on success shareStep re-enables it once the sheet is shown.
    m_ShareButton->setEnabled(false);
    takeSharePicture();
}

void PurifyDustView::CameraSnapShotFailed(const QString& error)
{
    qCWarning(lcPurifyDust) << "no picture to share:" << error;
    if (m_ShareButton)
        m_ShareButton->setEnabled(true);
    // The button is re-enabled before this check, so a failure while off screen still leaves
    // sharing usable; the alert shows only in a window.
    if (!isViewLoaded() || !view()->window())
        return;
    auto alert = std::make_shared<QNCompatibleAlert>(TZLocalizedString(QStringLiteral("VirtualDustView_SnapShotFailed")),
                                                     QString(), 1);
    alert->addCancelButtonTitle(QStringLiteral("OK"), {});
    alert->showOnViewController(self(), true);
}

// ---- sharing ----------------------------------------------------------------------------------------

QImage PurifyDustView::composeSharePicture(const QImage& still)
{
    const QRectF screen = UIScreen::bounds();
    // Three times the screen size in points, rounded, whatever the pixel ratio: a 375 by 812
    // screen gives 1125 by 2436.
    const int W = int(std::lround(3 * screen.width()));
    const int H = int(std::lround(3 * screen.height()));

    QImage canvas(W, H, QImage::Format_ARGB32_Premultiplied);
    // Black shows wherever the still does not cover, and fills the whole picture when the still is
    // null.
    canvas.fill(QColor(0, 0, 0));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // The camera still, aspect-filled and centred.
    if (!still.isNull()) {
        // Aspect-fill: the larger ratio wins and the overflow is cropped evenly. A 1080 by 1920
        // still on 1125 by 2436 scales by 1.269 to about 1370 by 2436 and is drawn from x =
        // -122.5.
        const double scale = std::max(double(W) / still.width(), double(H) / still.height());
        const QSizeF size(still.width() * scale, still.height() * scale);
        painter.drawImage(QRectF(QPointF((W - size.width()) / 2, (H - size.height()) / 2), size), still);
    }
    // The particles, stretched over the whole picture.
    if (glView() && glView()->context()) {
        // A fresh frame at the GL view's own pixel size, stretched to W by H without keeping its
        // aspect.
        const QImage particles = glView()->snapshot();
        if (!particles.isNull())
            painter.drawImage(QRectF(0, 0, W, H), particles);
    }
    // The smoke at its current opacity.
    if (smokeMaskImage() && !smokeMaskImage()->image().isNull()) {
        // Opacity is reset to 1 afterwards so the caption drawn later is not faded.
        painter.setOpacity(smokeMaskImage()->alpha());
        painter.drawImage(QRectF(0, 0, W, H), reSizeImage(smokeMaskImage()->image().toImage(), QSizeF(W, H)));
        painter.setOpacity(1.0);
    }

    // The caption, laid out at the picture's size with its larger text.
    m_ScreenShort2View->setHidden(false);
    view()->bringSubviewToFront(m_ScreenShort2View);
    m_Screenshort2TitleLabel->setText(Localization::format(QStringLiteral("%@"), m_DeviceNameLabel->text()));
    // The localized format takes temperature, humidity and AQI in that order, each truncated; with
    // nothing attached, all three are -99.
    m_Screenshort2AQILabel->setText(Localization::format(TZLocalizedString(QStringLiteral("VirtualDustView_ShareText2%d%d%d")),
                                                         int(std::trunc(TemperatureValue())),
                                                         int(std::trunc(HumidifyValue())), AQIValue()));
    m_Screenshort2TimeLabel->setText(Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // 36, 30 and 21 are three times the 12, 10 and 7 caption sizes, matching the scale-3 layout
    // that follows.
    m_Screenshort2TitleLabel->setFont(UIFont::fontWithSize(m_Screenshort2TitleLabel->font(), 36));
    m_Screenshort2AQILabel->setFont(UIFont::fontWithSize(m_Screenshort2AQILabel->font(), 30));
    m_Screenshort2TimeLabel->setFont(UIFont::fontWithSize(m_Screenshort2TimeLabel->font(), 30));
    m_Screenshort22DBtitle->setFont(UIFont::fontWithSize(m_Screenshort22DBtitle->font(), 21));
    layoutCaption(QSizeF(W, H), 3.0);
    painter.drawImage(QPointF(0, 0), imageWithUIView(m_ScreenShort2View, QRectF(0, 0, W, H)));
    painter.end();

    // Back to the screen's own size.
    m_ScreenShort2View->setHidden(true);
    // Fonts and frames go back to scale 1 so the on-screen caption matches the screen again.
    m_Screenshort2TitleLabel->setFont(UIFont::fontWithSize(m_Screenshort2TitleLabel->font(), kCaptionTitleSize));
    m_Screenshort2AQILabel->setFont(UIFont::fontWithSize(m_Screenshort2AQILabel->font(), kCaptionLineSize));
    m_Screenshort2TimeLabel->setFont(UIFont::fontWithSize(m_Screenshort2TimeLabel->font(), kCaptionLineSize));
    m_Screenshort22DBtitle->setFont(UIFont::fontWithSize(m_Screenshort22DBtitle->font(), kCaptionNoteSize));
    layoutCaption(view()->bounds().size(), 1.0);
    return canvas;
}

void PurifyDustView::CameraGetSnapShotImage(const QImage& image)
{
    // A still that arrives after the view is unloaded is dropped, and nothing is shared.
    if (!isViewLoaded())
        return;
    shareStep(composeSharePicture(image));
}

void PurifyDustView::shareStep(const QImage& picture)
{
    // A picture composed while the sheet is up is dropped.
    if (isShareMenuShow())
        return;
    // The composed picture stays frozen over the screen, at screen size, until the sheet closes.
    showFrozenPicture(picture, UIScreen::bounds().size());

    std::weak_ptr<PurifyDustView> weak = self();
    // The lambda holds the picture by value and the screen only weakly.
    DispatchQueue::main()->async([weak, picture] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The sheet shows the picture itself; the chat session post is a message of kind 2.
        const ShareRequest request = dustShareRequest(picture, picture, 2);
        ShareService::shared()->share(request, [weak] {
            auto closed = weak.lock();
            if (!closed)
                return;
            // Clearing the flag lets the next share through shareStep again.
            closed->setShareMenuShow(false);
            // A share tried while the sheet was up left the button off; it comes back now.
            if (closed->m_ShareButton)
                closed->m_ShareButton->setEnabled(true);
            // Removing the frozen picture waits one more main-queue turn after the sheet's close
            // callback.
            DispatchQueue::main()->async([weak] {
                if (auto again = weak.lock())
                    again->removeFrozenPicture();
            });
        });
        // This is set after share returns. Until the close callback runs, isShareMenuShow makes
        // shareStep ignore new pictures, even though the button is usable again.
        screen->setShareMenuShow(true);
        screen->m_ShareButton->setEnabled(true);
    });
}
