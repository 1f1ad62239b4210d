// The base screens: iPhone X layout adjustment, title font, manager subscriptions, the
// navigation controller's back gesture, the keyboard-aware form screen, the top screen, and
// the device model table.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "core/AppViewsManager.h"
#include "core/PDUITextFieldViewController.h"
#include "core/QNDevicePlatform.h"
#include "core/UIDeviceHardware.h"
#include "core/VXDBaseNavigationController.h"
#include "core/VXDBaseViewController.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Runs a block with the machine identifier set, then restores it.
class MachineScope {
public:
    // Sets QUELLBREEZE_MACHINE for the lifetime of the object. It remembers whether the variable
    // existed and its value, so the destructor can restore it or unset it.
    explicit MachineScope(const char* machine) : m_saved(qgetenv("QUELLBREEZE_MACHINE")), m_had(qEnvironmentVariableIsSet("QUELLBREEZE_MACHINE"))
    {
        qputenv("QUELLBREEZE_MACHINE", machine);
    }
    ~MachineScope()
    {
        // Checking m_had keeps "was unset" apart from "was set to empty", which a saved empty
        // value alone could not show.
        if (m_had)
            qputenv("QUELLBREEZE_MACHINE", m_saved);
        else
            qunsetenv("QUELLBREEZE_MACHINE");
    }

private:
    QByteArray m_saved;
    bool m_had;
};

// A screen with a top bar and a bottom view placed by constraints, as the screens lay out.
class BarsScreen : public VXDBaseViewController {
public:
    // Clearing either flag before the view loads leaves that constraint unregistered with the base
    // class, so it must not be adjusted.
    bool connectHeight = true;
    bool connectBottom = true;
    std::shared_ptr<NSLayoutConstraint> height;
    std::shared_ptr<NSLayoutConstraint> bottom;
    UIView* bar = nullptr;
    UIView* footer = nullptr;
    // Counts AppDidEnterBackground deliveries forwarded from subscribed managers.
    int backgroundEvents = 0;

    void viewDidLoad() override
    {
        VXDBaseViewController::viewDidLoad();
        UIView* root = view();
        bar = new UIView();
        footer = new UIView();
        auto* title = new UILabel();
        bar->addSubview(title);
        root->addSubview(bar);
        root->addSubview(footer);
        // Bar height starts at 64. On an iPhone X the tests expect 76, and the bottom constraint
        // goes from 0 to 25.
        height = NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Height, NSLayoutRelation::Equal, nullptr,
                                                        NSLayoutAttribute::NotAnAttribute, 1, 64);
        // Root bottom equals footer bottom plus the constant, so a constant of 25 puts the
        // footer's bottom 25 points above the root's bottom.
        bottom = NSLayoutConstraint::constraintWithItem(root, NSLayoutAttribute::Bottom, NSLayoutRelation::Equal, footer,
                                                        NSLayoutAttribute::Bottom, 1, 0);
        root->addConstraints({height, bottom,
                              NSLayoutConstraint::constraintWithItem(bar, NSLayoutAttribute::Width, NSLayoutRelation::Equal, root,
                                                                     NSLayoutAttribute::Width, 1, 0),
                              NSLayoutConstraint::constraintWithItem(footer, NSLayoutAttribute::Height, NSLayoutRelation::Equal,
                                                                     nullptr, NSLayoutAttribute::NotAnAttribute, 1, 50)});
        // The registered title label is the one the base class gives its title font.
        setPageTitleLabel(title);
        if (connectHeight)
            setNavigationViewHeighConstraint(height);
        if (connectBottom)
            setBottomViewBottomConstraint(bottom);
    }
    void AppDidEnterBackground() override { ++backgroundEvents; }
    // Exposes the base class's flag that records whether the adjustment step has run for the
    // current view.
    bool adjusted() const { return hadAdjustNavigationHeigh; }
};

