/*
 * Draws a multi-line graph from a delegate's answers and reports touches back to it. reloadAllData
 * asks for the line count and each line's point count. drawGraph then builds a scroll container
 * holding one content layer per line, with a touch layer on top, works out each line's vertical
 * scale, places ring and filled dots, and joins them with segment views. X and y axis labels and
 * the touch read-out follow. Dots and segments are found again by tag, and touches and pans light
 * the nearest ring dot of each line. The statistics read the float values stored by the last
 * reload, and layout passes redraw unless the pass is the one the graph's own reload caused.
 */
#include "screens/PDQBLineGraphView.h"

#include "screens/PDQBLineSegmentView.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using platform::UIColor;
using platform::UILabel;
using platform::UIView;

// ---- the delegate's defaults: "not implemented" ------------------------------------------------

std::optional<uint64_t> PDQBLineGraphDelegate::numberOfLinesInLineGraph(PDQBLineGraphView*) { return std::nullopt; }
std::optional<int64_t> PDQBLineGraphDelegate::numberOfPointsInLineGraph(PDQBLineGraphView*, uint64_t) { return std::nullopt; }
std::optional<double> PDQBLineGraphDelegate::lineGraphLineNumValueForPointAtIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}
std::optional<double> PDQBLineGraphDelegate::maxValueForlineGraph(PDQBLineGraphView*, uint64_t) { return std::nullopt; }
std::optional<double> PDQBLineGraphDelegate::minValueForlineGraph(PDQBLineGraphView*, uint64_t) { return std::nullopt; }
void PDQBLineGraphDelegate::lineGraphDidBeginLoading(PDQBLineGraphView*) {}
void PDQBLineGraphDelegate::lineGraphDidFinishLoading(PDQBLineGraphView*) {}
// A false answer keeps m_closestIndex unchanged in touchesBegan, so a delegate that returns false
// is later told the old index on release.
bool PDQBLineGraphDelegate::lineGraphDidTouchGraphWithClosestIndex(PDQBLineGraphView*, int64_t) { return false; }
// The graph ignores this return value.
bool PDQBLineGraphDelegate::lineGraphDidReleaseTouchFromGraphWithClosestIndex(PDQBLineGraphView*, double) { return false; }
std::optional<int64_t> PDQBLineGraphDelegate::numberOfGapsBetweenLabelsOnLineGraph(PDQBLineGraphView*) { return std::nullopt; }
std::optional<QString> PDQBLineGraphDelegate::lineGraphLineNumLabelOnXAxisForIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}
std::optional<QString> PDQBLineGraphDelegate::prefixForPopupLabelOnLineGraph(PDQBLineGraphView*, uint64_t) { return std::nullopt; }
std::optional<QColor> PDQBLineGraphDelegate::lineGraphLineNumPointColorForIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}
std::optional<QColor> PDQBLineGraphDelegate::lineGraphLineNumLineColorForIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}
std::optional<double> PDQBLineGraphDelegate::lineGraphLineNumLineAlphaForIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}
std::optional<bool> PDQBLineGraphDelegate::lineGraphLineNumIfShowForIndex(PDQBLineGraphView*, uint64_t, int64_t)
{
    return std::nullopt;
}

namespace {

// Tag bands: the ring dot of point k gets 100 + k, segment k gets 1000 + k, the filled dot of
// point k gets 2000 + k, and the touch layer gets 9999. isRingDot accepts only 100 to 999.
constexpr int64_t kRingDotTag = 100;
constexpr int64_t kRingDotTagEnd = 999;
constexpr int64_t kSegmentTag = 1000;
constexpr int64_t kFilledDotTag = 2000;
constexpr int64_t kTouchLayerTag = 9999;
// Margins of the plot inside the touch layer: 20 points on each side and above and below.
constexpr double kInset = 20;
// A segment view reaches this far beyond its two points, so that round caps are not cut.
constexpr double kSegmentOverhang = 35;
// Five steps give six horizontal grid lines and six labels on each y axis.
constexpr int kGridSteps = 5;
// The ring's outer radius is 1.7 × the point size: at the default size 7 it is 11.9, so the ring
// view is 23.8 points square.
constexpr double kRingDotScale = 1.7;
constexpr double kTouchedRingAlpha = 0.8;
constexpr double kPopUpAnimationSeconds = 0.2;

// Truncation toward zero, as an integer; 0 for what has no whole part (NaN, infinity).
int64_t wholePart(double value)
{
    // Converting a double outside the int64 range is undefined behaviour in C++. Non-finite values
    // are therefore mapped to 0, and the rest are clamped to ±9e18, which lies just inside that
    // range.
    if (!std::isfinite(value))
        return 0;
    constexpr double limit = 9.0e18;
    return int64_t(std::clamp(value, -limit, limit));
}

// The remainder of the truncating division (its sign follows a); 0 for division by 0.
int64_t remainder(int64_t a, int64_t b)
{
    // C++ % truncates toward zero, so the result takes the dividend's sign: -7 % 10 is -3 and 23 %
    // 10 is 3.
    return b == 0 ? 0 : a % b;
}

bool isRingDot(const UIView* view)
{
    // Ring dots and filled dots are both ZRCCircle, so only the tag range tells them apart: filled
    // dots carry tags from 2000 up.
    return view && qobject_cast<const ZRCCircle*>(view) && view->tag() >= kRingDotTag && view->tag() <= kRingDotTagEnd;
}

// A float written with at most 7 significant digits, without trailing zeros or point.
QString valueText(float value)
{
    // 'g' with 7 digits drops trailing zeros: 12.5f gives "12.5" and 100.0f gives "100".
    return QString::number(double(value), 'g', 7);
}

} // namespace

// ---- creation ------------------------------------------------------------------------------------

PDQBLineGraphView::PDQBLineGraphView(const QRectF& frame) : UIView(frame)
{
    commonInit();
}

PDQBLineGraphView::~PDQBLineGraphView() = default;

