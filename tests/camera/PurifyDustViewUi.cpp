// The camera dust screen of a purifier, ventilation unit or city, on in-process cameras, a
// recording GL context (or none) and a share service that keeps its sheet open: the AQI bands,
// the slow particle-count move on the virtual clock, the redraw and the process-wide state
// across appearing and disappearing, and the share picture of three times the screen.
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeGLContext.h"
#include "tests/support/FakeMotionSource.h"
#include "tests/support/FakeShareService.h"
#include "tests/support/FakeUrlTransport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "camera/PurifyDustView.h"

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "weather/CityInfo.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace qbtest;

namespace {

// Counts back requests so the tests can check the close button reaches the page.
struct PageDelegate : PurifyDustViewPageDelegate {
    int backs = 0;
    void backOfPurifyDustCameraView() override { ++backs; }
};

// A city with a name and no fetching.
struct QuietCity : CityInfo {
    // Holds only a city ID with a name, so the tests can set its weather AQI directly.
    explicit QuietCity(const QString& name)
    {
        auto id = std::make_shared<CityWoeID>();
        id->setName(name);
        setCityID(id);
    }
};

// Builds a purifier with fixed ID and serial and the given name. Its air readings are AQI,
// temperature and humidity, which the screen reads when the device is attached.
std::shared_ptr<VXSuperCleaner> purifier(const QString& name, float aqi, float temperature, float humidity)
{
    auto id = std::make_shared<VXDevID>();
    id->setDevID(QStringLiteral("0a1b2c3d4e5f60718293a4b5"));
    id->setDevSN(QStringLiteral("100112345678"));
    id->setDevName(name);
    auto device = VXSuperCleaner::initByID(id);
    device->EnvironmentAir()->setAQI(aqi);
    device->EnvironmentAir()->setTemperatureNow(temperature);
    device->EnvironmentAir()->setAtmosphereHumidity(humidity);
    return device;
}

// Hubs are installed in member initializers before the screen is constructed. The screen's view
// loads only on present() or loadViewIfNeeded(), so setting gl->unavailable in the constructor
// takes effect in time.
struct DustWorld {
    VirtualClock clock;
    // The fetches of a new device fail at once, as at a closed port.
    std::shared_ptr<FakeUrlTransport> net = FakeUrlTransport::install();
    std::shared_ptr<FakeGLHub> gl = FakeGLHub::install();
    std::shared_ptr<FakeCameraHub> camera = FakeCameraHub::install();
    std::shared_ptr<FakeMotionHub> motion = FakeMotionHub::install();
    std::shared_ptr<FakeShareService> share = FakeShareService::install();
    std::shared_ptr<PageDelegate> page = std::make_shared<PageDelegate>();
    UIWindow window;
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
    std::shared_ptr<PurifyDustView> screen = std::make_shared<PurifyDustView>();

    explicit DustWorld(bool withGL = true)
    {
        gl->unavailable = !withGL;
        window.setRootViewController(host);
        window.makeKeyAndVisible();
        screen->setDelegate(page);
    }
    // As the main screen opens it: the root view takes the screen's bounds, then it is presented.
    void present()
    {
        screen->view()->setFrame(UIScreen::bounds());
        host->presentViewController(screen, false);
        clock.runPending();
        UiDriver::finishAnimations();
    }
    void dismiss()
    {
        host->dismissViewControllerAnimated(false);
        clock.runPending();
        UiDriver::finishAnimations();
    }
    // A screen left on screen goes, and with it the process-wide state it set.
    ~DustWorld()
    {
        if (host->presentedViewController())
            dismiss();
    }
    // The hub's most recent context, which is the one the loaded screen draws with.
    std::shared_ptr<FakeGLContext> glContext() const { return gl->lastContext(); }
    // Reads the particle system directly, so call it only while one exists. It is absent without
    // OpenGL or after a memory warning.
    int shown() const { return screen->particleSystem()->showParticleCount(); }
};

} // namespace

