#pragma once
// CollapseClick: a vertical scroll view of sections stacked one point apart, each a 50-point
// header over a content view that shows while the section is open. A header tap opens or
// closes its section in 0.25 s and the sections below slide to make room. Everything shown
// comes from a CollapseClickDelegate. The drawer list's body. Main thread; owned by its
// superview; the delegate is not owned.
//
// CollapseClickBase is what every accordion of rows (the Wi-Fi accordion too) does alike:
// rows stacked one point apart, a row opening and closing in 0.25 s while the rows below
// slide, and the delegate held without being owned.

#include "controls/CollapseClickCell.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIScrollView.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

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

class CollapseClickBase : public platform::UIScrollView {
    Q_OBJECT

public:
    static constexpr double kAnimationDuration = 0.25;
    // Closed rows follow each other this far apart.
    static constexpr double kRowPitch = CollapseClickCellBase::kHeaderHeight + 1;

    QList<bool> isClickedArray() const { return m_isClickedArray; }
    // ContentView of the index-th row among the accordion's subviews (scroll indicators aside).
    platform::UIView* contentViewForCellAtIndex(int32_t index) const;

protected:
    explicit CollapseClickBase(const QRectF& frame);

    // A delegate that is also a QObject counts as gone once it is deleted.
    template <class Delegate>
    class DelegateRef {
    public:
        Delegate* get() const { return m_isObject && !m_guard ? nullptr : m_delegate; }
        void set(Delegate* delegate)
        {
            m_delegate = delegate;
            auto* object = dynamic_cast<QObject*>(delegate);
            m_isObject = object != nullptr;
            m_guard = object;
        }

    private:
        Delegate* m_delegate = nullptr;
        QPointer<QObject> m_guard;
        bool m_isObject = false;
    };

    // An array element as a row index; none for what is not a number.
    static std::optional<int32_t> indexIn(const QVariant& element);

    // A rebuild's first step: every row and every other subview goes.
    void removeAllRows();
    // Colours the row's header (an invalid colour: the default), places it closed as row
    // `index` of an accordion `width` wide, wires its header button to `onTap` and adds it.
    void addRow(CollapseClickCellBase* row, int32_t index, double width, const QColor& background, const QColor& text,
                const QColor& arrow, std::function<void(platform::UIButton*)> onTap);
    // A rebuild's last step: the content fits the closed rows; scrolled to the top.
    void finishRebuild(double width);

    bool validIndex(int32_t index) const;
    // The row at an index inside the rows, else null.
    CollapseClickCellBase* rowAt(int32_t index) const;
    // Opens or closes the row (nothing when it already is so, or outside the rows): its height,
    // the arrow's turn, the flag, then rowsMoved for the rows below.
    void setRowOpen(int32_t index, bool open, bool animated);
    // The rows after `index` moved by `offset` (up when negative); the accordion fits its
    // content to them.
    virtual void rowsMoved(int32_t index, double offset) = 0;
    void shiftRowsAfter(int32_t index, double offset);
    void scrollToRow(int32_t index, bool animated);

    QList<bool> m_isClickedArray;
    QList<QPointer<CollapseClickCellBase>> m_dataArray;
};

class CollapseClick : public CollapseClickBase {
    Q_OBJECT

public:
    explicit CollapseClick(const QRectF& frame = QRectF());

    CollapseClickDelegate* collapseClickDelegate() const { return m_delegate.get(); }
    void setCollapseClickDelegate(CollapseClickDelegate* delegate) { m_delegate.set(delegate); }

    // Rebuilds every section from the delegate, all closed, at the list's current width.
    void reloadCollapseClick();
    // Indices outside the sections are ignored.
    void openCollapseClickCellAtIndex(int32_t index, bool animated);
    void closeCollapseClickCellAtIndex(int32_t index, bool animated);
    // Elements that are not numbers are skipped.
    void openCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated);
    void closeCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated);
    CollapseClickCell* collapseClickCellForIndex(int32_t index) const;
    void scrollToCollapseClickCellAtIndex(int32_t index, bool animated);
    // The header buttons' action.
    void didSelectCollapseClickButton(platform::UIButton* titleButton);

    QList<CollapseClickCell*> dataArray() const;

protected:
    // Moves the sections and fits the content size to the lowest one, at the width of the
    // last rebuild.
    void rowsMoved(int32_t index, double offset) override;

private:
    void updateContentSize();

    DelegateRef<CollapseClickDelegate> m_delegate;
    double m_width = 0;
};
