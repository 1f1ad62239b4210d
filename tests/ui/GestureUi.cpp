// Touches and gesture recognisers, driven by synthetic mouse events through the dispatcher.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIWindow.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Logs touch phases, folding runs of moves into one "moved" so the log does not depend on how many
// move events a drag sends.
class RecordingView : public UIView {
public:
    using UIView::UIView;
    QStringList log;
    void touchesBegan(const UITouch&) override { log << QStringLiteral("began"); }
    void touchesMoved(const UITouch&) override
    {
        // Began, moved, moved, moved, ended is logged as began, moved, ended.
        if (log.isEmpty() || log.last() != QStringLiteral("moved"))
            log << QStringLiteral("moved");
    }
    void touchesEnded(const UITouch&) override { log << QStringLiteral("ended"); }
    void touchesCancelled(const UITouch&) override { log << QStringLiteral("cancelled"); }
};

// Each answer comes from a plain field, so a test can flip it between gestures.
struct Delegate : UIGestureRecognizerDelegate {
    bool begin = true;
    bool receive = true;
    bool simultaneous = false;
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*, const UITouch&) override { return receive; }
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) override
    {
        return simultaneous;
    }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    RecordingView* view;
    Scene()
    {
        // The view is placed at the origin.
        view = new RecordingView(QRectF(0, 0, 375, 600));
        window.addSubview(view);
        window.show();
    }
};

} // namespace

TEST(GestureUi, TouchesReachTheViewUnderTheFinger)
{
    Scene s;
    UiDriver::drag(s.view, QPointF(100, 100), QPointF(100, 150), 3);
    EXPECT_EQ(s.view->log, (QStringList{"began", "moved", "ended"}));
}

TEST(GestureUi, TapRecognisesAndCancelsTheViewsTouch)
{
    Scene s;
    int taps = 0;
    QPointF where;
    // The location is read in the view's own coordinates, so it matches the point tapped in the
    // view.
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer* r) {
        ++taps;
        where = r->locationInView(s.view);
    });
    s.view->addGestureRecognizer(tap);
    UiDriver::tap(s.view, QPointF(40, 50));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(where, QPointF(40, 50));
    // The view gets cancelled instead of ended: a recognised tap takes the touch away from it.
    EXPECT_EQ(s.view->log, (QStringList{"began", "cancelled"}));
    // A finger that travels is not a tap.
    UiDriver::drag(s.view, QPointF(40, 50), QPointF(40, 90), 4);
    // A 40-point travel fails the tap, and the recogniser resets to Possible for the next gesture.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tap->state(), UIGestureRecognizerState::Possible);
}

TEST(GestureUi, AButtonKeepsItsTapFromARecogniserAroundIt)
{
    Scene s;
    int recognised = 0;
    int pressed = 0;
    // The tap recogniser sits on the view that contains the button.
    s.view->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++recognised; }));
    auto* button = new UIButton(QRectF(10, 10, 100, 44));
    button->addTarget([&](UIControl*) { ++pressed; }, UIControlEventTouchUpInside);
    s.view->addSubview(button);
    UiDriver::tap(button);
    EXPECT_EQ(pressed, 1);
    // The button's own touch-up handling wins, so the surrounding recogniser sees no tap on it.
    EXPECT_EQ(recognised, 0);
    UiDriver::tap(s.view, QPointF(200, 300));
    // A tap on the view away from the button still reaches the recogniser.
    EXPECT_EQ(recognised, 1);
}

