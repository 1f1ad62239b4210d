// The line graph's touch read-out: the nearest point within reach, ties, the pop-ups at the
// edges, the touch and release reports, and a touch on a scrolled graph inside a scrolled
// screen, read where the dots are.
#include "tests/screens/LineGraphTestSupport.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

using namespace graphtest;
using qbtest::UiDriver;

namespace {

// A graph 400 points wide: its touch layer is 360 wide and holds up to 11 points unscrolled.
struct ReadOutHost : GraphHost {
    // One line with values 10 + 5k, so k = 0 gives 10 and k = 8 gives 50. It uses a 0 to 100 scale
    // and the prefix "AQI:".
    explicit ReadOutHost(int points, bool popUps = true, bool reports = true)
        : GraphHost(QRectF(0, 80, 400, 260))
    {
        graph->setEnableTouchReport(reports);
        graph->setEnablePopUpReport(popUps);
        QList<double> values;
        for (int k = 0; k < points; ++k)
            values << 10 + 5 * k;
        source->values = {values};
        source->maxima = {100};
        source->minima = {0};
        source->prefixes = {QStringLiteral("AQI:")};
        load();
    }
    // A point level with ring dot k, moved dx sideways, at y 120 in touch-layer coordinates.
    QPointF at(int k, double dx = 0) const { return QPointF(ring(0, k)->center().x() + dx, 120); }
    // Presses and releases are given in the touch layer's own coordinates.
    void touch(const QPointF& point) { UiDriver::press(graph->graphTouchView(), point); }
    void lift(const QPointF& point) { UiDriver::release(graph->graphTouchView(), point); }
};

} // namespace

TEST(TouchReadOutUi, NearestPointWithinReach)
{
    // Ten points on a 360-point layer: reach (360 / 9 x 0.5 + 20)^2 = 1600, so 40 points.
    ReadOutHost host(10);
    ASSERT_EQ(host.graph->graphTouchView()->bounds().width(), 360);
    PDQBLineGraphView* graph = host.graph;
    const double y = 100;
    // Dot 0 sits at x 20 and dot 9 at x 340. With a reach of 40, -19.5 (39.5 away) finds dot 0
    // while -20 (exactly 40) finds nothing, so the reach is strict. The same holds at 379.5 and
    // 380 around dot 9.
    for (const auto& [x, expected] : QList<QPair<double, int>>{{-20, -1}, {-19.5, 0}, {380, -1}, {379.5, 9}}) {
        SCOPED_TRACE(x);
        // Ring dot 4 is lit before each call to show that the call darkens every ring dot of the
        // line, whatever it finds.
        host.ring(0, 4)->setAlpha(0.8);
        ZRCCircle* found = graph->closestDotOnLineFromPoint(0, QPointF(x, y));
        if (expected < 0)
            EXPECT_EQ(found, nullptr);
        else
            EXPECT_EQ(found, host.ring(0, expected));
        EXPECT_DOUBLE_EQ(host.ring(0, 4)->alpha(), 0) << "every ring dot of the line goes dark";
    }
    // Only x counts.
    EXPECT_EQ(graph->closestDotOnLineFromPoint(0, QPointF(-19.5, 5000)), host.ring(0, 0));
    // A line index past the last line yields null.
    EXPECT_EQ(graph->closestDotOnLineFromPoint(99, QPointF(20, 0)), nullptr) << "no such line";
}

TEST(TouchReadOutUi, ATieGoesToTheLeftPoint)
{
    // Nine points on 360 points: 40 apart, from 20.
    ReadOutHost host(9);
    PDQBLineGraphView* graph = host.graph;
    // The dots sit at 20, 60 … 340. x 40 is 20 from both dot 0 and dot 1 and goes to dot 0, while
    // 40.5 goes to dot 1. x 200 lies midway between dot 4 (180) and dot 5 (220) and goes to dot 4.
    EXPECT_EQ(graph->closestDotOnLineFromPoint(0, QPointF(40, 0)), host.ring(0, 0));
    EXPECT_EQ(graph->closestDotOnLineFromPoint(0, QPointF(40.5, 0)), host.ring(0, 1));
    EXPECT_EQ(graph->closestDotOnLineFromPoint(0, QPointF(180, 0)), host.ring(0, 4));
    EXPECT_EQ(graph->closestDotOnLineFromPoint(0, QPointF(200, 0)), host.ring(0, 4));

    // The touch reports index 4 and lights ring dot 4 to 0.8. The lift reports 4 again as a
    // released value.
    host.touch(QPointF(200, 150));
    EXPECT_EQ(host.source->touched, QList<int64_t>{4});
    EXPECT_EQ(graph->closestIndex(), 4);
    EXPECT_DOUBLE_EQ(host.ring(0, 4)->alpha(), 0.8);
    host.lift(QPointF(200, 150));
    EXPECT_EQ(host.source->released, QList<double>{4});
}

