// What containers of screens build on: key-frame animations shown on screen only, shadows
// cast by an explicit path, and appearance calls repeated by a container that forwards them
// by hand.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

using namespace platform;
using qbtest::UiDriver;

TEST(KeyframeAnimationUi, ShowsTheValuesInTurnAndLeavesTheModelAlone)
{
    VirtualClock clock;
    UIWindow window;
    auto* view = new UIView(QRectF(0, 0, 100, 100));
    window.addSubview(view);
    const QList<QVariant> values{QPointF(50, 50), QPointF(150, 50), QPointF(150, 250), QPointF(50, 50)};
    std::optional<bool> finished;
    view->addKeyframeAnimation(UIView::AnimatableProperty::Center, values, 0.9, [&](bool f) { finished = f; });
    EXPECT_EQ(UIView::runningAnimationCount(), 1);
    struct Sample {
        double at;
        QPointF shown;
    };
    double now = 0;
    // Key frames at 0, 0.3, 0.6 and 0.9 s; linear between them.
    for (const Sample& s : {Sample{0.15, QPointF(100, 50)}, Sample{0.3, QPointF(150, 50)}, Sample{0.45, QPointF(150, 150)},
                            Sample{0.75, QPointF(100, 150)}}) {
        SCOPED_TRACE(s.at);
        // Frames come at 60 Hz: stop just after the frame at that time.
        clock.advance(s.at + 1e-5 - now);
        now = s.at + 1e-5;
        EXPECT_NEAR(view->presentationFrame().center().x(), s.shown.x(), 0.01);
        EXPECT_NEAR(view->presentationFrame().center().y(), s.shown.y(), 0.01);
        EXPECT_EQ(view->center(), QPointF(50, 50));
        EXPECT_FALSE(finished.has_value());
    }
    clock.advance(0.9 - now + 0.001);
    EXPECT_EQ(finished, true);
    EXPECT_EQ(view->presentationFrame().center(), QPointF(50, 50));
    EXPECT_EQ(UIView::runningAnimationCount(), 0);

    // A new model value takes over: the animation stops unfinished.
    std::optional<bool> interrupted;
    view->addKeyframeAnimation(UIView::AnimatableProperty::Center, values, 0.9, [&](bool f) { interrupted = f; });
    clock.advance(0.2);
    view->setCenter(QPointF(300, 300));
    qbtest::settle();
    EXPECT_EQ(interrupted, false);
    EXPECT_EQ(view->presentationFrame().center(), QPointF(300, 300));
}

TEST(ShadowPathUi, ThePathCastsTheShadowAndAnEmptyPathNone)
{
    VirtualClock clock;
    UIWindow window(QRectF(0, 0, 200, 200));
    window.setBackgroundColor(QColor(255, 255, 255));
    // A view that draws nothing itself: only a path can give it a shadow.
    auto* clear = new UIView(QRectF(60, 60, 80, 80));
    clear->setShadowOpacity(1.0);
    clear->setShadowRadius(6);
    clear->setShadowOffset(QPointF(0, 0));
    window.addSubview(clear);
    const QPointF justOutside(57, 100);
    EXPECT_EQ(UiDriver::pixel(UiDriver::grab(&window), justOutside), QColor(255, 255, 255));

    QPainterPath path;
    path.addRect(clear->bounds());
    clear->setShadowPath(path);
    const QImage shadowed = UiDriver::grab(&window);
    UiDriver::saveScreenshot(&window, QStringLiteral("shadow-path"));
    EXPECT_LT(UiDriver::pixel(shadowed, justOutside).lightness(), 235);
    EXPECT_EQ(UiDriver::pixel(shadowed, QPointF(20, 20)), QColor(255, 255, 255)); // far away

    clear->setShadowPath(QPainterPath());
    EXPECT_EQ(UiDriver::pixel(UiDriver::grab(&window), justOutside), QColor(255, 255, 255));
    // Unset again, the content's alpha casts it (none here).
    clear->setShadowPath(std::nullopt);
    EXPECT_FALSE(clear->shadowPath().has_value());
    EXPECT_EQ(UiDriver::pixel(UiDriver::grab(&window), justOutside), QColor(255, 255, 255));
}

