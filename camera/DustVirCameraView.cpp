/*
 * The detector-driven camera dust screen lays its value labels, close and share buttons and
 * query-interval slider over the shared dust layers. It follows the current peripheral's
 * connection state and shows that peripheral's detector readings. setDustValue picks a colour band
 * and smoke opacity from the dust reading and moves the particle cloud towards a count derived
 * from it. Readings and connection refreshes are posted to the main queue and hold the screen
 * weakly. Sharing merges the camera still with the GL snapshot, screenshots the result, freezes it
 * in the trigger view and opens the share sheet, whose close callback clears it again.
 */
#include "camera/DustVirCameraView.h"

#include "camera/PurifyDustView.h"

#include "core/VextoraSystem.h"

#include "ble/ControllerFrame.h"
#include "ble/DetectorFrame.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "DeviceModule/VXDustDetector.h"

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

Q_LOGGING_CATEGORY(lcDetectorDust, "quellbreeze.camera.detector")

using namespace platform;

// The query interval in whole seconds. This file writes it when a slider drag ends and reads it in
// viewWillAppear to restore the slider and its label.
int g_detectorQueryInterval = DustVirCameraView::kInitialQueryInterval;

namespace {

// Negative counts show as 0, so a missing detector's -99 shows as "0".
QString number(int value)
{
    return Localization::format(QStringLiteral("%d"), std::max(value, 0));
}

} // namespace

// Ascending upper bounds. The last band's -1 means no bound, so it takes every reading above
// 13239. For example, 9000 falls in the yellow band with smoke 0.4.
QList<DustVirCameraView::DustBand> DustVirCameraView::dustBands()
{
    return {
        {4939, UIColor::blueColor(), 0.0},   {8119, UIColor::greenColor(), 0.2},  {10589, UIColor::yellowColor(), 0.4},
        {13239, UIColor::purpleColor(), 0.6}, {-1, UIColor::redColor(), 0.8},
    };
}

DustVirCameraView::DustVirCameraView() = default;

DustVirCameraView::~DustVirCameraView() = default;

// Null while no shared_ptr owns the screen. The async blocks below then hold an empty weak pointer
// and do nothing.
std::shared_ptr<DustVirCameraView> DustVirCameraView::self()
{
    return std::static_pointer_cast<DustVirCameraView>(weak_from_this().lock());
}

// ---- layout -------------------------------------------------------------------------------------

void DustVirCameraView::setupLayout()
{
    // The dust layers come first, so every label, button and slider added to the root afterwards
    // lies above the camera, GL, smoke and trigger views.
    buildDustLayers();
    UIView* root = view();
    const double w = root->bounds().width();
    const double h = root->bounds().height();
    auto makeLabel = [](UIView* parent, const QRectF& frame, const QFont& font) {
        return makeDustLabel(parent, frame, font, NSTextAlignment::Center);
    };

    // The 20-point side margins leave w - 40 for the label. The font may shrink to 40% so that the
    // longer not-connected and connecting texts still fit.
    m_DustValueLabel = makeLabel(root, QRectF(20, 70, w - 40, 60), UIFont::boldSystemFontOfSize(44));
    m_DustValueLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_DustValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_DustValueLabel->setMinimumScaleFactor(0.4);
    m_Dust25ValueLabel = makeLabel(root, QRectF(20, 136, (w - 40) / 2, 28), UIFont::systemFontOfSize(20));
    m_Dust25ValueLabel->setText(QStringLiteral("0"));
    // The right column starts at w / 2, and its flexible left margin keeps it on the right when
    // the width changes.
    m_AQIValueLabel = makeLabel(root, QRectF(w / 2, 136, (w - 40) / 2, 28), UIFont::systemFontOfSize(20));
    m_AQIValueLabel->setText(QStringLiteral("0"));
    m_AQIValueLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    auto* pmTitle = makeLabel(root, QRectF(20, 164, (w - 40) / 2, 16), UIFont::systemFontOfSize(11));
    pmTitle->setText(QStringLiteral("PM2.5"));
    auto* aqiTitle = makeLabel(root, QRectF(w / 2, 164, (w - 40) / 2, 16), UIFont::systemFontOfSize(11));
    aqiTitle->setText(QStringLiteral("AQI"));
    aqiTitle->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);

    addCloseAndShareButtons([this](UIControl* sender) { OnCloseButtonClicked(sender); },
                            [this](UIControl* sender) { OnShareButtonClicked(sender); });

    // Kept for the layout; nothing records video.
    auto* tape = new UIButton(QRectF(w - 52, h - 100, 44, 44));
    tape->setHidden(true);
    root->addSubview(tape);
    m_VideoTapeButton = tape;

    // The slider reports while dragging, which only relabels it. Any end of touch commits the
    // value to g_detectorQueryInterval.
    auto* slider = new UISlider(QRectF(20, h - 52, w - 100, 32));
    slider->setMinimumValue(kMinQueryInterval);
    slider->setMaximumValue(kMaxQueryInterval);
    slider->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    slider->addTarget([this](UIControl* sender) { OnQueryIntervalSliderChanged(sender); }, UIControlEventValueChanged, this);
    slider->addTarget([this](UIControl* sender) { OnQueryIntervalSliderEditEnd(sender); },
                      UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel, this);
    root->addSubview(slider);
    m_QuerySetingSlider = slider;

    m_QueryIntervelLabel = makeLabel(root, QRectF(w - 72, h - 52, 56, 32), UIFont::systemFontOfSize(16));
    m_QueryIntervelLabel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
}