void PDQBLineGraphView::commonInit()
{
    m_labelFont = platform::UIFont::systemFontOfSize(13, QFont::Light);
    // At speed 5, point k starts its entrance fade k / 10 s after the reload.
    m_animationGraphEntranceSpeed = 5;
    m_enableTouchReport = false;
    m_enablePopUpReport = false;
    m_enableBezierCurve = false;
    m_colorTop = UIColor::colorWithRGBA(1, 1, 1, 0);
    m_alphaTop = 1.0;
    m_colorBottom = UIColor::colorWithRGBA(0, 191.0 / 255, 243.0 / 255, 0.2);
    m_alphaBottom = 1.0;
    m_colorLine = UIColor::colorWithRGBA(0, 191.0 / 255, 243.0 / 255, 1);
    m_alphaLine = 1.0;
    m_widthLine = 1.0;
    m_sizePoint = 7.0;
    m_sizePointBig = 15.0;
    m_colorPoint = UIColor::whiteColor();
    m_colorXaxisLabel = UIColor::blackColor();
    // The background starts as the top colour, which is white with alpha 0; drawGraph applies
    // m_colorBackground again on each reload.
    m_colorBackground = m_colorTop;
    setBackgroundColor(m_colorTop);
    // The graph is the animator's delegate, and a screen may replace the animator before the first
    // reload.
    m_animationDelegate = std::make_shared<PDQBLineGraphAnimator>();
    m_animationDelegate->setDelegate(this);
    // touchLayerWidth and touchLayerHeight fall back to mGraphRect until a touch layer exists, so
    // the rect must hold the frame from the start.
    mGraphRect = frame();
    m_closestIndex = 0;
}

// ---- reload ----------------------------------------------------------------------------------------

void PDQBLineGraphView::reloadGraph()
{
    // The reload runs on a later main-queue turn, and the guard skips it if the graph was
    // destroyed in the meantime.
    QPointer<PDQBLineGraphView> self(this);
    platform::DispatchQueue::main()->async([self] {
        if (!self)
            return;
        // Removing every subview of the graph also detaches the scroll container, so
        // drawScrollGraph builds a fresh one on this reload.
        if (self->m_graphTouchView)
            for (UIView* subview : self->m_graphTouchView->subviews())
                subview->removeFromSuperview();
        for (UIView* subview : self->subviews())
            subview->removeFromSuperview();
        self->reloadAllData();
        // The flag overrides the own-reload mark that reloadAllData has just set. The layout pass
        // requested next therefore reloads once more instead of being skipped.
        self->m_reloadRequested = true;
        self->setNeedsLayout();
    });
}

void PDQBLineGraphView::layoutSubviews()
{
    UIView::layoutSubviews();
    // The pass is skipped only when all three hold: the graph's own reload caused it, nobody asked
    // for a reload, and the size has not changed since drawing. A resize or a reloadGraph call
    // always redraws, and the mark is cleared after its single skip.
    if (m_relayoutFromOwnReload && !m_reloadRequested && bounds().size() == m_drawnSize) {
        m_relayoutFromOwnReload = false;
        return;
    }
    m_reloadRequested = false;
    reloadAllData();
    // mIsScroll was just set by drawScrollGraph during the reload; a scrolling strip is then
    // animated to its right end.
    if (mIsScroll)
        scrollToNewestPoint();
}

void PDQBLineGraphView::reloadAllData()
{
    // Whatever the reload changes below the graph, the layout pass it causes is its own. That
    // pass is already queued when the reload ends, so the mark is cleared right after it.
    struct MarkReloaded {
        // A guard object, so that every exit from reloadAllData sets the mark, including the early
        // returns.
        PDQBLineGraphView* graph;
        ~MarkReloaded()
        {
            graph->m_relayoutFromOwnReload = true;
            // The size recorded here is what layoutSubviews compares against to detect a resize.
            graph->m_drawnSize = graph->bounds().size();
            // Only the latest reload's mark: an earlier reload's clearing must not end it.
            const uint64_t generation = ++graph->m_reloadGeneration;
            QPointer<PDQBLineGraphView> self(graph);
            platform::DispatchQueue::main()->async([self, generation] {
                if (self && self->m_reloadGeneration == generation)
                    self->m_relayoutFromOwnReload = false;
            });
        }
    } markReloaded{this};

    removeDotsAndSegments();

    const std::shared_ptr<PDQBLineGraphDelegate> d = delegate();
    // With no delegate, or no answer from it, the graph has zero lines and draws nothing.
    m_numberOfLines = d ? d->numberOfLinesInLineGraph(this).value_or(0) : 0;
    // The count is capped to the int range so the list constructors below get a valid non-negative
    // size.
    const qsizetype lines = qsizetype(std::min<uint64_t>(m_numberOfLines, uint64_t(std::numeric_limits<int>::max())));
    // Every per-line list is rebuilt empty here, before any check. A reload that stops early
    // therefore leaves the accessors and statistics with empty data rather than the previous draw.
    m_numberOfPointsArray = QList<int64_t>(lines, 0);
    m_dataPointsArrayGroup = QList<QList<float>>(lines);
    m_xAxisValuesArray = QList<QStringList>(lines);
    m_xAxisLabelsArray = QList<QList<QPointer<UILabel>>>(lines);
    m_yAxisStartValueArray = QList<float>(lines, 0);
    m_yAxisStepValueArray = QList<float>(lines, 0);
    // An empty dot until a touch chooses one: no dot at all, read as a point at the origin.
    m_closestDotArray = QList<QPointer<ZRCCircle>>(lines);
    m_xCenterLabelArray = QList<float>(lines, 0);
    m_yCenterLabelArray = QList<float>(lines, 0);
    m_scales = QList<double>(lines, 0);

    // The begin notice goes out even when nothing is drawn; the finish notice goes out only after
    // a complete draw.
    if (d)
        d->lineGraphDidBeginLoading(this);

    // Nothing to draw: no lines (every step reads line 0), no point counts, or a line with
    // fewer than two points.
    if (!d || lines == 0)
        return;
    // Positions divide by (point count − 1), so one line with fewer than two points, or with no
    // answer, stops the whole reload.
    for (qsizetype i = 0; i < lines; ++i) {
        const std::optional<int64_t> count = d->numberOfPointsInLineGraph(this, uint64_t(i));
        if (!count || *count < 2)
            return;
        m_numberOfPointsArray[i] = *count;
    }

    // drawGraph is false when the delegate withholds a value.
    if (!drawGraph())
        return; // the values ran out: the reload ends without its last steps
    drawXAxis();
    if (m_enableTouchReport || m_enablePopUpReport)
        drawTouchReadOut();
    // The delegate is read again here, so whichever delegate is set at this point receives the
    // finish notice.
    if (const auto current = delegate())
        current->lineGraphDidFinishLoading(this);
}

void PDQBLineGraphView::removeDotsAndSegments()
{
    // Only dots and segments are removed here; the content layers themselves are detached later in
    // drawScrollGraph.
    for (const QPointer<UIView>& layer : std::as_const(m_graphContentViewArray)) {
        if (!layer)
            continue;
        for (UIView* subview : layer->subviews())
            if (qobject_cast<ZRCCircle*>(subview) || qobject_cast<PDQBLineSegmentView*>(subview))
                subview->removeFromSuperview();
    }
    for (QList<float>& values : m_dataPointsArrayGroup)
        values.clear();
}