// Runs a complete non-animated appearance transition, which drives the base class's per-appearance
// work.
void appear(const std::shared_ptr<UIViewController>& vc)
{
    vc->beginAppearanceTransition(true, false);
    vc->endAppearanceTransition();
}

void disappear(const std::shared_ptr<UIViewController>& vc)
{
    vc->beginAppearanceTransition(false, false);
    vc->endAppearanceTransition();
}

// The field sits at y = 400 so a shown keyboard covers it. It is listed in _textFieldArray so the
// base form handles it.
struct Form : PDUITextFieldViewController {
    UITextField* field = nullptr;
    void viewDidLoad() override
    {
        PDUITextFieldViewController::viewDidLoad();
        field = new UITextField(QRectF(20, 400, 300, 31));
        view()->addSubview(field);
        _textFieldArray = {field};
    }
};

} // namespace

TEST(BaseScreensUi, IPhoneXGrowsTheConstraintsOncePerLoadedView)
{
    // "iPhone10,3" is one of the two machine names the model check counts as an iPhone X.
    MachineScope machine("iPhone10,3");
    auto screen = std::make_shared<BarsScreen>();
    appear(screen);
    EXPECT_EQ(screen->height->constant(), 76);
    EXPECT_EQ(screen->bottom->constant(), 25);
    EXPECT_EQ(screen->bar->frame().height(), 76);
    EXPECT_EQ(screen->footer->frame().bottom(), screen->view()->bounds().bottom() - 25);
    EXPECT_TRUE(screen->adjusted());
    // However often it appears.
    disappear(screen);
    // A second appearance must not grow the constants again, so they stay at 76 and 25 rather than
    // 88 and 50.
    appear(screen);
    EXPECT_EQ(screen->height->constant(), 76);
    EXPECT_EQ(screen->bottom->constant(), 25);
    // A view loaded again comes with fresh constraints and is adjusted again.
    disappear(screen);
    // Dropping the view and loading it again reruns viewDidLoad with new constraints at 64 and 0.
    // The flag is clear until the next appearance.
    screen->setView(nullptr);
    screen->loadViewIfNeeded();
    EXPECT_FALSE(screen->adjusted());
    appear(screen);
    EXPECT_EQ(screen->height->constant(), 76);
}

TEST(BaseScreensUi, OnlyConnectedConstraintsAreAdjustedAndOnlyOnAnIPhoneX)
{
    {
        MachineScope machine("iPhone10,6");
        auto screen = std::make_shared<BarsScreen>();
        // Only the height constraint is registered, so the bottom constraint keeps 0.
        screen->connectBottom = false;
        appear(screen);
        EXPECT_EQ(screen->height->constant(), 76);
        EXPECT_EQ(screen->bottom->constant(), 0);
    }
    {
        MachineScope machine("iPhone10,4"); // an iPhone 8
        auto screen = std::make_shared<BarsScreen>();
        appear(screen);
        EXPECT_EQ(screen->height->constant(), 64);
        EXPECT_EQ(screen->bottom->constant(), 0);
        // On a non-X model the constants stay unchanged, yet the flag is set: it records that the
        // check ran, not that anything grew.
        EXPECT_TRUE(screen->adjusted());
    }
}

TEST(BaseScreensUi, TitleFontIsSetOnEveryAppearance)
{
    auto screen = std::make_shared<BarsScreen>();
    appear(screen);
    const QFont expected = UIFont::fontWithName(QStringLiteral("FZLanTingKanHei-R-GBK"), 18);
    // The font is set on appearance to the named family at size 18.
    EXPECT_EQ(screen->PageTitleLabel()->font(), expected);
    // The family is not installed: the CJK fallback renders it.
    EXPECT_TRUE(expected.families().contains(QStringLiteral("Noto Sans CJK SC")));
    // An overwritten font is put back on the next appearance.
    screen->PageTitleLabel()->setFont(UIFont::systemFontOfSize(30));
    disappear(screen);
    appear(screen);
    EXPECT_EQ(screen->PageTitleLabel()->font(), expected);
}

