#pragma once
// The views on which no drawer gesture starts, whatever the container's gesture masks say:
// controls that take horizontal drags themselves. The drawer container's touch filter asks
// with the deepest view a touch landed on; only that view counts, not its superviews or
// subviews. Main thread; the list lives for the process.
//
// Built in: a table cell's content view itself (the cell's empty area, not what lies on it:
// a label takes no touches, so a touch on a row's name lands on the content view, but it is
// on the name), sliders, the circular slider, and the overlays of the pop menu and the pop
// list menu. A kind of view joins with addBlockingViewClass<T>() (T and its subclasses), or
// with any test through addBlockingViewTest(); one particular view with
// setBlocksDrawerGestures().

#include "platform/ui/UIView.h"

#include <functional>

// Process-wide: true while the main screen's share sheet is up. The main screen sets it; the
// drawer container refuses every gesture meanwhile. Main thread.
extern bool isShareViewShowing;

class MMDrawerGestureFilter {
public:
    using ViewTest = std::function<bool(const platform::UIView* view)>;

    // Whether a touch that landed on the view, at `point` in the view's coordinates, may not
    // start a drawer gesture.
    static bool blocksDrawerGestures(const platform::UIView* view, const QPointF& point);

    static void addBlockingViewTest(ViewTest test);
    template <class T>
    static void addBlockingViewClass()
    {
        addBlockingViewTest([](const platform::UIView* view) { return dynamic_cast<const T*>(view) != nullptr; });
    }
    // Marks one view (it keeps the mark for its life).
    static void setBlocksDrawerGestures(platform::UIView* view, bool blocks);
};
