/*
 * Renders a GL layer offscreen and paints it as a plain view. render() opens a frame at the view's
 * pixel size for the delegate to draw into. display() keeps the result for drawRect, and
 * snapshot() returns it without showing it.
 */
#include "camera/GLKView.h"

#include <QPainter>

#include <cmath>

GLKView::GLKView(const QRectF& frame) : UIView(frame)
{
    setOpaque(false);
    setUserInteractionEnabled(false);
}

GLKView::~GLKView() = default;

void GLKView::setContext(std::shared_ptr<platform::GLContext> context)
{
    m_context = std::move(context);
    // The previous context's frame is dropped, so nothing is painted until the next display.
    m_frame = QImage();
    update();
}

QImage GLKView::render()
{
    if (!m_context || !m_context->makeCurrent())
        return {};
    const double scale = devicePixelRatioF();
    // Sizes are rounded up: a 187.5-point width gives 375 pixels at ratio 2 and 563 at ratio 3.
    const QSize pixels(int(std::ceil(bounds().width() * scale)), int(std::ceil(bounds().height() * scale)));
    if (pixels.isEmpty() || !m_context->beginFrame(pixels, m_depthBits))
        return {};
    if (m_delegate)
        m_delegate->glkViewDrawInRect(this, bounds());
    QImage image = m_context->endFrame();
    image.setDevicePixelRatio(scale);
    ++m_displayCount;
    return image;
}

void GLKView::display()
{
    QImage image = render();
    // A failed frame keeps the last good one on screen.
    if (image.isNull())
        return;
    m_frame = std::move(image);
    update();
}

QImage GLKView::snapshot()
{
    return render();
}

void GLKView::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    if (m_frame.isNull())
        return;
    painter.drawImage(QRectF(QPointF(0, 0), bounds().size()), m_frame);
}
