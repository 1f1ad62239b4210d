// Alerts and action sheets of the toolkit: drawn in the window, never blocking, buttons
// found by title, handlers after the alert has gone.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {
// Members are built in declaration order, so the clock exists before the window and screen, and is
// destroyed after them.
struct Scene {
    VirtualClock clock;
    UIWindow window;
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    Scene()
    {
        // A root controller is set and the window shown, so each test can present on screen at
        // once.
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
    }
};
} // namespace

TEST(AlertControllerUi, PresentingNeverBlocksAndTheHandlerRunsAfterwards)
{
    Scene s;
    QStringList log;
    auto alert = UIAlertController::alertControllerWithTitle(QStringLiteral("Title"), QStringLiteral("Message"),
                                                             UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("OK"), UIAlertActionStyle::Default,
                                                    [&](UIAlertAction* a) { log << a->title(); }));
    EXPECT_TRUE(alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("No"), UIAlertActionStyle::Cancel, {})));
    // A second Cancel action is refused: addAction returns false and the action count stays at
    // two.
    EXPECT_FALSE(alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("No again"), UIAlertActionStyle::Cancel, {})));
    EXPECT_EQ(alert->actions().size(), 2);
    s.screen->presentViewController(alert, true);
    // Logged right after present, so the expected order shows that present returned before any
    // handler ran.
    log << QStringLiteral("after present");
    // The screen below stays (an over-full-screen presentation).
    EXPECT_EQ(s.screen->appearanceState(), UIViewController::AppearanceState::Appeared);
    UiDriver::finishAnimations();
    EXPECT_TRUE(UiDriver::tapButton(&s.window, QStringLiteral("OK")));
    // Just after the tap, the handler has not run yet; it runs only once the dismissal has
    // finished (two lines below).
    EXPECT_EQ(log, (QStringList{"after present"}));
    UiDriver::finishAnimations();
    EXPECT_EQ(log, (QStringList{"after present", "OK"}));
    // After dismissal the alert's view is no longer in any window.
    EXPECT_FALSE(alert->viewIfLoaded()->window());
}

TEST(AlertControllerUi, TwoActionsSideBySideWithCancelOnTheLeftOthersStacked)
{
    Scene s;
    auto two = UIAlertController::alertControllerWithTitle(QStringLiteral("T"), QString(), UIAlertControllerStyle::Alert);
    auto ok = UIAlertAction::actionWithTitle(QStringLiteral("OK"), UIAlertActionStyle::Default, {});
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("Cancel"), UIAlertActionStyle::Cancel, {});
    two->addAction(ok);
    two->addAction(cancel);
    s.screen->presentViewController(two, false);
    // Layout is forced so the button frames are set before they are compared.
    two->view()->layoutIfNeeded();
    EXPECT_LT(cancel->button()->frame().left(), ok->button()->frame().left());
    EXPECT_EQ(cancel->button()->frame().top(), ok->button()->frame().top());
    // An empty message hides the message label.
    EXPECT_TRUE(two->messageLabel()->isHidden());
    // Dismissed without animation so the next alert can be presented on the same screen at once.
    two->dismissViewControllerAnimated(false);

    auto three = UIAlertController::alertControllerWithTitle(QStringLiteral("T"), QStringLiteral("M"), UIAlertControllerStyle::Alert);
    auto a = UIAlertAction::actionWithTitle(QStringLiteral("A"), UIAlertActionStyle::Default, {});
    auto b = UIAlertAction::actionWithTitle(QStringLiteral("B"), UIAlertActionStyle::Default, {});
    auto c = UIAlertAction::actionWithTitle(QStringLiteral("C"), UIAlertActionStyle::Cancel, {});
    // Cancel is added first but is expected below both other actions, which stack in the order
    // they were added.
    three->addAction(c);
    three->addAction(a);
    three->addAction(b);
    s.screen->presentViewController(three, false);
    three->view()->layoutIfNeeded();
    EXPECT_LT(a->button()->frame().top(), b->button()->frame().top());
    EXPECT_LT(b->button()->frame().top(), c->button()->frame().top()); // cancel last
}

TEST(AlertControllerUi, TextFieldsAndDisabledActions)
{
    Scene s;
    auto alert = UIAlertController::alertControllerWithTitle(QStringLiteral("密码"), QStringLiteral("Six digits"),
                                                             UIAlertControllerStyle::Alert);
    QString typed;
    auto ok = UIAlertAction::actionWithTitle(QStringLiteral("OK"), UIAlertActionStyle::Default,
                                             [&](UIAlertAction*) { typed = alert->textFields().first()->text(); });
    ok->setEnabled(false);
    alert->addAction(ok);
    alert->addTextFieldWithConfigurationHandler([](UITextField* f) { f->setSecureTextEntry(true); });
    s.screen->presentViewController(alert, false);
    ASSERT_EQ(alert->textFields().size(), 1);
    UITextField* field = alert->textFields().first();
    EXPECT_TRUE(field->isSecureTextEntry());
    // OK is disabled here, so this tap leaves the alert presented.
    UiDriver::tapButton(&s.window, QStringLiteral("OK"));
    UiDriver::finishAnimations();
    EXPECT_TRUE(s.screen->presentedViewController()); // disabled: still there
    // The tap makes the field first responder before keys are typed into its editor.
    UiDriver::tap(field);
    QTest::keyClicks(field->editor(), QStringLiteral("123456"));
    ok->setEnabled(true);
    UiDriver::tapButton(&s.window, QStringLiteral("OK"));
    UiDriver::finishAnimations();
    EXPECT_EQ(typed, QStringLiteral("123456"));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(AlertControllerUi, ActionSheetKeepsCancelApartAtTheBottom)
{
    Scene s;
    auto sheet = UIAlertController::alertControllerWithTitle(QString(), QStringLiteral("分享到"), UIAlertControllerStyle::ActionSheet);
    QStringList picked;
    for (const QString& t : {QStringLiteral("微信 WeChat"), QStringLiteral("微博 Weibo")})
        sheet->addAction(UIAlertAction::actionWithTitle(t, UIAlertActionStyle::Default, [&](UIAlertAction* a) { picked << a->title(); }));
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, {});
    sheet->addAction(cancel);
    // Action sheets refuse text fields.
    EXPECT_FALSE(sheet->addTextFieldWithConfigurationHandler({}));
    s.screen->presentViewController(sheet, true);
    UiDriver::finishAnimations();
    // Converting to window coordinates (a null view) lets the frame be compared with the window
    // bounds: its bottom should sit 10 points above the window's bottom, within 1.
    const QRectF cancelFrame = cancel->button()->convertRectToView(cancel->button()->bounds(), nullptr);
    EXPECT_NEAR(cancelFrame.bottom(), s.window.bounds().bottom() - 10, 1);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("action-sheet"));
    UiDriver::tapButton(&s.window, QStringLiteral("微博 Weibo"));
    UiDriver::finishAnimations();
    EXPECT_EQ(picked, (QStringList{"微博 Weibo"}));
}