TEST(TouchReadOutUi, PopUpsStayInsideTheLayer)
{
    ReadOutHost host(9);
    // After the reload, point 0 reads 56, point 4 reaches the scale's top, and point 8 reads 27.5.
    // Point 2 keeps 10 + 5 × 2 = 20.
    host.source->values[0][0] = 56;
    host.source->values[0][4] = 100; // the top of the scale: the pop-up would leave the layer
    host.source->values[0][8] = 27.5;
    host.load();
    PDQBLineGraphView* graph = host.graph;
    ASSERT_EQ(graph->popUpViewArray().size(), 1);
    platform::UIView* backing = graph->popUpViewArray()[0];
    platform::UILabel* label = graph->popUpLabelArray()[0];
    const double tw = graph->graphTouchView()->bounds().width();
    const double half = backing->frame().width() / 2;
    // Half the pop-up is wider than the 20-point gap to the layer edge, so a pop-up centred on dot
    // 0 would cross it.
    ASSERT_GT(half, 20) << "wide enough to reach past the first point";

    struct Case {
        int point;
        const char* text;
        double x;
        bool below;
    };
    // Point 0 is clamped to centre x = half and point 8 to tw - half. Point 4 keeps x 180 but goes
    // below its dot, and point 2 stays centred on its dot at x 100.
    for (const Case& c : {Case{0, "AQI:56", half, false}, Case{8, "AQI:27.5", tw - half, false},
                          Case{4, "AQI:100", 180, true}, Case{2, "AQI:20", 100, false}}) {
        SCOPED_TRACE(c.text);
        const ZRCCircle* ring = host.ring(0, c.point);
        host.touch(host.at(c.point));
        UiDriver::finishAnimations();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(backing->center().x(), c.x);
        EXPECT_EQ(label->center(), backing->center());
        EXPECT_GE(backing->frame().left(), 0);
        EXPECT_LE(backing->frame().right(), tw);
        // The pop-up centre sits 15 points beyond the ring's half height, above the ring or, for a
        // top value, below it.
        const double expectedY = c.below ? ring->center().y() + ring->bounds().height() / 2 + 15
                                         : ring->center().y() - ring->bounds().height() / 2 - 15;
        EXPECT_DOUBLE_EQ(backing->center().y(), expectedY);
        EXPECT_GT(backing->frame().top(), 2);
        // The recorded label centres match the pop-up centre, stored as floats.
        EXPECT_FLOAT_EQ(graph->xCenterLabelArray()[0], float(c.x));
        EXPECT_FLOAT_EQ(graph->yCenterLabelArray()[0], float(expectedY));
        // A shown pop-up has a backing alpha of 0.7 and a fully opaque label.
        EXPECT_DOUBLE_EQ(backing->alpha(), 0.7);
        EXPECT_DOUBLE_EQ(label->alpha(), 1);
        if (c.point == 0)
            UiDriver::saveScreenshot(&host.window, QStringLiteral("line-graph-readout"));
        host.lift(host.at(c.point));
        UiDriver::finishAnimations();
        EXPECT_DOUBLE_EQ(backing->alpha(), 0) << "lifting the finger fades the pop-up";
        EXPECT_DOUBLE_EQ(ring->alpha(), 0.8) << "the chosen ring dot stays lit";
    }
    // Each touch and each lift was reported exactly once, in order.
    EXPECT_EQ(host.source->touched, (QList<int64_t>{0, 8, 4, 2}));
    EXPECT_EQ(host.source->released, (QList<double>{0, 8, 4, 2}));
}

