/*
 * Drives a camera dust screen, calling its parts in a set order. buildDustLayers stacks the camera
 * view, a GL view, a smoke mask and a trigger view; createGLContext then gives the GL view a
 * context, and setupGL builds the particle system on it. Once startAnimation runs, a display link
 * redraws the particles each frame. ShowParticleSlowDecentTo moves the shown particle count
 * towards a target on a timer. Share pictures come from the camera view's delegate calls, and
 * frozen pictures go on the trigger view. Callbacks hold the screen weakly.
 */
#include "camera/DustCameraScreenBase.h"

#include "core/QNColorHelper.h"
#include "core/QNImageHelper.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

Q_LOGGING_CATEGORY(lcDustScreen, "quellbreeze.camera.screen")

using namespace platform;

DustCameraScreenBase::DustCameraScreenBase() = default;

DustCameraScreenBase::~DustCameraScreenBase()
{
    if (m_displayLink)
        m_displayLink->invalidate();
    StopParticleSlowDecentTimer();
    if (m_glView)
        m_glView->setDelegate(nullptr);
    // The particle system releases its buffers with its context current; the context goes
    // after it.
    m_particleSystem.reset();
}

std::weak_ptr<DustCameraScreenBase> DustCameraScreenBase::weakSelf()
{
    // weak_from_this is empty unless the screen is owned by a shared_ptr; then every weak callback
    // below does nothing.
    return std::static_pointer_cast<DustCameraScreenBase>(weak_from_this().lock());
}

std::weak_ptr<CustomCameraViewDelegate> DustCameraScreenBase::cameraDelegateSelf()
{
    auto self = std::static_pointer_cast<DustCameraScreenBase>(weak_from_this().lock());
    // The cast to the delegate base gives the type that CustomCameraView::setDelegate takes.
    return std::static_pointer_cast<CustomCameraViewDelegate>(self);
}

// ---- layers ------------------------------------------------------------------------------------

void DustCameraScreenBase::buildDustLayers()
{
    // Each addSubview puts its view on top, so the order below sets the stacking: camera at the
    // bottom, then particles, smoke mask and trigger view.
    UIView* root = view();
    const QRectF full(QPointF(0, 0), root->bounds().size());
    root->setBackgroundColor(QColor(0, 0, 0));

    auto* camera = new CustomCameraView(full);
    camera->setBackgroundColor(QColor(0x1c, 0x1f, 0x24));
    camera->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(camera);
    m_cameraView = camera;

    auto* gl = new GLKView(full);
    gl->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(gl);
    m_glView = gl;

    auto* mask = new UIImageView(full);
    mask->setImage(UIImage::imageNamed(QStringLiteral("DustSmokeMask")));
    mask->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The mask starts invisible; createGLContext raises it to 0.4 only when particles can be
    // drawn.
    mask->setAlpha(0);
    root->addSubview(mask);
    m_smokeMaskImage = mask;

    auto* trigger = new UIView(full);
    trigger->setUserInteractionEnabled(false);
    trigger->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(trigger);
    m_triggerAnimationView = trigger;
}

bool DustCameraScreenBase::createGLContext()
{
    QString error;
    std::shared_ptr<GLContext> context = GLContext::create(&error);
    // Without a context the screen keeps the empty GL view and shows no particles; the caller sees
    // false.
    if (!context) {
        qCInfo(lcDustScreen) << "no particle layer:" << error;
        return false;
    }
    // Redraw state is reset here, before the GL view gets its context.
    m_animating = false;
    m_displayLink.reset();
    m_animationFrameInterval = 1;
    setSmokeAlpha(0.4);
    // With this screen as delegate, each display() of the GL view calls glkViewDrawInRect.
    m_glView->setDelegate(this);
    m_glView->setContext(context);
    m_glView->setDrawableDepthFormat(24);
    // The GL view is not opaque, so the camera shows through where glkViewDrawInRect clears to
    // transparent.
    m_glView->setOpaque(false);
    return true;
}

