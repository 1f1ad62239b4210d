// The particle layer drawn for real, with Mesa's software renderer on the program's own virtual
// display: the cloud of 20020 particles covers the view with dark specks, an empty count draws
// nothing, and the camera dust screens show the cloud over the camera picture and put it into
// their share pictures.
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeMotionSource.h"
#include "tests/support/FakeShareService.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "camera/DustVirCameraView.h"
#include "camera/PurifyDustView.h"
#include "camera/SRParticleSystem.h"

#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSuperCleaner.h"

#include "platform/foundation/Clock.h"
#include "platform/media/GLContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <QGuiApplication>
#include <QPainter>

#include <iostream>

#include <gtest/gtest.h>

using namespace platform;
using namespace qbtest;

namespace {

// Tally of the pixels a frame touched: how many are not fully transparent, how they split over the
// four quadrants, and the colour of the most opaque one.
struct Coverage {
    int pixels = 0;
    int quadrants[4] = {0, 0, 0, 0};
    int maxAlpha = 0;
    QColor darkest;
};

Coverage coverageOf(const QImage& frame)
{
    Coverage c;
    // Converting to ARGB32 lets each scanline be read as an array of QRgb values, whatever format
    // the frame came in.
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            // Frames are cleared to transparent black, so any alpha above 0 comes from a particle.
            if (alpha == 0)
                continue;
            ++c.pixels;
            // x * 2 / width is 0 on the left half and 1 on the right, and likewise for y. That
            // gives 0 for top-left, 1 for top-right, 2 for bottom-left and 3 for bottom-right. At
            // width 375, x 187 still counts as left and 188 as right.
            c.quadrants[(x * 2 / image.width()) + 2 * (y * 2 / image.height())]++;
            // The strict comparison keeps the first pixel found at the highest alpha.
            if (alpha > c.maxAlpha) {
                c.maxAlpha = alpha;
                c.darkest = QColor::fromRgba(line[x]);
            }
        }
    }
    return c;
}

// The particle system as the dust screens set it up, for a view of that size.
std::shared_ptr<SRParticleSystem> dustCloud(const std::shared_ptr<GLContext>& context, const QSize& size)
{
    context->makeCurrent();
    auto system = SRParticleSystem::initWithParticleCount(20020, {}, context);
    system->setParticleRadius(0.002f);
    system->setStartPos(QVector3D(-0.5f, 0, 0));
    system->setEndPos(QVector3D(0.5f, 0, 0));
    system->setStartPosVariance(QVector3D(0.5f, 0.5f, 0.5f));
    system->setEndPosVariance(QVector3D(0.5f, 0.5f, 0.5f));
    system->setParticleColor(QVector4D(0.05f, 0.05f, 0, 0.8f));
    system->setSecondsPerCycle(20);
    system->setEyeVertex(QVector3D(0, 0, 0));
    QMatrix4x4 projection;
    // The aspect ratio follows the view, 375/667, about 0.562, for the size used below.
    projection.perspective(60, float(size.width()) / float(size.height()), 0.1f, 80);
    system->setProjectionMatrix(projection);
    return system;
}

QImage frameOf(GLContext& context, SRParticleSystem& system, const QSize& size)
{
    context.makeCurrent();
    // A frame that cannot begin yields an empty image, which the caller's size assertion then
    // catches.
    if (!context.beginFrame(size, 24))
        return {};
    // Clearing alpha to 0 keeps every pixel the particles miss out of the coverage count.
    context.clear(0, 0, 0, 0);
    system.draw();
    return context.endFrame();
}

std::shared_ptr<VXSuperCleaner> purifier(float aqi)
{
    auto id = std::make_shared<VXDevID>();
    id->setDevID(QStringLiteral("0a1b2c3d4e5f60718293a4b5"));
    id->setDevSN(QStringLiteral("100112345678"));
    id->setDevName(QStringLiteral("Living room"));
    auto device = VXSuperCleaner::initByID(id);
    // The AQI comes from the caller; the share test passes 420.
    device->EnvironmentAir()->setAQI(aqi);
    device->EnvironmentAir()->setTemperatureNow(22);
    device->EnvironmentAir()->setAtmosphereHumidity(48);
    return device;
}

} // namespace

