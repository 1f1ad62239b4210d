// A portrait screen that does not autorotate (as every screen of the application) under a
// landscape screen: once that one is dismissed, the device value turns the window back to
// portrait; while the window shows portrait, the device value never turns it.
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Screen : public UIViewController {
public:
    Screen(UIInterfaceOrientationMask mask, bool autorotates) : m_mask(mask), m_autorotates(autorotates) {}
    bool shouldAutorotate() const override { return m_autorotates; }
    UIInterfaceOrientationMask supportedInterfaceOrientations() const override { return m_mask; }

private:
    UIInterfaceOrientationMask m_mask;
    bool m_autorotates;
};

void setDeviceOrientation(UIDeviceOrientation value)
{
    UIDevice::currentDevice().setValueForKey(int(value), QStringLiteral("orientation"));
}

} // namespace

TEST(WindowTurnsBackUi, APortraitScreenThatDoesNotAutorotateComesBackFromLandscape)
{
    VirtualClock clock;
    UIWindow window;
    auto root = std::make_shared<Screen>(UIInterfaceOrientationMaskPortrait, false);
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    const QSizeF portrait = UIScreen::bounds().size();

    // Shown in portrait, it stays there whatever the device says.
    setDeviceOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(window.interfaceOrientation(), UIInterfaceOrientation::Portrait);
    setDeviceOrientation(UIDeviceOrientation::Portrait);

    auto landscape = std::make_shared<Screen>(UIInterfaceOrientationMaskLandscape, true);
    root->presentViewController(landscape, false);
    setDeviceOrientation(UIDeviceOrientation::LandscapeLeft);
    ASSERT_TRUE(UIDevice::isLandscape(window.interfaceOrientation()));

    landscape->dismissViewControllerAnimated(false);
    // Still landscape until asked; a landscape value changes nothing, portrait turns it back.
    EXPECT_TRUE(UIDevice::isLandscape(window.interfaceOrientation()));
    setDeviceOrientation(UIDeviceOrientation::LandscapeRight);
    EXPECT_TRUE(UIDevice::isLandscape(window.interfaceOrientation()));
    setDeviceOrientation(UIDeviceOrientation::Portrait);
    EXPECT_EQ(window.interfaceOrientation(), UIInterfaceOrientation::Portrait);
    EXPECT_EQ(window.bounds().size(), portrait);
    EXPECT_EQ(root->view()->frame().size(), portrait);
}