void DustCameraScreenBase::setupGL(bool setShowParticleCount)
{
    const std::shared_ptr<GLContext>& context = m_glView ? m_glView->context() : nullptr;
    // The context must be current before the particle system creates its buffers.
    if (!context || !context->makeCurrent())
        return;
    m_particleSystem = SRParticleSystem::initWithParticleCount(kParticleCount, {}, context);
    if (!m_particleSystem)
        return;
    m_particleSystem->setParticleRadius(0.002f);
    m_particleSystem->setStartPos(QVector3D(-0.5f, 0, 0));
    m_particleSystem->setEndPos(QVector3D(0.5f, 0, 0));
    m_particleSystem->setStartPosVariance(QVector3D(0.5f, 0.5f, 0.5f));
    m_particleSystem->setEndPosVariance(QVector3D(0.5f, 0.5f, 0.5f));
    m_particleSystem->setParticleColor(QVector4D(0.05f, 0.05f, 0.0f, 0.8f));
    m_particleSystem->setSecondsPerCycle(20.0f);
    m_particleSystem->setEyeVertex(QVector3D(0, 0, 0));
    m_particleSystem->setAccelertionEnabled(false);
    const QSizeF size = m_glView->bounds().size();
    // Example: 320 x 568 bounds give an aspect of about 0.563; a zero height falls back to 1.
    const float aspect = size.height() > 0 ? float(std::fabs(size.width() / size.height())) : 1.0f;
    QMatrix4x4 projection;
    projection.perspective(60.0f, aspect, 0.1f, 80.0f);
    m_particleSystem->setProjectionMatrix(projection);
    if (setShowParticleCount)
        m_particleSystem->setShowParticleCount(kMinShowParticle);
}

void DustCameraScreenBase::unloadDustView()
{
    // The redraw and the count timer stop first, so no callback reaches the particle system while
    // it is torn down.
    stopAnimation();
    StopParticleSlowDecentTimer();
    removeFrozenPicture();
    // The particle system goes before the GL context is released from being current.
    m_particleSystem.reset();
    if (m_glView) {
        m_glView->setDelegate(nullptr);
        if (m_glView->context())
            m_glView->context()->doneCurrent();
    }
    setView(nullptr);
}

void DustCameraScreenBase::setStatusBarHidden(bool hidden)
{
    m_statusBarHidden = hidden;
}

void DustCameraScreenBase::setSmokeAlpha(double alpha)
{
    if (m_smokeMaskImage)
        m_smokeMaskImage->setAlpha(alpha);
}

// ---- redraw ---------------------------------------------------------------------------------------

void DustCameraScreenBase::startAnimation()
{
    // The guard keeps a second display link from being added while one runs.
    if (m_animating)
        return;
    std::weak_ptr<DustCameraScreenBase> weak = weakSelf();
    // The display link holds the screen weakly, so a screen that is gone ends the redraws.
    m_displayLink = CADisplayLink::displayLinkWithBlock([weak](CADisplayLink*) {
        if (auto self = weak.lock())
            self->drawView();
    });
    m_displayLink->setFrameInterval(m_animationFrameInterval);
    m_displayLink->addToMainRunLoop();
    m_animating = true;
}

void DustCameraScreenBase::stopAnimation()
{
    if (!m_animating)
        return;
    if (m_displayLink)
        m_displayLink->invalidate();
    m_displayLink.reset();
    m_animating = false;
}

void DustCameraScreenBase::drawView()
{
    if (m_glView)
        m_glView->display();
}

void DustCameraScreenBase::glkViewDrawInRect(GLKView* glview, const QRectF& rect)
{
    Q_UNUSED(rect);
    if (!glview || !glview->context())
        return;
    // The clear is fully transparent, so the layers below stay visible around the particles.
    glview->context()->clear(0, 0, 0, 0);
    if (m_particleSystem)
        m_particleSystem->draw();
}

// ---- the particle-count move ---------------------------------------------------------------------

void DustCameraScreenBase::ShowParticleSlowDecentTo(int target)
{
    // A target outside kMinShowParticle to kParticleCount, or a call with no particle system, is
    // ignored and leaves any running move as it is.
    if (target < kMinShowParticle || target > kParticleCount || !m_particleSystem)
        return;
    m_targetShowParticle = target;
    // The step is the distance split over kParticleMoveSteps ticks; for example, from 100 to 40
    // over 6 steps gives -10 per tick.
    m_particleGradient = float(target - m_particleSystem->showParticleCount()) / float(kParticleMoveSteps);
    StartParticleSlowDecentTimer();
}

