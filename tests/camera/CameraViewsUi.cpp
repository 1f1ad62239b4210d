// The camera views on in-process cameras: the back camera feeding an aspect-fit preview under
// the views laid over it, the preview rebuilt at a new size, stills (exactly one picture per
// successful request, failures reported), the camera switch, a machine without a camera, and
// the image-picker style CameraLayer.
#include "tests/support/FakeCamera.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "camera/CameraLayer.h"
#include "camera/CustomCameraView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace qbtest;

namespace {

// Collects every delegate callback from both camera views, so one object can serve
// CustomCameraView and CameraLayer alike. allOnMainThread is ANDed on each call, so a single
// callback off the main thread leaves it false for the rest of the test.
struct Recorder : CustomCameraViewDelegate, CameraLayerSnapShotDelegate {
    QList<QImage> images;
    QStringList failures;
    bool allOnMainThread = true;
    void CameraGetSnapShotImage(const QImage& image) override
    {
        allOnMainThread = allOnMainThread && DispatchQueue::isMainThread();
        images << image;
    }
    void CameraSnapShotFailed(const QString& error) override
    {
        allOnMainThread = allOnMainThread && DispatchQueue::isMainThread();
        failures << error;
    }
};

// Members are built in declaration order, so the clock and the camera hub exist before any view is
// made. They are destroyed in reverse order, so the view goes first while the hub and recorder are
// still alive.
struct CameraWorld {
    VirtualClock clock;
    std::shared_ptr<FakeCameraHub> hub = FakeCameraHub::install();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<CustomCameraView> view;

    // Assigning to view replaces and destroys any view made earlier. runPending lets the queued
    // camera setup finish, so the preview and session can be checked as soon as this returns.
    CustomCameraView* make(const QRectF& frame = QRectF(0, 0, 300, 400))
    {
        view = std::make_unique<CustomCameraView>(frame);
        // The pixel checks below compare against this colour (20, 30, 40) to tell the letterbox
        // and the no-camera background from the picture.
        view->setBackgroundColor(QColor(20, 30, 40));
        view->setDelegate(recorder);
        clock.runPending();
        return view.get();
    }
};

} // namespace

TEST(CameraViewsUi, TheBackCameraFeedsAnAspectFitPreviewUnderTheViewsLaidOverIt)
{
    CameraWorld w;
    // The front camera is listed first, yet the view is expected to pick the back one.
    w.hub->cameras = {FakeCameraHub::frontCamera(), FakeCameraHub::backCamera()};
    CustomCameraView* view = w.make();
    // The label is added after setup, so the preview must stay the first subview, below it, and
    // the label the last.
    auto* over = new UILabel(QRectF(0, 0, 300, 30));
    over->setText(QStringLiteral("over the picture"));
    view->addSubview(over);

    EXPECT_TRUE(view->cameraAvaible());
    EXPECT_EQ(view->videoInput(), FakeCameraHub::backCamera());
    EXPECT_EQ(view->session()->input(), FakeCameraHub::backCamera());
    EXPECT_TRUE(view->session()->isRunning());
    ASSERT_TRUE(view->previewLayer());
    EXPECT_EQ(view->subviews().first(), view->previewLayer());
    EXPECT_EQ(view->subviews().last(), over);
    EXPECT_EQ(view->previewLayer()->frame(), QRectF(0, 0, 300, 400));
    EXPECT_FALSE(view->previewLayer()->frameImage().isNull());
    // 640 x 480 shown whole in 300 x 400: 300 x 225, centred.
    EXPECT_EQ(view->previewLayer()->pictureRect(), QRectF(0, 87.5, 300, 225));

    const QImage shot = UiDriver::grab(view);
    UiDriver::saveScreenshot(view, QStringLiteral("CustomCameraView"));
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(150, 40)), QColor(20, 30, 40)); // letterbox: the background
    EXPECT_NE(UiDriver::pixel(shot, QPointF(150, 200)), QColor(20, 30, 40)); // the picture

    // New frames replace the picture.
    QImage red(100, 100, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    // A 100 x 100 frame fits width-first in 300 x 400, giving 300 x 300 with top (400 - 300) / 2 =
    // 50. A pure red fill makes the picture pixel at (150, 200) exactly red.
    w.hub->pushFrame(red);
    w.clock.runPending();
    EXPECT_EQ(view->previewLayer()->pictureRect(), QRectF(0, 50, 300, 300));
    EXPECT_EQ(UiDriver::pixel(UiDriver::grab(view), QPointF(150, 200)), QColor(255, 0, 0));
}

