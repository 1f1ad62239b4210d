/*
 * Keeps the page count and current page in range, lays the dots out as one row centred in the
 * bounds, draws them, and on a released tap steps one page towards the tapped side of the current
 * dot. Every setter repaints. Only a tap sends value-changed; setCurrentPage does not.
 */
#include "platform/ui/UIPageControl.h"

#include <QPainter>

namespace platform {

UIPageControl::UIPageControl(const QRectF& frame) : UIControl(frame) {}

void UIPageControl::setNumberOfPages(int64_t pages)
{
    m_pages = std::max<int64_t>(0, pages);
    // Keeps the current page valid when the count shrinks: at page 4 of 5, setting 3 pages leaves
    // page 2. With 0 pages the range is 0..0, so the current page becomes 0.
    m_current = std::clamp<int64_t>(m_current, 0, std::max<int64_t>(0, m_pages - 1));
    update();
}

void UIPageControl::setCurrentPage(int64_t page)
{
    m_current = std::clamp<int64_t>(page, 0, std::max<int64_t>(0, m_pages - 1));
    update();
}

void UIPageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    update();
}

void UIPageControl::setPageIndicatorTintColor(const QColor& color)
{
    m_pageTint = color;
    update();
}

void UIPageControl::setCurrentPageIndicatorTintColor(const QColor& color)
{
    m_currentTint = color;
    update();
}

QSizeF UIPageControl::sizeForNumberOfPages(int64_t pages) const
{
    if (pages <= 0)
        return QSizeF(0, 37);
    // Row width: 3 pages give 3*7 + 2*9 = 39 points. The height is always 37.
    return QSizeF(pages * kDotSize + (pages - 1) * kDotSpacing, 37);
}

QSizeF UIPageControl::sizeThatFits(const QSizeF& size) const
{
    Q_UNUSED(size);
    return sizeForNumberOfPages(m_pages);
}

QPointF UIPageControl::dotCenter(int64_t page) const
{
    const QRectF b = bounds();
    const double total = sizeForNumberOfPages(m_pages).width();
    // The row is centred, so the first dot's centre lies half a dot right of this left edge, and
    // each further dot is 16 points farther on.
    const double left = b.center().x() - total / 2;
    return QPointF(left + page * (kDotSize + kDotSpacing) + kDotSize / 2, b.center().y());
}

void UIPageControl::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    // Nothing is drawn with no pages, or with one page when hidesForSinglePage is set.
    if (m_pages == 0 || (m_pages == 1 && m_hidesForSinglePage))
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    for (int64_t i = 0; i < m_pages; ++i) {
        painter.setBrush(i == m_current ? m_currentTint : m_pageTint);
        painter.drawEllipse(dotCenter(i), kDotSize / 2, kDotSize / 2);
    }
}

void UIPageControl::endTrackingWithTouch(const UITouch& touch)
{
    // A release outside the control, or with fewer than two pages, changes nothing.
    if (!pointInside(touch.locationInView(this)) || m_pages < 2)
        return;
    const double x = touch.locationInView(this).x();
    const double currentX = dotCenter(m_current).x();
    int64_t page = m_current;
    // Only the side counts, not the dot hit: a tap three dots to the right still moves one page. A
    // tap within the current dot's width stays put.
    if (x < currentX - kDotSize / 2)
        page = m_current - 1;
    else if (x > currentX + kDotSize / 2)
        page = m_current + 1;
    // A tap left of dot 0 or right of the last dot clamps back to the same page, so no action is
    // sent.
    page = std::clamp<int64_t>(page, 0, m_pages - 1);
    if (page != m_current) {
        m_current = page;
        update();
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
}

} // namespace platform
