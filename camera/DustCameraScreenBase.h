#pragma once
// What the two camera dust screens (PurifyDustView, DustVirCameraView) share: the layers over
// the live camera picture (the camera view, a transparent GL view with the particle cloud, a
// dark smoke mask, the view that holds the frozen share picture), the close and share
// buttons and the shadowed labels over the picture, the redraw on every display refresh, the
// slow move of the particle count towards a target, the share sheet's state and its posts,
// the unloading on a memory warning off screen, and the image utilities.
//
// Without an OpenGL context there is no particle system: no redraw and no particle-count move,
// while the camera, the labels and sharing work as usual.
//
// Main thread. Screens live in std::shared_ptr (std::make_shared) and are presented by the main
// screen; timers and the display link know the screen weakly.

#include "camera/CustomCameraView.h"
#include "camera/GLKView.h"
#include "camera/SRParticleSystem.h"

#include "core/VXDBaseViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/ShareService.h"
#include "platform/ui/CADisplayLink.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>

class DustCameraScreenBase : public VXDBaseViewController,
                             public CustomCameraViewDelegate,
                             public GLKViewDelegate {
    Q_OBJECT

public:
    static constexpr int kParticleCount = 20020;
    static constexpr int kMinShowParticle = 20;
    // Ticks of the particle-count move, one second apart.
    static constexpr int kParticleMoveSteps = 5;
    static constexpr double kParticleMoveInterval = 1.0;

    DustCameraScreenBase();
    ~DustCameraScreenBase() override;

    // ---- redraw ---------------------------------------------------------------------------
    // Redraws the GL view on every display refresh; nothing when already running.
    void startAnimation();
    // Stops and drops the display link; nothing when not running.
    void stopAnimation();
    bool animating() const { return m_animating; }
    int animationFrameInterval() const { return m_animationFrameInterval; }
    void drawView();
    // Clears to transparent and draws the particles.
    void glkViewDrawInRect(GLKView* view, const QRectF& rect) override;

    // ---- the particle-count move --------------------------------------------------------------
    // Moves the shown count to the target in five one-second ticks (the first at once); a
    // target outside 20..20020 is ignored.
    void ShowParticleSlowDecentTo(int target);
    void DecentShowParticle();
    void StartParticleSlowDecentTimer();
    void StopParticleSlowDecentTimer();
    bool isParticleMoveRunning() const { return m_particleGradientTimer != nullptr; }
    int targetShowParticle() const { return m_targetShowParticle; }
    float particleGradient() const { return m_particleGradient; }

    // ---- parts -----------------------------------------------------------------------------------
    // Null without an OpenGL context.
    const std::shared_ptr<SRParticleSystem>& particleSystem() const { return m_particleSystem; }
    CustomCameraView* cameraView() const { return m_cameraView.data(); }
    GLKView* glView() const { return m_glView.data(); }
    platform::UIImageView* smokeMaskImage() const { return m_smokeMaskImage.data(); }
    platform::UIView* triggerAnimationView() const { return m_triggerAnimationView.data(); }
    platform::UIButton* ShareButton() const { return m_ShareButton.data(); }
    platform::UIButton* CloseButton() const { return m_CloseButton.data(); }
    platform::UIImageView* screenShotTmpView() const { return m_screenShotTmpView.data(); }
    bool isShareMenuShow() const { return m_isShareMenuShow; }
    bool statusBarHidden() const { return m_statusBarHidden; }

    // ---- image utilities --------------------------------------------------------------------------
    // "0x0098E1" (the "0x" optional) as red, green, blue bytes; opaque; black for a null text.
    static QColor colorFromHexRGB(const QString& text);
    // The image stretched into a new image of exactly that size (scale 1).
    static QImage reSizeImage(const QImage& image, const QSizeF& size);
    // The image drawn into an image of its size times the factor.
    static QImage scaleImage(const QImage& image, float scale);
    // The view rendered into an image of the rectangle's size (scale 1).
    static QImage imageWithUIView(platform::UIView* view, const QRectF& rect);
    // The root view rendered into a transparent image of the rectangle's size (scale 1) and
    // that rectangle cut out of it.
    QImage screenShot(const QRectF& rect);

    // ---- orientation and status bar ------------------------------------------------------------
    bool shouldAutorotate() const override { return true; }
    // All but upside down (mask 26).
    platform::UIInterfaceOrientationMask supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const;
    bool prefersStatusBarHidden() const override { return m_statusBarHidden; }

    // Off screen, the screen lets go of its view and its particle system (unloadDustView).
    void didReceiveMemoryWarning() override;

protected:
    // Builds the layers every dust screen has, filling the root view, bottom to top: camera,
    // GL view, smoke mask, trigger view. The screen adds its labels and buttons above.
    void buildDustLayers();
    // The close button at the top left and the share button at the top right (ShareButton,
    // CloseButton), each running its action on touch-up-inside.
    void addCloseAndShareButtons(std::function<void(platform::UIControl*)> onClose,
                                 std::function<void(platform::UIControl*)> onShare);
    // A white label with a soft shadow, added to `parent`.
    static platform::UILabel* makeDustLabel(platform::UIView* parent, const QRectF& frame, const QFont& font,
                                            platform::NSTextAlignment alignment);
    // The share picture's still: the camera's snapshot, or none (the plain background) at
    // once when there is no camera; it arrives through CameraGetSnapShotImage.
    void takeSharePicture();
    // The share sheet of a dust picture: the app's title as text with `sheetImage`; a chat
    // session post (the link's text, `sessionMessageType`), a chat timeline post with the link
    // and the picture, and both microblogs with the link in their text and the picture.
    static platform::ShareRequest dustShareRequest(const QImage& picture, const QImage& sheetImage, int sessionMessageType);
    // Makes the GL context and sets the GL view up; false (and no particle system) when no
    // context can be made.
    bool createGLContext();
    // Creates the particle system with the context current and the dust screens' settings;
    // the shown count is set to 20 only when asked.
    void setupGL(bool setShowParticleCount);
    void setStatusBarHidden(bool hidden);
    // Memory warning off screen: the redraw, the move and the particle system go, the
    // context stops being current and the root view is unloaded (the next use loads it anew).
    void unloadDustView();
    // Shows the picture frozen in the trigger view (scaled to `size` unless empty).
    void showFrozenPicture(const QImage& picture, const QSizeF& size);
    void removeFrozenPicture();
    void setShareMenuShow(bool shown) { m_isShareMenuShow = shown; }
    // The smoke mask's opacity, also when there is no mask view yet.
    void setSmokeAlpha(double alpha);
    // A weak pointer to this screen as the camera view's delegate.
    std::weak_ptr<CustomCameraViewDelegate> cameraDelegateSelf();

    QPointer<platform::UIButton> m_ShareButton;
    QPointer<platform::UIButton> m_CloseButton;

private:
    std::weak_ptr<DustCameraScreenBase> weakSelf();

    QPointer<CustomCameraView> m_cameraView;
    QPointer<GLKView> m_glView;
    QPointer<platform::UIImageView> m_smokeMaskImage;
    QPointer<platform::UIView> m_triggerAnimationView;
    QPointer<platform::UIImageView> m_screenShotTmpView;

    std::shared_ptr<SRParticleSystem> m_particleSystem;
    bool m_animating = false;
    std::shared_ptr<platform::CADisplayLink> m_displayLink;
    int m_animationFrameInterval = 1;
    int m_targetShowParticle = 0;
    float m_particleGradient = 0;
    platform::RunLoopTimerPtr m_particleGradientTimer;
    uint64_t m_particleMove = 0; // tells a pending first tick whether its move still runs
    bool m_isShareMenuShow = false;
    bool m_statusBarHidden = false;
};
