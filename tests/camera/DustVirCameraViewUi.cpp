// The detector's camera dust screen: its dust bands, the connection texts, the query-interval
// slider, the request for readings (0x0101) sent in 20-byte chunks through the detector's link
// on an in-process radio each time it appears, the readings of the link's detector, the close
// on a lost detector, and the share picture at the screen's size.
#include "tests/support/BleFrameTestSupport.h"
#include "tests/support/FakeBleRadio.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeConnectedDetectorStore.h"
#include "tests/support/FakeGLContext.h"
#include "tests/support/FakeMotionSource.h"
#include "tests/support/FakeShareService.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "camera/DustVirCameraView.h"
#include "camera/PurifyDustView.h"

#include "ble/ControllerFrame.h"
#include "ble/DetectorFrame.h"
#include "ble/bleRemoteDetectorDevice.h"
#include "DeviceModule/VXDustDetector.h"

#include "platform/bluetooth/BleCentralManager.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;
using namespace qbtest;

namespace {

// This one identifier ties together the radio peripheral, the notifications in receive() and the
// manager lookup in the constructor.
const QString kId = QStringLiteral("DDDDDDDD-0000-4000-8000-000000000001");

// Builds a complete detector frame around a command and payload. The tests use it for replies that
// receive() then feeds back in pieces.
QByteArray pack(uint16_t command, const QByteArray& payload = {})
{
    return qbtest::detectorFrameBytes(command, payload);
}

// Counts how many times the screen asks its page to go back; the close tests check this count.
struct PageDelegate : dustViewPageDelegate {
    int backs = 0;
    void backOfDustCameraView() override { ++backs; }
};

// Ignores state updates and forwards each connection to onConnect, if one is set. This lets the
// world start the link only once the radio has really connected.
class CentralDelegate : public BleCentralManagerDelegate {
public:
    void centralManagerDidUpdateState(const std::shared_ptr<BleCentralManager>&) override {}
    void centralManagerDidConnectPeripheral(const std::shared_ptr<BleCentralManager>&,
                                            const std::shared_ptr<BlePeripheral>& peripheral) override
    {
        if (onConnect)
            onConnect(peripheral);
    }
    std::function<void(const std::shared_ptr<BlePeripheral>&)> onConnect;
};

// Each hub is installed in a member initializer before the manager, link and screen use it. The
// destructor dismisses a screen left presented, so later tests start with the shared globals
// cleared.
struct DetectorWorld {
    VirtualClock clock;
    std::shared_ptr<FakeConnectedDetectorStore> store = FakeConnectedDetectorStore::install();
    std::shared_ptr<FakeGLHub> gl = FakeGLHub::install();
    std::shared_ptr<FakeCameraHub> camera = FakeCameraHub::install();
    std::shared_ptr<FakeMotionHub> motion = FakeMotionHub::install();
    std::shared_ptr<FakeShareService> share = FakeShareService::install();
    std::shared_ptr<FakeBleRadioHub> radio = FakeBleRadioHub::install();
    std::shared_ptr<CentralDelegate> central = std::make_shared<CentralDelegate>();
    std::shared_ptr<BleCentralManager> manager;
    std::shared_ptr<bleRemoteDetectorDevice> link = bleRemoteDetectorDevice::create();
    std::shared_ptr<PageDelegate> page = std::make_shared<PageDelegate>();
    UIWindow window;
    std::shared_ptr<UIViewController> host = std::make_shared<UIViewController>();
    std::shared_ptr<DustVirCameraView> screen = std::make_shared<DustVirCameraView>();

