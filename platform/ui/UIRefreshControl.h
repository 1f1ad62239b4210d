#pragma once
// The pull-to-refresh header of a scroll view (a table). Pulling the content down past the
// header's height and letting go starts refreshing: the header stays open with a spinning
// sign and value-changed is sent; endRefreshing closes it again. beginRefreshing opens it from
// code (and, when asked, sends value-changed as a pull does).

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UILabel.h"

namespace platform {

class UIScrollView;

class UIRefreshControl : public UIControl {
    Q_OBJECT

public:
    UIRefreshControl();

    bool isRefreshing() const { return m_refreshing; }
    void beginRefreshing(bool sendAction = false);
    void endRefreshing();
    NSAttributedString attributedTitle() const { return m_title->attributedText(); }
    void setAttributedTitle(const NSAttributedString& title);
    QString title() const { return m_title->text(); }
    void setTitle(const QString& title);

    static constexpr double kHeight = 60;

    // How far the content is pulled down beyond its top, 0 when not.
    double pullDistance() const;

    // ---- scroll view internals -----------------------------------------------------------
    void attachToScrollView(UIScrollView* scrollView);
    void scrollViewDidScroll();
    void scrollViewWillEndDragging();
    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<UIScrollView> m_scrollView;
    QPointer<UIActivityIndicatorView> m_spinner;
    QPointer<UILabel> m_title;
    bool m_refreshing = false;
    double m_insetAdded = 0;
};

} // namespace platform