bool PDQBLineGraphView::drawGraph()
{
    // The order matters: the container and layers come first because dots need the layers and the
    // touch layer's height. Dots come before lines because drawLines reads ring-dot centres by
    // tag.
    setBackgroundColor(m_colorBackground);
    drawScrollGraph();
    drawCoordinateAxis();
    if (!drawDots())
        return false;
    drawLines();
    drawGestureView();
    return true;
}

int64_t PDQBLineGraphView::pointCount() const
{
    return m_numberOfPointsArray.isEmpty() ? 0 : m_numberOfPointsArray.first();
}

double PDQBLineGraphView::touchLayerWidth() const
{
    return m_graphTouchView ? m_graphTouchView->bounds().width() : mGraphRect.width();
}

double PDQBLineGraphView::touchLayerHeight() const
{
    return m_graphTouchView ? m_graphTouchView->bounds().height() : mGraphRect.height();
}

void PDQBLineGraphView::drawScrollGraph()
{
    const int64_t n = pointCount();
    const double w = bounds().width();
    const double h = bounds().height();
    // The plot is 40 points narrower than the graph, leaving room for the y labels on both sides.
    const double plotWidth = w - 40;

    if (m_graphTouchView)
        m_graphTouchView->removeFromSuperview();
    for (const QPointer<UIView>& layer : std::as_const(m_graphContentViewArray))
        if (layer)
            layer->removeFromSuperview();
    m_graphContentViewArray.clear();

    // kScrollPointSpacing fixes the spacing per point when the strip scrolls. The strip scrolls
    // only when it is more than 80 points wider than the plot; otherwise all points are squeezed
    // into the plot width.
    const double stripWidth = double(n - 1) * kScrollPointSpacing;
    mIsScroll = stripWidth > plotWidth + 80;
    mGraphRect = mIsScroll ? QRectF(0, 0, stripWidth, h) : QRectF(0, 0, plotWidth, h);

    // The container stays from one reload to the next while it is in the graph.
    if (!m_scrollView || m_scrollView->superview() != this)
        m_scrollView = new platform::UIScrollView();
    platform::UIScrollView* container = m_scrollView;
    // The container starts 25 points from the left edge.
    container->setFrame(QRectF(25, bounds().y(), plotWidth, h));
    container->setDelegate(this);
    container->setContentSize(mGraphRect.size());
    container->setShowsHorizontalScrollIndicator(false);
    container->setShowsVerticalScrollIndicator(false);
    // Each reload starts at the left end; layoutSubviews then animates to the newest point when
    // the strip scrolls.
    container->setContentOffset(QPointF(0, 0));
    container->setPagingEnabled(false);
    container->setScrollEnabled(mIsScroll);

    // The touch layer and every content layer share mGraphRect, so a point has the same
    // coordinates in all of them.
    auto* touchLayer = new QBTouchPointView(mGraphRect);
    touchLayer->setBackgroundColor(UIColor::clearColor());
    touchLayer->setTag(kTouchLayerTag);
    touchLayer->setTouchdelegate(this);
    m_graphTouchView = touchLayer;

    // Each new layer is inserted at index 0, behind the layers made before it. The touch layer is
    // added last, so it lies above all of them and receives the touches.
    for (uint64_t i = 0; i < uint64_t(m_numberOfPointsArray.size()); ++i) {
        auto* layer = new UIView(mGraphRect);
        layer->setBackgroundColor(UIColor::clearColor());
        container->insertSubview(layer, 0);
        m_graphContentViewArray.append(layer);
    }
    container->addSubview(touchLayer);
    if (container->superview() != this)
        addSubview(container);
}

void PDQBLineGraphView::drawCoordinateAxis()
{
    const int64_t n = pointCount();
    const double tw = touchLayerWidth();
    const double th = touchLayerHeight();
    const QColor gridColor = UIColor::colorWithRGBA(250.0 / 255, 250.0 / 255, 250.0 / 255, 0.2);
    for (int64_t k = 0; k < n; ++k) {
        // The vertical grid line for point k sits where its dots go: (width − 40) / (n − 1) × k +
        // 20. Example: width 340 and 7 points give a spacing of 50, so point 2 sits at x = 120.
        auto* line = new UIView(QRectF((tw - 40) / double(n - 1) * double(k) + kInset, 0, 1, th - kInset));
        line->setBackgroundColor(gridColor);
        line->setUserInteractionEnabled(false);
        m_graphTouchView->addSubview(line);
    }
    for (int e = 0; e <= kGridSteps; ++e) {
        auto* line = new UIView(QRectF(kInset, mGraphRect.height() - (th - 40) / kGridSteps * e - kInset,
                                       mGraphRect.width() - 40, 1));
        line->setBackgroundColor(gridColor);
        line->setUserInteractionEnabled(false);
        m_graphTouchView->addSubview(line);
    }
}

double PDQBLineGraphView::maxValueForLine(uint64_t lineNum)
{
    // The delegate's fixed limit is used unless it equals kAutomaticLimit; it is rounded through
    // float like the stored values.
    if (const auto d = delegate())
        if (const std::optional<double> fixed = d->maxValueForlineGraph(this, lineNum); fixed && *fixed != kAutomaticLimit)
            return double(float(*fixed));
    const int64_t n = lineNum < uint64_t(m_numberOfPointsArray.size()) ? m_numberOfPointsArray[qsizetype(lineNum)] : 0;
    // Starting from 0, with missing values counted as 0, the automatic top is never below 50.
    // Example: values 10 to 200 give 250, and all-negative values give 50.
    double largest = 0;
    for (int64_t k = 0; k < n; ++k)
        largest = std::max(largest, valueForPoint(lineNum, k).value_or(0));
    return double(float(largest + 50));
}

double PDQBLineGraphView::minValueForLine(uint64_t lineNum)
{
    if (const auto d = delegate())
        if (const std::optional<double> fixed = d->minValueForlineGraph(this, lineNum); fixed && *fixed != kAutomaticLimit)
            return double(float(*fixed));
    const int64_t n = lineNum < uint64_t(m_numberOfPointsArray.size()) ? m_numberOfPointsArray[qsizetype(lineNum)] : 0;
    // Missing values count as 0. With no points the result stays at infinity.
    double smallest = std::numeric_limits<double>::infinity();
    for (int64_t k = 0; k < n; ++k)
        smallest = std::min(smallest, valueForPoint(lineNum, k).value_or(0));
    return double(float(smallest));
}

std::optional<double> PDQBLineGraphView::valueForPoint(uint64_t lineNum, int64_t index)
{
    const auto d = delegate();
    if (!d)
        return std::nullopt;
    return d->lineGraphLineNumValueForPointAtIndex(this, lineNum, index);
}

