// The line graph: scales per line, the scroll decision, dots, segments and their tags, hidden
// points, degenerate scales, x labels, the entrance animation, and what stops a reload.
#include "tests/screens/LineGraphTestSupport.h"

#include "screens/PDQBLineGraphAnimator.h"

#include "platform/ui/UIColor.h"

#include <gtest/gtest.h>

using namespace graphtest;
using platform::UIView;
using qbtest::UiDriver;

TEST(LineGraphUi, ScaleOfEachLineAndItsAxis)
{
    // start1 and step1 stay empty for one-line cases; the loop uses that to skip the second line's
    // checks.
    struct Case {
        const char* name;
        QList<QList<double>> values;
        QList<double> maxima;
        QList<double> minima;
        float start0, step0;
        QStringList left;
        std::optional<float> start1, step1;
        QStringList right;
    };
    // A limit equal to this constant leaves the graph to choose that limit. TableSource also
    // answers it for any line without an entry.
    const double A = PDQBLineGraphView::kAutomaticLimit;
    // In the last case the step is 0.6 but the expected texts are axis(0, 0), six labels that all
    // read 0.
    const QList<Case> cases{
        {"all zero, automatic maximum", {{0, 0, 0}}, {A}, {0}, 0, 10, axis(0, 10), {}, {}, {}},
        {"largest 35: maximum 85", {{0, 35, 10}}, {A}, {0}, 0, 20, axis(0, 20), {}, {}, {}},
        {"largest 150: maximum 200", {{0, 150, 10}}, {A}, {0}, 0, 40, axis(0, 40), {}, {}, {}},
        {"fixed 45 and 12", {{20, 30}}, {45}, {12}, 10, 10, axis(10, 10), {}, {}, {}},
        {"fixed 45 and 8", {{20, 30}}, {45}, {8}, 0, 10, axis(0, 10), {}, {}, {}},
        {"fixed 1000 and 500", {{600, 700}}, {1000}, {500}, 400, 200, axis(400, 200), {}, {}, {}},
        {"second line 0 to 120", {{10, 20}, {30, 40}}, {A, 120}, {0, 0}, 0, 20, axis(0, 20), 0, 24, axis(0, 24)},
        {"second line -10 to 60", {{10, 20}, {-5, 40}}, {A, 60}, {0, -10}, 0, 20, axis(0, 20), 0, 14, axis(0, 14)},
        {"second line narrower than 5", {{10, 20}, {1, 2}}, {A, 3}, {0, 0}, 0, 20, axis(0, 20), 0, 0.6f, axis(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphHost host;
        host.source->values = c.values;
        host.source->maxima = c.maxima;
        host.source->minima = c.minima;
        // The vertical-axis labels read by axisTexts exist only when the gap operation answers;
        // XAxisLabels shows a graph without labels when it does not.
        host.source->gaps = 1;
        host.load();
        PDQBLineGraphView* graph = host.graph;
        // The graph keeps one start and one step per line, in line order.
        ASSERT_EQ(graph->yAxisStartValueArray().size(), c.values.size());
        EXPECT_EQ(graph->yAxisStartValueArray()[0], c.start0);
        EXPECT_EQ(graph->yAxisStepValueArray()[0], c.step0);
        EXPECT_EQ(host.axisTexts(0), c.left);
        if (c.start1) {
            EXPECT_EQ(graph->yAxisStartValueArray()[1], *c.start1);
            // The second line's steps, such as 24, 14 or 0.6f, are compared as floats with a
            // tolerance instead of exactly.
            EXPECT_FLOAT_EQ(graph->yAxisStepValueArray()[1], *c.step1);
            EXPECT_EQ(host.axisTexts(1), c.right);
        }
        // The start lies on the bottom grid line and start + 5 steps on the top one: check
        // the points of line 0 against that scale.
        const double th = graph->graphTouchView()->bounds().height();
        for (qsizetype k = 0; k < c.values[0].size(); ++k) {
            // For example, with th 260 the plot spans 220 points between the 20-point margins. For
            // "largest 35" the scale is 0 to 0 + 5 × 20 = 100, so the value 35 lies 35 / (100 /
            // 220) = 77 points above y 240, at 163.
            const double expected = th - 20 - (c.values[0][k] - c.start0) / (c.step0 * 5 / (th - 40));
            EXPECT_NEAR(host.dot(0, k)->center().y(), expected, 1e-3) << "point " << k;
        }
    }
}

// With a 300-wide frame, the container is inset to x 25 and 260 wide. The point count decides
// whether the graph scrolls: at 9 points, 8 × 40 = 320 fits within 260 + 80 = 340.
TEST(LineGraphUi, ScrollsWhenThePointsDoNotFitAtWidth300)
{
    for (const int points : {9, 10}) {
        SCOPED_TRACE(points);
        GraphHost host(QRectF(0, 100, 300, 240));
        host.source->values = {QList<double>(points, 30)};
        host.load();
        PDQBLineGraphView* graph = host.graph;
        platform::UIScrollView* container = graph->scrollView();
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->frame(), QRectF(25, 0, 260, 240));
        if (points == 10) {
            // 9 x 40 = 360 > 260 + 80: a strip 40 points per step, scrolled to its newest point.
            EXPECT_TRUE(graph->isGriphScrolle());
            EXPECT_EQ(graph->graphRect(), QRectF(0, 0, 360, 240));
            EXPECT_TRUE(container->isScrollEnabled());
            EXPECT_EQ(container->contentSize(), QSizeF(360, 240));
            // Offset 100 = 360 − 260 puts the right end of the strip, and so the newest point, in
            // view.
            EXPECT_EQ(container->contentOffset(), QPointF(100, 0));
            // The last point sits 20 in from the strip's right edge: 360 − 20.
            EXPECT_DOUBLE_EQ(host.ring(0, 9)->center().x(), 340);
        } else {
            EXPECT_FALSE(graph->isGriphScrolle());
            EXPECT_EQ(graph->graphRect(), QRectF(0, 0, 260, 240));
            EXPECT_FALSE(container->isScrollEnabled());
            EXPECT_EQ(container->contentOffset(), QPointF(0, 0));
            // Without scrolling, the last point sits 20 in from the 260-wide content: 240.
            EXPECT_DOUBLE_EQ(host.ring(0, 8)->center().x(), 240);
        }
    }
}

// Ring dots carry tag 100 + k, filled dots 2000 + k and segments 1000 + k. Each line's views live
// in their own layer, so the same tags repeat across lines.
TEST(LineGraphUi, DotsSegmentsAndTheirTags)
{
    GraphHost host(QRectF(0, 100, 375, 260));
    host.source->values = {{10, 40}, {5, 6}};
    host.source->maxima = {100, 10};
    host.source->minima = {0, 0};
    host.source->gaps = 1; // axis labels: the reload adds views to the graph itself
    host.load();
    PDQBLineGraphView* graph = host.graph;
    // The touch view is found by tag 9999 and must be the scroll view's last subview, so it
    // receives touches ahead of the dots.
    EXPECT_EQ(graph->graphTouchView()->tag(), 9999);
    EXPECT_EQ(graph->graphTouchView()->superview(), graph->scrollView());
    EXPECT_EQ(graph->scrollView()->subviews().last(), graph->graphTouchView()) << "the touch layer lies on top";
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line);
        // Two points: at 20 and at the content width less 20, joined by one segment.
        ASSERT_NE(host.ring(line, 0), nullptr);
        ASSERT_NE(host.ring(line, 1), nullptr);
        EXPECT_DOUBLE_EQ(host.ring(line, 0)->center().x(), 20);
        EXPECT_DOUBLE_EQ(host.ring(line, 1)->center().x(), graph->graphRect().width() - 20);
        EXPECT_EQ(host.ring(line, 0)->concentCircles().size(), 2);
        // The ring is 2 × 1.7 × 7 = 23.8 wide around a 7-wide filled dot; both share one centre.
        EXPECT_DOUBLE_EQ(host.ring(line, 0)->frame().width(), 2 * 1.7 * 7);
        EXPECT_DOUBLE_EQ(host.ring(line, 0)->alpha(), 0) << "ring dots wait for a touch";
        EXPECT_EQ(host.dot(line, 0)->center(), host.ring(line, 0)->center());
        EXPECT_DOUBLE_EQ(host.dot(line, 0)->frame().width(), 7);
        EXPECT_DOUBLE_EQ(host.dot(line, 0)->alpha(), 1);
        PDQBLineSegmentView* segment = host.segment(line, 0);
        ASSERT_NE(segment, nullptr);
        // Two points are joined by exactly one segment, the one from point 0 to point 1.
        EXPECT_EQ(host.segment(line, 1), nullptr);
        EXPECT_EQ(host.layer(line)->subviews().first(), segment) << "segments lie behind the dots";
        // The segment's frame starts 35 left of point 0, at x −15. Its start and end points are in
        // its own coordinates: point 0 is at x 35, and point 1 is at its window x + 15.
        EXPECT_DOUBLE_EQ(segment->frame().x(), 20 - 35);
        EXPECT_EQ(segment->startPoint(), QPointF(35, host.ring(line, 0)->center().y()));
        EXPECT_EQ(segment->endPoint(),
                  QPointF(host.ring(line, 1)->center().x() - 20 + 35, host.ring(line, 1)->center().y()));
        EXPECT_DOUBLE_EQ(segment->alpha(), 1) << "faded in";
        EXPECT_DOUBLE_EQ(segment->lineWidth(), 1);
        EXPECT_EQ(segment->color(), graph->colorLine());
    }
    // The count of 2 is the baseline the later steps compare against.
    EXPECT_EQ(host.source->finished, 2) << "the reload draws once, and once more in the layout pass it asks for";

    // The graph settles: its own subviews do not make it lay itself out again.
    qbtest::settle();
    // A further second of virtual time must bring no further drawing; a count above 2 would mean
    // the graph's own subviews trigger new layout passes.
    UiDriver::advance(1);
    EXPECT_EQ(host.source->finished, 2);
    // A new size rebuilds it.
    graph->setFrame(QRectF(0, 100, 300, 260));
    qbtest::settle();
    EXPECT_EQ(host.source->finished, 3);
    // At width 300 the content is 260 wide, as in the scroll test, so point 1 moves to 260 − 20.
    EXPECT_DOUBLE_EQ(host.ring(0, 1)->center().x(), 240);
}