TEST(PurifyDustViewUi, TheAQIBandsSetLabelColourSmokeAndParticleTarget)
{
    struct Case {
        int aqi;
        const char* text;
        const char* colour;
        double smoke;
        int target;
    };
    // The targets follow a factor per band. Below 30 the floor is 20. Then 30 to 49 gives aqi * 2,
    // 50 to 99 about aqi * 10 / 3, and 100 to 149 about aqi * 20 / 3 (149 gives 993). Then 150 to
    // 199 gives aqi * 12.5 (199 gives 2487), 200 to 299 gives aqi * 25, and 300 and up gives the
    // cap of 20020. Smoke rises from 0 to 0.8 in these bands.
    const Case cases[] = {
        {-5, "0", "0x0098E1", 0.0, 20},    {0, "0", "0x0098E1", 0.0, 20},      {29, "29", "0x0098E1", 0.0, 20},
        {30, "30", "0x70c129", 0.0, 60},   {49, "49", "0x70c129", 0.0, 98},    {50, "50", "0xcfc520", 0.1, 166},
        {99, "99", "0xcfc520", 0.1, 330},  {100, "100", "0xe59e27", 0.2, 666}, {149, "149", "0xe59e27", 0.2, 993},
        {150, "150", "0xc14a3a", 0.4, 1875}, {199, "199", "0xc14a3a", 0.4, 2487}, {200, "200", "0x833a81", 0.6, 5000},
        {299, "299", "0x833a81", 0.6, 7475}, {300, "300", "0x725135", 0.8, 20020}, {999, "999", "0x725135", 0.8, 20020},
    };
    DustWorld w;
    w.present();
    ASSERT_TRUE(w.screen->particleSystem());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aqi);
        w.screen->setAQIValue(c.aqi);
        EXPECT_EQ(w.screen->AQIValueLabel()->text(), QString::fromLatin1(c.text));
        // The hex strings become colours by dropping "0x" and parsing the rest in base 16.
        EXPECT_EQ(w.screen->AQIValueLabel()->textColor(), QColor::fromRgb(QString::fromLatin1(c.colour).mid(2).toUInt(nullptr, 16)));
        EXPECT_DOUBLE_EQ(w.screen->smokeMaskImage()->alpha(), c.smoke);
        EXPECT_EQ(w.screen->targetShowParticle(), c.target);
        // For values of 0 and up, the screen's target must match the static function clamped to
        // 20..20020. Negative values, such as -5, are skipped here.
        if (c.aqi >= 0) {
            EXPECT_EQ(std::clamp(PurifyDustView::particleTargetForAQI(c.aqi), 20, 20020), c.target);
        }
    }
}

TEST(PurifyDustViewUi, TheParticleCountMovesToItsTargetInOneSecondTicks)
{
    DustWorld w;
    w.present();
    EXPECT_EQ(w.shown(), 20);

    // A target equal to the count changes nothing and leaves no timer running.
    w.screen->ShowParticleSlowDecentTo(20);
    w.clock.runPending();
    EXPECT_EQ(w.shown(), 20);
    EXPECT_FALSE(w.screen->isParticleMoveRunning());

    struct Case {
        int aqi;
        QList<int> counts;
    };
    // The cases run in sequence, each starting where the last one ended: 20 to 166, then 166 to
    // 20, then 20 to 60. The last step lands exactly on the target.
    for (const Case& c : {Case{50, {49, 78, 107, 136, 165, 166}}, Case{29, {136, 106, 76, 46, 20}}, Case{30, {28, 36, 44, 52, 60}}}) {
        SCOPED_TRACE(c.aqi);
        w.screen->setAQIValue(c.aqi);
        QList<int> seen;
        // The first tick comes with pending work, before any time passes; later ticks come one
        // virtual second apart. The loop stops after 10 readings in case the move never ends.
        w.clock.runPending(); // the first tick comes at once
        seen << w.shown();
        while (w.screen->isParticleMoveRunning() && seen.size() < 10) {
            w.clock.advance(1.0);
            seen << w.shown();
        }
        EXPECT_EQ(seen, c.counts);
        EXPECT_FALSE(w.screen->isParticleMoveRunning());
    }
    // The last move's step is (60 - 20) / 5 = 8, which particleGradient reports.
    EXPECT_FLOAT_EQ(w.screen->particleGradient(), 8.0f);

    // Targets outside 20..20020 are ignored; a new move replaces a running one.
    for (int target : {19, 20021}) {
        w.screen->ShowParticleSlowDecentTo(target);
        EXPECT_EQ(w.screen->targetShowParticle(), 60);
        EXPECT_FALSE(w.screen->isParticleMoveRunning());
    }
    // A move toward 20020 is replaced by one toward 60. Ten seconds are enough for the count to
    // end exactly at 60.
    w.screen->ShowParticleSlowDecentTo(20020);
    w.clock.runPending();
    w.screen->ShowParticleSlowDecentTo(60);
    w.clock.advance(10);
    EXPECT_EQ(w.shown(), 60);
}

