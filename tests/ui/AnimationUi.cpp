// View animations on the virtual clock: model values change at once, the screen follows over
// the duration, completions report whether the animation ran to its end.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIWindow.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;
using qbtest::UiDriver;

namespace {
// Each test builds its own fixture, so every animation starts from a view at (0, 0, 100, 100) with
// a red background inside a fresh window, timed by the fixture's virtual clock.
struct Fixture {
    VirtualClock clock;
    UIWindow window;
    UIView* view = nullptr;
    Fixture()
    {
        view = new UIView(QRectF(0, 0, 100, 100));
        view->setBackgroundColor(UIColor::redColor());
        window.addSubview(view);
    }
};
} // namespace

TEST(AnimationUi, FrameMovesOverTheDurationAndCompletesFinished)
{
    Fixture f;
    std::optional<bool> finished;
    // The arguments are duration, delay, options, the block of model changes and the completion.
    // The linear curve makes progress equal to elapsed time over duration, so the x values below
    // can be worked out by hand.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { f.view->setFrame(QRectF(200, 0, 100, 100)); },
                                [&](bool done) { finished = done; });
    // The model is there at once; the screen is not.
    EXPECT_EQ(f.view->frame(), QRectF(200, 0, 100, 100));
    // geometry() is what the widget shows on screen. No clock time has passed, so it still sits at
    // the old x of 0.
    EXPECT_EQ(f.view->geometry().x(), 0);
    EXPECT_EQ(UIView::runningAnimationCount(), 1);
    // Half of 1.0 s on a linear curve: 0 + 0.5 × (200 − 0) = 100. The tolerance of 2 allows for
    // where the last frame step landed.
    f.clock.advance(0.5);
    EXPECT_NEAR(f.view->presentationFrame().x(), 100, 2);
    EXPECT_NEAR(f.view->geometry().x(), 100, 2);
    EXPECT_FALSE(finished.has_value());
    // 0.5 + 0.55 = 1.05 s is past the 1.0 s end, so the completion has run with true and the
    // widget rests at the model's x of 200.
    f.clock.advance(0.55);
    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(*finished);
    EXPECT_EQ(f.view->geometry().x(), 200);
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
}

TEST(AnimationUi, AlphaColourAndTransformInterpolate)
{
    Fixture f;
    // A quarter turn. Half way through, the view has turned 45 degrees.
    QTransform rotated;
    rotated.rotate(90);
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] {
        f.view->setAlpha(0);
        f.view->setBackgroundColor(UIColor::blueColor());
        f.view->setTransform(rotated);
    });
    EXPECT_EQ(f.view->alpha(), 0);
    f.clock.advance(0.5);
    EXPECT_NEAR(f.view->presentationAlpha(), 0.5, 0.03);
    // A quarter turn, half way: 45 degrees.
    const QRectF box = f.view->presentationFrame();
    // A 100 × 100 square turned 45 degrees has a bounding box 100 × √2 ≈ 141.4 wide. The tolerance
    // of 3 allows for frame stepping.
    EXPECT_NEAR(box.width(), 100 * std::sqrt(2.0), 3);
    // finishAnimations drives the running animations to their end. A square turned a full 90
    // degrees has a box exactly 100 wide again.
    UiDriver::finishAnimations();
    EXPECT_EQ(f.view->presentationAlpha(), 0);
    EXPECT_NEAR(f.view->presentationFrame().width(), 100, 1e-6);
}

TEST(AnimationUi, EaseCurvesStartSlowAndEndAtTheTarget)
{
    Fixture f;
    // The centre travels from 50 to 1050, which is 1000 points. Ease-in starts slow, so after a
    // quarter of the time it must be short of the linear 50 + 250 = 300.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveEaseIn, [&] { f.view->setCenter(QPointF(1050, 50)); });
    f.clock.advance(0.25);
    EXPECT_LT(f.view->presentationFrame().center().x(), 50 + 1000 * 0.25);
    // 0.25 + 0.8 = 1.05 s is past the end, and the eased value lands exactly on the target.
    f.clock.advance(0.8);
    EXPECT_EQ(f.view->presentationFrame().center().x(), 1050);
}