    DetectorWorld()
    {
        // The advertised FFE0 service holds the notify characteristic FFE4, and FFE5 holds the
        // write characteristic FFE9 that sent() filters on.
        FakeBlePeripheral detector;
        detector.identifier = kId;
        detector.name = QStringLiteral("PM2.5 Kitchen");
        detector.advertised = {BleUUID(0xFFE0)};
        detector.services.insert(BleUUID(0xFFE0), {BleUUID(0xFFE4)});
        detector.services.insert(BleUUID(0xFFE5), {BleUUID(0xFFE9)});
        radio->addPeripheral(detector);
        manager = BleCentralManager::create(central, false);
        // The first runPending lets the manager settle its state before the scan; the second lets
        // the scan find the peripheral.
        clock.runPending();
        manager->scanForPeripheralsWithServices({BleUUID(0xFFE0)});
        clock.runPending();
        // The handler is installed after the scan. Only connect() triggers it, and it then starts
        // the link on both services the detector offers.
        central->onConnect = [this](const std::shared_ptr<BlePeripheral>& p) {
            link->startPeripheral(p, {BleUUID(0xFFE0), BleUUID(0xFFE5)});
        };
        // This lookup by kId depends on the scan above having already run.
        link->setActivePeripheral(manager->peripheralWithIdentifier(kId));
        window.setRootViewController(host);
        window.makeKeyAndVisible();
        screen->setDelegate(page);
    }
    void connect()
    {
        // Connects the link's own peripheral. runPending then delivers the connect callback, which
        // starts the link.
        manager->connectPeripheral(link->activePeripheral());
        clock.runPending();
    }
    // Like the main screen, this sets the root view to the screen's bounds before presenting.
    // withLink false leaves the screen with no link, for the not-connected cases. finishAnimations
    // ensures the appear callbacks have run.
    void present(bool withLink = true)
    {
        if (withLink)
            screen->setCurrentPeripheral(link);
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
    ~DetectorWorld()
    {
        if (host->presentedViewController())
            dismiss();
    }
    // What went to the detector's FFE9, in order.
    QList<QByteArray> sent() const
    {
        QList<QByteArray> list;
        for (const auto& write : radio->writes)
            if (write.characteristic == BleUUID(0xFFE9))
                list << write.value;
        return list;
    }
    void receive(const QByteArray& frame)
    {
        // Cuts the frame into 20-byte notifications, the last one possibly shorter. A 24-byte
        // frame, for example, arrives as 20 bytes then 4.
        for (qsizetype at = 0; at < frame.size(); at += 20)
            radio->notify(kId, BleUUID(0xFFE0), BleUUID(0xFFE4), frame.mid(at, 20));
        clock.runPending();
    }
};

} // namespace

TEST(DustVirCameraViewUi, TheDustBandsSetColoursSmokeAndParticleTarget)
{
    struct Case {
        int dust;
        QColor colour;
        double smoke;
        int target;
    };
    // The table marks band edges. Below 4940 the colour is blue and the target stays at the floor
    // of 20. The targets then follow dust / 10 in green (8119 gives 811), dust / 5 in yellow, and
    // dust / 2 in purple. In red the target equals the dust value, capped at 20020, so 25000 gives
    // 20020.
    const Case cases[] = {
        {-3, UIColor::blueColor(), 0.0, 20},        {4939, UIColor::blueColor(), 0.0, 20},
        {4940, UIColor::greenColor(), 0.2, 494},    {8119, UIColor::greenColor(), 0.2, 811},
        {8120, UIColor::yellowColor(), 0.4, 1624},  {10590, UIColor::purpleColor(), 0.6, 5295},
        {13240, UIColor::redColor(), 0.8, 13240},   {25000, UIColor::redColor(), 0.8, 20020},
    };
    DetectorWorld w;
    w.present(false);
    ASSERT_TRUE(w.screen->particleSystem());
    // The cloud starts with every particle.
    EXPECT_EQ(w.screen->particleSystem()->showParticleCount(), 20020);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dust);
        w.screen->setDustValue(c.dust);
        // A negative dust value is shown as 0; all three value labels take the band colour.
        EXPECT_EQ(w.screen->DustValueLabel()->text(), QString::number(std::max(c.dust, 0)));
        for (UILabel* label : {w.screen->DustValueLabel(), w.screen->Dust25ValueLabel(), w.screen->AQIValueLabel()})
            EXPECT_EQ(label->textColor(), c.colour);
        EXPECT_DOUBLE_EQ(w.screen->smokeMaskImage()->alpha(), c.smoke);
        EXPECT_EQ(w.screen->targetShowParticle(), c.target);
    }
    w.screen->setDust25Value(-4);
    w.screen->setAQIValue(77);
    EXPECT_EQ(w.screen->Dust25ValueLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("77"));
    // The setters change only the labels; DustValue keeps its initial -99.
    EXPECT_EQ(w.screen->DustValue(), -99);
}

TEST(DustVirCameraViewUi, TheConnectionTextsChangeOnlyWithTheState)
{
    DetectorWorld w;
    w.present(false);
    // With no link the state is 0, and the dust label shows the not-connected text in white.
    EXPECT_EQ(w.screen->connectedFlag(), 0);
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(w.screen->DustValueLabel()->textColor(), UIColor::whiteColor());
    // The smoke keeps its loading opacity until the first dust value.
    EXPECT_DOUBLE_EQ(w.screen->smokeMaskImage()->alpha(), 0.4);

    // A second "not connected" changes nothing.
    w.screen->DustValueLabel()->setText(QStringLiteral("kept"));
    // A label overwritten by hand shows whether a repeated state writes the text again. It does
    // not, for 0 or 1.
    w.screen->setConnectedFlag(0);
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("kept"));
    w.screen->setConnectedFlag(1);
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("Connecting…"));
    w.screen->DustValueLabel()->setText(QStringLiteral("kept"));
    w.screen->setConnectedFlag(1);
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("kept"));
    // Clearing the detector writes "Not connected" even though the state stays 1.
    w.screen->setShowDetector(nullptr);
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("Not connected"));
}