TEST(GestureUi, PanReportsTranslationAndVelocity)
{
    Scene s;
    QList<UIGestureRecognizerState> states;
    QPointF translation;
    QPointF velocity;
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->addTarget([&](UIGestureRecognizer* r) {
        auto* p = static_cast<UIPanGestureRecognizer*>(r);
        states << r->state();
        translation = p->translationInView(s.view);
        // Velocity is taken only at Ended, the release speed of the drag.
        if (r->state() == UIGestureRecognizerState::Ended)
            velocity = p->velocityInView(s.view);
    });
    s.view->addGestureRecognizer(pan);
    // 200 points right in 0.4 s: 500 points per second.
    UiDriver::drag(s.view, QPointF(50, 100), QPointF(250, 100), 20, 0.4);
    // 200 points over 0.4 s gives the expected 500 points per second along x and none along y.
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.first(), UIGestureRecognizerState::Began);
    EXPECT_EQ(states[1], UIGestureRecognizerState::Changed);
    EXPECT_EQ(states.last(), UIGestureRecognizerState::Ended);
    EXPECT_EQ(translation, QPointF(200, 0));
    EXPECT_NEAR(velocity.x(), 500, 1);
    EXPECT_NEAR(velocity.y(), 0, 1e-6);
    // Once the pan begins it takes the touch, so the view's log ends cancelled.
    EXPECT_EQ(s.view->log.last(), QStringLiteral("cancelled"));
}

TEST(GestureUi, LongPressBeginsAfterItsDurationUnlessTheFingerMoves)
{
    Scene s;
    QList<UIGestureRecognizerState> states;
    auto press = std::make_shared<UILongPressGestureRecognizer>([&](UIGestureRecognizer* r) { states << r->state(); });
    s.view->addGestureRecognizer(press);
    UiDriver::press(s.view, QPointF(100, 100));
    s.clock.advance(0.3);
    // 0.3 s is not yet the press duration.
    EXPECT_TRUE(states.isEmpty());
    s.clock.advance(0.3);
    // By 0.6 s the press has begun, though the finger has not moved or lifted.
    EXPECT_EQ(states, (QList{UIGestureRecognizerState::Began}));
    // After Began, moving 60 points only reports Changed; release then reports Ended.
    UiDriver::move(s.view, QPointF(100, 160));
    UiDriver::release(s.view, QPointF(100, 160));
    EXPECT_EQ(states, (QList{UIGestureRecognizerState::Began, UIGestureRecognizerState::Changed, UIGestureRecognizerState::Ended}));

    states.clear();
    UiDriver::press(s.view, QPointF(100, 100));
    // Moving 30 points before the duration fails the press, so a full second of waiting begins
    // nothing.
    UiDriver::move(s.view, QPointF(100, 130));
    s.clock.advance(1.0);
    UiDriver::release(s.view, QPointF(100, 130));
    EXPECT_TRUE(states.isEmpty());

    UiDriver::press(s.view, QPointF(100, 100));
    s.clock.advance(0.2);
    // Lifted after 0.2 s; the later second of clock time must not begin it after the fact.
    UiDriver::release(s.view, QPointF(100, 100));
    s.clock.advance(1.0);
    EXPECT_TRUE(states.isEmpty());
}

TEST(GestureUi, SwipeRecognisesOnlyItsDirection)
{
    Scene s;
    int left = 0;
    auto swipe = std::make_shared<UISwipeGestureRecognizer>([&](UIGestureRecognizer*) { ++left; });
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    s.view->addGestureRecognizer(swipe);
    // 100 points left in 0.1 s with 5 points of drift counts as a left swipe.
    UiDriver::drag(s.view, QPointF(300, 100), QPointF(200, 105), 5, 0.1);
    EXPECT_EQ(left, 1);
    // Rightward and downward drags are not the configured direction.
    UiDriver::drag(s.view, QPointF(100, 100), QPointF(200, 100), 5, 0.1);
    UiDriver::drag(s.view, QPointF(300, 100), QPointF(300, 300), 5, 0.1);
    EXPECT_EQ(left, 1);
    // Too slow is not a swipe.
    UiDriver::drag(s.view, QPointF(300, 100), QPointF(200, 100), 10, 1.5);
    // The same 100 points over 1.5 s is too slow.
    EXPECT_EQ(left, 1);
}