TEST(BaseScreensUi, ManagersInTheNotifierArrayReachTheScreenWhileVisible)
{
    auto manager = AppViewsManager::sharedAppViewsManager();
    auto screen = std::make_shared<BarsScreen>();
    screen->loadViewIfNeeded();
    // The screen subscribes to its notifier array when it appears and unsubscribes when it
    // disappears; the counts below show both.
    screen->setNotifierArray({manager});
    appear(screen);
    // Subscribing completes on the manager's module queue.
    manager->moduleQueue()->sync([] {});
    manager->OnAppDidEnterBackground();
    // settle lets the forwarded event reach the screen before the count is read.
    qbtest::settle();
    EXPECT_EQ(screen->backgroundEvents, 1);
    disappear(screen);
    manager->OnAppDidEnterBackground();
    qbtest::settle();
    EXPECT_EQ(screen->backgroundEvents, 1);
    // Appearing again subscribes again.
    appear(screen);
    manager->moduleQueue()->sync([] {});
    manager->OnAppDidEnterBackground();
    qbtest::settle();
    EXPECT_EQ(screen->backgroundEvents, 2);
    disappear(screen);
}

TEST(BaseScreensUi, BackGestureIsRefusedAtTheRootAndDuringAnAnimatedPush)
{
    VirtualClock clock;
    UIWindow window;
    auto root = std::make_shared<BarsScreen>();
    auto nav = std::make_shared<VXDBaseNavigationController>(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    auto gesture = nav->interactivePopGestureRecognizer();
    EXPECT_EQ(gesture->delegate(), nav.get());
    EXPECT_EQ(nav->delegate(), nav.get());
    // With only the root on the stack, the back gesture is refused.
    EXPECT_FALSE(nav->gestureRecognizerShouldBegin(gesture.get()));

    auto second = std::make_shared<BarsScreen>();
    // During an animated push the gesture is disabled, so a drag from the left edge leaves the new
    // screen on top. It is enabled again once the animation ends.
    nav->pushViewController(second, true);
    EXPECT_FALSE(gesture->isEnabled());
    UiDriver::drag(nav->view(), QPointF(3, 300), QPointF(300, 300), 4, 0.1);
    EXPECT_EQ(nav->topViewController(), second);
    UiDriver::finishAnimations();
    EXPECT_TRUE(gesture->isEnabled());
    EXPECT_TRUE(nav->gestureRecognizerShouldBegin(gesture.get()));
    // Any other recogniser may begin.
    UITapGestureRecognizer other;
    // The refusal applies only to the pop gesture; other recognizers may always begin.
    EXPECT_TRUE(nav->gestureRecognizerShouldBegin(&other));

    // The back button action pops.
    second->OnGobackButtonClicked(nullptr);
    UiDriver::finishAnimations();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_TRUE(gesture->isEnabled());
    // A pop with nothing to pop leaves the gesture working.
    nav->popToViewController(root, true);
    nav->popToRootViewControllerAnimated(true);
    EXPECT_TRUE(gesture->isEnabled());
}

TEST(BaseScreensUi, FormMovesUpOnceForTheKeyboardAndComesBack)
{
    VirtualClock clock;
    // Keyboard state is global, so the test starts with it hidden.
    UIKeyboard::hide();
    UIWindow window;
    auto form = std::make_shared<Form>();
    window.setRootViewController(form);
    window.makeKeyAndVisible();
    const QRectF start = form->view()->frame();
    // A hide without a show leaves the view alone.
    UIKeyboard::show();
    UIKeyboard::hide();
    UiDriver::finishAnimations();
    UIKeyboard::hide();
    EXPECT_EQ(form->view()->frame(), start);

    // Will-change-frame and will-show both arrive: one move of 80 points.
    form->field->becomeFirstResponder();
    EXPECT_TRUE(UIKeyboard::isVisible());
    EXPECT_EQ(form->view()->frame(), start.translated(0, -80));
    UiDriver::finishAnimations();
    EXPECT_EQ(form->view()->presentationFrame(), start.translated(0, -80));

    // A tap on the background closes the keyboard; the view returns.
    form->touchBackgroundDownEvent(nullptr);
    EXPECT_FALSE(form->field->isFirstResponder());
    clock.runPending();
    EXPECT_FALSE(UIKeyboard::isVisible());
    UiDriver::finishAnimations();
    EXPECT_EQ(form->view()->presentationFrame(), start);
    EXPECT_FALSE(form->isMovedForKeyboard());
}

TEST(BaseScreensUi, TopViewControllerLooksThroughAPresentedNavigationController)
{
    VirtualClock clock;
    UIWindow window;
    auto root = std::make_shared<BarsScreen>();
    auto nav = std::make_shared<VXDBaseNavigationController>(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    auto manager = AppViewsManager::sharedAppViewsManager();
    // The top screen is the top of the window's navigation stack.
    EXPECT_EQ(manager->topViewController(), root);

    auto modalRoot = std::make_shared<BarsScreen>();
    auto modalTop = std::make_shared<BarsScreen>();
    auto modalNav = std::make_shared<VXDBaseNavigationController>(modalRoot);
    // The push is not animated, so modalTop is already on top. The lookup follows the presented
    // navigation controller down to it.
    modalNav->pushViewController(modalTop, false);
    root->presentViewController(modalNav, false);
    EXPECT_EQ(manager->topViewController(), modalTop);
    modalNav->dismissViewControllerAnimated(false);
    EXPECT_EQ(manager->topViewController(), root);
}

TEST(DevicePlatform, MachineNamesAndTheIPhoneXCheck)
{
    // The model table has 70 entries.
    EXPECT_EQ(UIDeviceHardware::tableSize(), 70);
    struct Case {
        const char* machine;
        const char* name;
        const char* simple;
        bool iPhoneX;
        double screenHeight;
    };
    // A machine name missing from the table comes back unchanged as both names. Only "iPhone10,3"
    // and "iPhone10,6" count as an iPhone X, with a screen height of 812; every other case gives
    // 667.
    const Case cases[] = {
        {"iPhone10,3", "iPhone X", "iPhone X", true, 812},
        {"iPhone10,6", "iPhone X", "iPhone X", true, 812},
        {"iPhone10,1", "iPhone 8 (CDMA)", "iPhone 8", false, 667},
        {"iPad4,2", "iPad Air (WiFi/Cellular)", "iPad Air", false, 667},
        {"iPhone11,2", "iPhone11,2", "iPhone11,2", false, 667}, // newer than the table
        {"x86_64", "x86_64", "x86_64", false, 667},             // the simulator
    };
    for (const Case& c : cases) {
        MachineScope machine(c.machine);
        EXPECT_EQ(UIDeviceHardware::platform(), QString::fromLatin1(c.machine));
        EXPECT_EQ(UIDeviceHardware::platformString(), QString::fromUtf8(c.name));
        EXPECT_EQ(UIDeviceHardware::platformStringSimple(), QString::fromUtf8(c.simple));
        EXPECT_EQ(QNDevicePlatform::isDevice_iPhoneX(), c.iPhoneX) << c.machine;
        EXPECT_EQ(DeviceInfo::screenSize().height(), c.screenHeight);
    }
    // A name that begins with the parenthesis has nothing before it.
    EXPECT_EQ(UIDeviceHardware::simpleName(QStringLiteral("(lab board)")), QString());
    // Without an override the kernel's identifier is used.
    qunsetenv("QUELLBREEZE_MACHINE");
    // With the variable unset, platform() returns the kernel's identifier, which is never empty.
    EXPECT_FALSE(UIDeviceHardware::platform().isEmpty());
}
