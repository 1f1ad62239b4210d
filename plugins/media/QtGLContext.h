#pragma once
// The GL context on Qt OpenGL: a QOpenGLContext on a QOffscreenSurface that draws into a
// QOpenGLFramebufferObject and reads it back, with QOpenGLShaderProgram programs and a
// QOpenGLVertexArrayObject over two QOpenGLBuffers (the buffers are bound by hand where the
// context has no vertex array objects). Built only with Qt OpenGL (QB_HAVE_OPENGL). Main
// thread.

#ifdef QB_HAVE_OPENGL

#include "platform/media/GLContext.h"

#include <memory>

namespace platform {

class QtGLContext final : public GLContext {
public:
    // Null, with the reason, when the platform cannot make an OpenGL context.
    static std::shared_ptr<QtGLContext> make(QString* error = nullptr);
    ~QtGLContext() override;

    bool makeCurrent() override;
    void doneCurrent() override;
    bool isCurrent() const override;
    QString renderer() const override;

    std::unique_ptr<GLProgram> buildProgram(const QString& vertexSource, const QString& fragmentSource,
                                            const QList<QByteArray>& attributes, QString* log = nullptr) override;
    std::unique_ptr<GLVertexArray> createStaticVertexArray(const QByteArray& vertices,
                                                           const QList<GLVertexAttribute>& attributes,
                                                           const std::vector<uint32_t>& indices) override;

    void setDepthMask(bool writes) override;
    void setBlending(bool enabled, GLBlendFactor source, GLBlendFactor destination) override;
    void clear(float red, float green, float blue, float alpha) override;

    bool beginFrame(const QSize& pixels, int depthBits) override;
    QImage endFrame() override;

    struct Impl;

private:
    QtGLContext();
    std::unique_ptr<Impl> d;
};

} // namespace platform

#endif // QB_HAVE_OPENGL