QColor PDQBLineGraphView::pointColor(uint64_t lineNum, int64_t index)
{
    const auto d = delegate();
    const std::optional<QColor> color = d ? d->lineGraphLineNumPointColorForIndex(this, lineNum, index) : std::nullopt;
    return color.value_or(m_colorPoint);
}

bool PDQBLineGraphView::isPointShown(uint64_t lineNum, int64_t index)
{
    const auto d = delegate();
    const std::optional<bool> shown = d ? d->lineGraphLineNumIfShowForIndex(this, lineNum, index) : std::nullopt;
    // A point counts as shown unless the delegate says otherwise.
    return shown.value_or(true);
}

QString PDQBLineGraphView::popUpPrefix(uint64_t lineNum)
{
    const auto d = delegate();
    const std::optional<QString> prefix = d ? d->prefixForPopupLabelOnLineGraph(this, lineNum) : std::nullopt;
    return prefix.value_or(QString());
}

bool PDQBLineGraphView::drawDots()
{
    // The clearing is repeated here, so drawDots can also run without removeDotsAndSegments.
    for (const QPointer<UIView>& layer : std::as_const(m_graphContentViewArray)) {
        if (!layer)
            continue;
        for (UIView* subview : layer->subviews())
            if (qobject_cast<ZRCCircle*>(subview))
                subview->removeFromSuperview();
    }
    for (QList<float>& values : m_dataPointsArrayGroup)
        values.clear();

    const int64_t n = pointCount();
    const double th = touchLayerHeight();
    // The plot height excludes the 20-point margins above and below.
    const double plotHeight = th - 40;
    const qsizetype lines = m_numberOfPointsArray.size();

    // Each line's scale: its start on the bottom grid line, start + 5 steps on the top one.
    for (qsizetype i = 0; i < lines; ++i) {
        const double max = maxValueForLine(uint64_t(i));
        const double min = minValueForLine(uint64_t(i));
        double step = 0;
        double start = 0;
        double scale = 0;
        if (i == 0) {
            // A range under 40 uses steps of 10, with the start rounded toward zero to a multiple
            // of 10 (0 below 10). Example: min 23 and max 55 give start 20 and labels 20, 30, …,
            // 70.
            if (max - min < 40) {
                step = 10;
                start = min < 10 ? 0 : double(wholePart(min - double(remainder(wholePart(min), 10))));
            } else {
                // Above 990 the step follows the maximum alone, which keeps steps for large values
                // coarse.
                const double u = max > 990 ? max / 50 : (max - min) / 50;
                // Adding 0.99 before truncating rounds up to whole units of 10. Example: min 0 and
                // max 250 give u = 5 and a step of 50, so the labels run 0 to 250.
                step = double(wholePart(u + 0.99) * 10);
                start = double(wholePart(min - double(remainder(wholePart(min), wholePart(step)))));
            }
            // The scale is value units per point. With a step of 50 and a plot height of 200, it
            // is 250 / 200 = 1.25.
            scale = step * kGridSteps / plotHeight;
        } else {
            // Example: min 0 and max 150 give a step of 30, a start of 0 and a scale of 0.75.
            step = (max - min) / kGridSteps;
            const int64_t s = wholePart(step);
            // A step under 1 truncates to 0, where the start is taken as 0 to avoid division by
            // zero.
            start = s == 0 ? 0 : double(wholePart(min - double(remainder(wholePart(min), s))));
            scale = (max - min) / plotHeight;
        }
        m_yAxisStartValueArray[i] = float(start);
        m_yAxisStepValueArray[i] = float(step);
        m_scales[i] = scale;
    }

    for (int64_t k = 0; k < n; ++k) {
        for (qsizetype i = 0; i < lines; ++i) {
            const uint64_t line = uint64_t(i);
            const std::optional<double> answered = valueForPoint(line, k);
            if (!answered) {
                // Without values every position would be undefined: draw nothing more.
                qWarning("PDQBLineGraphView: the delegate gives no value for point %lld of line %llu; the reload stops",
                         static_cast<long long>(k), static_cast<unsigned long long>(line));
                return false;
            }
            const double v = *answered;
            // The value is stored as float; the statistics and pop-up texts read these stored
            // values.
            m_dataPointsArrayGroup[i].append(float(v));

            // The same formula the grid lines use, so each dot sits on its vertical grid line.
            const double x = double(k) * ((mGraphRect.width() - 40) / double(n - 1)) + kInset;
            // A line without a usable scale (a plot no taller than its margins, or a line
            // whose limits are equal) lies flat on the bottom grid line.
            const double scale = m_scales[i];
            // The bottom grid line is the fallback position.
            double y = th - kInset;
            if (plotHeight > 0 && std::isfinite(scale) && scale != 0) {
                // Example: height 240, start 0 and scale 1.25 place the value 100 at 220 − 80 =
                // 140.
                const double placed = th - kInset - (double(float(v)) - double(m_yAxisStartValueArray[i])) / scale;
                if (std::isfinite(placed))
                    y = placed;
            }
            const QColor color = pointColor(line, k);
            const bool shown = isPointShown(line, k);
            // value() gives null for a missing index, and a QPointer reads null once its layer is
            // gone; that line's dots are then skipped.
            UIView* layer = m_graphContentViewArray.value(i);
            if (!layer)
                continue;

            const double ringSide = 2 * kRingDotScale * m_sizePoint;
            auto* ring = new ZRCCircle(QRectF(x - ringSide / 2, y - ringSide / 2, ringSide, ringSide));
            ring->setCenter(QPointF(x, y));
            // The tag is what ringDot, drawLines and the pop-up use to find this point again.
            ring->setTag(kRingDotTag + k);
            // The ring is invisible until the animator flashes it or a touch lights it.
            ring->setAlpha(0);
            ring->setPointcolor(color);
            ConcentricCircles outer;
            outer.setRadius(kRingDotScale * m_sizePoint);
            outer.setAlpha(0.2);
            outer.setColor(color);
            ConcentricCircles inner;
            inner.setRadius(kRingDotScale / 2 * m_sizePoint);
            inner.setAlpha(0.6);
            inner.setColor(color);
            ring->setConcentCircles({outer, inner});
            ring->setUserInteractionEnabled(false);
            layer->addSubview(ring);
            if (!shown)
                ring->setAlpha(0);
            // Every ring, including one at a hidden point, is handed to the animator.
            if (m_animationDelegate)
                m_animationDelegate->animationForDot(k, ring, m_animationGraphEntranceSpeed);

            // The filled dot marks the point itself; only it stays visible after the entrance.
            auto* dot = new ZRCCircle(QRectF(x - m_sizePoint / 2, y - m_sizePoint / 2, m_sizePoint, m_sizePoint));
            dot->setCenter(QPointF(x, y));
            dot->setTag(kFilledDotTag + k);
            dot->setAlpha(shown ? 1 : 0);
            dot->setPointcolor(color);
            dot->setUserInteractionEnabled(false);
            layer->addSubview(dot);
        }
    }
    return true;
}

