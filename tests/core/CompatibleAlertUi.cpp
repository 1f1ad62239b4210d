// The alert every screen uses: its button rules, which block a tap runs, closing, styles,
// labels and text fields, shown in a window and tapped like a user would.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "core/QNCompatibleAlert.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {
// Shared fixture: a key, visible window whose root is a plain view controller, so
// showOnViewController has an on-screen screen to present from. The clock is declared first, so it
// is built before the window and destroyed after it, and s.clock.runPending() can run any
// scheduled work.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    Scene()
    {
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
    }
};
} // namespace

TEST(CompatibleAlertUi, ButtonRulesOneCancelAndUniqueTags)
{
    // Style 1 gives an alert. The return values below look inverted: each add method answers false
    // or -1 when it accepts a button, and true or 1 when it refuses one.
    auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("Title"), QStringLiteral("Message"), 1);
    EXPECT_FALSE(alert->addCancelButtonTitle(QStringLiteral("Cancel"), {}));
    // A second cancel button is refused, and its title never reaches the controller.
    EXPECT_TRUE(alert->addCancelButtonTitle(QStringLiteral("Cancel again"), {}));
    EXPECT_FALSE(alert->addDestructiveButtonTitle(QStringLiteral("Delete"), {}));
    EXPECT_TRUE(alert->addDestructiveButtonTitle(QStringLiteral("Delete again"), {}));
    EXPECT_EQ(alert->addDefaultButtonTitle(QStringLiteral("First"), 0, {}), -1);
    // Tag 0 is already taken by "First", so "Second" is refused with 1 and is not added; tag 3 is
    // still free, so "Third" is accepted.
    EXPECT_EQ(alert->addDefaultButtonTitle(QStringLiteral("Second"), 0, {}), 1);
    EXPECT_EQ(alert->addDefaultButtonTitle(QStringLiteral("Third"), 3, {}), -1);
    EXPECT_EQ(alert->mDefaultButtonArray.size(), 2);
    EXPECT_EQ(alert->defaultButtonWithTag(0)->title(), QStringLiteral("First"));
    EXPECT_EQ(alert->defaultButtonWithTag(7), nullptr);
    // The controller holds exactly the accepted actions.
    QStringList titles;
    for (const auto& action : alert->alertcontroller()->actions())
        titles << action->title();
    // Actions keep the order in which they were accepted, whatever their kind: cancel,
    // destructive, then the two defaults.
    EXPECT_EQ(titles, (QStringList{"Cancel", "Delete", "First", "Third"}));
}

TEST(CompatibleAlertUi, EachTapRunsOnlyItsOwnBlockAfterTheAlertHasGone)
{
    Scene s;
    QStringList ran;
    auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("选择"), QStringLiteral("Which one?"), 1);
    alert->addDefaultButtonTitle(QStringLiteral("One"), 1, [&] { ran << QStringLiteral("one"); });
    alert->addDefaultButtonTitle(QStringLiteral("Two"), 2, [&] { ran << QStringLiteral("two"); });
    alert->addDefaultButtonTitle(QStringLiteral("Nothing"), 3, nullptr);
    alert->addCancelButtonTitle(QStringLiteral("Cancel"), [&] { ran << QStringLiteral("cancel"); });
    bool shown = false;
    // With animation, the completion runs only after the presentation animation has been finished
    // by UiDriver.
    alert->showOnViewController(s.screen, true, [&] { shown = true; });
    EXPECT_TRUE(alert->isAlertViewShowing());
    UiDriver::finishAnimations();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(UiDriver::tapButton(&s.window, QStringLiteral("Two")));
    // A second tap while it goes is ignored.
    UiDriver::tapButton(&s.window, QStringLiteral("One"));
    // The tapped block waits for the dismissal animation, so nothing has run yet. The ignored
    // "One" tap must not show up once the animation ends.
    EXPECT_TRUE(ran.isEmpty());
    UiDriver::finishAnimations();
    EXPECT_EQ(ran, (QStringList{"two"}));
    EXPECT_EQ(UiDriver::findButton(&s.window, QStringLiteral("One")), nullptr);
    // The flag stays up after a tap; closing then asks the controller again.
    EXPECT_TRUE(alert->isAlertViewShowing());
    bool closed = false;
    alert->closeAlertViewAnimated(true, [&] { closed = true; });
    // The flag drops as soon as close is called, although the completion waits for the animation.
    EXPECT_FALSE(alert->isAlertViewShowing());
    UiDriver::finishAnimations();
    EXPECT_TRUE(closed);

    // A button without a block just closes the alert.
    alert->showOnViewController(s.screen, false);
    // The "Nothing" button has a null block: the tap only dismisses, and ran keeps its one entry.
    UiDriver::tapButton(&s.window, QStringLiteral("Nothing"));
    UiDriver::finishAnimations();
    EXPECT_EQ(ran, (QStringList{"two"}));
    EXPECT_FALSE(s.screen->presentedViewController());
}

