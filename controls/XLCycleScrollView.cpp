/*
 * Pages horizontally through the views of view controllers from a data source, holding only the
 * current page and its neighbours in a paging scroll view. reloadData sets the count and
 * indicators, then loadData asks getDisplayImagesWithCurpage for up to three controllers, lays
 * their views side by side with tap recognisers and puts the offset on the current page.
 * scrollViewDidScroll moves m_curPage by one when the offset reaches a neighbour and reloads.
 * Deceleration's end and taps go to the delegate with m_curPage.
 */
#include "controls/XLCycleScrollView.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"

using namespace platform;

void XLCycleScrollViewDelegate::didClickPage(XLCycleScrollView*, int64_t) {}
void XLCycleScrollViewDelegate::didEndDecelerating(XLCycleScrollView*, int64_t) {}

XLCycleScrollView::XLCycleScrollView(const QRectF& frame) : UIView(frame)
{
    const double fullHeight = frame.height();
    const QRectF b = bounds();

    auto* scroll = new UIScrollView(b);
    // Three widths: previous, current, next; an offset of one width shows the middle page.
    scroll->setContentSize(QSizeF(b.width() * 3, b.height()));
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setContentOffset(QPointF(b.width(), 0));
    scroll->setPagingEnabled(true);
    addSubview(scroll);
    m_scrollView = scroll;

    // Example: frame height 300: (150 - 72 - 23) * 0.5 + 13 = 40.5, so the indicator's top sits at
    // y = 259.5.
    const float drop = float(((fullHeight * 0.5) - 72 - 23) * 0.5 + 13);
    const QRectF indicator(b.x(), b.height() - drop, b.width(), 30);
    auto* dots = new UIPageControl(indicator);
    dots->setUserInteractionEnabled(false);
    dots->setClipsToBounds(true);
    addSubview(dots);
    m_pageControl = dots;

    auto* label = new UILabel(indicator);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::whiteColor());
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setUserInteractionEnabled(false);
    // Hidden until setTotalPageNum finds more than kMaxDotPages pages.
    label->setHidden(true);
    addSubview(label);
    m_pageControlLabel = label;

    m_curPage = 0;
    // Listening only now: the first offset above is no page turn.
    scroll->setDelegate(this);
}

XLCycleScrollView::~XLCycleScrollView()
{
    // Cleared so the scroll view makes no more delegate calls into a destroyed pager.
    if (m_scrollView)
        m_scrollView->setDelegate(nullptr);
}

XLCycleScrollViewDatasource* XLCycleScrollView::datasource() const
{
    // A data source that is a QObject is checked through its guard and gives null once deleted;
    // any other pointer is returned as stored.
    if (m_datasourceIsObject && !m_datasourceGuard)
        return nullptr;
    return m_datasource;
}

void XLCycleScrollView::setDataource(XLCycleScrollViewDatasource* datasource)
{
    m_datasource = datasource;
    // The cast succeeds only when the implementation also derives from QObject, which is what
    // enables the guard.
    auto* object = dynamic_cast<QObject*>(datasource);
    m_datasourceIsObject = object != nullptr;
    m_datasourceGuard = object;
    reloadData();
}

XLCycleScrollViewDelegate* XLCycleScrollView::delegate() const
{
    if (m_delegateIsObject && !m_delegateGuard)
        return nullptr;
    return m_delegate;
}

void XLCycleScrollView::setDelegate(XLCycleScrollViewDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = object != nullptr;
    m_delegateGuard = object;
}

void XLCycleScrollView::reloadData()
{
    XLCycleScrollViewDatasource* ds = datasource();
    // Without a data source the count is 0: the indicators are reset and the loaded pages are left
    // as they are.
    const int64_t n = ds ? ds->numberOfPages() : 0;
    setTotalPageNum(n);
    if (n != 0)
        loadData();
}

void XLCycleScrollView::updateIndicatorText()
{
    // m_curPage counts from 0 and the label from 1: page 0 of 5 shows "1/5".
    m_pageControlLabel->setText(QStringLiteral("%1/%2").arg(m_curPage + 1).arg(m_totalPages));
}

void XLCycleScrollView::setTotalPageNum(int64_t totalPageNum)
{
    m_totalPages = totalPageNum;
    m_pageControl->setNumberOfPages(totalPageNum);
    updateIndicatorText();
    // 16 pages show dots; 17 show the label.
    const bool useLabel = totalPageNum > kMaxDotPages;
    m_pageControlLabel->setHidden(!useLabel);
    m_pageControl->setHidden(useLabel);
}

