/*
 * Implements the accordion. In the base, m_dataArray holds guarded row pointers, which become null
 * if a row is deleted, and m_isClickedArray holds each row's open flag at the same index. addRow
 * appends to both, and setRowOpen changes a row's height, arrow and flag before calling the
 * virtual rowsMoved. CollapseClick rebuilds from its delegate with removeAllRows, one addRow per
 * section and finishRebuild. A header tap toggles the section and then tells the delegate.
 */
#include "controls/CollapseClick.h"

#include "platform/ui/UIColor.h"

using namespace platform;

QColor CollapseClickDelegate::colorForCollapseClickTitleViewAtIndex(int32_t)
{
    // An invalid colour makes addRow fall back to its own default.
    return QColor();
}
QColor CollapseClickDelegate::colorForTitleLabelAtIndex(int32_t)
{
    return QColor();
}
QColor CollapseClickDelegate::colorForTitleArrowAtIndex(int32_t)
{
    return QColor();
}
void CollapseClickDelegate::didClickCollapseClickCellAtIndex(int32_t, bool) {}

// ---- CollapseClickBase ----------------------------------------------------------------------

CollapseClickBase::CollapseClickBase(const QRectF& frame) : UIScrollView(frame) {}

std::optional<int32_t> CollapseClickBase::indexIn(const QVariant& element)
{
    // Only numeric and bool variants count, a string of digits included: true gives 1, and the
    // value is narrowed to int32_t.
    switch (element.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return int32_t(element.toLongLong());
    default:
        return std::nullopt;
    }
}

void CollapseClickBase::removeAllRows()
{
    // The flags are cleared first, then the rows, then any remaining subview, so the two lists
    // never disagree afterwards.
    m_isClickedArray.clear();
    for (const auto& row : m_dataArray)
        if (row)
            row->removeFromSuperview();
    m_dataArray.clear();
    for (UIView* child : subviews())
        child->removeFromSuperview();
}

void CollapseClickBase::addRow(CollapseClickCellBase* row, int32_t index, double width, const QColor& background,
                               const QColor& text, const QColor& arrow, std::function<void(UIButton*)> onTap)
{
    // Defaults: a header of 0.4 white, opaque; white text; a black arrow at 0.35 alpha.
    row->TitleView()->setBackgroundColor(background.isValid() ? background : UIColor::colorWithWhite(0.4, 1.0));
    row->TitleLabel()->setTextColor(text.isValid() ? text : UIColor::whiteColor());
    row->TitleArrow()->drawWithColor(arrow.isValid() ? arrow : UIColor::colorWithWhite(0.0, 0.35));

    UIView* content = row->ContentView();
    // The content sits just below the header, while the row's frame covers only the header, so the
    // row starts closed; row 3 is placed at y = 3 x kRowPitch.
    content->setFrame(QRectF(0, kRowPitch, width, content->frameHeight()));
    row->setFrame(QRectF(0, kRowPitch * index, width, CollapseClickCellBase::kHeaderHeight));
    // The guarded button makes a tap after the button's deletion do nothing.
    QPointer<UIButton> button = row->TitleButton();
    button->addTarget(
        [button, onTap = std::move(onTap)](UIControl*) {
            if (button)
                onTap(button);
        },
        UIControlEventTouchUpInside, this);
    addSubview(row);
    // Appended together so that index i means the same row in both lists.
    m_isClickedArray.append(false);
    m_dataArray.append(row);
}

void CollapseClickBase::finishRebuild(double width)
{
    // The height is one pitch per row, since every row starts closed.
    setContentSize(QSizeF(width, kRowPitch * m_dataArray.size()));
    setContentOffset(QPointF(0, 0));
}

bool CollapseClickBase::validIndex(int32_t index) const
{
    // Also false for a row whose pointer has gone null.
    return index >= 0 && index < m_dataArray.size() && m_dataArray[index];
}

CollapseClickCellBase* CollapseClickBase::rowAt(int32_t index) const
{
    if (index < 0 || index >= m_dataArray.size())
        return nullptr;
    return m_dataArray[index].data();
}

void CollapseClickBase::setRowOpen(int32_t index, bool open, bool animated)
{
    // Returning early when the row is already in that state keeps the rows below from being
    // shifted twice.
    if (!validIndex(index) || m_isClickedArray[index] == open)
        return;
    CollapseClickCellBase* row = m_dataArray[index];
    auto changes = [this, row, index, open] {
        const QRectF content = row->ContentView()->frame();
        const QRectF f = row->frame();
        // Open: down to the content's bottom plus one, so content at y 51 with height 200 gives
        // 252; closed: the header alone.
        const double height = open ? content.y() + content.height() + 1 : CollapseClickCellBase::kHeaderHeight;
        row->setFrame(QRectF(f.x(), f.y(), f.width(), height));
        row->TitleArrow()->setTransform(open ? QTransform().rotate(90) : QTransform());
        m_isClickedArray[index] = open;
        // The rows below move by the content height plus one: +201 on opening, -201 on closing for
        // content 200 high.
        rowsMoved(index, open ? content.height() + 1 : -(content.height() + 1));
    };
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, changes);
    else
        UIView::performWithoutAnimation(changes);
}