TEST(TouchReadOutUi, ATouchOnAScrolledGraphInAScrolledScreenReadsThePointUnderTheFinger)
{
    platform::VirtualClock clock;
    platform::UIWindow window;
    window.makeKeyAndVisible();
    // The screen scrolls vertically over 1500 points of content. The graph at y 700 lies below the
    // first screenful until the 400 offset brings it into view.
    auto* screen = new platform::UIScrollView(QRectF(0, 0, 375, 667));
    screen->setContentSize(QSizeF(375, 1500));
    window.addSubview(screen);
    auto* graph = new PDQBLineGraphView(QRectF(30, 700, 300, 220));
    screen->addSubview(graph);
    auto source = std::make_shared<TableSource>();
    QList<double> values;
    // Thirty values cycling through 20, 29 … 74.
    for (int k = 0; k < 30; ++k)
        values << 20 + (k % 7) * 9;
    source->values = {values};
    graph->setDelegate(source);
    graph->setEnableTouchReport(true);
    graph->setEnablePopUpReport(true);
    graph->reloadGraph();
    UiDriver::finishAnimations();
    screen->setContentOffset(QPointF(0, 400));
    ASSERT_TRUE(graph->isGriphScrolle());
    // With 30 points the graph scrolls itself to the newest point: 29 × 40 - 260 = 900.
    EXPECT_EQ(graph->scrollView()->contentOffset(), QPointF(29 * 40 - 260, 0)) << "scrolled to the newest point";

    // The user scrolls the chart back so that point 3 shows, and touches 6 points right of it.
    graph->scrollView()->setContentOffset(QPointF(60, 0));
    qbtest::settle();
    // The view tagged 103 is looked up as point 3's ring dot.
    auto* three = qobject_cast<ZRCCircle*>(graph->graphContentViewArray()[0]->viewWithTag(103));
    ASSERT_NE(three, nullptr);
    const double x3 = three->center().x(); // 20 + 3 x (1160 - 40) / 29
    // Six points right of dot 3, well within reach.
    const QPointF touch(x3 + 6, 110);
    const QPointF inWindow = graph->graphTouchView()->convertPointToView(touch, nullptr);
    // The window x adds the graph's 30 and the touch layer's 25, then subtracts the chart's 60
    // offset. The screen's vertical 400 offset does not change x.
    EXPECT_DOUBLE_EQ(inWindow.x(), 30 + 25 + x3 + 6 - 60);
    // The press goes in through the window, so it must pass through both scroll views to land on
    // point 3.
    UiDriver::press(&window, inWindow);
    EXPECT_EQ(source->touched, QList<int64_t>{3});
    EXPECT_EQ(graph->closestIndex(), 3);
    // The pop-up's recorded x is the dot's x, not the finger's.
    EXPECT_FLOAT_EQ(graph->xCenterLabelArray()[0], float(x3));
    UiDriver::release(&window, inWindow);
    EXPECT_EQ(source->released, QList<double>{3});
}

TEST(TouchReadOutUi, ReportsAndPopUpsCanBeSwitchedOff)
{
    // Pop-ups off: none are made; touches light ring dots and report.
    {
        ReadOutHost host(9, /*popUps=*/false, /*reports=*/true);
        EXPECT_TRUE(host.graph->popUpViewArray().isEmpty());
        EXPECT_TRUE(host.graph->popUpLabelArray().isEmpty());
        // A vertical line still exists and stays hidden at alpha 0.
        ASSERT_NE(host.graph->verticalLine(), nullptr);
        EXPECT_DOUBLE_EQ(host.graph->verticalLine()->alpha(), 0);
        host.touch(host.at(6));
        EXPECT_EQ(host.source->touched, QList<int64_t>{6});
        EXPECT_DOUBLE_EQ(host.ring(0, 6)->alpha(), 0.8);
        host.lift(host.at(6));
    }
    // Reports off: the index stays as it was and the release repeats it.
    {
        ReadOutHost host(9, /*popUps=*/true, /*reports=*/true);
        host.touch(host.at(2));
        host.lift(host.at(2));
        // Touch reports are switched off only after the first touch has set the index to 2.
        host.graph->setEnableTouchReport(false);
        host.touch(host.at(7));
        EXPECT_EQ(host.source->touched, QList<int64_t>{2});
        EXPECT_EQ(host.graph->closestIndex(), 2);
        // The new dot is still lit, though no index is reported.
        EXPECT_DOUBLE_EQ(host.ring(0, 7)->alpha(), 0.8);
        EXPECT_DOUBLE_EQ(host.ring(0, 2)->alpha(), 0) << "the next touch darkens the earlier choice";
        host.lift(host.at(7));
        // The second release repeats the old index 2.
        EXPECT_EQ(host.source->released, (QList<double>{2, 2}));
    }
    // A delegate that does not take touch reports leaves the index alone.
    {
        ReadOutHost host(9);
        host.source->answersTouch = false;
        host.touch(host.at(5));
        // The index keeps its starting value of 0.
        EXPECT_EQ(host.graph->closestIndex(), 0);
        host.lift(host.at(5));
    }
}

TEST(TouchReadOutUi, EveryLineReportsTheSameIndex)
{
    ReadOutHost host(9);
    // A second line with values 1 to 9, a 0 to 10 scale and the prefix "T:".
    host.source->values << QList<double>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    host.source->maxima << 10;
    host.source->minima << 0;
    host.source->prefixes << QStringLiteral("T:");
    host.load();
    // Three points left of dot 5 still picks index 5. It is reported once for each line, and the
    // second line's pop-up shows the value 6 stored at that index.
    host.touch(host.at(5, -3));
    EXPECT_EQ(host.source->touched, (QList<int64_t>{5, 5}));
    ASSERT_EQ(host.graph->popUpLabelArray().size(), 2);
    EXPECT_EQ(host.graph->popUpLabelArray()[1]->text(), QStringLiteral("T:6"));
    EXPECT_EQ(host.graph->closestDotArray()[1], host.ring(1, 5));
    host.lift(host.at(5, -3));
}
