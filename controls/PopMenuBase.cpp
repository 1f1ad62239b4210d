/*
 * Holds the shared pop menu behaviour: row measurement and centred placement for subclasses;
 * presentInView, which builds the content, lets the subclass place the box, mounts it on an
 * overlay in the host and animates it out of the arrow point; and dismissMenu, which reverses
 * that. The overlay dismisses its menu on a touch outside the box. The controller keeps one menu
 * on screen, dismissing the held one before each show and when the orientation notification
 * arrives.
 */
#include "controls/PopMenuBase.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIScreen.h"

#include <QFontMetricsF>

#include <cmath>

using namespace platform;

// ---- PopMenuItemBase ------------------------------------------------------------------------

PopMenuItemBase::PopMenuItemBase(const QString& title, const UIImage& image, QObject* target)
    : m_image(image), m_title(title), m_target(target)
{
}

QString PopMenuItemBase::describe(const char* className) const
{
    // The address is printed in hex, so two items with the same title can be told apart.
    return QStringLiteral("<%1 #0x%2 %3>").arg(QLatin1String(className)).arg(quintptr(this), 0, 16).arg(m_title);
}

// ---- PopMenuViewBase ------------------------------------------------------------------------

PopMenuViewBase::PopMenuViewBase() : UIView(QRectF())
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(true);
    // The box starts fully transparent; presentInView fades it to 1 while it grows.
    setAlpha(0);
    setShadowOpacity(0.5);
    setShadowOffset(QPointF(2, 2));
    setShadowRadius(2);
}

PopMenuViewBase::RowMetrics PopMenuViewBase::measureItemRows(const QList<const PopMenuItemBase*>& items, const QFont& font)
{
    const QFontMetricsF metrics(font);
    RowMetrics m;
    // The widest icon is found first because every row with an icon reserves that width, which
    // lines icons and titles up in one column.
    for (const PopMenuItemBase* item : items)
        if (!item->image().isNull())
            m.maxImageWidth = std::max(m.maxImageWidth, item->image().size().width());
    for (const PopMenuItemBase* item : items) {
        const QSizeF title = item->title().isEmpty() ? QSizeF(0, 0)
                                                     : QSizeF(metrics.horizontalAdvance(item->title()), metrics.height());
        const double imageHeight = item->image().isNull() ? 0 : item->image().size().height();
        m.rowHeight = std::max(m.rowHeight, std::max(title.height(), imageHeight) + 10);
        // Example: a 60-point title with 24×24 icons gives a row 60 + 40 + 24 + 10 = 134 wide and
        // max(text height, 24) + 10 tall.
        m.rowWidth = std::max(m.rowWidth, title.width() + 40 + (item->image().isNull() ? 0 : m.maxImageWidth + 10));
    }
    m.rowWidth = std::ceil(std::max(m.rowWidth, kMinRowSize));
    m.rowHeight = std::ceil(std::max(m.rowHeight, kMinRowSize));
    return m;
}

double PopMenuViewBase::placeCentred(double centre, double length, double bound)
{
    // Example with bound 320: centre 300 and length 200 start at 200, but 200 + 200 + 5 passes
    // 320, so the start moves to 115. Centre 50 gives -50, which is held at 5.
    double start = std::max(centre - length / 2, kMargin);
    if (start + length + kMargin > bound)
        start = bound - length - kMargin;
    return start;
}

QPointF PopMenuViewBase::arrowPoint() const
{
    const QRectF f = frame();
    switch (m_arrowDirection) {
    case PopMenuArrowDirectionUp:
        return QPointF(f.left() + m_arrowPosition, f.top());
    case PopMenuArrowDirectionDown:
        return QPointF(f.left() + m_arrowPosition, f.bottom());
    case PopMenuArrowDirectionLeft:
        return QPointF(f.left(), f.top() + m_arrowPosition);
    case PopMenuArrowDirectionRight:
        return QPointF(f.right(), f.top() + m_arrowPosition);
    default:
        return f.center();
    }
}