// ---- life cycle -----------------------------------------------------------------------------------

void DustVirCameraView::viewDidLoad()
{
    DustCameraScreenBase::viewDidLoad();
    setupLayout();
    removeFrozenPicture();

    // The cloud starts with every particle.
    if (createGLContext())
        setupGL(false);

    // The flag is reset to unknown first so that the next setConnectedFlag(kFlagNotConnected)
    // counts as a change and writes the no-connect text into the label.
    mConnectedFlag = kFlagUnknown;
    mCurrentDetector.reset();
    mDetectorState = 0;
    cameraView()->setDelegate(cameraDelegateSelf());
    setConnectedFlag(kFlagNotConnected);
    // The reading refresh runs on a later main-queue turn, after CheckDetectorConnectedState below
    // has set the real state.
    CBUpdataShowStringBuffer();
    CheckDetectorConnectedState();
    setStatusBarHidden(true);
    setShareMenuShow(false);
    StopParticleSlowDecentTimer();
}

void DustVirCameraView::viewWillAppear(bool animated)
{
    DustCameraScreenBase::viewWillAppear(animated);
    // With a peripheral, a camera-shown command frame with no payload is packed, sent and freed.
    // Without one, the screen is marked not connected.
    if (auto link = currentPeripheral()) {
        uint32_t length = 0;
        uint8_t* frame = PackDetectorFrame(kDetectorCmdCameraShown, nullptr, 0, &length);
        if (frame) {
            link->SendRowData(frame, length);
            BleSafeFree(frame);
        }
    } else {
        setConnectedFlag(kFlagNotConnected);
    }
    m_QuerySetingSlider->setValue(g_detectorQueryInterval);
    m_QueryIntervelLabel->setText(Localization::format(QStringLiteral("%ds"), g_detectorQueryInterval));
    // Without a GL context there is no particle system and no redraw.
    if (particleSystem())
        startAnimation();
    // Marks this screen as the shown one while it is on screen. viewWillDisappear clears both
    // values.
    g_dustViewShown = true;
    g_dustVirCameraView = self();
}

void DustVirCameraView::viewWillDisappear(bool animated)
{
    DustCameraScreenBase::viewWillDisappear(animated);
    stopAnimation();
    g_dustViewShown = false;
    g_dustVirCameraView.reset();
}

// ---- readings ------------------------------------------------------------------------------------

void DustVirCameraView::setShowDetector(const std::shared_ptr<VXDustDetector>& detector)
{
    // The readings are read on a later main-queue turn and skipped if the screen or detector is
    // gone or the view was unloaded, for example by a memory warning off screen.
    mCurrentDetector = detector;
    if (!detector) {
        setConnectedFlag(kFlagNotConnected);
        return;
    }
    std::weak_ptr<DustVirCameraView> weak = self();
    std::weak_ptr<VXDustDetector> weakDetector = detector;
    DispatchQueue::main()->async([weak, weakDetector] {
        auto screen = weak.lock();
        auto shown = weakDetector.lock();
        if (!screen || !shown || !screen->isViewLoaded())
            return;
        screen->setDustValue(int(shown->dustValue()));
        screen->setDust25Value(int(shown->Dust25Value()));
        screen->setAQIValue(int(shown->AQIValue()));
    });
}

// -99 without a detector. All three getters share this value.
int DustVirCameraView::DustValue() const
{
    return mCurrentDetector ? int(mCurrentDetector->dustValue()) : -99;
}

int DustVirCameraView::Dust25Value() const
{
    return mCurrentDetector ? int(mCurrentDetector->Dust25Value()) : -99;
}

