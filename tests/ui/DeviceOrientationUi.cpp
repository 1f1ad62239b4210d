// Turning the interface through the device orientation value: the window follows the top-most
// screen's supported orientations, takes the landscape size and gives it back, and the
// screens' views fill it; a value set again changes nothing.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Test screen whose rotation answers are fixed at construction; it records each rotation callback
// in order and the size of its last layout, so a test can tell which screen heard a turn and what
// size its view had then.
class Screen : public UIViewController {
public:
    // Autorotation defaults to on, so most cases only choose the mask.
    explicit Screen(UIInterfaceOrientationMask mask, bool autorotates = true) : m_mask(mask), m_autorotates(autorotates)
    {
    }
    bool shouldAutorotate() const override { return m_autorotates; }
    UIInterfaceOrientationMask supportedInterfaceOrientations() const override { return m_mask; }
    void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double) override
    {
        notices << QStringLiteral("will %1").arg(int(orientation));
    }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override
    {
        // The frame is read inside the did-rotate callback, so the entry holds the view's size
        // after the turn: for a portrait screen of W by H it ends "at HxW".
        notices << QStringLiteral("did from %1 at %2x%3").arg(int(from)).arg(view()->frameWidth()).arg(view()->frameHeight());
    }
    // Overwritten on every layout pass, so it holds the size from the most recent one only.
    void viewDidLayoutSubviews() override { laidOutAt = view()->bounds().size(); }

    QStringList notices;
    QSizeF laidOutAt;

private:
    UIInterfaceOrientationMask m_mask;
    bool m_autorotates;
};

// Goes through the device's key-value setter with an integer code; after 1 the window reads
// Portrait and after 3 the device reads LandscapeLeft.
void setDeviceOrientation(int value)
{
    UIDevice::currentDevice().setValueForKey(value, QStringLiteral("orientation"));
}

struct App {
    // Declared before the window, so it is constructed first and destroyed last.
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<Screen> root = std::make_shared<Screen>(UIInterfaceOrientationMaskPortrait);
    App()
    {
        // The device is shared between tests and may still be turned, so it goes back to 1 before
        // the window shows; the first assertion of each test relies on a portrait start.
        setDeviceOrientation(1);
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
};

} // namespace

