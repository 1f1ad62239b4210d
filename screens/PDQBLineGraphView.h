#pragma once
// The line chart of the AQI history screen: several lines of the same number of points over
// one time index, each line with a vertical scale of its own (line 0 on a left axis, line 1
// on a right axis, further lines without an axis). Every point is a filled dot and carries a
// hidden ring dot that the touch read-out lights up; neighbouring points are joined by
// segment views. When the points do not fit the width at 40 points apart, the plot becomes a
// horizontally scrolling strip that scrolls itself to its newest point after each layout.
//
// Everything comes from the delegate at each reload; the view keeps only what it draws.
// Subview tags: ring dot of point k 100 + k, filled dot 2000 + k, segment from k to k + 1
// 1000 + k, touch layer 9999.
//
// Owned by its screen's view; main thread. reloadGraph runs its work later on the main queue.

#include "screens/PDQBLineGraphAnimator.h"
#include "screens/QBTouchPointView.h"
#include "screens/ZRCCircle.h"

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIView.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class PDQBLineGraphView;

// The graph's data source and delegate. The graph passes itself first; line numbers are
// unsigned, point indices signed. Every operation is optional: the defaults answer "not
// implemented" (no value, or false for the two touch reports), and the graph then behaves as
// documented for a delegate without it. A screen answers at least the line and point counts,
// the values and the limits.
class PDQBLineGraphDelegate {
public:
    virtual ~PDQBLineGraphDelegate() = default;

    // Without it the graph has no lines.
    virtual std::optional<uint64_t> numberOfLinesInLineGraph(PDQBLineGraphView* graph);
    // Without it, or below 2 for any line, the reload stops before drawing.
    virtual std::optional<int64_t> numberOfPointsInLineGraph(PDQBLineGraphView* graph, uint64_t lineNum);
    // Without it the reload stops before the first dot.
    virtual std::optional<double> lineGraphLineNumValueForPointAtIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                        int64_t index);
    // A fixed limit of the line's scale; -999 (or no answer) asks for the automatic one.
    virtual std::optional<double> maxValueForlineGraph(PDQBLineGraphView* graph, uint64_t lineNum);
    virtual std::optional<double> minValueForlineGraph(PDQBLineGraphView* graph, uint64_t lineNum);

    // Before the points are counted, and after a complete reload.
    virtual void lineGraphDidBeginLoading(PDQBLineGraphView* graph);
    virtual void lineGraphDidFinishLoading(PDQBLineGraphView* graph);
    // A touch chose the point; return true when handled (the graph then records the index).
    virtual bool lineGraphDidTouchGraphWithClosestIndex(PDQBLineGraphView* graph, int64_t index);
    // The finger lifted; the index last recorded. Return true when handled.
    virtual bool lineGraphDidReleaseTouchFromGraphWithClosestIndex(PDQBLineGraphView* graph, double index);

    // Spacing of the x labels; without it the graph draws no axis labels at all.
    virtual std::optional<int64_t> numberOfGapsBetweenLabelsOnLineGraph(PDQBLineGraphView* graph);
    // Asked with line 0 only; no answer draws an empty label.
    virtual std::optional<QString> lineGraphLineNumLabelOnXAxisForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                         int64_t index);
    // Put before the value in the line's pop-up; no answer means none.
    virtual std::optional<QString> prefixForPopupLabelOnLineGraph(PDQBLineGraphView* graph, uint64_t lineNum);
    // Colour of the point's dots (default colorPoint).
    virtual std::optional<QColor> lineGraphLineNumPointColorForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                      int64_t index);
    // Colour and stroke alpha of the segment starting at the index (defaults colorLine, alphaLine).
    virtual std::optional<QColor> lineGraphLineNumLineColorForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                     int64_t index);
    virtual std::optional<double> lineGraphLineNumLineAlphaForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                     int64_t index);
    // false hides the point's dots and both segments touching it (default: shown).
    virtual std::optional<bool> lineGraphLineNumIfShowForIndex(PDQBLineGraphView* graph, uint64_t lineNum,
                                                                int64_t index);
};

