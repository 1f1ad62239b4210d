#pragma once
// A table-driven data source for the line graph and a window that hosts one graph on the
// virtual clock, shared by the graph and read-out suites.

#include "screens/PDQBLineGraphView.h"
#include "screens/PDQBLineSegmentView.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIWindow.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <cmath>
#include <memory>
#include <optional>

namespace graphtest {

// Answers from tables; each optional operation can be switched off to act as "not
// implemented".
struct TableSource : PDQBLineGraphDelegate {
    QList<QList<double>> values;   // per line
    QList<double> maxima;          // per line; missing entries: automatic
    QList<double> minima;          // per line; missing entries: automatic
    QHash<QPair<int, int64_t>, bool> shown; // (line, point) -> shown; missing: shown
    QList<QString> prefixes;
    std::optional<int64_t> gaps;
    bool answersValues = true;
    bool answersPointCounts = true;
    bool answersTouch = true;

    int began = 0;
    int finished = 0;
    QList<int64_t> touched;
    QList<double> released;

    std::optional<uint64_t> numberOfLinesInLineGraph(PDQBLineGraphView*) override { return uint64_t(values.size()); }
    std::optional<int64_t> numberOfPointsInLineGraph(PDQBLineGraphView*, uint64_t line) override
    {
        if (!answersPointCounts)
            return std::nullopt;
        return int64_t(values.value(qsizetype(line)).size());
    }
    std::optional<double> lineGraphLineNumValueForPointAtIndex(PDQBLineGraphView*, uint64_t line, int64_t index) override
    {
        if (!answersValues)
            return std::nullopt;
        return values.value(qsizetype(line)).value(qsizetype(index));
    }
    std::optional<double> maxValueForlineGraph(PDQBLineGraphView*, uint64_t line) override
    {
        return maxima.value(qsizetype(line), PDQBLineGraphView::kAutomaticLimit);
    }
    std::optional<double> minValueForlineGraph(PDQBLineGraphView*, uint64_t line) override
    {
        return minima.value(qsizetype(line), PDQBLineGraphView::kAutomaticLimit);
    }
    void lineGraphDidBeginLoading(PDQBLineGraphView*) override { ++began; }
    void lineGraphDidFinishLoading(PDQBLineGraphView*) override { ++finished; }
    bool lineGraphDidTouchGraphWithClosestIndex(PDQBLineGraphView*, int64_t index) override
    {
        if (!answersTouch)
            return false;
        touched.append(index);
        return true;
    }
    bool lineGraphDidReleaseTouchFromGraphWithClosestIndex(PDQBLineGraphView*, double index) override
    {
        if (!answersTouch)
            return false;
        released.append(index);
        return true;
    }
    std::optional<int64_t> numberOfGapsBetweenLabelsOnLineGraph(PDQBLineGraphView*) override { return gaps; }
    std::optional<QString> lineGraphLineNumLabelOnXAxisForIndex(PDQBLineGraphView*, uint64_t, int64_t index) override
    {
        return QStringLiteral("L%1").arg(index);
    }
    std::optional<QString> prefixForPopupLabelOnLineGraph(PDQBLineGraphView*, uint64_t line) override
    {
        if (line >= uint64_t(prefixes.size()))
            return std::nullopt;
        return prefixes[qsizetype(line)];
    }
    std::optional<bool> lineGraphLineNumIfShowForIndex(PDQBLineGraphView*, uint64_t line, int64_t index) override
    {
        const QPair<int, int64_t> key(int(line), index);
        if (!shown.contains(key))
            return std::nullopt;
        return shown.value(key);
    }
};

// One graph in a window, on the virtual clock.
class GraphHost {
public:
    explicit GraphHost(const QRectF& frame = QRectF(0, 100, 375, 260), platform::UIView* parent = nullptr)
    {
        window.makeKeyAndVisible();
        graph = new PDQBLineGraphView(frame);
        (parent ? parent : static_cast<platform::UIView*>(&window))->addSubview(graph);
        graph->setDelegate(source);
        qbtest::settle(); // the first layout pass, with no data yet
        source->began = 0;
    }

    // A reload as a screen asks for it, with the entrance animation run to its end.
    void load()
    {
        graph->reloadGraph();
        qbtest::UiDriver::finishAnimations();
    }

    platform::UIView* layer(int line) const { return graph->graphContentViewArray().value(line); }
    ZRCCircle* ring(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<ZRCCircle*>(layer(line)->viewWithTag(100 + k)) : nullptr;
    }
    ZRCCircle* dot(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<ZRCCircle*>(layer(line)->viewWithTag(2000 + k)) : nullptr;
    }
    PDQBLineSegmentView* segment(int line, int64_t k) const
    {
        return layer(line) ? qobject_cast<PDQBLineSegmentView*>(layer(line)->viewWithTag(1000 + k)) : nullptr;
    }
    // The texts of the six labels of a line's vertical axis (the last six of its label list).
    QStringList axisTexts(int line) const
    {
        const auto labels = graph->graphLabelsForXAxisForLine(uint64_t(line)).value_or(QList<platform::UILabel*>());
        QStringList texts;
        for (qsizetype i = std::max<qsizetype>(0, labels.size() - 6); i < labels.size(); ++i)
            texts << labels[i]->text();
        return texts;
    }
    int countDots() const
    {
        int count = 0;
        for (const auto& l : graph->graphContentViewArray())
            if (l)
                count += qbtest::UiDriver::findAll<ZRCCircle>(l.data()).size();
        return count;
    }

    platform::VirtualClock clock;
    platform::UIWindow window;
    PDQBLineGraphView* graph = nullptr;
    std::shared_ptr<TableSource> source = std::make_shared<TableSource>();
};

inline QStringList axis(int start, int step)
{
    QStringList texts;
    for (int i = 0; i <= 5; ++i)
        texts << QString::number(start + step * i);
    return texts;
}

inline bool finitePoint(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace graphtest