TEST(PurifyDustViewUi, TheAttachedObjectGivesNameAndValues)
{
    {
        DustWorld w;
        // An AQI of 120.7 becomes 120 in the label and getter. In the 100..149 band the target is
        // 120 * 20 / 3 = 800.
        auto device = purifier(QStringLiteral("客厅"), 120.7f, 23.6f, 45.2f);
        w.screen->setShowDevice(device);
        w.present();
        EXPECT_EQ(w.screen->DeviceNameLabel()->text(), QStringLiteral("客厅"));
        EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("120"));
        EXPECT_EQ(w.screen->AQIValue(), 120);
        EXPECT_FLOAT_EQ(w.screen->TemperatureValue(), 23.6f);
        EXPECT_FLOAT_EQ(w.screen->HumidifyValue(), 45.2f);
        EXPECT_EQ(w.screen->targetShowParticle(), 800);
        // A device wins over a city attached as well.
        auto city = std::make_shared<QuietCity>(QStringLiteral("Hangzhou"));
        // The city is stored, but its AQI of 300 does not replace the device's 120.
        city->Weather()->setAQI(300);
        w.screen->setShowCity(city);
        w.clock.runPending();
        EXPECT_EQ(w.screen->AQIValue(), 120);
        EXPECT_EQ(w.screen->ShowCity(), city);
    }
    {
        // A city without an AQI yet shows 0 in the lowest band.
        DustWorld w;
        auto city = std::make_shared<QuietCity>(QStringLiteral("Hangzhou"));
        // A city AQI of -1 is shown as 0 in the lowest colour, while the getter keeps -1.
        city->Weather()->setAQI(-1);
        w.screen->setShowCity(city);
        w.present();
        EXPECT_EQ(w.screen->DeviceNameLabel()->text(), QStringLiteral("Hangzhou"));
        EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("0"));
        EXPECT_EQ(w.screen->AQIValue(), -1);
        EXPECT_EQ(w.screen->AQIValueLabel()->textColor(), QColor(0x00, 0x98, 0xE1));
    }
    {
        // Nothing attached: the labels keep their texts, the cloud its 20 particles.
        DustWorld w;
        // With nothing attached, the labels keep "--", the values stay at -99, and there is no
        // smoke.
        w.present();
        EXPECT_EQ(w.screen->DeviceNameLabel()->text(), QStringLiteral("--"));
        EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("--"));
        EXPECT_EQ(w.screen->AQIValue(), -99);
        EXPECT_FLOAT_EQ(w.screen->TemperatureValue(), -99.0f);
        EXPECT_FLOAT_EQ(w.screen->HumidifyValue(), -99.0f);
        EXPECT_EQ(w.shown(), 20);
        EXPECT_DOUBLE_EQ(w.screen->smokeMaskImage()->alpha(), 0.0);
        EXPECT_EQ(w.screen->AQIValueTitle()->text(), QStringLiteral("Air Quality Index"));
    }
}