class PDQBLineGraphView : public platform::UIView, public platform::UIScrollViewDelegate {
    Q_OBJECT

public:
    // The automatic limits are asked for with this value.
    static constexpr double kAutomaticLimit = -999;
    // Points of a scrolling plot are this far apart.
    static constexpr double kScrollPointSpacing = 40;

    explicit PDQBLineGraphView(const QRectF& frame = QRectF());
    ~PDQBLineGraphView() override;

    // ---- data ----------------------------------------------------------------------------
    std::shared_ptr<PDQBLineGraphDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<PDQBLineGraphDelegate>& delegate) { m_delegate = delegate; }

    // On the main queue: removes every subview of the touch layer and of the graph, reloads
    // and asks for a layout pass (which reloads once more). Call it whenever the data changed.
    void reloadGraph();
    // The whole reload from the delegate.
    void reloadAllData();
    // Every layout pass rebuilds the graph; a scrolling plot then scrolls to its newest point.
    void layoutSubviews() override;

    // The scale limits of a line (32-bit values).
    double maxValueForLine(uint64_t lineNum);
    double minValueForLine(uint64_t lineNum);
    // The index shift of the first x label.
    int64_t offsetForXAxisWithNumberOfGaps(int64_t numberOfGaps) const;

    // Statistics over a line's drawn values; none for a line that does not exist.
    std::optional<double> calculatePointValueAverageForLine(uint64_t lineNum) const;
    std::optional<double> calculatePointValueSumForLine(uint64_t lineNum) const;
    std::optional<double> calculatePointValueMedianForLine(uint64_t lineNum) const;
    std::optional<double> calculatePointValueModeForLine(uint64_t lineNum) const;
    std::optional<double> calculateLineGraphStandardDeviationForLine(uint64_t lineNum) const;
    // Also none when the line has no values.
    std::optional<double> calculateMinimumPointValueForLine(uint64_t lineNum) const;
    std::optional<double> calculateMaximumPointValueForLine(uint64_t lineNum) const;

    // What the last reload drew for a line; none for a line that does not exist.
    std::optional<QStringList> graphValuesForXAxisForLine(uint64_t lineNum) const;
    std::optional<QList<float>> graphValuesForDataPointsForLine(uint64_t lineNum) const;
    std::optional<QList<platform::UILabel*>> graphLabelsForXAxisForLine(uint64_t lineNum) const;

    // The scroll decision of the last reload (the next reload decides again).
    bool isGriphScrolle() const { return mIsScroll; }
    void setIsGriphScrolle(bool scroll) { mIsScroll = scroll; }
    void stopAxisScroll() {}
    void printDeprecationWarningForOldMethodAndReplacementMethod(const QString&, const QString&) {}

    // ---- touch read-out ------------------------------------------------------------------
    // From the touch layer: each line's point nearest to the finger in x lights up, shows its
    // pop-up and is reported; lifting the finger reports again and fades the pop-ups.
    void touchesBegan(const platform::UITouch& touch) override;
    void touchesEnded(const platform::UITouch& touch) override;
    // The line's ring dot nearest in x to the point (touch-layer coordinates) within reach, or
    // none; darkens all of the line's ring dots on the way.
    ZRCCircle* closestDotOnLineFromPoint(uint64_t lineNum, const QPointF& point);
    // Places and shows the line's pop-up at the line's entry of closestDotArray.
    void setUpPopUpLabelAbovePointOnLine(ZRCCircle* dot, uint64_t lineNum);
    // For a pan recogniser on the graph: drags the marker with the same read-out.
    void handlePan(platform::UIPanGestureRecognizer* recognizer);
    bool gestureRecognizerShouldBegin(platform::UIGestureRecognizer* recognizer) override;

    // ---- appearance ----------------------------------------------------------------------
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont& font) { m_labelFont = font; }
    int64_t animationGraphEntranceSpeed() const { return m_animationGraphEntranceSpeed; }
    void setAnimationGraphEntranceSpeed(int64_t speed) { m_animationGraphEntranceSpeed = speed; }
    bool enableTouchReport() const { return m_enableTouchReport; }
    void setEnableTouchReport(bool on) { m_enableTouchReport = on; }
    bool enablePopUpReport() const { return m_enablePopUpReport; }
    void setEnablePopUpReport(bool on) { m_enablePopUpReport = on; }
    bool enableBezierCurve() const { return m_enableBezierCurve; }
    void setEnableBezierCurve(bool on) { m_enableBezierCurve = on; }
    QColor colorTop() const { return m_colorTop; }
    void setColorTop(const QColor& color) { m_colorTop = color; }
    double alphaTop() const { return m_alphaTop; }
    void setAlphaTop(double alpha) { m_alphaTop = alpha; }
    QColor colorBottom() const { return m_colorBottom; }
    void setColorBottom(const QColor& color) { m_colorBottom = color; }
    double alphaBottom() const { return m_alphaBottom; }
    void setAlphaBottom(double alpha) { m_alphaBottom = alpha; }
    QColor colorLine() const { return m_colorLine; }
    void setColorLine(const QColor& color) { m_colorLine = color; }
    double alphaLine() const { return m_alphaLine; }
    void setAlphaLine(double alpha) { m_alphaLine = alpha; }
    double widthLine() const { return m_widthLine; }
    void setWidthLine(double width) { m_widthLine = width; }
    double sizePoint() const { return m_sizePoint; }
    void setSizePoint(double size) { m_sizePoint = size; }
    double sizePointBig() const { return m_sizePointBig; }
    void setSizePointBig(double size) { m_sizePointBig = size; }
    QColor colorPoint() const { return m_colorPoint; }
    void setColorPoint(const QColor& color) { m_colorPoint = color; }
    QColor colorXaxisLabel() const { return m_colorXaxisLabel; }
    void setColorXaxisLabel(const QColor& color) { m_colorXaxisLabel = color; }
    QColor colorBackground() const { return m_colorBackground; }
    void setColorBackground(const QColor& color) { m_colorBackground = color; }
    platform::UIView* verticalLine() const { return m_verticalLine.data(); }
    void setVerticalLine(platform::UIView* line) { m_verticalLine = line; }
    std::shared_ptr<PDQBLineGraphAnimator> animationDelegate() const { return m_animationDelegate; }
    void setAnimationDelegate(const std::shared_ptr<PDQBLineGraphAnimator>& animator) { m_animationDelegate = animator; }

    // ---- what the last reload made (per line, indexed by line number) ---------------------
    uint64_t numberOfLines() const { return m_numberOfLines; }
    QList<int64_t> numberOfPointsArray() const { return m_numberOfPointsArray; }
    QList<QList<float>> dataPointsArrayGroup() const { return m_dataPointsArrayGroup; }
    QList<QStringList> xAxisValuesArray() const { return m_xAxisValuesArray; }
    QList<QList<QPointer<platform::UILabel>>> xAxisLabelsArray() const { return m_xAxisLabelsArray; }
    QList<float> yAxisStartValueArray() const { return m_yAxisStartValueArray; }
    QList<float> yAxisStepValueArray() const { return m_yAxisStepValueArray; }
    QList<QPointer<ZRCCircle>> closestDotArray() const { return m_closestDotArray; }
    QList<float> xCenterLabelArray() const { return m_xCenterLabelArray; }
    QList<float> yCenterLabelArray() const { return m_yCenterLabelArray; }
    QList<QPointer<platform::UILabel>> popUpLabelArray() const { return m_popUpLabelArray; }
    QList<QPointer<platform::UIView>> popUpViewArray() const { return m_popUpViewArray; }
    QList<QPointer<platform::UIView>> graphContentViewArray() const { return m_graphContentViewArray; }
    int64_t closestIndex() const { return m_closestIndex; }
    QRectF graphRect() const { return mGraphRect; }
    platform::UIScrollView* scrollView() const { return m_scrollView.data(); }
    QBTouchPointView* graphTouchView() const { return m_graphTouchView.data(); }
    // Present as properties; nothing creates them.
    platform::UIView* panView() const { return m_panView.data(); }
    void setPanView(platform::UIView* view) { m_panView = view; }
    std::shared_ptr<platform::UIPanGestureRecognizer> panGesture() const { return m_panGesture; }
    void setPanGesture(const std::shared_ptr<platform::UIPanGestureRecognizer>& pan) { m_panGesture = pan; }
    platform::UIView* tapView() const { return m_tapView.data(); }
    void setTapView(platform::UIView* view) { m_tapView = view; }