TEST(DustVirCameraViewUi, TheSliderTakesWholeSecondsAndStoresTheIntervalWhenEditingEnds)
{
    DetectorWorld w;
    w.present(false);
    // g_detectorQueryInterval is process-wide and starts at 6 seconds, which the slider and label
    // mirror.
    EXPECT_EQ(g_detectorQueryInterval, 6);
    EXPECT_DOUBLE_EQ(w.screen->QuerySetingSlider()->value(), 6.0);
    EXPECT_EQ(w.screen->QueryIntervelLabel()->text(), QStringLiteral("6s"));

    // A value of 7.6 is cut down to 7, not rounded to 8, both in the slider and in the label.
    w.screen->QuerySetingSlider()->setValue(7.6);
    w.screen->OnQueryIntervalSliderChanged(w.screen->QuerySetingSlider());
    EXPECT_DOUBLE_EQ(w.screen->QuerySetingSlider()->value(), 7.0);
    EXPECT_EQ(w.screen->QueryIntervelLabel()->text(), QStringLiteral("7s"));
    // Dragging alone does not store the interval; only the end of editing writes the global.
    EXPECT_EQ(g_detectorQueryInterval, 6);
    w.screen->OnQueryIntervalSliderEditEnd(w.screen->QuerySetingSlider());
    EXPECT_EQ(g_detectorQueryInterval, 7);

    // A drag along the slider does the same through the control's events.
    UISlider* slider = w.screen->QuerySetingSlider();
    // The drag starts at the thumb's centre for the current value, so the touch grabs the thumb
    // instead of the track.
    const QRectF thumb = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), slider->value());
    UiDriver::drag(slider, thumb.center(), QPointF(slider->bounds().width() - 2, thumb.center().y()));
    // After a drag toward the right end, the stored interval equals the slider's whole-second
    // value and is above 7.
    EXPECT_EQ(g_detectorQueryInterval, int(slider->value()));
    EXPECT_EQ(slider->value(), double(int(slider->value())));
    EXPECT_GT(g_detectorQueryInterval, 7);
    EXPECT_EQ(w.screen->QueryIntervelLabel()->text(), QStringLiteral("%1s").arg(g_detectorQueryInterval));

    // The next opening shows the stored interval.
    w.dismiss();
    w.present(false);
    EXPECT_EQ(w.screen->QueryIntervelLabel()->text(), QStringLiteral("%1s").arg(g_detectorQueryInterval));
}

TEST(DustVirCameraViewUi, AppearingAsksTheDetectorForReadingsInTwentyByteChunks)
{
    DetectorWorld w;
    // Connecting first and then clearing the writes leaves only what the screen sends on
    // appearing.
    w.connect();
    w.radio->writes.clear();
    w.present();
    w.clock.runPending();

    const QList<QByteArray> sent = w.sent();
    // Exactly one 20-byte write goes out. The fixed bytes at offsets 0, 4 and 8 are checked, with
    // the command 0x0101 at offset 8 and zeros from offset 10 to the end.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].size(), 20);
    EXPECT_EQ(sent[0].left(2), QByteArray::fromHex("9988"));
    EXPECT_EQ(sent[0].mid(4, 2), QByteArray::fromHex("1400"));
    EXPECT_EQ(sent[0].mid(8, 2), QByteArray::fromHex("0101"));
    EXPECT_EQ(sent[0].mid(10), QByteArray(10, '\0'));
    // While shown, the screen sets the process-wide flag and weak pointer, and its redraw is
    // running.
    EXPECT_TRUE(g_dustViewShown);
    EXPECT_EQ(g_dustVirCameraView.lock(), w.screen);
    EXPECT_TRUE(w.screen->animating());

    // Connected on loading: the readings of the link's detector are shown.
    EXPECT_EQ(w.screen->connectedFlag(), 2);
    // A 0x0601 reply carries dust 9000, PM2.5 56 and AQI 78. 9000 lies in the yellow band, so the
    // target is 9000 / 5 = 1800, and six virtual seconds let the cloud reach it.
    w.receive(pack(0x0601, VXDetectorVariableInfo{2, 9000, 56, 78}.toBytes()));
    w.screen->CBPeripheralStateChange();
    w.clock.runPending();
    EXPECT_EQ(w.screen->ShowDetector(), w.link->CurrentDetector());
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("9000"));
    EXPECT_EQ(w.screen->Dust25ValueLabel()->text(), QStringLiteral("56"));
    EXPECT_EQ(w.screen->AQIValueLabel()->text(), QStringLiteral("78"));
    EXPECT_EQ(w.screen->DustValueLabel()->textColor(), UIColor::yellowColor());
    EXPECT_EQ(w.screen->targetShowParticle(), 1800);
    w.clock.advance(6);
    EXPECT_EQ(w.screen->particleSystem()->showParticleCount(), 1800);
    UiDriver::saveScreenshot(&w.window, QStringLiteral("DustVirCameraView"));

    // Every appearance asks again.
    w.dismiss();
    EXPECT_FALSE(g_dustViewShown);
    EXPECT_FALSE(g_dustVirCameraView.lock());
    EXPECT_FALSE(w.screen->animating());
    w.radio->writes.clear();
    w.present();
    w.clock.runPending();
    ASSERT_EQ(w.sent().size(), 1);
    EXPECT_EQ(w.sent()[0].mid(8, 2), QByteArray::fromHex("0101"));

    // The detector lost after a connection closes the screen.
    EXPECT_EQ(w.page->backs, 0);
    // Once connected, losing the detector drops the state to 0 and asks the page to go back once.
    w.link->disconnectPeripheral(w.link->activePeripheral());
    w.screen->CBPeripheralStateChange();
    EXPECT_EQ(w.screen->connectedFlag(), 0);
    EXPECT_EQ(w.page->backs, 1);
    // A second state change with the detector still gone does not ask again.
    w.screen->CBPeripheralStateChange();
    EXPECT_EQ(w.page->backs, 1);
}