ZRCCircle* PDQBLineGraphView::ringDot(uint64_t lineNum, int64_t index) const
{
    // Null when the line has no layer or no ring with that tag.
    UIView* layer = m_graphContentViewArray.value(qsizetype(lineNum));
    if (!layer)
        return nullptr;
    return qobject_cast<ZRCCircle*>(layer->viewWithTag(kRingDotTag + index));
}

void PDQBLineGraphView::drawLines()
{
    for (const QPointer<UIView>& layer : std::as_const(m_graphContentViewArray)) {
        if (!layer)
            continue;
        for (UIView* subview : layer->subviews())
            if (qobject_cast<PDQBLineSegmentView*>(subview))
                subview->removeFromSuperview();
    }
    // Segments join neighbouring points, so at least two points are needed.
    const int64_t n = pointCount();
    if (n < 2)
        return;
    const auto d = delegate();
    for (int64_t k = 0; k + 1 < n; ++k) {
        for (qsizetype i = 0; i < m_graphContentViewArray.size(); ++i) {
            UIView* layer = m_graphContentViewArray[i];
            if (!layer)
                continue;
            const uint64_t line = uint64_t(i);
            // A missing ring dot reads as the origin.
            auto centre = [&](int64_t index) {
                const ZRCCircle* dot = ringDot(line, index);
                return dot ? dot->center() : QPointF(0, 0);
            };
            const QPointF s = centre(k);
            const QPointF e = centre(k + 1);
            // The view reaches 35 points past each end, so the round caps are not clipped.
            const double left = s.x() - kSegmentOverhang;

            // Example: s.x = 70 and e.x = 120 give a frame from x = 35 with width 120.
            auto* segment = new PDQBLineSegmentView(QRectF(left, 0, e.x() - s.x() + 2 * kSegmentOverhang, layer->bounds().height()));
            segment->setOpaque(false);
            segment->setTag(kSegmentTag + k);
            segment->setAlpha(0);
            segment->setBackgroundColor(UIColor::clearColor());
            segment->setUserInteractionEnabled(false);
            // In the segment's own coordinates the start sits at x = 35, and the end at 85 in the
            // same example.
            segment->setStartPoint(QPointF(kSegmentOverhang, s.y()));
            segment->setEndPoint(QPointF(e.x() - s.x() + kSegmentOverhang, e.y()));
            // A curve needs the points on either side. The first segment uses its own start as the
            // previous point, and a next point that does not exist reads as the origin through
            // centre.
            if (m_enableBezierCurve) {
                const QPointF p = k == 0 ? s : centre(k - 1);
                const QPointF nx = centre(k + 2);
                segment->setPreviousPoint(QPointF(p.x() - left, p.y()));
                segment->setNextPoint(QPointF(nx.x() - left, nx.y()));
            }
            // Both fill colours are clear, so only the stroke shows; the alphas are still passed
            // on.
            segment->setTopColor(UIColor::clearColor());
            segment->setBottomColor(UIColor::clearColor());
            segment->setTopAlpha(m_alphaTop);
            segment->setBottomAlpha(m_alphaBottom);
            const std::optional<QColor> color = d ? d->lineGraphLineNumLineColorForIndex(this, line, k) : std::nullopt;
            segment->setColor(color.value_or(m_colorLine));
            const std::optional<double> alpha = d ? d->lineGraphLineNumLineAlphaForIndex(this, line, k) : std::nullopt;
            segment->setLineAlpha(alpha.value_or(m_alphaLine));
            segment->setLineWidth(m_widthLine);
            segment->setBezierCurveIsEnabled(m_enableBezierCurve);

            layer->addSubview(segment);
            // Segments go behind the dots of their layer.
            layer->sendSubviewToBack(segment);
            // A stretch touching a hidden point keeps its view but draws no stroke. The animator
            // fades the view's alpha, which is separate from the line alpha.
            if (!isPointShown(line, k) || !isPointShown(line, k + 1))
                segment->setLineAlpha(0);
            if (m_animationDelegate)
                m_animationDelegate->animationForLine(k, segment, m_animationGraphEntranceSpeed);
        }
    }
}

int64_t PDQBLineGraphView::offsetForXAxisWithNumberOfGaps(int64_t numberOfGaps) const
{
    // Zero gaps would divide by zero in n % numberOfGaps.
    if (numberOfGaps == 0)
        return 0;
    const int64_t n = pointCount();
    // The offset makes the unused points at both ends equal. Before it, c − 1 points are left
    // before the first label and n % c after the last.
    const int64_t left = numberOfGaps - 1;
    const int64_t right = n % numberOfGaps;
    if (left == right)
        return 0;
    // Finds i with left − i = right + i, which exists only when left − right is even and not
    // negative. Example: 9 points and c = 4 give left 3, right 1 and i = 1, so the labels fall at
    // points 2 and 6. Otherwise the result is 0.
    for (int64_t i = 0; i <= numberOfGaps; ++i)
        if (left - i == right + i)
            return i;
    return 0;
}

