/*
 * Builds the curtain effect from still pictures of the window. Each entry point takes a snapshot,
 * changes the screen at once without the toolkit's animation, and then lays a clipping cover over
 * the window that holds two image halves made by cut. One animation slides the halves between
 * their closed frames and open frames outside the window. Its completion removes the cover if it
 * still exists, then runs the caller's completion. curtainInWindow finds the cover again by its
 * object name among the window's direct subviews.
 */
#include "platform/ui/CurtainTransition.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UIWindow.h"

namespace platform {

namespace {

// Marks the cover view; curtainInWindow finds the curtain only by this name, so makeCurtain and
// the lookup must share it.
constexpr const char* kCurtainName = "CurtainTransition";
// Pixels per point for every snapshot; cut and halfView give the same ratio to the pictures so
// they match frames measured in points.
constexpr double kSnapshotScale = 2.0;

// The two halves of a picture of the whole window: upper and lower (style 0) or left and
// right (style 1), as frames in window points and as pictures.
struct Halves {
    QRectF firstFrame;
    QRectF secondFrame;
    QImage first;
    QImage second;
    // Where each half rests when the curtain is open (out of the window).
    QRectF firstOpen;
    QRectF secondOpen;
};

// Frames are cut in points and pictures in pixels, separately. For an odd pixel count the second
// half takes the extra pixel: a 751-pixel-wide picture in style 1 gives 375 and 376 columns. Any
// style other than 1 takes the upper and lower branch. Open frames are the closed ones moved by
// half the window: in a 400-point-high window in style 0, the upper half goes from y 0 to -200 and
// the lower from 200 to 400.
Halves cut(const QImage& picture, const QRectF& bounds, int style)
{
    Halves h;
    const double w = bounds.width();
    const double ht = bounds.height();
    const QSize pixels = picture.size();
    if (style == 1) {
        h.firstFrame = QRectF(0, 0, w / 2, ht);
        h.secondFrame = QRectF(w / 2, 0, w / 2, ht);
        h.first = picture.copy(0, 0, pixels.width() / 2, pixels.height());
        h.second = picture.copy(pixels.width() / 2, 0, pixels.width() - pixels.width() / 2, pixels.height());
        h.firstOpen = h.firstFrame.translated(-w / 2, 0);
        h.secondOpen = h.secondFrame.translated(w / 2, 0);
    } else {
        h.firstFrame = QRectF(0, 0, w, ht / 2);
        h.secondFrame = QRectF(0, ht / 2, w, ht / 2);
        h.first = picture.copy(0, 0, pixels.width(), pixels.height() / 2);
        h.second = picture.copy(0, pixels.height() / 2, pixels.width(), pixels.height() - pixels.height() / 2);
        h.firstOpen = h.firstFrame.translated(0, -ht / 2);
        h.secondOpen = h.secondFrame.translated(0, ht / 2);
    }
    h.first.setDevicePixelRatio(kSnapshotScale);
    h.second.setDevicePixelRatio(kSnapshotScale);
    return h;
}

UIImageView* halfView(UIView* curtain, const QImage& picture, const QRectF& frame)
{
    auto* view = new UIImageView(frame);
    view->setContentMode(UIViewContentMode::ScaleToFill);
    view->setImage(UIImage(picture, kSnapshotScale));
    curtain->addSubview(view);
    return view;
}

// Covers the window while the curtain moves; touches stop here.
UIView* makeCurtain(UIWindow* window)
{
    // The cover has the window's size, and clipping hides each half once it slides past the
    // window's edge.
    auto* curtain = new UIView(window->bounds());
    curtain->setObjectName(QString::fromLatin1(kCurtainName));
    curtain->setClipsToBounds(true);
    window->addSubview(curtain);
    return curtain;
}

} // namespace

void CurtainTransition::curtainRevealViewController(UIViewController* presenter, const std::shared_ptr<UIViewController>& controller,
                                                    int style, std::function<void()> completion)
{
    // Without both objects nothing happens, and the completion is not run.
    if (!presenter || !controller)
        return;
    // A presenter whose view is not loaded or not in a window gets a plain presentation, which
    // takes the completion.
    UIWindow* window = presenter->isViewLoaded() ? presenter->view()->window() : nullptr;
    if (!window) {
        presenter->presentViewController(controller, false, std::move(completion));
        return;
    }
    // The old screen must be pictured before presenting, because the presentation replaces what
    // the window shows.
    const QImage below = window->snapshotImage(kSnapshotScale);
    presenter->presentViewController(controller, false);
    const Halves halves = cut(below, window->bounds(), style);
    UIView* curtain = makeCurtain(window);
    UIImageView* first = halfView(curtain, halves.first, halves.firstFrame);
    UIImageView* second = halfView(curtain, halves.second, halves.secondFrame);
    // If the cover is removed elsewhere first, this pointer becomes null; the completion then
    // skips removal but still calls back.
    QPointer<UIView> guard(curtain);
    UIView::animateWithDuration(
        kDuration, 0, UIViewAnimationOptionCurveEaseInOut,
        [&] {
            first->setFrame(halves.firstOpen);
            second->setFrame(halves.secondOpen);
        },
        [guard, completion = std::move(completion)](bool) {
            if (guard)
                guard->removeFromSuperview();
            if (completion)
                completion();
        });
}

void CurtainTransition::curtainCloseViewController(UIViewController* presented, int style, std::function<void()> completion)
{
    if (!presented)
        return;
    UIWindow* window = presented->isViewLoaded() ? presented->view()->window() : nullptr;
    if (!window) {
        presented->dismissViewControllerAnimated(false, std::move(completion));
        return;
    }
    // Two pictures are taken: the leaving screen before dismissal, shown as a full backdrop, and
    // the screen below after it, which is cut into the closing halves.
    const QImage leaving = window->snapshotImage(kSnapshotScale);
    presented->dismissViewControllerAnimated(false);
    const QImage below = window->snapshotImage(kSnapshotScale);
    const Halves halves = cut(below, window->bounds(), style);
    UIView* curtain = makeCurtain(window);
    auto* backdrop = new UIImageView(window->bounds());
    backdrop->setImage(UIImage(leaving, kSnapshotScale));
    curtain->addSubview(backdrop);
    // The halves start at their open frames, outside the clipped cover, and slide in over the
    // backdrop.
    UIImageView* first = halfView(curtain, halves.first, halves.firstOpen);
    UIImageView* second = halfView(curtain, halves.second, halves.secondOpen);
    QPointer<UIView> guard(curtain);
    UIView::animateWithDuration(
        kDuration, 0, UIViewAnimationOptionCurveEaseInOut,
        [&] {
            first->setFrame(halves.firstFrame);
            second->setFrame(halves.secondFrame);
        },
        [guard, completion = std::move(completion)](bool) {
            if (guard)
                guard->removeFromSuperview();
            if (completion)
                completion();
        });
}

// Only direct subviews are searched, and the first match is returned; a null view gives null.
UIView* CurtainTransition::curtainInWindow(UIView* window)
{
    if (!window)
        return nullptr;
    for (UIView* view : window->subviews())
        if (view->objectName() == QLatin1String(kCurtainName))
            return view;
    return nullptr;
}

} // namespace platform