TEST(LineGraphUi, AHiddenPointBlanksItsDotsAndBothAdjacentSegments)
{
    GraphHost host;
    host.source->values = {{10, 20, 200, 30, 40}};
    host.source->minima = {0};
    host.source->shown = {{{0, 2}, false}};
    host.load();
    EXPECT_DOUBLE_EQ(host.dot(0, 2)->alpha(), 0);
    EXPECT_DOUBLE_EQ(host.ring(0, 2)->alpha(), 0);
    EXPECT_DOUBLE_EQ(host.segment(0, 0)->lineAlpha(), 1);
    // Segment k joins points k and k + 1, so hiding point 2 blanks segments 1 and 2 and leaves
    // segments 0 and 3 visible.
    EXPECT_DOUBLE_EQ(host.segment(0, 1)->lineAlpha(), 0);
    EXPECT_DOUBLE_EQ(host.segment(0, 2)->lineAlpha(), 0);
    EXPECT_DOUBLE_EQ(host.segment(0, 3)->lineAlpha(), 1);
    // Its value still counts for the scale: maximum 250, step 50.
    EXPECT_EQ(host.graph->yAxisStepValueArray()[0], 50);
}

// Each case gives the second line a degenerate scale or the whole graph a very low plot. At
// heights 40 and 30, the 20-point top and bottom margins leave no room or less than none, yet
// every drawn coordinate must stay finite.
TEST(LineGraphUi, FlatLinesAndLowPlotsAreDrawnWithoutNaN)
{
    struct Case {
        const char* name;
        double height;
        QList<double> maxima, minima;
    };
    const double A = PDQBLineGraphView::kAutomaticLimit;
    for (const Case& c : {Case{"second line with equal limits", 260, {A, 5}, {0, 5}},
                          Case{"plot 40 points high", 40, {A, 60}, {0, -10}},
                          Case{"plot 30 points high", 30, {A, 60}, {0, -10}}}) {
        SCOPED_TRACE(c.name);
        GraphHost host(QRectF(0, 100, 375, c.height));
        host.source->values = {{10, 25, 40}, {5, 5, 5}};
        host.source->maxima = c.maxima;
        host.source->minima = c.minima;
        host.source->gaps = 1;
        host.load();
        // Two circles per point: 2 lines × 3 points × 2 = 12.
        ASSERT_EQ(host.countDots(), 12);
        const double th = host.graph->graphTouchView()->bounds().height();
        for (int line = 0; line < 2; ++line)
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(finitePoint(host.dot(line, k)->center())) << line << "/" << k;
                EXPECT_TRUE(finitePoint(host.ring(line, k)->center())) << line << "/" << k;
            }
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(finitePoint(host.segment(1, k)->startPoint()));
            EXPECT_TRUE(finitePoint(host.segment(1, k)->endPoint()));
        }
        // The line without a scale lies on the bottom grid line.
        EXPECT_DOUBLE_EQ(host.dot(1, 1)->center().y(), th - 20);
        EXPECT_EQ(host.source->finished, 2);
    }
}