void CollapseClickBase::shiftRowsAfter(int32_t index, double offset)
{
    // Only the rows after index move; null rows are skipped.
    for (int32_t j = index + 1; j < m_dataArray.size(); ++j)
        if (CollapseClickCellBase* row = m_dataArray[j])
            row->setFrame(row->frame().translated(0, offset));
}

void CollapseClickBase::scrollToRow(int32_t index, bool animated)
{
    if (!validIndex(index))
        return;
    // Puts the row's top-left at the viewport's origin.
    setContentOffset(m_dataArray[index]->frame().topLeft(), animated);
}

UIView* CollapseClickBase::contentViewForCellAtIndex(int32_t index) const
{
    // Counts only row subviews, in subview order rather than m_dataArray order.
    int32_t n = 0;
    for (UIView* child : subviews()) {
        auto* row = qobject_cast<CollapseClickCellBase*>(child);
        if (!row)
            continue;
        if (n++ == index)
            return row->ContentView();
    }
    return nullptr;
}

// ---- CollapseClick --------------------------------------------------------------------------

CollapseClick::CollapseClick(const QRectF& frame) : CollapseClickBase(frame)
{
    // No delegate is set yet, so this only clears and sizes the empty list.
    reloadCollapseClick();
}

QList<CollapseClickCell*> CollapseClick::dataArray() const
{
    QList<CollapseClickCell*> cells;
    // Every row is added by reloadCollapseClick as a CollapseClickCell; a deleted row gives a null
    // entry.
    for (const auto& cell : m_dataArray)
        cells << static_cast<CollapseClickCell*>(cell.data());
    return cells;
}

void CollapseClick::reloadCollapseClick()
{
    removeAllRows();
    m_width = frameWidth();
    // Delegate calls may delete this list, so the loop checks self and the delegate before every
    // section and reads the count again.
    QPointer<CollapseClick> self(this);
    for (int32_t i = 0; self && collapseClickDelegate() && i < collapseClickDelegate()->numberOfCellsForCollapseClick(); ++i) {
        CollapseClickDelegate* d = collapseClickDelegate();
        auto* cell = CollapseClickCell::newCollapseClickCellWithTitle(d->titleForCollapseClickAtIndex(i), i,
                                                                      d->viewForCollapseClickContentViewAtIndex(i));
        cell->imageView()->setImage(d->imageForCollapseClickAtIndex(i));
        cell->sonsNumberLabel()->setText(QString::number(d->sonNodesNumberCollapseClickAtIndex(i)));
        const QColor background = d->colorForCollapseClickTitleViewAtIndex(i);
        const QColor text = d->colorForTitleLabelAtIndex(i);
        const QColor arrow = d->colorForTitleArrowAtIndex(i);
        addRow(cell, i, m_width, background, text, arrow, [this](UIButton* button) { didSelectCollapseClickButton(button); });
    }
    if (!self)
        return;
    finishRebuild(m_width);
}

void CollapseClick::updateContentSize()
{
    // Starting at -1 makes an empty list's height 0; otherwise the height is the lowest bottom
    // plus one.
    double bottom = -1; // no section: a height of 0
    for (const auto& cell : m_dataArray)
        if (cell)
            bottom = std::max(bottom, cell->frame().bottom());
    setContentSize(QSizeF(m_width, bottom + 1));
}

void CollapseClick::rowsMoved(int32_t index, double offset)
{
    shiftRowsAfter(index, offset);
    updateContentSize();
}

void CollapseClick::openCollapseClickCellAtIndex(int32_t index, bool animated)
{
    setRowOpen(index, true, animated);
}

void CollapseClick::closeCollapseClickCellAtIndex(int32_t index, bool animated)
{
    setRowOpen(index, false, animated);
}

void CollapseClick::openCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = indexIn(element))
            openCollapseClickCellAtIndex(*i, animated);
}

void CollapseClick::closeCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = indexIn(element))
            closeCollapseClickCellAtIndex(*i, animated);
}

CollapseClickCell* CollapseClick::collapseClickCellForIndex(int32_t index) const
{
    return static_cast<CollapseClickCell*>(rowAt(index));
}

void CollapseClick::scrollToCollapseClickCellAtIndex(int32_t index, bool animated)
{
    scrollToRow(index, animated);
}

void CollapseClick::didSelectCollapseClickButton(UIButton* titleButton)
{
    // The section index is read from the button's tag.
    const auto index = int32_t(titleButton->tag());
    if (!validIndex(index))
        return;
    const bool wasOpen = m_isClickedArray[index];
    if (wasOpen)
        closeCollapseClickCellAtIndex(index, true);
    else
        openCollapseClickCellAtIndex(index, true);
    // The delegate learns the new state, !wasOpen, once the animated change has been started.
    if (CollapseClickDelegate* d = collapseClickDelegate())
        d->didClickCollapseClickCellAtIndex(index, !wasOpen);
}