TEST(ParticleGlUi, ACloudOf20020ParticlesCoversTheViewWithDarkSpecks)
{
    // The test runs only on the xcb platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    VirtualClock clock;
    auto motion = FakeMotionHub::install();
    QString error;
    auto context = GLContext::create(&error);
    ASSERT_TRUE(context) << qPrintable(error);
    ASSERT_TRUE(context->makeCurrent());
    std::cout << "renderer: " << context->renderer().toStdString() << std::endl;

    const QSize size(375, 667);
    auto system = dustCloud(context, size);
    ASSERT_TRUE(system->hasProgram()) << "the bundle's shaders must build";
    // Three seconds of clock time put the time uniform at 3, early in the 20-second cycle.
    clock.advance(3);

    const QImage full = frameOf(*context, *system, size);
    ASSERT_EQ(full.size(), size);
    const Coverage cloud = coverageOf(full);
    EXPECT_GT(cloud.pixels, 2000);
    // Each quadrant must hold more than 100 covered pixels, so the cloud has to spread over the
    // whole view rather than bunch in one part.
    for (int q = 0; q < 4; ++q)
        EXPECT_GT(cloud.quadrants[q], 100) << "quadrant " << q;
    // Specks of the particle colour, at most its alpha.
    EXPECT_LE(cloud.maxAlpha, 205);
    EXPECT_GT(cloud.maxAlpha, 100);
    // The colour's red of 0.05 is about 13 of 255 and its blue is 0, so these bounds keep the
    // darkest pixel near the particle colour.
    EXPECT_LT(cloud.darkest.red(), 40);
    EXPECT_LT(cloud.darkest.blue(), 20);
    // The frame is laid over a wall colour only for the saved picture; nothing is checked on it.
    QImage onWall(size, QImage::Format_ARGB32);
    onWall.fill(QColor(214, 205, 190));
    {
        QPainter p(&onWall);
        p.drawImage(0, 0, full);
    }
    onWall.save(screenshotDir() + QStringLiteral("/ParticleCloud-20020.png"), "PNG");

    // Fewer particles, fewer pixels; none draws nothing.
    system->setShowParticleCount(20);
    const Coverage few = coverageOf(frameOf(*context, *system, size));
    EXPECT_GT(few.pixels, 0);
    // 20 of 20020 particles is about one in a thousand, so a hundredth of the full coverage is a
    // loose bound.
    EXPECT_LT(few.pixels, cloud.pixels / 100);
    system->setShowParticleCount(0);
    EXPECT_EQ(coverageOf(frameOf(*context, *system, size)).pixels, 0);

    // The particles move along their path as time passes.
    system->setShowParticleCount(20020);
    const QImage before = frameOf(*context, *system, size);
    clock.advance(2);
    // Two more seconds move the time uniform, so the same count gives a different picture.
    EXPECT_NE(frameOf(*context, *system, size), before);
}

TEST(ParticleGlUi, TheCameraDustScreenShowsTheCloudAndSharesItAtThreeTimesTheScreen)
{
    VirtualClock clock;
    auto net = FakeUrlTransport::install();
    auto camera = FakeCameraHub::install();
    auto motion = FakeMotionHub::install();
    auto share = FakeShareService::install();
    UIWindow window;
    auto host = std::make_shared<UIViewController>();
    window.setRootViewController(host);
    window.makeKeyAndVisible();
    auto screen = std::make_shared<PurifyDustView>();
    screen->setShowDevice(purifier(420));
    screen->view()->setFrame(UIScreen::bounds());
    host->presentViewController(screen, false);
    clock.runPending();
    UiDriver::finishAnimations();

    // A missing particle system means the screen got no GL context.
    ASSERT_TRUE(screen->particleSystem()) << "no OpenGL context on the virtual display";
    EXPECT_TRUE(screen->animating());
    clock.advance(6);
    EXPECT_EQ(screen->particleSystem()->showParticleCount(), 20020);
    // More than 300 displays in 6 s of clock time means the view redraws over 50 times a second.
    EXPECT_GT(screen->glView()->displayCount(), 300);
    const Coverage layer = coverageOf(screen->glView()->currentFrame());
    EXPECT_GT(layer.pixels, 2000);
    UiDriver::saveScreenshot(&window, QStringLiteral("PurifyDustView-gl"));

    UiDriver::tap(screen->ShareButton());
    clock.runPending();
    ASSERT_EQ(share->requests.size(), 1);
    const QImage picture = share->requests[0].image;
    // 1125 by 2001 is three times 375 by 667 in each direction.
    EXPECT_EQ(picture.size(), QSize(1125, 2001));
    picture.save(screenshotDir() + QStringLiteral("/PurifyDustView-gl-share.png"), "PNG");
    UiDriver::saveScreenshot(&window, QStringLiteral("PurifyDustView-gl-sharing"));
}

TEST(ParticleGlUi, TheDetectorScreenStartsWithTheWholeCloud)
{
    VirtualClock clock;
    auto camera = FakeCameraHub::install();
    auto motion = FakeMotionHub::install();
    UIWindow window;
    auto host = std::make_shared<UIViewController>();
    window.setRootViewController(host);
    window.makeKeyAndVisible();
    auto screen = std::make_shared<DustVirCameraView>();
    screen->view()->setFrame(UIScreen::bounds());
    host->presentViewController(screen, false);
    clock.runPending();
    UiDriver::finishAnimations();
    ASSERT_TRUE(screen->particleSystem());
    // This screen shows all 20020 particles from the start, with no device set.
    EXPECT_EQ(screen->particleSystem()->showParticleCount(), 20020);
    clock.advance(0.5);
    EXPECT_GT(coverageOf(screen->glView()->currentFrame()).pixels, 2000);
    UiDriver::saveScreenshot(&window, QStringLiteral("DustVirCameraView-gl"));
}