void PDQBLineGraphView::drawXAxis()
{
    const auto d = delegate();
    const std::optional<int64_t> gaps = d ? d->numberOfGapsBetweenLabelsOnLineGraph(this) : std::nullopt;
    // With no gap answer the graph draws no x labels, and no y labels either, since drawYAxis runs
    // only from here.
    if (!gaps)
        return;
    // Old x labels are removed from the touch layer.
    for (UIView* subview : m_graphTouchView->subviews())
        if (qobject_cast<UILabel*>(subview))
            subview->removeFromSuperview();
    for (QStringList& texts : m_xAxisValuesArray)
        texts.clear();
    for (auto& labels : m_xAxisLabelsArray)
        labels.clear();

    const int64_t n = pointCount();
    const double tw = touchLayerWidth();
    const double th = touchLayerHeight();
    // One label every c points: a gap count of 3 labels every fourth point.
    const int64_t c = *gaps + 1;
    auto textAt = [&](int64_t index) {
        const std::optional<QString> text = d->lineGraphLineNumLabelOnXAxisForIndex(this, 0, index);
        return text && !text->isNull() ? *text : QString(QLatin1String(""));
    };
    auto makeLabel = [&](const QString& text, platform::NSTextAlignment alignment) {
        auto* label = new UILabel();
        label->setText(text);
        label->setFont(m_labelFont);
        label->setTextAlignment(alignment);
        label->setTextColor(m_colorXaxisLabel);
        label->setBackgroundColor(UIColor::clearColor());
        return label;
    };

    // Labels are evenly spaced only when they fit between the ends; otherwise only the first and
    // last points get labels.
    if (c > 0 && c < n - 1) {
        const int64_t first = c - 1 - offsetForXAxisWithNumberOfGaps(c);
        // Example: 9 points with c = 4 give 2 labels.
        const int64_t count = n / c;
        for (int64_t j = 0; j < count; ++j) {
            const int64_t index = first + j * c;
            const QString text = textAt(index);
            UILabel* label = makeLabel(text, platform::NSTextAlignment::Center);
            label->sizeToFit();
            // Centred under its point, 10 points above the touch layer's bottom.
            label->setCenter(QPointF((tw - 40) / double(n - 1) * double(index) + kInset, th - 10));
            m_graphTouchView->addSubview(label);
            if (!m_xAxisLabelsArray.isEmpty()) {
                m_xAxisLabelsArray[0].append(label);
                m_xAxisValuesArray[0].append(text);
            }
        }
    } else {
        const QString firstText = textAt(0);
        const QString lastText = textAt(n - 1);
        UILabel* first = makeLabel(firstText, platform::NSTextAlignment::Left);
        // The first label is left-aligned from x = 3, and the last is right-aligned in a box
        // starting near the middle.
        first->setFrame(QRectF(3, th - 20, tw / 2, 20));
        UILabel* last = makeLabel(lastText, platform::NSTextAlignment::Right);
        last->setFrame(QRectF(tw / 2 - 3, th - 20, bounds().width() / 2, 20));
        m_graphTouchView->addSubview(first);
        m_graphTouchView->addSubview(last);
        // In this case only the texts are recorded; the two labels are not added to
        // m_xAxisLabelsArray.
        if (!m_xAxisValuesArray.isEmpty())
            m_xAxisValuesArray[0] << firstText << lastText;
    }
    // The y labels need the start and step values that drawDots stored.
    drawYAxis();
}

void PDQBLineGraphView::drawYAxis()
{
    // Y labels sit on the graph itself, outside the scroll container, so they stay put while the
    // strip scrolls.
    for (UIView* subview : subviews())
        if (qobject_cast<UILabel*>(subview))
            subview->removeFromSuperview();
    const double height = bounds().height();
    // Uses the graph's height, which equals the touch layer's, so label i lines up with grid line
    // i.
    const double spacing = (height - 40) / kGridSteps;
    auto axis = [&](qsizetype line, double centreX) {
        // Start and step are truncated. Example: start 20 and step 10 give the labels 20, 30, …,
        // 70.
        const int64_t start = wholePart(double(m_yAxisStartValueArray.value(line)));
        const int64_t step = wholePart(double(m_yAxisStepValueArray.value(line)));
        for (int i = 0; i <= kGridSteps; ++i) {
            auto* label = new UILabel();
            label->setText(QString::number(start + step * i));
            label->setFont(m_labelFont);
            label->setTextAlignment(platform::NSTextAlignment::Left);
            label->setTextColor(m_colorXaxisLabel);
            label->setBackgroundColor(UIColor::clearColor());
            label->sizeToFit();
            // Centred on its axis, but never across the chart's edge, where it would be cut
            // off (a right axis reaching 120 or 150).
            const double half = label->frameWidth() / 2;
            // std::max keeps the upper bound at or above the lower one when a label is wider than
            // the chart; std::clamp needs that ordering.
            const double x = std::clamp(centreX, half, std::max(half, bounds().width() - half));
            label->setCenter(QPointF(x, height - kInset - spacing * i));
            addSubview(label);
            // Y labels share the per-line list with the x labels, so graphLabelsForXAxisForLine
            // returns both.
            m_xAxisLabelsArray[line].append(label);
        }
    };
    if (m_xAxisLabelsArray.isEmpty())
        return;
    axis(0, kInset);
    if (m_xAxisLabelsArray.size() >= 2)
        axis(1, bounds().width() - 7.5);
}

void PDQBLineGraphView::scrollToNewestPoint()
{
    platform::UIScrollView* container = m_scrollView;
    if (!container || !m_graphTouchView)
        return;
    // This offset brings the right end of the strip into view.
    const QPointF newest(m_graphTouchView->bounds().width() - container->bounds().width(), 0);
    // 0.083 s per gap, after a 0.5 s delay. Example: 25 points scroll for 24 × 0.083 = 1.992 s.
    const double duration = double(std::max<int64_t>(pointCount() - 1, 0)) * 0.083;
    QPointer<platform::UIScrollView> target(container);
    UIView::animateWithDuration(duration, 0.5, platform::UIViewAnimationOptionCurveLinear, [target, newest] {
        if (target)
            target->setContentOffset(newest);
    });
}

// ---- statistics and accessors ----------------------------------------------------------------------

namespace {

std::optional<QList<float>> lineValues(const QList<QList<float>>& group, uint64_t lineNum)
{
    // Null only for a line beyond the count. A reload that stopped early leaves the lists empty or
    // partly filled.
    if (lineNum >= uint64_t(group.size()))
        return std::nullopt;
    return group[qsizetype(lineNum)];
}

} // namespace

std::optional<double> PDQBLineGraphView::calculatePointValueSumForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values)
        return std::nullopt;
    // Summed in double, so the float values lose no more precision.
    return std::accumulate(values->begin(), values->end(), 0.0, [](double sum, float v) { return sum + double(v); });
}

std::optional<double> PDQBLineGraphView::calculatePointValueAverageForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values)
        return std::nullopt;
    // An empty line gives 0 here, unlike the minimum and maximum, which give null.
    if (values->isEmpty())
        return 0.0;
    return *calculatePointValueSumForLine(lineNum) / double(values->size());
}

std::optional<double> PDQBLineGraphView::calculatePointValueMedianForLine(uint64_t lineNum) const
{
    auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values)
        return std::nullopt;
    if (values->isEmpty())
        return 0.0;
    // A copy is sorted, so the stored order stays intact.
    std::sort(values->begin(), values->end());
    const qsizetype middle = values->size() / 2;
    if (values->size() % 2 == 1)
        return double(values->at(middle));
    // Example: {3, 1, 4, 2} sorts to 1, 2, 3, 4, giving (2 + 3) / 2 = 2.5.
    return (double(values->at(middle - 1)) + double(values->at(middle))) / 2;
}

std::optional<double> PDQBLineGraphView::calculatePointValueModeForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values)
        return std::nullopt;
    if (values->isEmpty())
        return 0.0;
    // Values are counted by exact float equality.
    QHash<float, int> counts;
    for (float v : *values)
        ++counts[v];
    float best = values->first();
    int bestCount = 0;
    // On a tie, the value reached first in list order wins, since only a strictly larger count
    // replaces it. Example: {5, 2, 2, 5} gives 5.
    for (float v : *values)
        if (counts.value(v) > bestCount) {
            best = v;
            bestCount = counts.value(v);
        }
    return double(best);
}

