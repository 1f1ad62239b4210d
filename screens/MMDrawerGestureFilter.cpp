#include "screens/MMDrawerGestureFilter.h"

#include "controls/EFCircularSlider.h"
#include "controls/PopListMenu.h"
#include "controls/PopMenu.h"

#include "platform/ui/UISlider.h"
#include "platform/ui/UITableViewCell.h"

#include <vector>

using namespace platform;

bool isShareViewShowing = false;

namespace {

constexpr const char* kBlocksProperty = "qbBlocksDrawerGestures";

bool isCellContentView(const UIView* view)
{
    const auto* cell = qobject_cast<const UITableViewCell*>(view->superview());
    return cell && cell->contentView() == view;
}

std::vector<MMDrawerGestureFilter::ViewTest>& tests()
{
    static std::vector<MMDrawerGestureFilter::ViewTest> list{
        isCellContentView,
        [](const UIView* view) { return qobject_cast<const UISlider*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const EFCircularSlider*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const PopMenuOverlay*>(view) != nullptr; },
        [](const UIView* view) { return qobject_cast<const PopListMenuOverlay*>(view) != nullptr; },
    };
    return list;
}

} // namespace

bool MMDrawerGestureFilter::blocksDrawerGestures(const UIView* view)
{
    if (!view)
        return false;
    if (view->property(kBlocksProperty).toBool())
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