TEST(PurifyDustViewUi, AppearingStartsTheRedrawAndTheCameraAndDisappearingStopsThem)
{
    DustWorld w;
    // The process-wide flag is false before presenting and true once the screen appears.
    EXPECT_FALSE(g_dustViewShown);
    w.present();
    EXPECT_TRUE(g_dustViewShown);
    EXPECT_EQ(g_purifyDustView.lock(), w.screen);
    EXPECT_TRUE(w.screen->animating());
    // An interval of 1 asks for a frame on every display refresh.
    EXPECT_EQ(w.screen->animationFrameInterval(), 1);
    EXPECT_TRUE(w.screen->statusBarHidden());
    EXPECT_EQ(w.camera->runningSessions(), 1);
    EXPECT_TRUE(w.screen->isInitCameraViewSize());
    EXPECT_EQ(w.screen->cameraView()->previewLayer()->frame().size(), UIScreen::bounds().size());
    EXPECT_TRUE(w.screen->ScreenShort2View()->isHidden());
    EXPECT_FALSE(w.screen->ShareButton()->isHidden());

    // One frame per display refresh, each clearing to transparent and drawing the cloud.
    auto gl = w.glContext();
    ASSERT_TRUE(gl);
    // One virtual second should give about sixty frames, allowing 55 to 65. Each frame draws six
    // indices for each of the 20 particles and clears to fully transparent.
    w.clock.advance(1.0);
    const qsizetype frames = gl->draws.size();
    EXPECT_GE(frames, 55);
    EXPECT_LE(frames, 65);
    EXPECT_EQ(gl->draws.last().indexCount, 20 * 6);
    EXPECT_EQ(gl->clearColours.last(), (QList<float>{0, 0, 0, 0}));
    EXPECT_EQ(gl->lastDepthBits, 24);
    EXPECT_EQ(gl->frames.last(), QSize(375, 667));

    // Going to the background and back, as the application does through the shared state.
    if (g_dustViewShown)
        g_purifyDustView.lock()->stopAnimation();
    w.screen->stopAnimation(); // a second stop does nothing
    w.clock.advance(1.0);
    EXPECT_EQ(gl->draws.size(), frames);
    if (g_dustViewShown)
        g_purifyDustView.lock()->startAnimation();
    w.screen->startAnimation(); // a second start does nothing
    w.clock.advance(1.0);
    EXPECT_GE(gl->draws.size() - frames, 55);
    EXPECT_LE(gl->draws.size() - frames, 65);

    // Closing asks the page to go back and shows the status bar again. Presentation ends only at
    // dismiss(), which clears the globals, stops the camera and stops all drawing.
    UiDriver::tap(w.screen->CloseButton());
    EXPECT_EQ(w.page->backs, 1);
    EXPECT_FALSE(w.screen->statusBarHidden());
    w.dismiss();
    EXPECT_FALSE(g_dustViewShown);
    EXPECT_FALSE(g_purifyDustView.lock());
    EXPECT_FALSE(w.screen->animating());
    EXPECT_EQ(w.camera->runningSessions(), 0);
    const qsizetype after = gl->draws.size();
    w.clock.advance(1.0);
    EXPECT_EQ(gl->draws.size(), after);
}