TEST(GestureUi, DelegateDecidesBeginningAndReceiving)
{
    Scene s;
    Delegate delegate;
    int taps = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++taps; });
    tap->setDelegate(&delegate);
    s.view->addGestureRecognizer(tap);
    // With begin refused the recogniser never takes the touch, so the view's touch ends normally.
    delegate.begin = false;
    UiDriver::tap(s.view);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(s.view->log.last(), QStringLiteral("ended")); // the view kept its touch
    delegate.begin = true;
    // With receive refused the recogniser never sees the touch, so no tap.
    delegate.receive = false;
    UiDriver::tap(s.view);
    EXPECT_EQ(taps, 0);
    delegate.receive = true;
    UiDriver::tap(s.view);
    EXPECT_EQ(taps, 1);
    // A disabled recogniser ignores taps even though the delegate allows everything.
    tap->setEnabled(false);
    UiDriver::tap(s.view);
    EXPECT_EQ(taps, 1);
}

TEST(GestureUi, CompetingRecognisersFirstWinsUnlessSimultaneous)
{
    Scene s;
    Delegate delegate;
    int outer = 0;
    int inner = 0;
    auto* child = new UIView(QRectF(0, 0, 300, 300));
    s.view->addSubview(child);
    // The outer pan is on the parent and the inner pan on the child, and both drags start inside
    // the child.
    auto outerPan = std::make_shared<UIPanGestureRecognizer>([&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerState::Began)
            ++outer;
    });
    auto innerPan = std::make_shared<UIPanGestureRecognizer>([&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerState::Began)
            ++inner;
    });
    s.view->addGestureRecognizer(outerPan);
    child->addGestureRecognizer(innerPan);
    UiDriver::drag(child, QPointF(50, 50), QPointF(150, 50));
    EXPECT_EQ(inner, 1);
    // The child's recogniser wins and the parent's never begins.
    EXPECT_EQ(outer, 0);
    innerPan->setDelegate(&delegate);
    // Only the inner recogniser has the delegate; its answer alone lets both begin on the next
    // drag.
    delegate.simultaneous = true;
    UiDriver::drag(child, QPointF(50, 50), QPointF(150, 50));
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 1);
}

TEST(GestureUi, SingleTapWaitsForTheDoubleTapToFail)
{
    Scene s;
    int singles = 0;
    int doubles = 0;
    auto doubleTap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++doubles; });
    doubleTap->setNumberOfTapsRequired(2);
    auto singleTap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer*) { ++singles; });
    // The single tap may not fire until the double tap has failed.
    singleTap->requireGestureRecognizerToFail(doubleTap);
    s.view->addGestureRecognizer(doubleTap);
    s.view->addGestureRecognizer(singleTap);

    UiDriver::tap(s.view);
    // The double tap has not given up yet, so the single tap is held.
    EXPECT_EQ(singles, 0); // still waiting
    s.clock.advance(0.4);
    // Within 0.4 s of clock time no second tap came; the double tap failed and the held single tap
    // fires.
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);

    UiDriver::tap(s.view);
    s.clock.advance(0.1);
    UiDriver::tap(s.view);
    EXPECT_EQ(doubles, 1);
    s.clock.advance(0.5);
    // Two taps 0.1 s apart make the double tap succeed, so the single tap never fires, even after
    // waiting.
    EXPECT_EQ(singles, 1);
}

TEST(GestureUi, ScreenEdgePanBeginsOnlyAtItsEdge)
{
    Scene s;
    int began = 0;
    auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>([&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizerState::Began)
            ++began;
    });
    // Only the left edge: a drag from x 5 begins, one from x 60 does not.
    edge->setEdges(UIRectEdgeLeft);
    s.view->addGestureRecognizer(edge);
    UiDriver::drag(s.view, QPointF(5, 200), QPointF(150, 200));
    EXPECT_EQ(began, 1);
    UiDriver::drag(s.view, QPointF(60, 200), QPointF(200, 200));
    EXPECT_EQ(began, 1);
}