void DustCameraScreenBase::StartParticleSlowDecentTimer()
{
    // Stopping first leaves at most one move running.
    StopParticleSlowDecentTimer();
    std::weak_ptr<DustCameraScreenBase> weak = weakSelf();
    m_particleGradientTimer = RunLoopTimer::schedule(kParticleMoveInterval, true, [weak] {
        if (auto self = weak.lock())
            self->DecentShowParticle();
    });
    // The first tick comes on the next pass of the main run loop, the others a second apart.
    const uint64_t move = m_particleMove;
    // m_particleMove is a counter that every stop raises. A queued first tick from an earlier move
    // sees a changed value and does nothing, and so does one whose timer was stopped.
    DispatchQueue::main()->async([weak, move] {
        auto self = weak.lock();
        if (self && self->m_particleMove == move && self->m_particleGradientTimer)
            self->DecentShowParticle();
    });
}

void DustCameraScreenBase::StopParticleSlowDecentTimer()
{
    ++m_particleMove;
    if (m_particleGradientTimer)
        m_particleGradientTimer->invalidate();
    m_particleGradientTimer.reset();
}

void DustCameraScreenBase::DecentShowParticle()
{
    if (!m_particleSystem)
        return;
    const float step = m_particleGradient;
    // The sum is cut towards zero, so 100 with a step of -10.5 becomes 89.
    int next = int(std::trunc(float(m_particleSystem->showParticleCount()) + step));
    // The move ends on the tick that reaches or passes the target, or at once for a zero step; the
    // count is then set exactly to the target.
    if ((step < 0 && next <= m_targetShowParticle) || (step > 0 && next >= m_targetShowParticle) || step == 0) {
        StopParticleSlowDecentTimer();
        next = m_targetShowParticle;
    }
    m_particleSystem->setShowParticleCount(next);
}

// ---- buttons, labels and sharing ----------------------------------------------------------------

void DustCameraScreenBase::addCloseAndShareButtons(std::function<void(UIControl*)> onClose,
                                                   std::function<void(UIControl*)> onShare)
{
    UIView* root = view();
    const double w = root->bounds().width();

    auto* close = new UIButton(QRectF(8, 20, 44, 44));
    close->setImage(UIImage::imageNamed(QStringLiteral("DustCloseBtn")), UIControlStateNormal);
    close->addTarget(std::move(onClose), UIControlEventTouchUpInside, this);
    root->addSubview(close);
    m_CloseButton = close;

    // The flexible left margin keeps the share button at the right edge when the root widens; the
    // close button stays at the top left.
    auto* share = new UIButton(QRectF(w - 52, 20, 44, 44));
    share->setImage(UIImage::imageNamed(QStringLiteral("DustShareBtn")), UIControlStateNormal);
    share->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    share->addTarget(std::move(onShare), UIControlEventTouchUpInside, this);
    root->addSubview(share);
    m_ShareButton = share;
}

UILabel* DustCameraScreenBase::makeDustLabel(UIView* parent, const QRectF& frame, const QFont& font, NSTextAlignment alignment)
{
    auto* label = new UILabel(frame);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(alignment);
    // A dark shadow one point down keeps the white text readable over a bright camera picture.
    label->setShadowColor(QColor(0, 0, 0, 120));
    label->setShadowOffset(QPointF(0, 1));
    parent->addSubview(label);
    return label;
}

void DustCameraScreenBase::takeSharePicture()
{
    // Without a camera the picture is composed over the plain background.
    if (cameraView()->videoInput().isNull()) {
        CameraGetSnapShotImage(QImage());
        return;
    }
    cameraView()->getSnapShot();
}