TEST(DustVirCameraViewUi, WithoutALinkTheScreenSaysNotConnectedAndSendsNothing)
{
    DetectorWorld w;
    w.present(false);
    w.clock.runPending();
    // With no link, nothing goes to FFE9 even after pending work runs.
    EXPECT_TRUE(w.sent().isEmpty());
    EXPECT_EQ(w.screen->DustValueLabel()->text(), QStringLiteral("Not connected"));
    UiDriver::saveScreenshot(&w.window, QStringLiteral("DustVirCameraView-not-connected"));
    // The close button goes back through the page delegate even when not connected.
    UiDriver::tap(w.screen->CloseButton());
    EXPECT_EQ(w.page->backs, 1);
}

TEST(DustVirCameraViewUi, SharingComposesThePictureAtTheScreensSize)
{
    DetectorWorld w;
    w.present(false);
    // The button stays enabled throughout; repeated taps are filtered by the open sheet instead.
    UiDriver::tap(w.screen->ShareButton());
    // This screen never turns its share button off.
    EXPECT_TRUE(w.screen->ShareButton()->isEnabled());
    w.clock.runPending();
    ASSERT_EQ(w.share->requests.size(), 1);
    const ShareRequest& request = w.share->requests[0];
    // The request's main image is the 512 x 512 icon. The composed screen-size picture travels in
    // post 1 and again in post 2.
    EXPECT_EQ(request.image.size(), QSize(512, 512)); // the sheet shows the application's icon
    ASSERT_EQ(request.posts.size(), 4);
    const QImage picture = request.posts[1].image;
    EXPECT_EQ(picture.size(), UIScreen::bounds().size().toSize());
    picture.save(screenshotDir() + QStringLiteral("/DustVirCameraView-share.png"), "PNG");
    EXPECT_EQ(request.posts[0].messageType, 0);
    EXPECT_EQ(request.posts[1].messageType, 2);
    EXPECT_EQ(request.posts[1].url, ShareService::appStoreLink());
    EXPECT_EQ(request.posts[2].image, picture);
    EXPECT_TRUE(w.screen->isShareMenuShow());
    EXPECT_TRUE(w.screen->screenShotTmpView());

    // A second picture while the sheet is up is dropped.
    UiDriver::tap(w.screen->ShareButton());
    w.clock.runPending();
    EXPECT_EQ(w.share->requests.size(), 1);
    w.share->closeSheet();
    EXPECT_FALSE(w.screen->isShareMenuShow());
    EXPECT_FALSE(w.screen->screenShotTmpView());

    // Without a camera the picture lies over the green background.
    w.camera->cameras.clear();
    auto bare = std::make_shared<DustVirCameraView>();
    w.screen = bare;
    w.dismiss();
    w.present(false);
    UiDriver::tap(bare->ShareButton());
    w.clock.runPending();
    ASSERT_EQ(w.share->requests.size(), 2);
    const QImage plain = w.share->requests[1].posts[1].image;
    // The point at x = 5, y = 400 must show the plain green background, since there is no camera
    // picture.
    EXPECT_EQ(plain.pixelColor(5, 400), UIColor::greenColor());
}
