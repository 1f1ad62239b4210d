/*
 * Sits kHeight points above a scroll view's content and measures the pull from the scroll view's
 * offset and inset, drawing up to twelve spokes as the pull grows. The scroll view calls
 * scrollViewDidScroll on each offset change and scrollViewWillEndDragging on release. Past
 * kHeight, beginRefreshing widens the top inset by kHeight so the header stays open, and
 * endRefreshing takes that same amount back. m_insetAdded records the amount, so the pull is
 * always measured from the inset without it.
 */
#include "platform/ui/UIRefreshControl.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIScrollView.h"

#include <QPainter>

#include <cmath>

namespace platform {

UIRefreshControl::UIRefreshControl() : UIControl(QRectF(0, -kHeight, 320, kHeight))
{
    auto* spinner = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray);
    addSubview(spinner);
    m_spinner = spinner;
    auto* title = new UILabel();
    title->setFont(UIFont::systemFontOfSize(12));
    title->setTextColor(QColor(128, 128, 128));
    title->setTextAlignment(NSTextAlignment::Center);
    addSubview(title);
    m_title = title;
    // The header takes no touches itself; only the scroll view's calls drive it.
    setUserInteractionEnabled(false);
}

void UIRefreshControl::setAttributedTitle(const NSAttributedString& title)
{
    m_title->setAttributedText(title);
    setNeedsLayout();
}

void UIRefreshControl::setTitle(const QString& title)
{
    m_title->setText(title);
    setNeedsLayout();
}

void UIRefreshControl::attachToScrollView(UIScrollView* scrollView)
{
    m_scrollView = scrollView;
    setNeedsLayout();
}

double UIRefreshControl::pullDistance() const
{
    if (!m_scrollView)
        return 0;
    // The inset added while refreshing is taken off, so an open header is not counted as pull. For
    // example, with top inset 60 (all of it added) at offset -60, the base is 0 and the pull is
    // 60.
    const double baseTop = m_scrollView->contentInset().top - m_insetAdded;
    return std::max(0.0, -(m_scrollView->contentOffset().y() + baseTop));
}

void UIRefreshControl::scrollViewDidScroll()
{
    update();
}

void UIRefreshControl::scrollViewWillEndDragging()
{
    // A release starts refreshing only after a full 60-point pull, and never while already
    // refreshing.
    if (m_refreshing || pullDistance() < kHeight)
        return;
    beginRefreshing(true);
}

void UIRefreshControl::beginRefreshing(bool sendAction)
{
    if (m_refreshing || !m_scrollView)
        return;
    m_refreshing = true;
    UIEdgeInsets inset = m_scrollView->contentInset();
    inset.top += kHeight;
    m_insetAdded = kHeight;
    m_scrollView->setContentInset(inset);
    m_spinner->startAnimating();
    // When no finger holds the content and the header lies above the visible area (offset greater
    // than -inset.top), the content slides down to show it.
    if (!m_scrollView->isDragging() && m_scrollView->contentOffset().y() > -inset.top)
        m_scrollView->setContentOffset(QPointF(m_scrollView->contentOffset().x(), -inset.top), true);
    update();
    if (sendAction)
        sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIRefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    m_spinner->stopAnimating();
    if (m_scrollView) {
        UIEdgeInsets inset = m_scrollView->contentInset();
        // Only the recorded amount is removed, so other changes to the top inset made while
        // refreshing survive.
        inset.top -= m_insetAdded;
        m_insetAdded = 0;
        m_scrollView->setContentInset(inset);
        // Also at the top already: the slide that opened the header may not have drawn its
        // first frame yet (an answer that came at once), and it stops here rather than leave
        // the content pulled down under a header that no longer refreshes.
        if (!m_scrollView->isDragging() && m_scrollView->contentOffset().y() <= -inset.top)
            m_scrollView->setContentOffset(QPointF(m_scrollView->contentOffset().x(), -inset.top), true);
    }
    update();
}

void UIRefreshControl::layoutSubviews()
{
    UIControl::layoutSubviews();
    if (m_scrollView) {
        const QRectF target(0, -kHeight, m_scrollView->bounds().width(), kHeight);
        // The frame follows the scroll view's width as a strip just above the content origin.
        if (frame() != target)
            setFrame(target);
    }
    const QRectF b = bounds();
    const bool hasTitle = !m_title->text().isEmpty();
    const QSizeF s = m_spinner->sizeThatFits(QSizeF());
    // With a title, 18 points are reserved below the spinner (a 2-point gap plus the 16-point
    // label) and the pair is centred together. Otherwise the spinner alone is centred.
    const double top = hasTitle ? (b.height() - s.height() - 18) / 2 : (b.height() - s.height()) / 2;
    m_spinner->setFrame(QRectF(b.center().x() - s.width() / 2, top, s.width(), s.height()));
    m_title->setFrame(QRectF(0, top + s.height() + 2, b.width(), 16));
    m_title->setHidden(!hasTitle);
}

void UIRefreshControl::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    // While refreshing, the spinner animates, so no spokes are drawn.
    if (m_refreshing)
        return;
    // The sign builds up spoke by spoke as the content is pulled.
    const double fraction = std::clamp(pullDistance() / kHeight, 0.0, 1.0);
    // A pull of 30 out of 60 points gives 0.5, so 6 of the 12 spokes show. They start at the top
    // and go clockwise, 30 degrees apart.
    const int spokes = int(std::round(fraction * 12));
    if (spokes == 0)
        return;
    const QRectF box = m_spinner->frame();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double outer = box.width() / 2;
    // Spokes run from 45% of the spinner's radius to 1 point short of its edge, inside the
    // spinner's frame.
    const double inner = outer * 0.45;
    painter.setPen(QPen(QColor(128, 128, 128, 200), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < spokes; ++i) {
        const double angle = i * M_PI / 6 - M_PI / 2;
        const QPointF c = box.center();
        painter.drawLine(c + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         c + QPointF(std::cos(angle) * (outer - 1), std::sin(angle) * (outer - 1)));
    }
}

} // namespace platform