std::optional<double> PDQBLineGraphView::calculateLineGraphStandardDeviationForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values)
        return std::nullopt;
    if (values->isEmpty())
        return 0.0;
    const double mean = *calculatePointValueAverageForLine(lineNum);
    double squares = 0;
    for (float v : *values)
        squares += (double(v) - mean) * (double(v) - mean);
    // The population deviation, dividing by n. Example: {2, 4} has mean 3 and squares 2, giving
    // √(2 / 2) = 1.
    return std::sqrt(squares / double(values->size()));
}

std::optional<double> PDQBLineGraphView::calculateMinimumPointValueForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    // Null also for an empty line.
    if (!values || values->isEmpty())
        return std::nullopt;
    return double(*std::min_element(values->begin(), values->end()));
}

std::optional<double> PDQBLineGraphView::calculateMaximumPointValueForLine(uint64_t lineNum) const
{
    const auto values = lineValues(m_dataPointsArrayGroup, lineNum);
    if (!values || values->isEmpty())
        return std::nullopt;
    return double(*std::max_element(values->begin(), values->end()));
}

std::optional<QStringList> PDQBLineGraphView::graphValuesForXAxisForLine(uint64_t lineNum) const
{
    if (lineNum >= uint64_t(m_xAxisValuesArray.size()))
        return std::nullopt;
    return m_xAxisValuesArray[qsizetype(lineNum)];
}

std::optional<QList<float>> PDQBLineGraphView::graphValuesForDataPointsForLine(uint64_t lineNum) const
{
    return lineValues(m_dataPointsArrayGroup, lineNum);
}

std::optional<QList<UILabel*>> PDQBLineGraphView::graphLabelsForXAxisForLine(uint64_t lineNum) const
{
    if (lineNum >= uint64_t(m_xAxisLabelsArray.size()))
        return std::nullopt;
    QList<UILabel*> labels;
    for (const QPointer<UILabel>& label : m_xAxisLabelsArray[qsizetype(lineNum)])
        if (label)
            labels.append(label.data());
    return labels;
}

// ---- touch read-out --------------------------------------------------------------------------------

void PDQBLineGraphView::drawTouchReadOut()
{
    // A 1-point grey marker, invisible until handlePan moves it and fades it in.
    auto* marker = new UIView(QRectF(0, 0, 1, bounds().height()));
    marker->setBackgroundColor(UIColor::grayColor());
    marker->setAlpha(0);
    marker->setUserInteractionEnabled(false);
    m_graphTouchView->addSubview(marker);
    m_verticalLine = marker;

    // The lists are rebuilt on each read-out, and pop-ups exist only while pop-up reports are
    // enabled.
    m_popUpLabelArray.clear();
    m_popUpViewArray.clear();
    if (!m_enablePopUpReport)
        return;
    for (uint64_t i = 0; i < uint64_t(m_numberOfPointsArray.size()); ++i) {
        auto* label = new UILabel(QRectF(0, 0, 100, 20));
        // A sample text sizes the label; the real value replaces it when a point is touched.
        label->setText(popUpPrefix(i) + QString::number(99.9, 'f', 1));
        label->setTextAlignment(platform::NSTextAlignment::Center);
        label->setNumberOfLines(1);
        label->setFont(m_labelFont);
        label->setBackgroundColor(UIColor::clearColor());
        label->sizeToFit();
        label->setAlpha(0);
        label->setAdjustsFontSizeToFitWidth(true);

        // The backing is 7 points wider and 2 taller than the label.
        auto* backing = new UIView(QRectF(0, 0, label->frame().width() + 7, label->frame().height() + 2));
        backing->setBackgroundColor(UIColor::whiteColor());
        backing->setAlpha(0);
        backing->setCornerRadius(3);
        backing->setUserInteractionEnabled(false);

        // The backing is added first so the label lies above it.
        m_graphTouchView->addSubview(backing);
        m_graphTouchView->addSubview(label);
        m_popUpLabelArray.append(label);
        m_popUpViewArray.append(backing);
    }
}

ZRCCircle* PDQBLineGraphView::closestDotOnLineFromPoint(uint64_t lineNum, const QPointF& point)
{
    UIView* layer = m_graphContentViewArray.value(qsizetype(lineNum));
    const int64_t n = pointCount();
    if (!layer || n < 2)
        return nullptr;
    // The catch radius is half the point spacing plus 20, compared squared and truncated. Example:
    // width 340 and 7 points give a spacing of 50, a reach of 45 and a limit of 2025, so a finger
    // 30 points away (900) picks the dot.
    const double reach = touchLayerWidth() / double(n - 1) * 0.5 + 20;
    double best = double(wholePart(reach * reach));
    ZRCCircle* candidate = nullptr;
    // Only horizontal distance counts, so the height of the finger does not matter.
    for (UIView* subview : layer->subviews()) {
        if (!isRingDot(subview))
            continue;
        // Every ring of the line is darkened during the scan, so only the one the caller lights
        // stays visible.
        subview->setAlpha(0);
        const double dx = subview->center().x() - point.x();
        const double distance = dx * dx;
        // Only a strictly nearer dot replaces the candidate: a tie keeps the left one.
        if (distance < best) {
            candidate = static_cast<ZRCCircle*>(subview);
            best = double(wholePart(distance));
        }
    }
    return candidate;
}

void PDQBLineGraphView::setUpPopUpLabelAbovePointOnLine(ZRCCircle*, uint64_t lineNum)
{
    const qsizetype l = qsizetype(lineNum);
    UIView* backing = m_popUpViewArray.value(l);
    UILabel* label = m_popUpLabelArray.value(l);
    if (!backing || !label)
        return;
    UIView::animateWithDuration(kPopUpAnimationSeconds, 0, platform::UIViewAnimationOptionCurveEaseOut,
                                [backing = QPointer<UIView>(backing), label = QPointer<UILabel>(label)] {
                                    if (backing)
                                        backing->setAlpha(0.7);
                                    if (label)
                                        label->setAlpha(1);
                                });

    // The dot comes from m_closestDotArray, which both callers set before calling here.
    const ZRCCircle* dot = m_closestDotArray.value(l);
    const QPointF dotCentre = dot ? dot->center() : QPointF(0, 0);
    const double dotHeight = dot ? dot->bounds().height() : 0;
    // The pop-up starts 15 points above the top of the dot.
    double y = dotCentre.y() - dotHeight / 2 - 15;
    double x = dotCentre.x();
    auto place = [&] {
        backing->setCenter(QPointF(x, y));
        label->setCenter(backing->center());
    };
    place();

    QString value;
    if (dot) {
        const QList<float> values = m_dataPointsArrayGroup.value(l);
        // The ring's tag minus 100 gives the point index into the stored values.
        const qsizetype index = qsizetype(dot->tag() - kRingDotTag);
        if (index >= 0 && index < values.size())
            value = valueText(values[index]);
    }
    // The prefix alone shows when no dot or value is found.
    label->setText(popUpPrefix(lineNum) + value);

    const double tw = touchLayerWidth();
    const QRectF box = backing->frame();
    // The box is kept inside the touch layer. Example: a 50-point box that would start at x = −5
    // is centred at x = 25 instead.
    if (box.left() <= 0) {
        x = box.width() / 2;
        place();
    } else if (box.right() >= tw) {
        x = tw - box.width() / 2;
        place();
    }
    // A box at the top edge is flipped to 15 points below the dot.
    if (backing->frame().top() <= 2) {
        y = dotCentre.y() + dotHeight / 2 + 15;
        place();
    }
    // The final centre is kept per line.
    if (l < m_xCenterLabelArray.size()) {
        m_xCenterLabelArray[l] = float(x);
        m_yCenterLabelArray[l] = float(y);
    }
}

