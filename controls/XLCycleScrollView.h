#pragma once
// XLCycleScrollView: a horizontal pager of pages that are view controllers from a data
// source, their views side by side in a paging scroll view. Only the page on screen and its
// neighbours are loaded (at most three, asked afresh at every move); it does not wrap round.
// Below the pages, dots show the position up to 16 pages and a "page/count" label from 17.
// The main screen's city and device pages. Main thread; owned by its superview; the data
// source and delegate are not owned.

#include "platform/ui/UILabel.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

#include <QList>
#include <QPointer>

#include <memory>

class XLCycleScrollView;

class XLCycleScrollViewDatasource {
public:
    virtual ~XLCycleScrollViewDatasource() = default;
    virtual int64_t numberOfPages() = 0;
    // The page's controller; the pager holds it while the page is loaded. A null page is left
    // out of the loaded pages.
    virtual std::shared_ptr<platform::UIViewController> pageAtIndex(int64_t index) = 0;
};

class XLCycleScrollViewDelegate {
public:
    virtual ~XLCycleScrollViewDelegate() = default;
    // A tap on the page on screen.
    virtual void didClickPage(XLCycleScrollView* csView, int64_t index);
    // The pager came to rest after a swipe.
    virtual void didEndDecelerating(XLCycleScrollView* csView, int64_t index);
};

class XLCycleScrollView : public platform::UIView, public platform::UIScrollViewDelegate {
    Q_OBJECT

public:
    explicit XLCycleScrollView(const QRectF& frame);
    ~XLCycleScrollView() override;

    platform::UIScrollView* scrollView() const { return m_scrollView.data(); }
    platform::UIPageControl* pageControl() const { return m_pageControl.data(); }
    platform::UILabel* pageControlLabel() const { return m_pageControlLabel.data(); }

    XLCycleScrollViewDatasource* datasource() const;
    // Stores the data source (not owned) and reloads at once.
    void setDataource(XLCycleScrollViewDatasource* datasource);
    XLCycleScrollViewDelegate* delegate() const;
    void setDelegate(XLCycleScrollViewDelegate* delegate);

    // The page count from the data source; the pages are loaded when there is at least one.
    void reloadData();
    int64_t totalPageNum() const { return m_totalPages; }
    // The count and the indicators: dots up to 16 pages, the label from 17.
    void setTotalPageNum(int64_t totalPageNum);
    int64_t currentPage() const { return m_curPage; }
    // Takes effect at the next reloadData.
    void setCurrentPage(int64_t currentPage) { m_curPage = currentPage; }
    // The page controller on screen, or null.
    std::shared_ptr<platform::UIViewController> getCurView() const;
    // The current page, -1 when there are no pages.
    int32_t getCurPageNum() const;
    // The loaded page controllers in screen order.
    QList<std::shared_ptr<platform::UIViewController>> curViewControllers() const { return m_curViewControllers; }

    void loadData();
    void getDisplayImagesWithCurpage(int32_t page);
    void handleTap(platform::UIGestureRecognizer* tap);
    void setViewContent(platform::UIView* view, int64_t index);

    void scrollViewDidScroll(platform::UIScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(platform::UIScrollView* scrollView) override;

    static constexpr int64_t kMaxDotPages = 16;

private:
    void updateIndicatorText();

    QPointer<platform::UIScrollView> m_scrollView;
    QPointer<platform::UIPageControl> m_pageControl;
    QPointer<platform::UILabel> m_pageControlLabel;
    int64_t m_totalPages = 0;
    int64_t m_curPage = 0;
    QList<std::shared_ptr<platform::UIViewController>> m_curViewControllers;
    bool m_hasViewControllers = false;
    QList<std::pair<QPointer<platform::UIView>, std::weak_ptr<platform::UIGestureRecognizer>>> m_pageTaps;
    XLCycleScrollViewDatasource* m_datasource = nullptr;
    QPointer<QObject> m_datasourceGuard;
    bool m_datasourceIsObject = false;
    XLCycleScrollViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};