// In every case the reload starts but never reports its end, and it leaves no circles and no
// labels. A single one-point line is enough to stop it even when another line is valid.
TEST(LineGraphUi, WhatStopsAReload)
{
    struct Case {
        const char* name;
        QList<QList<double>> values;
        bool answersValues;
        bool answersCounts;
    };
    for (const Case& c : {Case{"no value operation", {{1, 2, 3}}, false, true},
                          Case{"no point counts", {{1, 2, 3}}, true, false},
                          Case{"a line of one point", {{1, 2, 3}, {4}}, true, true},
                          Case{"no lines", {}, true, true}}) {
        SCOPED_TRACE(c.name);
        GraphHost host;
        host.source->values = c.values;
        host.source->answersValues = c.answersValues;
        host.source->answersPointCounts = c.answersCounts;
        host.source->gaps = 1;
        host.load();
        // The host reset the counter after its first layout, so this counts only the begins that
        // came after that layout.
        EXPECT_GE(host.source->began, 1);
        EXPECT_EQ(host.source->finished, 0);
        EXPECT_EQ(host.countDots(), 0);
        EXPECT_TRUE(UiDriver::findAll<platform::UILabel>(host.graph).isEmpty()) << "no axis labels either";
    }

    // Data that goes away: the old drawing goes with the next reload.
    GraphHost host;
    host.source->values = {{1, 2, 3}};
    host.load();
    // Three points give six circles, a ring and a filled dot each.
    EXPECT_EQ(host.countDots(), 6);
    host.source->values = {{1}};
    host.load();
    EXPECT_EQ(host.countDots(), 0);
    // Only the first load finished, counting 2 as in the other tests; the one-point reload added
    // none but still removed the old circles.
    EXPECT_EQ(host.source->finished, 2);
}