int DustVirCameraView::AQIValue() const
{
    return mCurrentDetector ? int(mCurrentDetector->AQIValue()) : -99;
}

// The reading is scaled down by band. For example, 6000 gives 600, 9000 gives 1800, 12000 gives
// 6000 and 20000 stays 20000. Anything up to 4939 gives the minimum of 20.
int DustVirCameraView::particleTargetForDust(int v)
{
    if (v <= 4939)
        return kMinShowParticle;
    if (v <= 8119)
        return v / 10;
    if (v <= 10589)
        return v / 5;
    if (v <= 13239)
        return v / 2;
    return v;
}

void DustVirCameraView::setDustValue(int value)
{
    // Negative readings count as 0, so they fall in the first band.
    const int v = std::max(value, 0);
    if (m_DustValueLabel)
        m_DustValueLabel->setText(number(v));
    const QList<DustBand> bands = dustBands();
    // Used when no bounded band matches, that is, for readings above 13239.
    DustBand band = bands.last();
    for (const DustBand& candidate : bands) {
        if (candidate.upperBound >= 0 && v <= candidate.upperBound) {
            band = candidate;
            break;
        }
    }
    setLabelColor(band.labelColor);
    setSmokeAlpha(band.smokeAlpha);
    // The clamp keeps the target inside 20..20020, which ShowParticleSlowDecentTo would otherwise
    // ignore. For example, 30000 becomes 20020.
    if (particleSystem())
        ShowParticleSlowDecentTo(std::clamp(particleTargetForDust(v), int(kMinShowParticle), int(kParticleCount)));
}

void DustVirCameraView::setDust25Value(int value)
{
    if (m_Dust25ValueLabel)
        m_Dust25ValueLabel->setText(number(value));
}

void DustVirCameraView::setAQIValue(int value)
{
    if (m_AQIValueLabel)
        m_AQIValueLabel->setText(number(value));
}

void DustVirCameraView::setLabelColor(const QColor& color)
{
    for (UILabel* label : {m_DustValueLabel.data(), m_Dust25ValueLabel.data(), m_AQIValueLabel.data()})
        if (label)
            label->setTextColor(color);
}

// ---- connection ------------------------------------------------------------------------------------

void DustVirCameraView::setConnectedFlag(int flag)
{
    // The label text changes only on entering a state, so repeated calls leave it as is. Entering
    // connected triggers a reading refresh instead. The flag is stored only after these
    // comparisons.
    if (flag == kFlagNotConnected && mConnectedFlag != kFlagNotConnected && m_DustValueLabel) {
        m_DustValueLabel->setText(TZLocalizedString(QStringLiteral("VirtualDustView_NoConnect")));
        m_DustValueLabel->setTextColor(UIColor::whiteColor());
    } else if (flag == kFlagConnecting && mConnectedFlag != kFlagConnecting && m_DustValueLabel) {
        m_DustValueLabel->setText(TZLocalizedString(QStringLiteral("VirtualDustView_Connecting")));
        m_DustValueLabel->setTextColor(UIColor::whiteColor());
    } else if (flag == kFlagConnected) {
        CBUpdataShowStringBuffer();
    }
    mConnectedFlag = flag;
}

void DustVirCameraView::CheckDetectorConnectedState()
{
    auto link = currentPeripheral();
    if (!link) {
        setConnectedFlag(kFlagNotConnected);
        return;
    }
    // State 0 means not connected, 1 means connecting, and any other value means connected.
    switch (link->connectState()) {
    case 0:
        setConnectedFlag(kFlagNotConnected);
        break;
    case 1:
        setConnectedFlag(kFlagConnecting);
        break;
    default:
        setConnectedFlag(kFlagConnected);
        break;
    }
}

// Looks up the peripheral's current detector on a later main-queue turn. With no peripheral or no
// detector, nothing changes and the label keeps its text.
void DustVirCameraView::CBUpdataShowStringBuffer()
{
    std::weak_ptr<DustVirCameraView> weak = self();
    DispatchQueue::main()->async([weak] {
        auto screen = weak.lock();
        if (!screen)
            return;
        auto link = screen->currentPeripheral();
        if (!link)
            return;
        if (auto detector = link->CurrentDetector())
            screen->setShowDetector(detector);
    });
}

void DustVirCameraView::CBPeripheralStateChange()
{
    auto link = currentPeripheral();
    if (!link)
        return;
    // On a finished connection the readings are refreshed. When the flag was not yet connected,
    // setConnectedFlag posts a second refresh as well.
    if (link->connectedFinish()) {
        if (mConnectedFlag != kFlagConnected)
            setConnectedFlag(kFlagConnected);
        CBUpdataShowStringBuffer();
    } else if (mConnectedFlag != kFlagNotConnected) {
        setConnectedFlag(kFlagNotConnected);
        if (auto d = delegate())
            d->backOfDustCameraView();
    }
}