TEST(AnimationUi, DelayHoldsTheStartingValue)
{
    Fixture f;
    bool done = false;
    // Duration 0.5 s after a 1.0 s delay, so the fade runs from 1.0 s to 1.5 s.
    UIView::animateWithDuration(0.5, 1.0, UIViewAnimationOptionCurveLinear, [&] { f.view->setAlpha(0); }, [&](bool) { done = true; });
    // At 0.9 s the animation is still in its delay, so the screen keeps the starting alpha of 1.
    f.clock.advance(0.9);
    EXPECT_EQ(f.view->presentationAlpha(), 1);
    // At 1.25 s the fade is 0.25 s into 0.5 s: linear 1 − 0.5 = 0.5.
    f.clock.advance(0.35);
    EXPECT_NEAR(f.view->presentationAlpha(), 0.5, 0.05);
    // At 1.55 s the 1.5 s end has passed, so the completion has run.
    f.clock.advance(0.3);
    EXPECT_TRUE(done);
}

TEST(AnimationUi, InterruptedAnimationsCompleteUnfinished)
{
    Fixture f;
    std::optional<bool> first;
    std::optional<bool> second;
    // This overload takes no delay or options.
    UIView::animateWithDuration(1.0, [&] { f.view->setCenter(QPointF(500, 50)); }, [&](bool d) { first = d; });
    f.clock.advance(0.3);
    // A change without animation stops it where the model says.
    f.view->setCenter(QPointF(10, 10));
    EXPECT_EQ(f.view->presentationFrame().center(), QPointF(10, 10));
    // The unfinished completion is checked only after a further clock step, not straight after
    // setCenter.
    f.clock.advance(0.01);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(*first);

    UIView::animateWithDuration(1.0, [&] { f.view->setAlpha(0.2); }, [&](bool d) { second = d; });
    f.clock.advance(0.3);
    // Removing the fade leaves the screen showing the model alpha of 0.2 at once.
    f.view->removeAllAnimations();
    EXPECT_EQ(f.view->presentationAlpha(), 0.2);
    f.clock.advance(0.01);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(*second);
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
}

TEST(AnimationUi, ANewAnimationTakesOverFromWhereTheScreenIs)
{
    Fixture f;
    std::optional<bool> first;
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { f.view->setCenter(QPointF(1050, 50)); },
                                [&](bool d) { first = d; });
    // Half way on the linear curve the centre is near 50 + 0.5 × 1000 = 550.
    f.clock.advance(0.5);
    const double midway = f.view->presentationFrame().center().x();
    // The second animation begins from the 550 on screen, not from the old model value of 1050, so
    // the view does not jump.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { f.view->setCenter(QPointF(50, 50)); });
    EXPECT_NEAR(f.view->presentationFrame().center().x(), midway, 1e-6);
    // The first animation was cut off by the second, so after a short step its completion reports
    // false.
    f.clock.advance(0.02);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(*first);
    UiDriver::finishAnimations();
    EXPECT_EQ(f.view->presentationFrame().center().x(), 50);
}

TEST(AnimationUi, NothingToAnimateOrNoDurationCompletesOnTheNextTurn)
{
    Fixture f;
    int completions = 0;
    // With zero duration the new alpha is on screen at once. Each completion adds 1 if finished
    // and 100 if not, so the total of 2 at the end shows both ran and both reported finished.
    UIView::animateWithDuration(0, [&] { f.view->setAlpha(0.5); }, [&](bool d) { completions += d ? 1 : 100; });
    EXPECT_EQ(f.view->presentationAlpha(), 0.5);
    // An empty block changes nothing, so there is nothing to animate.
    UIView::animateWithDuration(1.0, [] {}, [&](bool d) { completions += d ? 1 : 100; });
    // Neither completion runs inside animateWithDuration itself.
    EXPECT_EQ(completions, 0);
    // runPending runs the work queued on the clock, which delivers both completions.
    f.clock.runPending();
    EXPECT_EQ(completions, 2);
}

TEST(AnimationUi, SpringSettlesOnTheTarget)
{
    Fixture f;
    bool done = false;
    // This is the five-number overload with 0.6 s as the duration. The 0.4 passed third makes the
    // spring overshoot, as checked below.
    UIView::animateWithDuration(0.6, 0, 0.4, 0, 0, [&] { f.view->setCenter(QPointF(250, 50)); }, [&](bool) { done = true; });
    double furthest = 0;
    // 60 steps of 0.01 s cover the 0.6 s, and the running maximum catches any overshoot past 250.
    for (int i = 0; i < 60; ++i) {
        f.clock.advance(0.01);
        furthest = std::max(furthest, f.view->presentationFrame().center().x());
    }
    EXPECT_TRUE(done);
    EXPECT_GT(furthest, 250); // a bouncy spring overshoots
    EXPECT_EQ(f.view->presentationFrame().center().x(), 250);
}