TEST(LineGraphUi, XAxisLabels)
{
    struct Case {
        int64_t gaps;
        int points;
        QStringList texts;
        // In the first-and-last form the texts exist, but the label list holds only the six
        // vertical-axis labels, so the size check expects 0 + 6.
        QList<int64_t> labelled; // indices of centred labels; empty: the first-and-last form
    };
    for (const Case& c : {Case{1, 3, {"L0", "L2"}, {}},
                          Case{1, 4, {"L1", "L3"}, {1, 3}},
                          Case{1, 10, {"L1", "L3", "L5", "L7", "L9"}, {1, 3, 5, 7, 9}},
                          Case{3, 9, {"L2", "L6"}, {2, 6}},
                          Case{3, 10, {"L3", "L7"}, {3, 7}}}) {
        SCOPED_TRACE(QStringLiteral("gaps %1, points %2").arg(c.gaps).arg(c.points).toStdString());
        GraphHost host(QRectF(0, 100, 375, 260));
        host.source->values = {QList<double>(c.points, 10)};
        host.source->gaps = c.gaps;
        host.load();
        // The texts come from the source's "L<index>" answers, so they show which indices got a
        // label.
        EXPECT_EQ(host.graph->graphValuesForXAxisForLine(0).value_or(QStringList()), c.texts);
        const auto labels = host.graph->graphLabelsForXAxisForLine(0).value_or(QList<platform::UILabel*>());
        ASSERT_EQ(labels.size(), c.labelled.size() + 6) << "x labels, then the left axis";
        for (qsizetype j = 0; j < c.labelled.size(); ++j) {
            EXPECT_EQ(labels[j]->text(), c.texts[j]);
            // A centred label shares its x with the ring of the point it names.
            EXPECT_NEAR(labels[j]->center().x(), host.ring(0, c.labelled[j])->center().x(), 1e-9);
        }
    }
    // The host is built and destroyed within this one statement; it has no data.
    EXPECT_EQ(GraphHost().graph->offsetForXAxisWithNumberOfGaps(0), 0);

    // Without the gap operation there are no axis labels at all.
    GraphHost bare;
    bare.source->values = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    bare.load();
    // The source's gap count is empty by default, which is what the graph sees as the operation
    // not answering.
    EXPECT_TRUE(UiDriver::findAll<platform::UILabel>(bare.graph).isEmpty());
    // The drawing still finishes without labels, counting 2 as a normal load does.
    EXPECT_EQ(bare.source->finished, 2);
}

