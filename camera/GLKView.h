#pragma once
// The view an OpenGL layer is drawn in: it holds a GL context (platform::GLContext), and on
// display() lets its delegate draw into a frame of the view's pixel size, then paints that
// frame like any other view. So the layer can be transparent, stacks under the views laid over
// it and appears in snapshots. Without a context it draws nothing.
//
// Main thread. A UIView owned by its superview; the delegate (the screen) outlives it or
// clears itself.

#include "platform/media/GLContext.h"
#include "platform/ui/UIView.h"

#include <QImage>

#include <memory>

class GLKView;

class GLKViewDelegate {
public:
    virtual ~GLKViewDelegate() = default;
    // Draws the frame; the view's context is current and its frame bound.
    virtual void glkViewDrawInRect(GLKView* view, const QRectF& rect) = 0;
};

class GLKView : public platform::UIView {
    Q_OBJECT

public:
    explicit GLKView(const QRectF& frame = QRectF());
    ~GLKView() override;

    const std::shared_ptr<platform::GLContext>& context() const { return m_context; }
    void setContext(std::shared_ptr<platform::GLContext> context);
    GLKViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(GLKViewDelegate* delegate) { m_delegate = delegate; }
    // Bits of the depth buffer (0: none).
    int drawableDepthFormat() const { return m_depthBits; }
    void setDrawableDepthFormat(int bits) { m_depthBits = bits; }

    // Draws a new frame now (through the delegate) and shows it.
    void display();
    // A new frame of the view, at its pixel size; null without a context.
    QImage snapshot();
    // The frame shown now (null before the first display).
    const QImage& currentFrame() const { return m_frame; }
    // Frames drawn so far.
    int displayCount() const { return m_displayCount; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QImage render();

    std::shared_ptr<platform::GLContext> m_context;
    GLKViewDelegate* m_delegate = nullptr;
    int m_depthBits = 0;
    QImage m_frame;
    int m_displayCount = 0;
};