// A path's shadow is blurred on a worker as soon as it is set. Whether the paint finds it made,
// being made or not started, the shadow drawn is that of the path set last, pixel for pixel
// the same.
TEST(ShadowPathUi, AReplacedPathCastsItsOwnShadowWhetherOrNotTheWorkerMadeIt)
{
    VirtualClock clock;
    QImage drawn[2];
    for (int waitForWorker = 0; waitForWorker < 2; ++waitForWorker) {
        SCOPED_TRACE(waitForWorker ? "made by the worker before the paint" : "painted at once");
        UIWindow window(QRectF(0, 0, 200, 200));
        window.setBackgroundColor(QColor(255, 255, 255));
        auto* clear = new UIView(QRectF(60, 60, 80, 80));
        clear->setShadowOpacity(1.0);
        clear->setShadowRadius(6);
        clear->setShadowOffset(QPointF(0, 0));
        window.addSubview(clear);
        QPainterPath first;
        first.addRect(clear->bounds());
        clear->setShadowPath(first);
        QPainterPath last;
        last.addRect(clear->bounds().adjusted(-20, 0, 0, 0));
        clear->setShadowPath(last);
        if (waitForWorker) {
            ASSERT_TRUE(DispatchQueue::waitForWorkersIdle(10000));
        }
        drawn[waitForWorker] = UiDriver::grab(&window);
        EXPECT_LT(UiDriver::pixel(drawn[waitForWorker], QPointF(37, 100)).lightness(), 235) << "the last path's shadow";
        EXPECT_EQ(UiDriver::pixel(drawn[waitForWorker], QPointF(20, 20)), QColor(255, 255, 255));
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

namespace {

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// On screen (the window's own painting, not a rendering of it), a view with a path shadow
// repaints only the subview that changed, over the kept shadow: the drawer's centre, which
// holds every screen, casts such a shadow.
TEST(ShadowPathUi, OnScreenAChangeRepaintsOnlyItsOwnSubview)
{
    VirtualClock clock;
    UIWindow window(QRectF(0, 0, 200, 200));
    window.setBackgroundColor(QColor(255, 255, 255));
    auto* holder = new UIView(QRectF(60, 60, 80, 80));
    holder->setShadowOpacity(1.0);
    holder->setShadowRadius(6);
    QPainterPath path;
    path.addRect(holder->bounds());
    holder->setShadowPath(path);
    window.addSubview(holder);
    auto* changing = new UIView(QRectF(0, 0, 80, 40));
    changing->setBackgroundColor(QColor(200, 40, 40));
    holder->addSubview(changing);
    auto* still = new UIView(QRectF(0, 40, 80, 40));
    still->setBackgroundColor(QColor(40, 40, 200));
    holder->addSubview(still);
    PaintCounter stillPaints;
    still->installEventFilter(&stillPaints);
    window.makeKeyAndVisible();
    ASSERT_TRUE(qbtest::waitUntil([&] { return stillPaints.paints > 0; }));
    qbtest::settle();

    const int before = stillPaints.paints;
    changing->setBackgroundColor(QColor(40, 160, 40));
    qbtest::settle();
    EXPECT_EQ(stillPaints.paints, before) << "the unchanged subview was painted again";

    QScreen* screen = window.windowHandle() ? window.windowHandle()->screen() : QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QImage shown = screen->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    const double dpr = shown.devicePixelRatio();
    const auto at = [&](QPointF p) { return shown.pixelColor((p * dpr).toPoint()); };
    EXPECT_EQ(at(QPointF(100, 80)), QColor(40, 160, 40)) << "the change is on screen";
    EXPECT_EQ(at(QPointF(100, 120)), QColor(40, 40, 200));
    EXPECT_LT(at(QPointF(57, 100)).lightness(), 235) << "the shadow is still there";
    EXPECT_EQ(at(QPointF(20, 20)), QColor(255, 255, 255));
}

namespace {

class Logged : public UIViewController {
public:
    explicit Logged(QStringList* log) : m_log(log) {}
    void viewWillAppear(bool) override { *m_log << QStringLiteral("willAppear"); }
    void viewDidAppear(bool) override { *m_log << QStringLiteral("didAppear"); }

private:
    QStringList* m_log;
};

class Container : public UIViewController {
public:
    explicit Container(bool byHand) : m_byHand(byHand) {}
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return !m_byHand; }

private:
    bool m_byHand;
};

} // namespace

TEST(ManualAppearanceUi, AContainerForwardingByHandMayShowAVisibleChildAgain)
{
    for (bool byHand : {true, false}) {
        SCOPED_TRACE(byHand);
        QStringList log;
        auto container = std::make_shared<Container>(byHand);
        auto child = std::make_shared<Logged>(&log);
        container->addChildViewController(child);
        container->view()->addSubview(child->view());
        child->beginAppearanceTransition(true, false);
        child->endAppearanceTransition();
        ASSERT_EQ(log, (QStringList{"willAppear", "didAppear"}));
        log.clear();
        child->beginAppearanceTransition(true, true);
        // A second begin while appearing is still ignored.
        child->beginAppearanceTransition(true, true);
        child->endAppearanceTransition();
        const QStringList expected = byHand ? QStringList{"willAppear", "didAppear"} : QStringList{};
        EXPECT_EQ(log, expected);
        EXPECT_EQ(child->appearanceState(), UIViewController::AppearanceState::Appeared);
    }
}
