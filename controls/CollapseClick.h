#pragma once
// CollapseClick: a vertical scroll view of sections stacked one point apart, each a 50-point
// header over a content view that shows while the section is open. A header tap opens or
// closes its section in 0.25 s and the sections below slide to make room. Everything shown
// comes from a CollapseClickDelegate. The drawer list's body. Main thread; owned by its
// superview; the delegate is not owned.

#include "controls/CollapseClickCell.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

class CollapseClick;

class CollapseClickDelegate {
public:
    virtual ~CollapseClickDelegate() = default;
    virtual int32_t numberOfCellsForCollapseClick() = 0;
    virtual QString titleForCollapseClickAtIndex(int32_t index) = 0;
    // The section's content, handed to the list; its frame height is how far the section opens.
    virtual platform::UIView* viewForCollapseClickContentViewAtIndex(int32_t index) = 0;
    virtual platform::UIImage imageForCollapseClickAtIndex(int32_t index) = 0;
    virtual int64_t sonNodesNumberCollapseClickAtIndex(int32_t index) = 0;
    // Optional colours: an invalid colour (the default) means the delegate does not answer
    // and the list's default is used.
    virtual QColor colorForCollapseClickTitleViewAtIndex(int32_t index);
    virtual QColor colorForTitleLabelAtIndex(int32_t index);
    virtual QColor colorForTitleArrowAtIndex(int32_t index);
    // Optional: told after a header tap, with the section's new state.
    virtual void didClickCollapseClickCellAtIndex(int32_t index, bool isNowOpen);
};

class CollapseClick : public platform::UIScrollView {
    Q_OBJECT

public:
    explicit CollapseClick(const QRectF& frame = QRectF());

    CollapseClickDelegate* collapseClickDelegate() const;
    void setCollapseClickDelegate(CollapseClickDelegate* delegate);

    // Rebuilds every section from the delegate, all closed, at the list's current width.
    void reloadCollapseClick();
    // Indices outside the sections are ignored.
    void openCollapseClickCellAtIndex(int32_t index, bool animated);
    void closeCollapseClickCellAtIndex(int32_t index, bool animated);
    // Elements that are not numbers are skipped.
    void openCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated);
    void closeCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated);
    CollapseClickCell* collapseClickCellForIndex(int32_t index) const;
    platform::UIView* contentViewForCellAtIndex(int32_t index) const;
    void scrollToCollapseClickCellAtIndex(int32_t index, bool animated);
    // The header buttons' action.
    void didSelectCollapseClickButton(platform::UIButton* titleButton);

    QList<bool> isClickedArray() const { return m_isClickedArray; }
    QList<CollapseClickCell*> dataArray() const;

    static constexpr double kAnimationDuration = 0.25;

private:
    // Moves the sections after `index` by `dy` and fits the content size to the last one.
    void shiftSectionsAfter(int32_t index, double dy);
    void updateContentSize();
    bool validIndex(int32_t index) const;

    CollapseClickDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    QList<bool> m_isClickedArray;
    QList<QPointer<CollapseClickCell>> m_dataArray;
    double m_width = 0;
};