void PopMenuViewBase::presentInView(UIView* view, const QRectF& rect, UIView* overlay)
{
    // The content is built and added before setupFrameInView, so the subclass can place it along
    // with the box.
    m_contentView = mkContentView();
    if (m_contentView)
        addSubview(m_contentView);
    setupFrameInView(view, rect);

    overlay->addSubview(this);
    view->addSubview(overlay);

    if (m_contentView)
        m_contentView->setHidden(true);
    // The placed frame is saved first. The box then jumps to the arrow tip without animation, so
    // the animation runs from there to the placed frame.
    const QRectF placed = frame();
    UIView::performWithoutAnimation([&] { setFrame(QRectF(arrowPoint(), QSizeF(1, 1))); });
    QPointer<PopMenuViewBase> self(this);
    UIView::animateWithDuration(
        kAnimationDuration,
        [self, placed] {
            self->setAlpha(1);
            self->setFrame(placed);
        },
        [self](bool) {
            // The view may be gone by the time the animation ends; the pointer check covers that.
            if (self && self->m_contentView)
                self->m_contentView->setHidden(false);
        });
}

void PopMenuViewBase::dismissMenu(bool animated)
{
    // A box with no superview is not shown, so dismissing it again does nothing.
    if (!superview())
        return;
    QPointer<PopMenuViewBase> self(this);
    auto remove = [self] {
        if (!self)
            return;
        // The overlay goes only if the box still sits on a PopMenuOverlayBase; the box is then
        // taken off it.
        if (auto* overlay = qobject_cast<PopMenuOverlayBase*>(self->superview()))
            overlay->removeFromSuperview();
        self->removeFromSuperview();
    };
    if (!animated) {
        remove();
        return;
    }
    // Hiding the rows first keeps them from being squeezed as the box shrinks to the point.
    if (m_contentView)
        m_contentView->setHidden(true);
    const QRectF point(arrowPoint(), QSizeF(1, 1));
    UIView::animateWithDuration(
        kAnimationDuration,
        [self, point] {
            self->setAlpha(0);
            self->setFrame(point);
        },
        [remove](bool) { remove(); });
}

void PopMenuViewBase::drawRect(QPainter& painter, const QRectF&)
{
    drawBackground(bounds(), painter);
}

// ---- PopMenuOverlayBase ---------------------------------------------------------------------

PopMenuOverlayBase::PopMenuOverlayBase(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

void PopMenuOverlayBase::touchesEnded(const UITouch& touch)
{
    // Touches ending on the menu box or its rows belong to other views, so only a touch on the
    // bare overlay dismisses.
    if (touch.view() != this)
        return;
    // An overlay only ever carries the menu that put it up.
    for (UIView* child : subviews())
        if (auto* menu = qobject_cast<PopMenuViewBase*>(child))
            menu->dismissMenu(true);
}

// ---- PopMenuControllerBase ------------------------------------------------------------------

PopMenuControllerBase::~PopMenuControllerBase()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(m_observer);
}

void PopMenuControllerBase::prepareShow()
{
    if (m_menuView) {
        // The old menu goes without animation, so it never shares the screen with the new one.
        m_menuView->dismissMenu(false);
        m_menuView = nullptr;
    }
    // The observer is added once and kept until dismiss, so repeated shows do not stack observers.
    if (!m_observing) {
        m_observing = true;
        m_observer = NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification), nullptr,
            [this](const Notification&) { orientationWillChange(); });
    }
}

void PopMenuControllerBase::dismiss()
{
    if (m_menuView) {
        m_menuView->dismissMenu(false);
        m_menuView = nullptr;
    }
    if (m_observing) {
        m_observing = false;
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        m_observer = 0;
    }
}

void PopMenuControllerBase::orientationWillChange()
{
    // Closes the menu at once, without animation, and ends the watch.
    dismiss();
}
