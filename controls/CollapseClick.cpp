#include "controls/CollapseClick.h"

#include "platform/ui/UIColor.h"

#include <numbers>

using namespace platform;

namespace {
constexpr double kSectionPitch = CollapseClickCell::kHeaderHeight + 1;
} // namespace

QColor CollapseClickDelegate::colorForCollapseClickTitleViewAtIndex(int32_t)
{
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

CollapseClick::CollapseClick(const QRectF& frame) : UIScrollView(frame)
{
    reloadCollapseClick();
}

CollapseClickDelegate* CollapseClick::collapseClickDelegate() const
{
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void CollapseClick::setCollapseClickDelegate(CollapseClickDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

QList<CollapseClickCell*> CollapseClick::dataArray() const
{
    QList<CollapseClickCell*> cells;
    for (const auto& cell : m_dataArray)
        cells << cell.data();
    return cells;
}

bool CollapseClick::validIndex(int32_t index) const
{
    return index >= 0 && index < m_dataArray.size() && m_dataArray[index];
}

void CollapseClick::reloadCollapseClick()
{
    m_isClickedArray.clear();
    for (const auto& cell : m_dataArray)
        if (cell)
            cell->removeFromSuperview();
    m_dataArray.clear();
    for (UIView* child : subviews())
        child->removeFromSuperview();

    m_width = frameWidth();
    QPointer<CollapseClick> self(this);
    for (int32_t i = 0; self && collapseClickDelegate() && i < collapseClickDelegate()->numberOfCellsForCollapseClick(); ++i) {
        CollapseClickDelegate* d = collapseClickDelegate();
        auto* cell = CollapseClickCell::newCollapseClickCellWithTitle(d->titleForCollapseClickAtIndex(i), i,
                                                                      d->viewForCollapseClickContentViewAtIndex(i));
        cell->imageView()->setImage(d->imageForCollapseClickAtIndex(i));
        cell->sonsNumberLabel()->setText(QString::number(d->sonNodesNumberCollapseClickAtIndex(i)));

        const QColor background = d->colorForCollapseClickTitleViewAtIndex(i);
        cell->TitleView()->setBackgroundColor(background.isValid() ? background : UIColor::colorWithWhite(0.4, 1.0));
        const QColor text = d->colorForTitleLabelAtIndex(i);
        cell->TitleLabel()->setTextColor(text.isValid() ? text : UIColor::whiteColor());
        const QColor arrow = d->colorForTitleArrowAtIndex(i);
        cell->TitleArrow()->drawWithColor(arrow.isValid() ? arrow : UIColor::colorWithWhite(0.0, 0.35));

        UIView* holder = cell->ContentView();
        holder->setFrame(QRectF(0, kSectionPitch, m_width, holder->frameHeight()));
        cell->setFrame(QRectF(0, kSectionPitch * i, m_width, CollapseClickCell::kHeaderHeight));
        QPointer<UIButton> button = cell->TitleButton();
        button->addTarget(
            [this, button](UIControl*) {
                if (button)
                    didSelectCollapseClickButton(button);
            },
            UIControlEventTouchUpInside, this);
        addSubview(cell);
        m_isClickedArray.append(false);
        m_dataArray.append(cell);
    }
    if (!self)
        return;
    setContentSize(QSizeF(m_width, kSectionPitch * m_dataArray.size()));
    setContentOffset(QPointF(0, 0));
}

void CollapseClick::updateContentSize()
{
    double bottom = -1; // no section: a height of 0
    for (const auto& cell : m_dataArray)
        if (cell)
            bottom = std::max(bottom, cell->frame().bottom());
    setContentSize(QSizeF(m_width, bottom + 1));
}

void CollapseClick::shiftSectionsAfter(int32_t index, double dy)
{
    for (int32_t j = index + 1; j < m_dataArray.size(); ++j) {
        CollapseClickCell* cell = m_dataArray[j];
        if (!cell)
            continue;
        const QRectF f = cell->frame();
        cell->setFrame(f.translated(0, dy));
    }
}

void CollapseClick::openCollapseClickCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index) || m_isClickedArray[index])
        return;
    CollapseClickCell* cell = m_dataArray[index];
    auto changes = [this, cell, index] {
        const QRectF content = cell->ContentView()->frame();
        const QRectF f = cell->frame();
        cell->setFrame(QRectF(f.x(), f.y(), f.width(), content.y() + content.height() + 1));
        cell->TitleArrow()->setTransform(QTransform().rotate(90));
        m_isClickedArray[index] = true;
        shiftSectionsAfter(index, content.height() + 1);
        updateContentSize();
    };
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, changes);
    else
        UIView::performWithoutAnimation(changes);
}

void CollapseClick::closeCollapseClickCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index) || !m_isClickedArray[index])
        return;
    CollapseClickCell* cell = m_dataArray[index];
    auto changes = [this, cell, index] {
        const QRectF content = cell->ContentView()->frame();
        const QRectF f = cell->frame();
        cell->setFrame(QRectF(f.x(), f.y(), f.width(), CollapseClickCell::kHeaderHeight));
        cell->TitleArrow()->setTransform(QTransform());
        m_isClickedArray[index] = false;
        shiftSectionsAfter(index, -(content.height() + 1));
        updateContentSize();
    };
    if (animated)
        UIView::animateWithDuration(kAnimationDuration, changes);
    else
        UIView::performWithoutAnimation(changes);
}

namespace {
std::optional<int32_t> numberIn(const QVariant& element)
{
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
} // namespace

void CollapseClick::openCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = numberIn(element))
            openCollapseClickCellAtIndex(*i, animated);
}

void CollapseClick::closeCollapseClickCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = numberIn(element))
            closeCollapseClickCellAtIndex(*i, animated);
}

CollapseClickCell* CollapseClick::collapseClickCellForIndex(int32_t index) const
{
    if (index < 0 || index >= m_dataArray.size())
        return nullptr;
    return m_dataArray[index].data();
}

UIView* CollapseClick::contentViewForCellAtIndex(int32_t index) const
{
    // The sections are the list's subviews in order (scroll indicators aside).
    int32_t n = 0;
    for (UIView* child : subviews()) {
        auto* cell = qobject_cast<CollapseClickCell*>(child);
        if (!cell)
            continue;
        if (n++ == index)
            return cell->ContentView();
    }
    return nullptr;
}

void CollapseClick::scrollToCollapseClickCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index))
        return;
    setContentOffset(m_dataArray[index]->frame().topLeft(), animated);
}

void CollapseClick::didSelectCollapseClickButton(UIButton* titleButton)
{
    const auto index = int32_t(titleButton->tag());
    if (!validIndex(index))
        return;
    const bool wasOpen = m_isClickedArray[index];
    if (wasOpen)
        closeCollapseClickCellAtIndex(index, true);
    else
        openCollapseClickCellAtIndex(index, true);
    if (CollapseClickDelegate* d = collapseClickDelegate())
        d->didClickCollapseClickCellAtIndex(index, !wasOpen);
}