void XLCycleScrollView::loadData()
{
    m_pageControl->setCurrentPage(m_curPage);
    updateIndicatorText();

    // A page view handed over again keeps one tap recogniser, not one more per load (which
    // would report one tap many times).
    for (const auto& [view, weak] : std::exchange(m_pageTaps, {}))
        if (auto recognizer = weak.lock(); recognizer && view)
            view->removeGestureRecognizer(recognizer.get());
    // The old page views come off the scroll view before the data source is asked again.
    m_scrollView->removeAllSubViews();

    QPointer<XLCycleScrollView> self(this);
    // The data source calls may delete this pager, so nothing further runs if they do.
    getDisplayImagesWithCurpage(int32_t(m_curPage));
    if (!self)
        return;

    const QRectF b = bounds();
    // The content width follows how many pages loaded: 2 at either end, 3 in between, 1 with a
    // single page.
    m_scrollView->setContentSize(QSizeF(b.width() * m_curViewControllers.size(), b.height()));
    for (qsizetype i = 0; i < m_curViewControllers.size(); ++i) {
        UIView* page = m_curViewControllers[i]->view();
        page->setUserInteractionEnabled(true);
        // The recogniser is held by a shared pointer; m_pageTaps keeps only weak references, used
        // to take it off the view at the next load.
        auto tap = std::make_shared<UITapGestureRecognizer>(
            [this](UIGestureRecognizer* recognizer) { handleTap(recognizer); }, this);
        page->addGestureRecognizer(tap);
        m_pageTaps.append({page, tap});
        // Page i is shifted right by i of its widths, without animation so pages do not slide into
        // place.
        UIView::performWithoutAnimation([&] { page->setFrame(page->frame().translated(page->frameWidth() * double(i), 0)); });
        m_scrollView->addSubview(page);
    }
    // Page 0 is first in the list, so offset 0; for any other page the current one is second, one
    // width in.
    m_scrollView->setContentOffset(m_curPage == 0 ? QPointF(0, 0) : QPointF(b.width(), 0));
}

void XLCycleScrollView::getDisplayImagesWithCurpage(int32_t page)
{
    m_hasViewControllers = true;
    m_curViewControllers.clear();
    XLCycleScrollViewDatasource* ds = datasource();
    if (!ds)
        return;
    auto add = [this](const std::shared_ptr<UIViewController>& controller) {
        // A page the data source does not give is left out rather than shown as a hole.
        if (controller)
            m_curViewControllers.append(controller);
    };
    // Page 0 has no previous page, so it is first in the list, followed by page 1 when there is
    // one.
    if (page == 0) {
        add(ds->pageAtIndex(0));
        if (ds->numberOfPages() >= 2)
            add(ds->pageAtIndex(1));
        return;
    }
    add(ds->pageAtIndex(page - 1));
    add(ds->pageAtIndex(page));
    // The last page loads no next one: with 5 pages, page 4 loads pages 3 and 4.
    if (page + 1 != m_totalPages)
        add(ds->pageAtIndex(page + 1));
}

std::shared_ptr<UIViewController> XLCycleScrollView::getCurView() const
{
    if (!m_hasViewControllers)
        return nullptr;
    switch (m_curViewControllers.size()) {
    case 1:
        return m_curViewControllers[0];
    // Two loaded pages mean an end page, whose position is known, or a middle page with a
    // neighbour left out, which gives null.
    case 2:
        if (m_curPage == 0)
            return m_curViewControllers[0];
        if (m_curPage == m_totalPages - 1)
            return m_curViewControllers[1];
        return nullptr;
    case 3:
        return m_curViewControllers[1];
    default:
        return nullptr;
    }
}

int32_t XLCycleScrollView::getCurPageNum() const
{
    if (m_totalPages <= 0)
        return -1;
    return int32_t(m_curPage);
}

void XLCycleScrollView::scrollViewDidScroll(UIScrollView* scrollView)
{
    // The offset itself, not cut to a whole number: on the way back the paging animation
    // passes offsets below one point before it ends, and reloading there would stop it
    // before it reports its end.
    const double x = scrollView->contentOffset().x();
    const double w = frameWidth();
    // Example: width 320: on page 0 an offset of 320 shows page 1; on other pages 640 shows the
    // next. On the last page the count stays and the reload puts the offset back.
    if ((m_curPage == 0 && x >= w) || (m_curPage != 0 && x >= 2 * w)) {
        if (m_curPage + 1 != m_totalPages)
            ++m_curPage;
        loadData();
    }
    // At page 1 an offset of 0 steps back to page 0 and reloads; at page 0 the count goes to -1
    // and is put back to 0 without a reload.
    if (x <= 0) {
        --m_curPage;
        if (m_curPage >= 0)
            loadData();
        else
            m_curPage = 0;
    }
}

void XLCycleScrollView::scrollViewDidEndDecelerating(UIScrollView* scrollView)
{
    // Animates back to the current page's place: the start on page 0, one width in otherwise.
    scrollView->setContentOffset(m_curPage == 0 ? QPointF(0, 0) : QPointF(scrollView->frameWidth(), 0), true);
    if (XLCycleScrollViewDelegate* d = delegate())
        d->didEndDecelerating(this, m_curPage);
}

void XLCycleScrollView::handleTap(UIGestureRecognizer*)
{
    if (XLCycleScrollViewDelegate* d = delegate())
        d->didClickPage(this, m_curPage);
}

void XLCycleScrollView::setViewContent(UIView*, int64_t) {}