TEST(CompatibleAlertUi, CloseWhenNotShowingDoesNothing)
{
    Scene s;
    auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("T"), QStringLiteral("M"), 1);
    bool ran = false;
    // Never shown: the completion must not run, even after pending clock work is drained.
    alert->closeAlertViewAnimated(false, [&] { ran = true; });
    s.clock.runPending();
    EXPECT_FALSE(ran);
    alert->addCancelButtonTitle(QStringLiteral("OK"), {});
    alert->showOnViewController(s.screen, false);
    EXPECT_EQ(s.screen->presentedViewController(), alert->alertcontroller());
    // A non-animated close runs its completion before returning, with no clock or animation step.
    alert->closeAlertViewAnimated(false, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(s.screen->presentedViewController());
}

TEST(CompatibleAlertUi, StylesLabelsAndTextFields)
{
    struct Case {
        int64_t style;
        UIAlertControllerStyle expected;
    };
    // Style 1 maps to Alert and every other value tried (0 and 2) maps to ActionSheet.
    // uialertStyleFrom gives 1 for 1 and 0 otherwise.
    for (const Case& c : {Case{1, UIAlertControllerStyle::Alert}, Case{0, UIAlertControllerStyle::ActionSheet},
                          Case{2, UIAlertControllerStyle::ActionSheet}}) {
        auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("T"), QStringLiteral("M"), c.style);
        EXPECT_EQ(alert->alertcontroller()->preferredStyle(), c.expected);
        EXPECT_EQ(QNCompatibleAlert::uialertStyleFrom(c.style), c.style == 1 ? 1 : 0);
    }
    auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("登录"), QStringLiteral("Enter the password"), 1);
    ASSERT_NE(alert->titleLabel(), nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("登录"));
    EXPECT_EQ(alert->messageLabel()->text(), QStringLiteral("Enter the password"));
    NSAttributedString red(QStringLiteral("Warning"));
    NSTextAttributes attrs;
    attrs.foregroundColor = QColor(255, 0, 0);
    // The range {0, 7} covers all seven characters of "Warning", so index 0 carries the red
    // colour.
    red.addAttributes(attrs, NSRange{0, 7});
    alert->setAttributedStringForAlertTitle(red);
    // The title label takes the attributed string's attributes, not only its text.
    EXPECT_EQ(alert->titleLabel()->attributedText().attributesAtIndex(0).foregroundColor, QColor(255, 0, 0));

    UITextField* field = alert->addTextFieldWithTag(5);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->tag(), 5);
    // Lookup by tag returns the same field that was added; an unknown tag gives nullptr.
    EXPECT_EQ(alert->textfieldWithTag(5), field);
    EXPECT_EQ(alert->textfieldWithTag(6), nullptr);

    // An action sheet has no text fields.
    auto sheet = std::make_shared<QNCompatibleAlert>(QStringLiteral("T"), QStringLiteral("M"), 0);
    EXPECT_EQ(sheet->addTextFieldWithTag(1), nullptr);
}

// Style 0 makes an action sheet. The shared_ptr goes out of scope at the closing brace, so only
// the presentation keeps the alert alive.
TEST(CompatibleAlertUi, DisabledButtonsAndAnAlertNobodyKeeps)
{
    Scene s;
    QStringList ran;
    {
        auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("T"), QStringLiteral("M"), 0);
        alert->addDefaultButtonTitle(QStringLiteral("Later"), 1, [&] { ran << QStringLiteral("later"); });
        alert->addDestructiveButtonTitle(QStringLiteral("Remove"), [&] { ran << QStringLiteral("remove"); });
        alert->addCancelButtonTitle(QStringLiteral("Cancel"), {});
        // Disables the default button with tag 1 ("Later").
        alert->defaultButtonTag(1, false);
        alert->showOnViewController(s.screen, false);
    }
    // Disabled: the tap does nothing and the sheet stays.
    UiDriver::tapButton(&s.window, QStringLiteral("Later"));
    UiDriver::finishAnimations();
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_TRUE(s.screen->presentedViewController());
    // The caller kept no reference, yet the block runs.
    UiDriver::tapButton(&s.window, QStringLiteral("Remove"));
    UiDriver::finishAnimations();
    EXPECT_EQ(ran, (QStringList{"remove"}));
    EXPECT_FALSE(s.screen->presentedViewController());
}

// The window and screen are destroyed while the alert is still presented. The weak pointers check
// that the alert, its controller and its cancel action are then all freed, so none of them keeps
// another alive. The clock is declared outside the scope so it outlives the window.
TEST(CompatibleAlertUi, AnAlertStillUpWhenItsWindowGoesIsLetGo)
{
    VirtualClock clock;
    std::weak_ptr<QNCompatibleAlert> alertLeft;
    std::weak_ptr<UIAlertController> controllerLeft;
    std::weak_ptr<UIAlertAction> actionLeft;
    {
        UIWindow window;
        auto screen = std::make_shared<UIViewController>();
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        auto alert = std::make_shared<QNCompatibleAlert>(QStringLiteral("T"), QStringLiteral("M"), 1);
        alert->addCancelButtonTitle(QStringLiteral("Cancel"), {});
        alert->showOnViewController(screen, false);
        ASSERT_TRUE(alert->isAlertViewShowing());
        alertLeft = alert;
        controllerLeft = alert->alertcontroller();
        actionLeft = alert->cancelAction;
    }
    // Runs any work left pending by the window's teardown before the expiry checks.
    clock.runPending();
    EXPECT_TRUE(alertLeft.expired());
    EXPECT_TRUE(controllerLeft.expired());
    EXPECT_TRUE(actionLeft.expired());
}