TEST(PurifyDustViewUi, SharingComposesThreeTimesTheScreenAndHandsItToTheShareService)
{
    DustWorld w;
    // An AQI of 160 falls in the 150..199 band, which fixes the caption's AQI text and the colour
    // checked in the screenshot test.
    w.screen->setShowDevice(purifier(QStringLiteral("客厅"), 160, 23.6f, 45.2f));
    w.present();
    w.screen->OnShareButtonClicked(w.screen->ShareButton());
    // The button is disabled as soon as composing starts and is enabled again once the request has
    // been handed over.
    EXPECT_FALSE(w.screen->ShareButton()->isEnabled());
    w.clock.runPending();

    ASSERT_EQ(w.share->requests.size(), 1);
    const ShareRequest& request = w.share->requests[0];
    const QImage picture = request.image;
    // The picture is 3 × 375 by 3 × 667, three times the screen size.
    EXPECT_EQ(picture.size(), QSize(1125, 2001));
    picture.save(screenshotDir() + QStringLiteral("/PurifyDustView-share.png"), "PNG");
    EXPECT_EQ(request.text, QStringLiteral("Quellbreeze"));
    ASSERT_EQ(request.posts.size(), 4);
    const QString link = ShareService::appStoreLink();
    EXPECT_EQ(request.posts[0].platform, SharePlatform::ChatSession);
    EXPECT_EQ(request.posts[0].title, QStringLiteral("Quellbreeze"));
    EXPECT_EQ(request.posts[0].text, QStringLiteral("See the air around you with Quellbreeze"));
    EXPECT_TRUE(request.posts[0].image.isNull());
    EXPECT_EQ(request.posts[0].messageType, 2);
    EXPECT_EQ(request.posts[1].platform, SharePlatform::ChatTimeline);
    EXPECT_EQ(request.posts[1].url, link);
    EXPECT_EQ(request.posts[1].image, picture);
    EXPECT_EQ(request.posts[1].messageType, 2);
    // Posts 2 and 3 carry the same text with the store link appended, and the same picture.
    for (int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(request.posts[i].text, QStringLiteral("See the air around you with Quellbreeze: ") + link);
        EXPECT_EQ(request.posts[i].image, picture);
    }
    EXPECT_EQ(request.posts[2].platform, SharePlatform::Microblog);
    EXPECT_EQ(request.posts[3].platform, SharePlatform::SecondMicroblog);

    // The caption carries the values; it is hidden again.
    EXPECT_EQ(w.screen->Screenshort2TitleLabel()->text(), QStringLiteral("客厅"));
    // The caption truncates the values: 23.6 becomes 23 and 45.2 becomes 45.
    EXPECT_EQ(w.screen->Screenshort2AQILabel()->text(), QStringLiteral("Temperature 23°C   Humidity 45%   AQI 160"));
    EXPECT_EQ(w.screen->Screenshort2TimeLabel()->text(), Clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_TRUE(w.screen->ScreenShort2View()->isHidden());
    // The still fills the middle of the picture; the caption band darkens the bottom.
    EXPECT_NE(picture.pixelColor(562, 1000), QColor(0, 0, 0));

    // While the sheet is up the picture stays frozen over the screen.
    EXPECT_TRUE(w.screen->isShareMenuShow());
    // While the sheet is open, a screen-sized frozen copy of the picture lies over the screen.
    EXPECT_TRUE(w.screen->ShareButton()->isEnabled());
    ASSERT_TRUE(w.screen->screenShotTmpView());
    EXPECT_EQ(w.screen->screenShotTmpView()->frame().size(), UIScreen::bounds().size());
    UiDriver::saveScreenshot(&w.window, QStringLiteral("PurifyDustView-sharing"));

    // Closing the sheet removes the frozen copy and clears the open-sheet state.
    w.share->closeSheet();
    w.clock.runPending();
    EXPECT_FALSE(w.screen->isShareMenuShow());
    EXPECT_FALSE(w.screen->screenShotTmpView());
    EXPECT_TRUE(w.screen->ShareButton()->isEnabled());
}

TEST(PurifyDustViewUi, APictureComposedWhileTheSheetIsUpIsDropped)
{
    DustWorld w;
    w.present();
    UiDriver::tap(w.screen->ShareButton());
    w.clock.runPending();
    ASSERT_EQ(w.share->requests.size(), 1);
    // A second tap while the sheet is open makes no request and leaves the button disabled until
    // the sheet closes.
    UiDriver::tap(w.screen->ShareButton());
    w.clock.runPending();
    EXPECT_EQ(w.share->requests.size(), 1);
    EXPECT_FALSE(w.screen->ShareButton()->isEnabled());
    // Once the sheet closes the button works again.
    w.share->closeSheet();
    w.clock.runPending();
    EXPECT_TRUE(w.screen->ShareButton()->isEnabled());
    UiDriver::tap(w.screen->ShareButton());
    w.clock.runPending();
    EXPECT_EQ(w.share->requests.size(), 2);
}

TEST(PurifyDustViewUi, AFailedStillIsReportedAndTheShareButtonComesBack)
{
    DustWorld w;
    w.present();
    // A failed still makes no share request. It shows the message label and enables the button
    // again.
    w.camera->stillMode = FakeCameraHub::StillMode::Fail;
    w.screen->OnShareButtonClicked(w.screen->ShareButton());
    EXPECT_FALSE(w.screen->ShareButton()->isEnabled());
    w.clock.runPending();
    UiDriver::finishAnimations();
    EXPECT_TRUE(w.share->requests.isEmpty());
    EXPECT_TRUE(w.screen->ShareButton()->isEnabled());
    EXPECT_TRUE(UiDriver::findLabel(&w.window, QStringLiteral("The camera could not take a picture. Please try again.")));
    UiDriver::saveScreenshot(&w.window, QStringLiteral("PurifyDustView-still-failed"));
}

TEST(PurifyDustViewUi, WithoutOpenGLOrCameraTheScreenStillOpensAndShares)
{
    // Here there is neither OpenGL nor a camera. The screen still opens without a particle system
    // or redraw, the target stays 0, and the smoke takes AQI 210's 0.6.
    DustWorld w(false);
    w.camera->cameras.clear();
    w.screen->setShowDevice(purifier(QStringLiteral("Bedroom"), 210, 21, 40));
    w.present();
    EXPECT_FALSE(w.screen->particleSystem());
    EXPECT_FALSE(w.screen->animating());
    EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("210"));
    EXPECT_DOUBLE_EQ(w.screen->smokeMaskImage()->alpha(), 0.6);
    EXPECT_EQ(w.screen->targetShowParticle(), 0);
    EXPECT_FALSE(w.screen->isParticleMoveRunning());
    EXPECT_TRUE(w.screen->cameraView()->videoInput().isNull());
    EXPECT_TRUE(g_dustViewShown);
    UiDriver::saveScreenshot(&w.window, QStringLiteral("PurifyDustView-no-gl-no-camera"));

    UiDriver::tap(w.screen->ShareButton());
    w.clock.runPending();
    ASSERT_EQ(w.share->requests.size(), 1);
    const QImage picture = w.share->requests[0].image;
    EXPECT_EQ(picture.size(), QSize(1125, 2001));
    // The plain background under the smoke: dark, and no camera picture.
    EXPECT_LT(picture.pixelColor(562, 1000).lightness(), 80);
}