TEST(CameraViewsUi, ResettingTheLayoutGivesAPreviewOfTheNewSize)
{
    CameraWorld w;
    CustomCameraView* view = w.make();
    // Changing the frame alone leaves the preview at its old 300 x 400 size; only the reset below
    // rebuilds it.
    view->setFrame(QRectF(0, 0, 200, 100));
    EXPECT_EQ(view->previewLayer()->frame(), QRectF(0, 0, 300, 400));
    // The counters are read before the reset, so the checks below can prove it makes exactly one
    // stop and one start.
    const int starts = w.hub->starts;
    const int stops = w.hub->stops;
    view->resetCameraViewLayout();
    w.clock.runPending();
    ASSERT_TRUE(view->previewLayer());
    EXPECT_EQ(view->previewLayer()->frame(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(view->subviews().first(), view->previewLayer());
    EXPECT_EQ(w.hub->stops, stops + 1);
    EXPECT_EQ(w.hub->starts, starts + 1);
    EXPECT_TRUE(view->session()->isRunning());
    EXPECT_FALSE(view->previewLayer()->frameImage().isNull());

    view->stopRunning();
    EXPECT_FALSE(view->session()->isRunning());
    view->startRunning();
    EXPECT_TRUE(view->session()->isRunning());
    // Destroying the view must leave the hub with no session running.
    w.view.reset();
    EXPECT_EQ(w.hub->runningSessions(), 0);
}

TEST(CameraViewsUi, EachSuccessfulStillGivesExactlyOnePictureAndFailuresAreReported)
{
    CameraWorld w;
    CustomCameraView* view = w.make();

    // Two requests are made before the clock runs. Delivery is queued, so nothing arrives inside
    // the calls, and both pictures arrive once pending work runs.
    view->getSnapShot();
    view->getSnapShot();
    EXPECT_TRUE(w.recorder->images.isEmpty()); // never inside the call
    w.clock.runPending();
    ASSERT_EQ(w.recorder->images.size(), 2);
    // Stills come out at 1280 x 960, unlike the 640 x 480 preview frames.
    EXPECT_EQ(w.recorder->images[0].size(), QSize(1280, 960));
    EXPECT_TRUE(w.recorder->failures.isEmpty());

    // A still taken and thrown away reaches nobody.
    view->shutterCamera();
    w.clock.runPending();
    EXPECT_EQ(w.hub->captures, 3);
    EXPECT_EQ(w.recorder->images.size(), 2);

    struct Case {
        FakeCameraHub::StillMode mode;
        const char* name;
    };
    // The modes are applied one after another on the same view. Each must give exactly one failure
    // and leave the image count at 2 from the successful stills.
    for (const Case c : {Case{FakeCameraHub::StillMode::Fail, "capture fails"}, Case{FakeCameraHub::StillMode::NotReady, "not ready"},
                         Case{FakeCameraHub::StillMode::NotJpeg, "not a JPEG"}}) {
        SCOPED_TRACE(c.name);
        w.recorder->failures.clear();
        w.hub->stillMode = c.mode;
        view->getSnapShot();
        w.clock.runPending();
        EXPECT_EQ(w.recorder->failures.size(), 1);
        EXPECT_EQ(w.recorder->images.size(), 2);
    }
    // This covers every image and failure callback made in this test.
    EXPECT_TRUE(w.recorder->allOnMainThread);
}

TEST(CameraViewsUi, TheCameraSwitchNeedsTwoCamerasAndKeepsTheCurrentOneOnFailure)
{
    CameraWorld w;
    CustomCameraView* view = w.make();
    // With only the back camera present, toggling changes nothing: a switch needs two cameras.
    view->toggleCamera();
    EXPECT_EQ(view->videoInput(), FakeCameraHub::backCamera());
    EXPECT_EQ(view->session()->input(), FakeCameraHub::backCamera());

    w.hub->cameras = {FakeCameraHub::backCamera(), FakeCameraHub::frontCamera()};
    // The front camera is listed but cannot be used, so the toggle must fail and keep the back
    // camera as the session input.
    w.hub->unusableCameras = {QStringLiteral("front")};
    view->toggleCamera();
    EXPECT_EQ(view->session()->input(), FakeCameraHub::backCamera());

    w.hub->unusableCameras.clear();
    view->toggleCamera();
    EXPECT_EQ(view->videoInput(), FakeCameraHub::frontCamera());
    EXPECT_EQ(view->session()->input(), FakeCameraHub::frontCamera());
    // A second toggle goes back from front to back.
    view->toggleCamera();
    EXPECT_EQ(view->session()->input(), FakeCameraHub::backCamera());
}

TEST(CameraViewsUi, WithoutACameraTheViewShowsItsBackgroundAndSaysSo)
{
    CameraWorld w;
    // Only a front camera is present. That counts as no camera at all: there is no input, no
    // preview and no running session, and a reset creates none.
    w.hub->cameras = {FakeCameraHub::frontCamera()};
    CustomCameraView* view = w.make(QRectF(0, 0, 375, 667));
    EXPECT_FALSE(view->cameraAvaible());
    EXPECT_TRUE(view->videoInput().isNull());
    EXPECT_FALSE(view->previewLayer());
    EXPECT_FALSE(view->session()->isRunning());
    view->resetCameraViewLayout();
    EXPECT_FALSE(view->previewLayer());

    const QImage shot = UiDriver::grab(view);
    UiDriver::saveScreenshot(view, QStringLiteral("CustomCameraView-no-camera"));
    // The text sits in the middle; the corners are the background.
    EXPECT_EQ(UiDriver::pixel(shot, QPointF(5, 5)), QColor(20, 30, 40));
    bool text = false;
    // The scan runs along row 333, the middle of the 667-point height, from x = 100 to 274. It
    // stops at the first light pixel, which can only come from the message text, since the
    // background is dark.
    for (int x = 100; x < 275 && !text; ++x)
        text = UiDriver::pixel(shot, QPointF(x, 333)).lightness() > 100;
    EXPECT_TRUE(text);

    // Without a camera a still request still answers, with one failure and no image.
    view->getSnapShot();
    w.clock.runPending();
    EXPECT_EQ(w.recorder->failures.size(), 1);
    EXPECT_TRUE(w.recorder->images.isEmpty());
}

TEST(CameraViewsUi, CameraLayerFillsTheScreenHeightAndKeepsItsLastPicture)
{
    // 4/3 in single precision, as the picker's preview height is computed.
    const double factor = double(4.0f / 3.0f);
    EXPECT_DOUBLE_EQ(factor, 1.3333333730697632);
    // With factor 1.3333334, 375 * factor is about 500.00001. That gives dy of about (667 - 500) /
    // 2 = 83.5 and a uniform scale of about 667 / 500 = 1.334, with no horizontal shift and no
    // shear.
    const QTransform t = CameraLayer::cameraViewTransformForScreen(QSizeF(375, 667));
    EXPECT_DOUBLE_EQ(t.dx(), 0.0);
    EXPECT_DOUBLE_EQ(t.dy(), (667 - 375 * factor) / 2);
    EXPECT_DOUBLE_EQ(t.m11(), 667 / (375 * factor));
    EXPECT_DOUBLE_EQ(t.m22(), 667 / (375 * factor));
    EXPECT_DOUBLE_EQ(t.m12(), 0.0);

    // The world is needed only for its clock and camera hub. Its own view is never made, and the
    // layer reports to a separate recorder.
    CameraWorld w;
    auto recorder = std::make_shared<Recorder>();
    CameraLayer layer(UIScreen::bounds());
    layer.setDelegate(recorder);
    w.clock.runPending();
    ASSERT_TRUE(layer.pickerView());
    EXPECT_EQ(layer.subviews().first(), layer.pickerView());
    EXPECT_EQ(layer.pickerView()->transform(), CameraLayer::cameraViewTransformForScreen(UIScreen::bounds().size()));
    // The moved and scaled preview covers the screen's height.
    const QRectF shown = layer.pickerView()->frame();
    EXPECT_NEAR(shown.top(), 0.0, 1e-6);
    EXPECT_NEAR(shown.bottom(), UIScreen::bounds().height(), 1e-6);
    UiDriver::saveScreenshot(&layer, QStringLiteral("CameraLayer"));

    layer.getSnapShot();
    // The layer's picture is empty until queued work runs.
    EXPECT_TRUE(layer.snapshotImage().isNull());
    w.clock.runPending();
    ASSERT_EQ(recorder->images.size(), 1);
    EXPECT_EQ(layer.snapshotImage().size(), QSize(1280, 960));
    // After a failed still, snapshotImage is empty again and the recorder gets no further image.
    w.hub->stillMode = FakeCameraHub::StillMode::Fail;
    layer.getSnapShot();
    w.clock.runPending();
    EXPECT_TRUE(layer.snapshotImage().isNull());
    EXPECT_EQ(recorder->images.size(), 1);
}