TEST(LineGraphUi, EntranceAnimationFlashesDotsAndFadesSegmentsInFromLeftToRight)
{
    GraphHost host;
    host.source->values = {{10, 20, 30, 40}};
    // load() would run the animations to their end, so reloadGraph and settle are called directly
    // to sample the animation part way through.
    host.graph->reloadGraph();
    qbtest::settle();
    // Speed 5: point k starts k / 10 s after the layout pass.
    auto ringAlpha = [&](int k) { return host.ring(0, k)->presentationAlpha(); };
    auto segmentAlpha = [&](int k) { return host.segment(0, k)->presentationAlpha(); };
    EXPECT_DOUBLE_EQ(ringAlpha(3), 0);
    UiDriver::advance(0.25);
    EXPECT_GT(ringAlpha(0), 0.3) << "point 0 is half way into its flash";
    EXPECT_GT(ringAlpha(0), ringAlpha(2));
    EXPECT_DOUBLE_EQ(ringAlpha(3), 0) << "point 3 starts at 0.3 s";
    EXPECT_GT(segmentAlpha(0), segmentAlpha(2));
    // The clock now stands at 0.51 s.
    UiDriver::advance(0.26);
    EXPECT_NEAR(ringAlpha(0), PDQBLineGraphAnimator::kDotFlashAlpha, 0.05);
    UiDriver::finishAnimations();
    for (int k = 0; k < 4; ++k) {
        // Once the flash has ended, each ring is transparent both in its settled value and as
        // shown.
        EXPECT_DOUBLE_EQ(host.ring(0, k)->alpha(), 0);
        EXPECT_DOUBLE_EQ(ringAlpha(k), 0);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(segmentAlpha(k), 1);

    // Speed 0: no animation, segments at once.
    host.graph->setAnimationGraphEntranceSpeed(0);
    host.graph->reloadGraph();
    qbtest::settle();
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    EXPECT_DOUBLE_EQ(segmentAlpha(0), 1);
    EXPECT_DOUBLE_EQ(ringAlpha(0), 0);
}

TEST(LineGraphUi, StatisticsOverTheDrawnValues)
{
    GraphHost host;
    host.source->values = {{1, 2, 2, 5}, {3, 1, 1, 3}};
    host.load();
    PDQBLineGraphView* g = host.graph;
    EXPECT_EQ(g->calculatePointValueSumForLine(0), 10);
    EXPECT_EQ(g->calculatePointValueAverageForLine(0), 2.5);
    EXPECT_EQ(g->calculatePointValueMedianForLine(0), 2);
    EXPECT_EQ(g->calculatePointValueModeForLine(0), 2);
    EXPECT_EQ(g->calculateLineGraphStandardDeviationForLine(0), 1.5);
    EXPECT_EQ(g->calculateMinimumPointValueForLine(0), 1);
    EXPECT_EQ(g->calculateMaximumPointValueForLine(0), 5);
    EXPECT_EQ(g->calculatePointValueModeForLine(1), 3) << "the first of the most frequent";
    EXPECT_EQ(g->calculatePointValueMedianForLine(1), 2);
    EXPECT_FALSE(g->calculatePointValueAverageForLine(2));
    EXPECT_FALSE(g->graphValuesForDataPointsForLine(2));
    EXPECT_EQ(g->graphValuesForDataPointsForLine(0), (QList<float>{1, 2, 2, 5}));
}

// Three segment views are built by hand in one window on the virtual clock, with no graph around
// them. Each is set up to show one kind of stroke, and the test checks both the computed path and
// pixels of the grabbed image.
TEST(LineGraphUi, SegmentViewDrawsStraightAndCurvedStretches)
{
    platform::VirtualClock clock;
    platform::UIWindow window;
    window.setBackgroundColor(platform::UIColor::blackColor());
    window.makeKeyAndVisible();
    auto* straight = new PDQBLineSegmentView(QRectF(0, 0, 200, 100));
    straight->setStartPoint(QPointF(20, 80));
    straight->setEndPoint(QPointF(180, 20));
    straight->setColor(QColor(255, 0, 0));
    straight->setLineWidth(4);
    window.addSubview(straight);
    auto* curved = new PDQBLineSegmentView(QRectF(0, 120, 200, 100));
    curved->setStartPoint(QPointF(20, 80));
    curved->setEndPoint(QPointF(180, 80));
    // Both neighbours lie above the two end points, at y 0, so the curve is shaped by their
    // chords.
    curved->setPreviousPoint(QPointF(-100, 0));
    curved->setNextPoint(QPointF(300, 0));
    curved->setBezierCurveIsEnabled(true);
    curved->setColor(QColor(0, 255, 0));
    curved->setLineWidth(4);
    curved->setBottomColor(QColor(0, 0, 255));
    curved->setBottomAlpha(0.5);
    window.addSubview(curved);
    auto* hidden = new PDQBLineSegmentView(QRectF(0, 240, 200, 100));
    hidden->setStartPoint(QPointF(20, 50));
    hidden->setEndPoint(QPointF(180, 50));
    hidden->setLineAlpha(0);
    window.addSubview(hidden);

    const QImage image = UiDriver::grab(&window);
    UiDriver::saveScreenshot(&window, QStringLiteral("line-graph-segments"));
    // (100, 50) is the midpoint of (20, 80) and (180, 20).
    EXPECT_EQ(UiDriver::pixel(image, QPointF(100, 50)), QColor(255, 0, 0)) << "the middle of the straight stretch";
    // Between two points at the same height whose neighbours lie higher, the curve follows
    // the neighbours' chords: it leaves downward and comes back up.
    const QPointF bow = curved->strokePath().pointAtPercent(0.5);
    EXPECT_NEAR(bow.y(), 90, 0.5);
    // The path is in the view's coordinates, so the view's y of 120 is added to find the pixel.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(bow.x(), 120 + bow.y())).green(), 255);
    EXPECT_GT(UiDriver::pixel(image, QPointF(100, 120 + 95)).blue(), 100) << "the fill below";
    // The window is black, so with stroke alpha 0 the hidden segment's midpoint still shows the
    // window's black.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(100, 240 + 50)), QColor(0, 0, 0)) << "stroke alpha 0 draws nothing";
}

TEST(LineGraphUi, TwoLinesOnTheChartColours)
{
    GraphHost host(QRectF(0, 100, 375, 260));
    host.window.setBackgroundColor(platform::UIColor::whiteColor());
    host.graph->setColorBackground(QColor(0x32, 0x98, 0xff));
    host.graph->setColorXaxisLabel(platform::UIColor::whiteColor());
    host.graph->setColorLine(platform::UIColor::whiteColor());
    host.graph->setWidthLine(2);
    host.source->values = {{12, 30, 55, 80, 64, 40, 35, 20}, {20, 21, 22, 24, 26, 25, 23, 22}};
    host.source->maxima = {PDQBLineGraphView::kAutomaticLimit, 60};
    host.source->minima = {0, -10};
    host.source->shown = {{{1, 4}, false}};
    host.source->gaps = 1;
    host.load();
    const QImage image = UiDriver::grab(&host.window);
    UiDriver::saveScreenshot(&host.window, QStringLiteral("line-graph-two-lines"));
    // (2, 102) lies just inside the graph's frame at (0, 100), so it shows the graph's background
    // colour.
    EXPECT_EQ(UiDriver::pixel(image, QPointF(2, 102)), QColor(0x32, 0x98, 0xff));
    // A filled white dot of line 0.
    const QPointF centre = host.dot(0, 3)->convertPointToView(host.dot(0, 3)->bounds().center(), nullptr);
    EXPECT_GT(UiDriver::pixel(image, centre).lightness(), 245);
}