TEST(PurifyDustViewUi, ScreenshotOfAPurifierAtAQI160)
{
    DustWorld w;
    w.screen->setShowDevice(purifier(QStringLiteral("客厅"), 160, 23.6f, 45.2f));
    w.present();
    // The target for AQI 160 is 160 * 12.5 = 2000, which six virtual seconds let the count reach.
    w.clock.advance(6);
    EXPECT_EQ(w.shown(), 2000);
    const QImage shot = UiDriver::grab(&w.window);
    UiDriver::saveScreenshot(&w.window, QStringLiteral("PurifyDustView"));
    // The label's colour is the 150..199 band's 0xc14a3a.
    EXPECT_EQ(UiDriver::findLabel(&w.window, QStringLiteral("160"))->textColor(), QColor(0xc1, 0x4a, 0x3a));
    // The camera picture shows through the smoke.
    EXPECT_NE(UiDriver::pixel(shot, QPointF(187, 333)), QColor(0, 0, 0));
}

TEST(PurifyDustViewUi, AMemoryWarningOffScreenUnloadsTheViewAndItsParticles)
{
    DustWorld w;
    // This loads the view without presenting it, so the screen is off screen when the warning
    // comes.
    w.screen->loadViewIfNeeded();
    ASSERT_TRUE(w.screen->particleSystem());
    auto first = w.glContext();
    ASSERT_TRUE(first->isCurrent());
    // Off screen, a warning unloads the view and the particle system. The context is released as
    // current and keeps no live objects.
    w.screen->didReceiveMemoryWarning();
    EXPECT_FALSE(w.screen->isViewLoaded());
    EXPECT_FALSE(w.screen->particleSystem());
    EXPECT_FALSE(first->isCurrent());
    EXPECT_EQ(first->liveObjects, 0);

    // The next opening loads it anew, with a context of its own.
    w.present();
    ASSERT_TRUE(w.screen->particleSystem());
    EXPECT_NE(w.glContext(), first);
    EXPECT_TRUE(w.screen->animating());
    // On screen a warning changes nothing.
    w.screen->didReceiveMemoryWarning();
    EXPECT_TRUE(w.screen->isViewLoaded());
    EXPECT_TRUE(w.screen->particleSystem());
}
