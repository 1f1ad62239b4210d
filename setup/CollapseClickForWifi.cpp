#include "setup/CollapseClickForWifi.h"

#include "platform/ui/UIColor.h"

#include <optional>

using namespace platform;

namespace {
constexpr double kRowPitch = CollapseClickForWifiCell::kHeaderHeight + 1;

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

CollapseClickForWifi::CollapseClickForWifi(const QRectF& frame) : UIScrollView(frame)
{
    setDelegate(this);
    reloadCollapseClickForWifi();
}

CollapseClickForWifiDelegate* CollapseClickForWifi::collapseClickForWifiDelegate() const
{
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void CollapseClickForWifi::setCollapseClickForWifiDelegate(CollapseClickForWifiDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

QList<CollapseClickForWifiCell*> CollapseClickForWifi::dataArray() const
{
    QList<CollapseClickForWifiCell*> rows;
    for (const auto& row : m_dataArray)
        rows << row.data();
    return rows;
}

bool CollapseClickForWifi::validIndex(int32_t index) const
{
    return index >= 0 && index < m_dataArray.size() && m_dataArray[index];
}

void CollapseClickForWifi::reloadCollapseClickForWifi()
{
    m_isClickedArray.clear();
    for (const auto& row : m_dataArray)
        if (row)
            row->removeFromSuperview();
    m_dataArray.clear();
    for (UIView* child : subviews())
        child->removeFromSuperview();

    const double width = frameWidth();
    QPointer<CollapseClickForWifi> self(this);
    for (int32_t i = 0; self && collapseClickForWifiDelegate() && i < collapseClickForWifiDelegate()->numberOfCellsForCollapseClickForWifi(); ++i) {
        CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate();
        auto* row = CollapseClickForWifiCell::newCollapseClickForWifiCellWithTitle(
            d->titleForCollapseClickForWifiAtIndex(i), i, d->viewCtrlForCollapseClickForWifiContentViewAtIndex(i));
        row->setIsSecurity(d->isSecurityForCollapseClickForWifiAtIndex(i));
        row->setSignalQuality(d->signalQualityForCollapseClickForWifiAtIndex(i));

        const QColor background = d->colorForCollapseClickForWifiTitleViewAtIndex(i);
        row->TitleView()->setBackgroundColor(background.isValid() ? background : UIColor::colorWithWhite(0.4, 1.0));
        const QColor text = d->colorForTitleLabelAtIndex(i);
        row->TitleLabel()->setTextColor(text.isValid() ? text : UIColor::whiteColor());
        const QColor arrow = d->colorForTitleArrowAtIndex(i);
        row->TitleArrow()->drawWithColor(arrow.isValid() ? arrow : UIColor::colorWithWhite(0.0, 0.35));

        UIView* area = row->ContentView();
        area->setFrame(QRectF(0, kRowPitch, width, area->frameHeight()));
        row->setFrame(QRectF(0, kRowPitch * i, width, CollapseClickForWifiCell::kHeaderHeight));

        QPointer<UIButton> button = row->TitleButton();
        button->addTarget(
            [this, button](UIControl*) {
                if (button)
                    didSelectCollapseClickForWifiButton(button);
            },
            UIControlEventTouchUpInside, this);
        addSubview(row);
        m_dataArray.append(row);
        m_isClickedArray.append(false);
    }
    if (!self)
        return;
    setContentSize(QSizeF(width, kRowPitch * m_dataArray.size()));
    setContentOffset(QPointF(0, 0));
}

void CollapseClickForWifi::repositionCollapseClickForWifiCellsBelowIndex(int32_t index, double offset)
{
    for (int32_t j = index + 1; j < m_dataArray.size(); ++j) {
        if (CollapseClickForWifiCell* row = m_dataArray[j])
            row->setFrame(row->frame().translated(0, offset));
    }
    CollapseClickForWifiCell* last = m_dataArray.isEmpty() ? nullptr : m_dataArray.last().data();
    const double bottom = last ? last->frameY() + last->frameHeight() + 1 : 0;
    setContentSize(QSizeF(frameWidth(), bottom));
}

void CollapseClickForWifi::openCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index) || m_isClickedArray[index])
        return;
    CollapseClickForWifiCell* row = m_dataArray[index];
    auto changes = [this, row, index] {
        const QRectF area = row->ContentView()->frame();
        const QRectF f = row->frame();
        row->setFrame(QRectF(f.x(), f.y(), f.width(), area.y() + area.height() + 1));
        row->TitleArrow()->setTransform(QTransform().rotate(90));
        m_isClickedArray[index] = true;
        repositionCollapseClickForWifiCellsBelowIndex(index, area.height() + 1);
    };
    UIView::animateWithDuration(animated ? kAnimationDuration : 0.0, changes);
}

void CollapseClickForWifi::closeCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index) || !m_isClickedArray[index])
        return;
    CollapseClickForWifiCell* row = m_dataArray[index];
    auto changes = [this, row, index] {
        const QRectF area = row->ContentView()->frame();
        const QRectF f = row->frame();
        row->setFrame(QRectF(f.x(), f.y(), f.width(), CollapseClickForWifiCell::kHeaderHeight));
        row->TitleArrow()->setTransform(QTransform());
        m_isClickedArray[index] = false;
        repositionCollapseClickForWifiCellsBelowIndex(index, -(area.height() + 1));
    };
    UIView::animateWithDuration(animated ? kAnimationDuration : 0.0, changes);
}

void CollapseClickForWifi::openCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = numberIn(element))
            openCollapseClickForWifiCellAtIndex(*i, animated);
}

void CollapseClickForWifi::closeCollapseClickForWifiCellsWithIndexes(const QVariantList& indexArray, bool animated)
{
    for (const QVariant& element : indexArray)
        if (auto i = numberIn(element))
            closeCollapseClickForWifiCellAtIndex(*i, animated);
}

void CollapseClickForWifi::closeALLCollapseClickForWifiCellWithAnimated(bool animated)
{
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
    if (index < 0 || index >= m_dataArray.size())
        return nullptr;
    return m_dataArray[index].data();
}

void CollapseClickForWifi::scrollToCollapseClickForWifiCellAtIndex(int32_t index, bool animated)
{
    if (!validIndex(index))
        return;
    setContentOffset(m_dataArray[index]->frame().topLeft(), animated);
}

UIView* CollapseClickForWifi::contentViewForCellAtIndex(int32_t index) const
{
    int32_t n = 0;
    for (UIView* child : subviews()) {
        auto* row = qobject_cast<CollapseClickForWifiCell*>(child);
        if (!row)
            continue;
        if (n++ == index)
            return row->ContentView();
    }
    return nullptr;
}

void CollapseClickForWifi::didSelectCollapseClickForWifiButton(UIButton* titleButton)
{
    const auto index = int32_t(titleButton->tag());
    if (!validIndex(index))
        return;
    bool nowOpen = false;
    if (m_isClickedArray[index]) {
        closeCollapseClickForWifiCellAtIndex(index, true);
    } else {
        closeALLCollapseClickForWifiCellWithAnimated(true);
        openCollapseClickForWifiCellAtIndex(index, true);
        nowOpen = true;
    }
    if (CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate())
        d->didClickCollapseClickForWifiCellAtIndex(index, nowOpen);
}

void CollapseClickForWifi::scrollViewWillBeginDragging(UIScrollView*)
{
    if (CollapseClickForWifiDelegate* d = collapseClickForWifiDelegate())
        d->collapseClickForWifiBeginDragging(this);
}