TEST(DeviceOrientationUi, ALandscapeScreenTurnsTheWindowAndThePortraitScreenTurnsItBack)
{
    App app;
    const QSizeF portrait = UIScreen::bounds().size();
    ASSERT_EQ(app.window.bounds().size(), portrait);

    int turns = 0;
    // Counts interface turns; both the turn to landscape and the turn back post once, giving the 2
    // checked at the end.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification), nullptr,
        [&](const Notification&) { ++turns; });

    // The opener's sequence: present, then portrait and landscape once it is on screen.
    auto landscape = std::make_shared<Screen>(UIInterfaceOrientationMaskLandscape);
    // The values are set in the completion, once the presentation is over; 1 repeats the current
    // value and should do nothing, so only 3 turns the window.
    app.root->presentViewController(landscape, true, [] {
        setDeviceOrientation(1);
        setDeviceOrientation(3);
    });
    UiDriver::finishAnimations();
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    // Device LandscapeLeft pairs with interface LandscapeRight; this pins that mirrored mapping.
    EXPECT_EQ(app.window.interfaceOrientation(), UIInterfaceOrientation::LandscapeRight);
    // A landscape window's bounds are the portrait screen size with width and height swapped.
    EXPECT_EQ(app.window.bounds().size(), portrait.transposed());
    EXPECT_EQ(QSizeF(app.window.width(), app.window.height()), portrait.transposed()) << "the desktop window too";
    EXPECT_EQ(landscape->view()->frame(), app.window.bounds());
    EXPECT_EQ(landscape->laidOutAt, portrait.transposed());
    EXPECT_EQ(app.root->view()->frame(), app.window.bounds()) << "the root's view follows by autoresizing";
    // Exactly one will/did pair: the repeated 1 produced no callback, and "from 1" is the portrait
    // orientation the window left.
    EXPECT_EQ(landscape->notices,
              (QStringList{QStringLiteral("will 3"),
                           QStringLiteral("did from 1 at %1x%2").arg(portrait.height()).arg(portrait.width())}));
    EXPECT_TRUE(app.root->notices.isEmpty()) << "only the top screen hears the turn";
    UiDriver::saveScreenshot(&app.window, QStringLiteral("ui-orientation-landscape"));

    // The closing sequence: dismissed, then landscape again (no change) and portrait.
    landscape->dismissViewControllerAnimated(true, [] {
        // 3 is already the device value and changes nothing; 1 then turns back, because the
        // portrait-only root is now the top screen.
        setDeviceOrientation(3);
        setDeviceOrientation(1);
    });
    UiDriver::finishAnimations();
    EXPECT_EQ(app.window.interfaceOrientation(), UIInterfaceOrientation::Portrait);
    EXPECT_EQ(app.window.bounds().size(), portrait);
    EXPECT_EQ(app.root->view()->frame(), app.window.bounds());
    // The root, now on top, hears both the will and the did callbacks of the turn back.
    EXPECT_EQ(app.root->notices.size(), 2);
    EXPECT_EQ(turns, 2);
    // Removed before the test returns, since the observer captures the local counter by reference.
    NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(DeviceOrientationUi, TheTopScreenDecidesWhetherTheWindowTurns)
{
    struct Case {
        const char* name;
        UIInterfaceOrientationMask mask;
        bool autorotates;
        int value;
        bool turns;
    };
    // Value 3 gives interface LandscapeRight, so the LandscapeLeft-only mask refuses it while
    // value 4 is accepted; a landscape mask without autorotation refuses too, and values 5 and 9
    // turn nothing even under the all-orientations mask.
    for (const Case& c : {Case{"portrait only", UIInterfaceOrientationMaskPortrait, true, 3, false},
                          Case{"landscape, but no autorotation", UIInterfaceOrientationMaskLandscape, false, 3, false},
                          Case{"the other landscape only", UIInterfaceOrientationMaskLandscapeLeft, true, 3, false},
                          Case{"device landscape right", UIInterfaceOrientationMaskLandscapeLeft, true, 4, true},
                          Case{"face up chooses nothing", UIInterfaceOrientationMaskAll, true, 5, false},
                          Case{"not an orientation", UIInterfaceOrientationMaskAll, true, 9, false}}) {
        SCOPED_TRACE(c.name);
        // A fresh App per case, so every case starts portrait.
        App app;
        auto top = std::make_shared<Screen>(c.mask, c.autorotates);
        app.root->presentViewController(top, false);
        setDeviceOrientation(c.value);
        EXPECT_EQ(UIDevice::isLandscape(app.window.interfaceOrientation()), c.turns);
        // Orientation and geometry are checked apart: the bounds must be wider than tall exactly
        // when the interface turned.
        EXPECT_EQ(app.window.bounds().width() > app.window.bounds().height(), c.turns);
        top->dismissViewControllerAnimated(false);
        // The dismissed screen leaves the portrait-only root on top, so 1 always ends in Portrait,
        // turned or not.
        setDeviceOrientation(1);
        EXPECT_EQ(app.window.interfaceOrientation(), UIInterfaceOrientation::Portrait);
    }
}

TEST(DeviceOrientationUi, TheSameValueAgainPostsNothing)
{
    App app;
    int changes = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(UIDeviceOrientationDidChangeNotification), nullptr, [&](const Notification&) { ++changes; });
    setDeviceOrientation(1);
    // The value App already set posts nothing.
    EXPECT_EQ(changes, 0);
    setDeviceOrientation(3);
    setDeviceOrientation(3);
    // A different key must not post an orientation change, so the count stays at the single one
    // from the first 3.
    UIDevice::currentDevice().setValueForKey(1, QStringLiteral("brightness"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(UIDevice::currentDevice().orientation(), UIDeviceOrientation::LandscapeLeft);
    NotificationCenter::defaultCenter().removeObserver(token);
    // Set after the observer is gone, returning the shared device to portrait without counting.
    setDeviceOrientation(1);
}

TEST(DeviceOrientationUi, AnIPhoneXTurnsTo812By375)
{
    // Set before App is built so the window takes that machine's screen size; it is unset only
    // after the inner block has destroyed App.
    qputenv("QUELLBREEZE_MACHINE", "iPhone10,3");
    {
        App app;
        auto landscape = std::make_shared<Screen>(UIInterfaceOrientationMaskLandscape);
        app.root->presentViewController(landscape, false);
        setDeviceOrientation(3);
        // Landscape swaps that machine's 375 by 812 portrait bounds.
        EXPECT_EQ(app.window.bounds().size(), QSizeF(812, 375));
        landscape->dismissViewControllerAnimated(false);
        setDeviceOrientation(1);
        EXPECT_EQ(app.window.bounds().size(), QSizeF(375, 812));
    }
    qunsetenv("QUELLBREEZE_MACHINE");
}
