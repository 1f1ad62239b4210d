/*
 * Draws a twelve-spoke spinner whose brightest spoke moves one step on each tick of a repeating
 * run-loop timer that fires twelve times a second. startAnimating shows the view and schedules the
 * timer. stopAnimating invalidates the timer and hides the view when hidesWhenStopped is set.
 * drawRect fades the spokes behind the current step while animating, and when stopped paints a dim
 * wheel with spoke 0 brighter.
 */
#include "platform/ui/UIActivityIndicatorView.h"

#include <QPainter>

#include <cmath>

namespace platform {

namespace {
QColor styleColor(UIActivityIndicatorViewStyle style)
{
    return style == UIActivityIndicatorViewStyle::Gray ? QColor(128, 128, 128) : QColor(255, 255, 255);
}
double styleSize(UIActivityIndicatorViewStyle style)
{
    return style == UIActivityIndicatorViewStyle::WhiteLarge ? 37 : 20;
}
} // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(QRectF(0, 0, styleSize(style), styleSize(style))), m_style(style), m_color(styleColor(style))
{
    setUserInteractionEnabled(false);
    // Starts hidden because it is not animating yet; startAnimating unhides it.
    setHidden(true);
}

UIActivityIndicatorView::UIActivityIndicatorView(const QRectF& frame)
    : UIView(frame), m_style(UIActivityIndicatorViewStyle::White), m_color(styleColor(m_style))
{
    setUserInteractionEnabled(false);
    setHidden(true);
}

UIActivityIndicatorView::~UIActivityIndicatorView()
{
    if (m_timer)
        m_timer->invalidate();
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style)
{
    m_style = style;
    m_color = styleColor(style);
    update();
}

void UIActivityIndicatorView::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    // While animating, the view stays visible and the flag only takes effect at the next stop.
    if (!m_animating)
        setHidden(hides);
}

void UIActivityIndicatorView::startAnimating()
{
    setHidden(false);
    // The view is unhidden even on a repeated start, but no second timer is scheduled.
    if (m_animating)
        return;
    m_animating = true;
    // The tick holds a guarded pointer, so a tick that fires after the view is destroyed does
    // nothing.
    QPointer<UIActivityIndicatorView> self(this);
    m_timer = RunLoopTimer::schedule(1.0 / 12.0, true, [self] {
        if (!self)
            return;
        self->m_step = (self->m_step + 1) % 12;
        self->update();
    });
}

void UIActivityIndicatorView::stopAnimating()
{
    m_animating = false;
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    if (m_hidesWhenStopped)
        setHidden(true);
    update();
}

QSizeF UIActivityIndicatorView::sizeThatFits(const QSizeF&) const
{
    return QSizeF(styleSize(m_style), styleSize(m_style));
}

QSizeF UIActivityIndicatorView::intrinsicContentSize() const
{
    return sizeThatFits(QSizeF());
}

void UIActivityIndicatorView::drawRect(QPainter& painter, const QRectF& rect)
{
    const double size = std::min(rect.width(), rect.height());
    if (size <= 0)
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(rect.center());
    const double outer = size / 2;
    const double inner = outer * 0.45;
    const double width = std::max(1.5, size / 11);
    for (int i = 0; i < 12; ++i) {
        QColor c = m_color;
        // age counts the steps since spoke i was current, wrapping mod 12. With m_step 3, spoke 3
        // has age 0 (alpha 1), spoke 2 has age 1 (alpha about 0.92), and spoke 4 has age 11, whose
        // alpha is floored at 0.2.
        const int age = (m_step - i + 12) % 12;
        c.setAlphaF(float(m_animating ? std::max(0.2, 1.0 - age / 12.0) : 0.4 + 0.6 * (i == 0)));
        QPen pen(c, width, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Spoke 0 points straight up (angle -π/2), and each following spoke is 30 degrees further
        // clockwise, since y grows downward.
        const double angle = i * M_PI / 6 - M_PI / 2;
        painter.drawLine(QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                         QPointF(std::cos(angle) * (outer - width / 2), std::sin(angle) * (outer - width / 2)));
    }
}

} // namespace platform