private:
    void commonInit();
    // The reload's steps; false when the values ran out.
    bool drawGraph();
    void drawScrollGraph();
    void drawCoordinateAxis();
    bool drawDots();
    void drawLines();
    void drawXAxis();
    void drawYAxis();
    void drawGestureView() {}
    void drawTouchReadOut();
    void scrollToNewestPoint();

    // The delegate's answers with the graph's defaults.
    std::optional<double> valueForPoint(uint64_t lineNum, int64_t index);
    QColor pointColor(uint64_t lineNum, int64_t index);
    bool isPointShown(uint64_t lineNum, int64_t index);
    QString popUpPrefix(uint64_t lineNum);
    // The point count every line is drawn with (line 0's).
    int64_t pointCount() const;
    double touchLayerWidth() const;
    double touchLayerHeight() const;
    // The ring dot of a point in a line's content layer, or none.
    ZRCCircle* ringDot(uint64_t lineNum, int64_t index) const;
    void removeDotsAndSegments();

    std::weak_ptr<PDQBLineGraphDelegate> m_delegate;

    QFont m_labelFont;
    int64_t m_animationGraphEntranceSpeed = 5;
    bool m_enableTouchReport = false;
    bool m_enablePopUpReport = false;
    bool m_enableBezierCurve = false;
    QColor m_colorTop;
    double m_alphaTop = 1.0;
    QColor m_colorBottom;
    double m_alphaBottom = 1.0;
    QColor m_colorLine;
    double m_alphaLine = 1.0;
    double m_widthLine = 1.0;
    double m_sizePoint = 7.0;
    double m_sizePointBig = 15.0;
    QColor m_colorPoint;
    QColor m_colorXaxisLabel;
    QColor m_colorBackground;
    QPointer<platform::UIView> m_verticalLine;
    std::shared_ptr<PDQBLineGraphAnimator> m_animationDelegate;

    uint64_t m_numberOfLines = 0;
    QList<int64_t> m_numberOfPointsArray;
    QList<QList<float>> m_dataPointsArrayGroup;
    QList<QStringList> m_xAxisValuesArray;
    QList<QList<QPointer<platform::UILabel>>> m_xAxisLabelsArray;
    QList<float> m_yAxisStartValueArray;
    QList<float> m_yAxisStepValueArray;
    QList<QPointer<ZRCCircle>> m_closestDotArray;
    QList<float> m_xCenterLabelArray;
    QList<float> m_yCenterLabelArray;
    QList<QPointer<platform::UILabel>> m_popUpLabelArray;
    QList<QPointer<platform::UIView>> m_popUpViewArray;
    QList<QPointer<platform::UIView>> m_graphContentViewArray;
    // Value units per point of each line's scale, for the reload in progress.
    QList<double> m_scales;

    int64_t m_closestIndex = 0;
    bool mIsScroll = false;
    QRectF mGraphRect;
    QPointer<platform::UIScrollView> m_scrollView;
    QPointer<QBTouchPointView> m_graphTouchView;
    QPointer<platform::UIView> m_panView;
    std::shared_ptr<platform::UIPanGestureRecognizer> m_panGesture;
    QPointer<platform::UIView> m_tapView;

    // A reload adds views to the graph itself, which asks the toolkit for another layout
    // pass; that pass must not rebuild again (it would never end). Set by a reload until the
    // main queue's next turn; a layout pass meanwhile rebuilds only when the size changed or
    // reloadGraph asked for it.
    bool m_relayoutFromOwnReload = false;
    uint64_t m_reloadGeneration = 0;
    bool m_reloadRequested = false;
    QSizeF m_drawnSize;
};
