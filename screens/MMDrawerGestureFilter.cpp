#include "screens/MMDrawerGestureFilter.h"

#include "controls/EFCircularSlider.h"
#include "controls/PopListMenu.h"
#include "controls/PopMenu.h"

#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UITableViewCell.h"

#include <vector>

using namespace platform;

bool isShareViewShowing = false;

namespace {

constexpr const char* kBlocksProperty = "qbBlocksDrawerGestures";

// Whether the view shows anything: a cell keeps its built-in labels, empty, across its width.
bool showsSomething(const UIView* view)
{
    if (view->isHidden() || view->alpha() < 0.01)
        return false;
    if (const auto* label = qobject_cast<const UILabel*>(view))
        return !label->text().isEmpty();
    if (const auto* image = qobject_cast<const UIImageView*>(view))
        return !image->image().isNull();
    return true;
}

// A cell's content view where nothing shown lies on it. The hit test passes over views that
// take no touches (labels, images), so the point decides whether the touch is on them.
bool isBareCellContentView(const UIView* view, const QPointF& point)
{
    const auto* cell = qobject_cast<const UITableViewCell*>(view->superview());
    if (!cell || cell->contentView() != view)
        return false;
    for (const UIView* subview : view->subviews())
        if (subview->frame().contains(point) && showsSomething(subview))
            return false;
    return true;
}

std::vector<MMDrawerGestureFilter::ViewTest>& tests()
{
    static std::vector<MMDrawerGestureFilter::ViewTest> list{
        [](const UIView* view) { return qobject_cast<const UISlider*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const EFCircularSlider*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const PopMenuOverlay*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const PopListMenuOverlay*>(view) != nullptr; },
    };
    return list;
}

} // namespace

bool MMDrawerGestureFilter::blocksDrawerGestures(const UIView* view, const QPointF& point)
{
    if (!view)
        return false;
    if (view->property(kBlocksProperty).toBool())
        return true;
    if (isBareCellContentView(view, point))
        return true;
    for (const auto& test : tests())
        if (test(view))
            return true;
    return false;
}

void MMDrawerGestureFilter::addBlockingViewTest(ViewTest test)
{
    if (test)
        tests().push_back(std::move(test));
}

void MMDrawerGestureFilter::setBlocksDrawerGestures(UIView* view, bool blocks)
{
    if (view)
        view->setProperty(kBlocksProperty, blocks);
}