ShareRequest DustCameraScreenBase::dustShareRequest(const QImage& picture, const QImage& sheetImage, int sessionMessageType)
{
    const QString link = ShareService::appStoreLink();
    const QString title = TZLocalizedString(QStringLiteral("澄霁云舟"));
    const QString microblogText = Localization::format(TZLocalizedString(QStringLiteral("ShareView_ShareLink%@")), link);
    ShareRequest request;
    request.text = title;
    request.image = sheetImage;
    // The chat-session post carries no link or picture and takes its message type from the caller;
    // the timeline and both microblog posts carry the picture.
    SharePost session{SharePlatform::ChatSession, title, TZLocalizedString(QStringLiteral("ShareView_ShareLink")), {}, {},
                      sessionMessageType};
    SharePost timeline{SharePlatform::ChatTimeline, title, TZLocalizedString(QStringLiteral("ShareView_ShareLink")), link,
                       picture, 2};
    SharePost microblog{SharePlatform::Microblog, {}, microblogText, {}, picture, 0};
    SharePost secondMicroblog{SharePlatform::SecondMicroblog, {}, microblogText, {}, picture, 0};
    request.posts = {session, timeline, microblog, secondMicroblog};
    return request;
}

void DustCameraScreenBase::didReceiveMemoryWarning()
{
    VXDBaseViewController::didReceiveMemoryWarning();
    // The dust view is unloaded only when it is loaded and not in a window, so a screen on show
    // keeps its layers.
    if (isViewLoaded() && !view()->window())
        unloadDustView();
}

// ---- frozen picture ----------------------------------------------------------------------------

void DustCameraScreenBase::showFrozenPicture(const QImage& picture, const QSizeF& size)
{
    // At most one frozen picture is shown; an older one is removed first.
    removeFrozenPicture();
    if (!m_triggerAnimationView)
        return;
    // An empty size keeps the picture at its own size.
    const QImage shown = size.isEmpty() ? picture : reSizeImage(picture, size);
    auto* frozen = new UIImageView(UIImage(shown, 1.0));
    // The picture sits at the trigger view's origin at its own pixel size.
    frozen->setFrame(QRectF(QPointF(0, 0), QSizeF(shown.size())));
    m_triggerAnimationView->addSubview(frozen);
    m_triggerAnimationView->bringSubviewToFront(frozen);
    m_screenShotTmpView = frozen;
}

void DustCameraScreenBase::removeFrozenPicture()
{
    if (m_screenShotTmpView) {
        m_screenShotTmpView->removeFromSuperview();
        m_screenShotTmpView = nullptr;
    }
}

// ---- image utilities -------------------------------------------------------------------------------

QColor DustCameraScreenBase::colorFromHexRGB(const QString& text)
{
    return QNColorHelper::colorFromHexRGB(text);
}

QImage DustCameraScreenBase::reSizeImage(const QImage& image, const QSizeF& size)
{
    return QNImageHelper::resizeImage(image, size);
}

QImage DustCameraScreenBase::scaleImage(const QImage& image, float scale)
{
    return QNImageHelper::resizeImage(image, scale);
}

QImage DustCameraScreenBase::imageWithUIView(UIView* view, const QRectF& rect)
{
    return QNImageHelper::imageWithUIView(view, rect);
}

QImage DustCameraScreenBase::screenShot(const QRectF& rect)
{
    UIView* root = view();
    // The render draws from the root's origin, so the image must reach the rect's far corner. For
    // example, rect (10, 20, 100.5, 50) gives a 111 x 70 image, and the copy crops the aligned
    // rect (10, 20, 101, 50).
    QImage image(QSize(int(std::ceil(rect.x() + rect.width())), int(std::ceil(rect.y() + rect.height()))),
                 QImage::Format_ARGB32_Premultiplied);
    // The transparent fill leaves any part the views do not cover clear.
    image.fill(Qt::transparent);
    root->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image.copy(rect.toAlignedRect());
}

UIInterfaceOrientationMask DustCameraScreenBase::supportedInterfaceOrientations() const
{
    // Every orientation except upside-down portrait; shouldAutorotateToInterfaceOrientation
    // applies the same rule.
    return UIInterfaceOrientationMaskAll & ~UIInterfaceOrientationMaskPortraitUpsideDown;
}

bool DustCameraScreenBase::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation != UIInterfaceOrientation::PortraitUpsideDown;
}