void PDQBLineGraphView::touchesBegan(const platform::UITouch& touch)
{
    if (!m_graphTouchView)
        return;
    // The dots lie in the touch layer's coordinates (the content layers share its frame),
    // scroll offset included; the finger is read there too.
    const QPointF p = touch.locationInView(m_graphTouchView);
    // Each line is handled on its own: its nearest ring is lit at 0.8 and remembered.
    for (qsizetype i = 0; i < m_graphContentViewArray.size(); ++i) {
        ZRCCircle* dot = closestDotOnLineFromPoint(uint64_t(i), p);
        if (!dot)
            continue;
        dot->setAlpha(kTouchedRingAlpha);
        if (i < m_closestDotArray.size())
            m_closestDotArray[i] = dot;
        if (!isRingDot(dot))
            continue;
        if (m_enablePopUpReport)
            setUpPopUpLabelAbovePointOnLine(dot, uint64_t(i));
        // The index is kept only if the delegate accepts it; touchesEnded reports the kept index.
        if (m_enableTouchReport)
            if (const auto d = delegate(); d && d->lineGraphDidTouchGraphWithClosestIndex(this, dot->tag() - kRingDotTag))
                m_closestIndex = dot->tag() - kRingDotTag;
    }
}

void PDQBLineGraphView::touchesEnded(const platform::UITouch&)
{
    // Reports m_closestIndex, which is the last accepted index, or 0 if none was accepted.
    if (const auto d = delegate())
        d->lineGraphDidReleaseTouchFromGraphWithClosestIndex(this, double(m_closestIndex));
    if (!m_enablePopUpReport)
        return;
    // Copies are captured, so a reload before the fade runs does not change which pop-ups it
    // touches; the QPointers skip any that are gone.
    const auto views = m_popUpViewArray;
    const auto labels = m_popUpLabelArray;
    UIView::animateWithDuration(kPopUpAnimationSeconds, 0, platform::UIViewAnimationOptionCurveEaseOut, [views, labels] {
        for (const QPointer<UIView>& view : views)
            if (view)
                view->setAlpha(0);
        for (const QPointer<UILabel>& label : labels)
            if (label)
                label->setAlpha(0);
    });
}

void PDQBLineGraphView::handlePan(platform::UIPanGestureRecognizer* recognizer)
{
    if (!recognizer || !m_graphTouchView)
        return;
    // Read in the touch layer, where the dots and the marker are.
    const QPointF p = recognizer->locationInView(m_graphTouchView);
    const double width = touchLayerWidth();
    // The marker is kept within the touch layer's width.
    const double markerX = p.x() <= 0 ? 0 : (p.x() >= width ? width : p.x());
    if (m_verticalLine) {
        m_verticalLine->setFrame(QRectF(markerX, 0, 1, bounds().height()));
        QPointer<UIView> marker = m_verticalLine;
        UIView::animateWithDuration(kPopUpAnimationSeconds, 0, platform::UIViewAnimationOptionCurveEaseOut, [marker] {
            if (marker)
                marker->setAlpha(0.2);
        });
    }
    // Each line with a dot reports its own index on release and queues its own fade of the marker
    // and pop-ups. m_closestIndex is not updated during a pan.
    const bool ended = recognizer->state() == platform::UIGestureRecognizerState::Ended;
    for (qsizetype i = 0; i < m_graphContentViewArray.size(); ++i) {
        ZRCCircle* dot = closestDotOnLineFromPoint(uint64_t(i), p);
        if (!dot)
            continue;
        dot->setAlpha(kTouchedRingAlpha);
        if (i < m_closestDotArray.size())
            m_closestDotArray[i] = dot;
        const bool ring = isRingDot(dot);
        if (ring && m_enablePopUpReport)
            setUpPopUpLabelAbovePointOnLine(dot, uint64_t(i));
        const int64_t index = dot->tag() - kRingDotTag;
        if (ring && m_enableTouchReport)
            if (const auto d = delegate())
                d->lineGraphDidTouchGraphWithClosestIndex(this, index);
        if (!ended)
            continue;
        if (const auto d = delegate())
            d->lineGraphDidReleaseTouchFromGraphWithClosestIndex(this, double(index));
        QPointer<UIView> marker = m_verticalLine;
        const bool popUps = m_enablePopUpReport;
        const auto views = m_popUpViewArray;
        const auto labels = m_popUpLabelArray;
        UIView::animateWithDuration(kPopUpAnimationSeconds, 0, platform::UIViewAnimationOptionCurveEaseOut,
                                    [marker, popUps, views, labels] {
                                        if (marker)
                                            marker->setAlpha(0);
                                        if (!popUps)
                                            return;
                                        for (const QPointer<UIView>& view : views)
                                            if (view)
                                                view->setAlpha(0);
                                        for (const QPointer<UILabel>& label : labels)
                                            if (label)
                                                label->setAlpha(0);
                                    });
    }
}

bool PDQBLineGraphView::gestureRecognizerShouldBegin(platform::UIGestureRecognizer* recognizer)
{
    // Recognizers other than the graph's own pan are always allowed.
    if (!recognizer || recognizer != m_panGesture.get())
        return true;
    // Without a touch there is no velocity to judge.
    if (recognizer->numberOfTouches() == 0)
        return false;
    const QPointF velocity = m_panGesture->velocityInView(this);
    // The pan begins only for a mostly horizontal drag. Example: a velocity of (120, −40) begins
    // it, while (30, −90) does not.
    return std::abs(velocity.x()) > std::abs(velocity.y());
}
