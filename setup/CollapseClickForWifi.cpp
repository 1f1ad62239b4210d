/*
 * Implements the Wi-Fi accordion on CollapseClickBase, which stacks, opens and closes the rows.
 * This class builds the rows from its delegate, handles header taps and keeps the content size
 * fitted. reloadCollapseClickForWifi clears the rows, asks the delegate per index for title,
 * content controller, security, signal and colours, then lets the base finish the layout. A header
 * tap closes every open row before opening the tapped one and then reports the new state. The base
 * reports row moves through rowsMoved, which refits the content size.
 */
#include "setup/CollapseClickForWifi.h"


using namespace platform;

QColor CollapseClickForWifiDelegate::colorForCollapseClickForWifiTitleViewAtIndex(int32_t)
{
    return QColor();
}
QColor CollapseClickForWifiDelegate::colorForTitleLabelAtIndex(int32_t)
{
    return QColor();
}
QColor CollapseClickForWifiDelegate::colorForTitleArrowAtIndex(int32_t)
{
    return QColor();
}
void CollapseClickForWifiDelegate::didClickCollapseClickForWifiCellAtIndex(int32_t, bool) {}
void CollapseClickForWifiDelegate::collapseClickForWifiBeginDragging(CollapseClickForWifi*) {}

CollapseClickForWifi::CollapseClickForWifi(const QRectF& frame) : CollapseClickBase(frame)
{
    // Registers the accordion with the base as its own delegate, so scroll callbacks such as
    // dragging reach it.
    setDelegate(this);
    // No Wi-Fi delegate can be set yet, so this rebuild makes no rows.
    // setCollapseClickForWifiDelegate does not rebuild, so a reload is needed after it.
    reloadCollapseClickForWifi();
}

QList<CollapseClickForWifiCell*> CollapseClickForWifi::dataArray() const
{
    QList<CollapseClickForWifiCell*> rows;
    // Rows added in reloadCollapseClickForWifi are all made by
    // newCollapseClickForWifiCellWithTitle, which is what this downcast relies on.
    for (const auto& row : m_dataArray)
        rows << static_cast<CollapseClickForWifiCell*>(row.data());
    return rows;
}

void CollapseClickForWifi::reloadCollapseClickForWifi()
{
    removeAllRows();
    const double width = frameWidth();
    // Delegate calls may destroy the accordion. The guard ends the loop and skips finishing once
    // it is gone. The delegate and the row count are read again on each pass, so a delegate
    // removed mid-rebuild also stops it.
    QPointer<CollapseClickForWifi> self(this);
    for (int32_t i = 0; self && collapseClickForWifiDelegate() && i < collapseClickForWifiDelegate()->numberOfCellsForCollapseClickForWifi(); ++i) {
        CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate();
        auto* row = CollapseClickForWifiCell::newCollapseClickForWifiCellWithTitle(
            d->titleForCollapseClickForWifiAtIndex(i), i, d->viewCtrlForCollapseClickForWifiContentViewAtIndex(i));
        row->setIsSecurity(d->isSecurityForCollapseClickForWifiAtIndex(i));
        row->setSignalQuality(d->signalQualityForCollapseClickForWifiAtIndex(i));
        const QColor background = d->colorForCollapseClickForWifiTitleViewAtIndex(i);
        const QColor text = d->colorForTitleLabelAtIndex(i);
        const QColor arrow = d->colorForTitleArrowAtIndex(i);
        // Every header button's action leads back to didSelectCollapseClickForWifiButton for its
        // row.
        addRow(row, i, width, background, text, arrow, [this](UIButton* button) { didSelectCollapseClickForWifiButton(button); });
    }
    if (!self)
        return;
    finishRebuild(width);
}

void CollapseClickForWifi::repositionCollapseClickForWifiCellsBelowIndex(int32_t index, double offset)
{
    shiftRowsAfter(index, offset);
    CollapseClickCellBase* last = m_dataArray.isEmpty() ? nullptr : m_dataArray.last().data();
    // The content ends one point below the last row, the same gap the rows keep, and is 0 high
    // with no rows. Example: a last row at y 153 that is 50 high gives a height of 204.
    const double bottom = last ? last->frameY() + last->frameHeight() + 1 : 0;
    setContentSize(QSizeF(frameWidth(), bottom));
}

void CollapseClickForWifi::rowsMoved(int32_t index, double offset)
{
    repositionCollapseClickForWifiCellsBelowIndex(index, offset);
}

void CollapseClickForWifi::openCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    setRowOpen(index, true, animated);
}

void CollapseClickForWifi::closeCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    setRowOpen(index, false, animated);
}

void CollapseClickForWifi::openCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = indexIn(element))
            openCollapseClickForWifiCellAtIndex(*i, animated);
}

void CollapseClickForWifi::closeCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = indexIn(element))
            closeCollapseClickForWifiCellAtIndex(*i, animated);
}

void CollapseClickForWifi::closeALLCollapseClickForWifiCellWithAnimated(bool animated)
{
    // Only rows flagged open are closed, so closed rows get no close call.
    for (int32_t i = 0; i < m_isClickedArray.size(); ++i)
        if (m_isClickedArray[i])
            closeCollapseClickForWifiCellAtIndex(i, animated);
}

void CollapseClickForWifi::changeCellatIndex(int32_t index, const QString& title)
{
    if (title.isNull() || !validIndex(index))
        return;
    m_dataArray[index]->TitleLabel()->setText(title);
}

CollapseClickForWifiCell* CollapseClickForWifi::CollapseClickForWifiCellForIndex(int32_t index) const
{
    return static_cast<CollapseClickForWifiCell*>(rowAt(index));
}

void CollapseClickForWifi::scrollToCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    scrollToRow(index, animated);
}

void CollapseClickForWifi::didSelectCollapseClickForWifiButton(UIButton* titleButton)
{
    // The tag is the row index set when the row was built. A tag outside the current rows fails
    // validIndex and the tap is ignored.
    const auto index = int32_t(titleButton->tag());
    if (!validIndex(index))
        return;
    bool nowOpen = false;
    // Example: with row 2 open, tapping row 2 closes it and reports false; tapping row 4 instead
    // closes row 2, opens row 4 and reports true.
    if (m_isClickedArray[index]) {
        closeCollapseClickForWifiCellAtIndex(index, true);
    } else {
        closeALLCollapseClickForWifiCellWithAnimated(true);
        openCollapseClickForWifiCellAtIndex(index, true);
        nowOpen = true;
    }
    // The delegate is told only after the rows have changed, so it sees the new open state.
    if (CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate())
        d->didClickCollapseClickForWifiCellAtIndex(index, nowOpen);
}

void CollapseClickForWifi::scrollViewWillBeginDragging(UIScrollView*)
{
    // Forwards the scroll view's drag start to the Wi-Fi delegate, if one is set.
    if (CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate())
        d->collapseClickForWifiBeginDragging(this);
}
