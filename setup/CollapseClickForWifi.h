#pragma once
// CollapseClickForWifi: the accordion in which the Wi-Fi provisioning screen lists the networks
// a device sees. A vertical scroll view of rows stacked one point apart; each row is a 50-point
// header over a content area holding the view of a content controller that the delegate makes
// (the password panel). Tapping a closed header closes every open row and opens it, so at
// most one row is open when rows are opened by taps; rows open and close in 0.25 s and the rows
// below slide. Everything shown comes from the delegate, asked again on every rebuild.
//
// Main thread; owned by its superview; the delegate is not owned. The accordion is its own
// scroll-view delegate.

#include "setup/CollapseClickForWifiCell.h"

#include "controls/CollapseClick.h"

#include "platform/ui/UIScrollView.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

#include <memory>

class CollapseClickForWifi;

class CollapseClickForWifiDelegate {
public:
    virtual ~CollapseClickForWifiDelegate() = default;
    virtual int32_t numberOfCellsForCollapseClickForWifi() = 0;
    virtual QString titleForCollapseClickForWifiAtIndex(int32_t index) = 0;
    // A new content controller for the row; its view's height is how far the row opens.
    virtual std::shared_ptr<platform::UIViewController> viewCtrlForCollapseClickForWifiContentViewAtIndex(int32_t index) = 0;
    virtual bool isSecurityForCollapseClickForWifiAtIndex(int32_t index) = 0;
    virtual int32_t signalQualityForCollapseClickForWifiAtIndex(int32_t index) = 0;
    // Optional colours: an invalid colour (the default) means the delegate does not answer and
    // the accordion's default is used.
    virtual QColor colorForCollapseClickForWifiTitleViewAtIndex(int32_t index);
    virtual QColor colorForTitleLabelAtIndex(int32_t index);
    virtual QColor colorForTitleArrowAtIndex(int32_t index);
    // Optional: after a header tap, with the row's new state.
    virtual void didClickCollapseClickForWifiCellAtIndex(int32_t index, bool isNowOpen);
    // Optional: the user starts dragging the accordion.
    virtual void collapseClickForWifiBeginDragging(CollapseClickForWifi* collapseClick);
};

// Stacking, opening and closing rows (0.25 s) and the delegate's holding are CollapseClickBase's.
class CollapseClickForWifi : public CollapseClickBase, public platform::UIScrollViewDelegate {
    Q_OBJECT

public:
    // Built empty (a rebuild without a delegate makes no rows).
    explicit CollapseClickForWifi(const QRectF& frame = QRectF());

    CollapseClickForWifiDelegate* collapseClickForWifiDelegate() const { return m_delegate.get(); }
    // Sets the delegate; does not rebuild.
    void setCollapseClickForWifiDelegate(CollapseClickForWifiDelegate* delegate) { m_delegate.set(delegate); }

    // Rebuilds every row from the delegate: all closed, scrolled to the top. The old rows go
    // with their content controllers.
    void reloadCollapseClickForWifi();

    // Open or close one row; nothing for a row already so or an index outside the rows.
    void openCollapseClickForWifiCellAtIndex(int32_t index, bool animated);
    void closeCollapseClickForWifiCellAtIndex(int32_t index, bool animated);
    // Each number of the array in order; elements that are not numbers are skipped.
    void openCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated);
    void closeCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated);
    void closeALLCollapseClickForWifiCellWithAnimated(bool animated);

    // The row's title label takes the text; nothing for a null text or an index outside
    // 0 .. rows - 1.
    void changeCellatIndex(int32_t index, const QString& title);
    // The row at a valid index, else null.
    CollapseClickForWifiCell* CollapseClickForWifiCellForIndex(int32_t index) const;
    // Content offset = the row's origin.
    void scrollToCollapseClickForWifiCellAtIndex(int32_t index, bool animated);

    // Moves every row after `index` by `offset` (up when negative), then fits the content
    // size to the last row.
    void repositionCollapseClickForWifiCellsBelowIndex(int32_t index, double offset);
    // The header buttons' action: the button's tag is the row.
    void didSelectCollapseClickForWifiButton(platform::UIButton* titleButton);

    void scrollViewWillBeginDragging(platform::UIScrollView* scrollView) override;

    QList<CollapseClickForWifiCell*> dataArray() const;

protected:
    // repositionCollapseClickForWifiCellsBelowIndex.
    void rowsMoved(int32_t index, double offset) override;

private:
    DelegateRef<CollapseClickForWifiDelegate> m_delegate;
};