// ---- controls ---------------------------------------------------------------------------------------

void DustVirCameraView::OnQueryIntervalSliderChanged(UIControl* sender)
{
    auto* slider = qobject_cast<UISlider*>(sender);
    if (!slider)
        return;
    // Truncates to whole seconds and snaps the slider to that value. For example, 7.8 becomes 7
    // and shows "7s".
    const int seconds = int(slider->value());
    slider->setValue(seconds);
    m_QueryIntervelLabel->setText(Localization::format(QStringLiteral("%ds"), seconds));
}

void DustVirCameraView::OnQueryIntervalSliderEditEnd(UIControl* sender)
{
    if (auto* slider = qobject_cast<UISlider*>(sender))
        g_detectorQueryInterval = int(slider->value());
}

void DustVirCameraView::OnCloseButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // Shows the status bar again before the delegate leaves the screen.
    setStatusBarHidden(false);
    if (auto d = delegate())
        d->backOfDustCameraView();
}

void DustVirCameraView::OnShareButtonClicked(UIControl* sender)
{
    Q_UNUSED(sender);
    // The still comes back through CameraGetSnapShotImage, or through CameraSnapShotFailed, which
    // only logs.
    takeSharePicture();
}

void DustVirCameraView::CameraSnapShotFailed(const QString& error)
{
    qCWarning(lcDetectorDust) << "no picture to share:" << error;
}

// ---- sharing -----------------------------------------------------------------------------------------

QImage DustVirCameraView::composeSharePicture(const QImage& still)
{
    UIView* root = view();
    const QSizeF size = root->bounds().size();
    // The canvas is the root view's size, and its green fill shows wherever the still does not
    // cover it.
    QImage canvasImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    canvasImage.fill(UIColor::greenColor());
    QPainter painter(&canvasImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!still.isNull()) {
        // Aspect fill, centred. For example, a 1000x1000 still on a 400x800 root gives scale
        // max(0.8, 0.4) = 0.8, so it is drawn at 800x800 from x = -200.
        const double scale = std::max(size.height() / still.height(), size.width() / still.width());
        const QSizeF drawn(still.width() * scale, still.height() * scale);
        painter.drawImage(QRectF(QPointF(-(drawn.width() - size.width()) / 2, -(drawn.height() - size.height()) / 2), drawn), still);
    }
    // The particle cloud is drawn over the still at the GL view's frame, and only when that view
    // has a context.
    if (glView() && glView()->context()) {
        const QImage particles = glView()->snapshot();
        if (!particles.isNull())
            painter.drawImage(glView()->frame(), particles);
    }
    painter.end();

    // The canvas over the screen, with the trigger view above it, as the screen shows it.
    auto* canvas = new UIImageView(UIImage(canvasImage, 1.0));
    canvas->setFrame(QRectF(QPointF(0, 0), size));
    root->addSubview(canvas);
    if (triggerAnimationView())
        root->bringSubviewToFront(triggerAnimationView());
    const QImage picture = screenShot(QRectF(QPointF(0, 0), size));
    canvas->detachFromSuperview();
    delete canvas;
    return picture;
}

void DustVirCameraView::CameraGetSnapShotImage(const QImage& image)
{
    // A still arriving after the view was unloaded is dropped.
    if (!isViewLoaded())
        return;
    shareStep(composeSharePicture(image));
}

void DustVirCameraView::shareStep(const QImage& picture)
{
    // A picture arriving while the sheet is open is dropped. Otherwise it is frozen at its own
    // size (an empty size means no scaling), and the sheet opens on a later main-queue turn.
    if (isShareMenuShow())
        return;
    showFrozenPicture(picture, QSizeF());

    std::weak_ptr<DustVirCameraView> weak = self();
    DispatchQueue::main()->async([weak, picture] {
        auto screen = weak.lock();
        if (!screen)
            return;
        // The sheet shows the app's icon; the chat session post is a message of the default kind.
        const ShareRequest request = dustShareRequest(picture, UIImage::imageNamed(QStringLiteral("Icon512.png")).toImage(), 0);
        // The completion clears the menu flag and the frozen picture, provided the screen still
        // exists.
        ShareService::shared()->share(request, [weak] {
            if (auto closed = weak.lock()) {
                closed->setShareMenuShow(false);
                closed->removeFrozenPicture();
            }
        });
        screen->setShareMenuShow(true);
    });
}
