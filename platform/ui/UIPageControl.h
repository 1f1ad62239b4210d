#pragma once
// A row of dots, one per page, the current one highlighted. A tap left or right of the
// current dot moves one page that way and sends value-changed.

#include "platform/ui/UIControl.h"

namespace platform {

class UIPageControl : public UIControl {
    Q_OBJECT

public:
    explicit UIPageControl(const QRectF& frame = QRectF());

    int64_t numberOfPages() const { return m_pages; }
    void setNumberOfPages(int64_t pages);
    int64_t currentPage() const { return m_current; }
    void setCurrentPage(int64_t page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    QColor pageIndicatorTintColor() const { return m_pageTint; }
    void setPageIndicatorTintColor(const QColor& color);
    QColor currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(const QColor& color);

    QSizeF sizeForNumberOfPages(int64_t pages) const;
    QSizeF sizeThatFits(const QSizeF& size) const override;
    // Centre of a dot in the control's coordinates.
    QPointF dotCenter(int64_t page) const;

    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;
    void endTrackingWithTouch(const UITouch& touch) override;

private:
    int64_t m_pages = 0;
    int64_t m_current = 0;
    bool m_hidesForSinglePage = false;
    QColor m_pageTint = QColor(255, 255, 255, 80);
    QColor m_currentTint = QColor(255, 255, 255);
};

} // namespace platform
