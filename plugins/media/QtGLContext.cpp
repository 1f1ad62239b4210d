/*
 * Implements the GLContext interface on Qt OpenGL. make() creates a QOpenGLContext, makes it
 * current on an offscreen surface and checks that framebuffer objects exist. Each frame is drawn
 * between beginFrame(), which binds a framebuffer object of the asked size, and endFrame(), which
 * reads it back as a QImage. buildProgram() and createStaticVertexArray() wrap Qt objects in the
 * private QtGLProgram and QtGLVertexArray. All their GL calls go through the current context's
 * functions, so the context must be current (makeCurrent()) while programs, arrays and frames are
 * made or used. The framebuffer object is kept and reused while the size and depth request stay
 * the same.
 */
#include "plugins/media/QtGLContext.h"

#ifdef QB_HAVE_OPENGL

#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>

Q_LOGGING_CATEGORY(lcGL, "quellbreeze.media.gl")

namespace platform {

namespace {

// Maps the portable blend factor to its GL constant; a value outside the four enumerators falls
// through to GL_ONE.
GLenum toGL(GLBlendFactor factor)
{
    switch (factor) {
    case GLBlendFactor::Zero:
        return GL_ZERO;
    case GLBlendFactor::One:
        return GL_ONE;
    case GLBlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case GLBlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// Only UnsignedByte is told apart; every other attribute type is sent as GL_FLOAT.
GLenum toGL(GLAttributeType type)
{
    return type == GLAttributeType::UnsignedByte ? GL_UNSIGNED_BYTE : GL_FLOAT;
}

// Owns a linked QOpenGLShaderProgram. The uniform setters write to whichever program is bound, so
// use() must come first. They skip a negative location, which is what uniformLocation() returns
// for a name the linked program does not have.
class QtGLProgram final : public GLProgram {
public:
    explicit QtGLProgram(std::unique_ptr<QOpenGLShaderProgram> program) : m_program(std::move(program)) {}
    void use() override { m_program->bind(); }
    int attributeLocation(const QByteArray& name) const override { return m_program->attributeLocation(name); }
    int uniformLocation(const QByteArray& name) const override { return m_program->uniformLocation(name); }
    // The matrix goes in without transposing (GL_FALSE), so the caller must lay out the 16 floats
    // column by column.
    void setUniformMatrix4(int location, const float* columnMajor) override
    {
        if (location >= 0)
            QOpenGLContext::currentContext()->functions()->glUniformMatrix4fv(location, 1, GL_FALSE, columnMajor);
    }
    void setUniform1f(int location, float value) override
    {
        if (location >= 0)
            QOpenGLContext::currentContext()->functions()->glUniform1f(location, value);
    }
    void setUniform4f(int location, float x, float y, float z, float w) override
    {
        if (location >= 0)
            QOpenGLContext::currentContext()->functions()->glUniform4f(location, x, y, z, w);
    }

private:
    std::unique_ptr<QOpenGLShaderProgram> m_program;
};

// Holds one vertex buffer and one index buffer, each filled once with StaticDraw. Where the
// context can make a vertex array object, the attribute pointers and the index buffer are recorded
// in it once, at build time. Otherwise the buffers are bound and the pointers set again on every
// draw.
class QtGLVertexArray final : public GLVertexArray {
public:
    QtGLVertexArray() : m_indices(QOpenGLBuffer::IndexBuffer) {}

    // Must run with the context current. The VAO is bound before the buffers so that the
    // index-buffer binding and the attribute pointers set below are stored in it.
    bool build(const QByteArray& vertices, const QList<GLVertexAttribute>& attributes, const std::vector<uint32_t>& indices)
    {
        m_attributes = attributes;
        // create() fails where the context has no vertex array objects. m_hasVao then selects the
        // by-hand binding path for the whole life of this object.
        m_hasVao = m_vao.create();
        if (m_hasVao)
            m_vao.bind();
        // On failure the VAO is released so that no later binding lands in it. The false result
        // makes createStaticVertexArray() return null.
        if (!m_vertices.create() || !m_indices.create()) {
            if (m_hasVao)
                m_vao.release();
            return false;
        }
        m_vertices.setUsagePattern(QOpenGLBuffer::StaticDraw);
        m_vertices.bind();
        // Sizes are in bytes. For the indices that is the count times four, so 6 indices give 24
        // bytes.
        m_vertices.allocate(vertices.constData(), int(vertices.size()));
        m_indices.setUsagePattern(QOpenGLBuffer::StaticDraw);
        m_indices.bind();
        m_indices.allocate(indices.data(), int(indices.size() * sizeof(uint32_t)));
        setPointers();
        // With a VAO only the VAO is released, which keeps the buffer bindings recorded in it.
        // Without one, the buffers are unbound directly.
        if (m_hasVao) {
            m_vao.release();
        } else {
            m_vertices.release();
            m_indices.release();
        }
        return true;
    }

    // indexCount is a number of 32-bit indices, read from the start of the index buffer. Zero or
    // less draws nothing but still binds and unbinds.
    void drawTriangles(int indexCount) override
    {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        if (m_hasVao) {
            m_vao.bind();
        } else {
            m_vertices.bind();
            m_indices.bind();
            setPointers();
        }
        // Attributes are enabled for this draw only and disabled right after it. Entries with a
        // negative location are skipped both times.
        for (const auto& a : m_attributes)
            if (a.location >= 0)
                f->glEnableVertexAttribArray(GLuint(a.location));
        if (indexCount > 0)
            f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        for (const auto& a : m_attributes)
            if (a.location >= 0)
                f->glDisableVertexAttribArray(GLuint(a.location));
        if (m_hasVao) {
            m_vao.release();
        } else {
            m_vertices.release();
            m_indices.release();
        }
    }

private:
    // Needs the vertex buffer bound. Each located attribute is pointed at its byte offset within
    // that buffer; the offset is passed as a pointer value, as glVertexAttribPointer takes it
    // while a buffer is bound.
    void setPointers()
    {
        QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
        for (const auto& a : m_attributes) {
            if (a.location < 0)
                continue;
            f->glVertexAttribPointer(GLuint(a.location), a.components, toGL(a.type), a.normalized ? GL_TRUE : GL_FALSE,
                                     a.stride, reinterpret_cast<const void*>(qintptr(a.offset)));
        }
    }

    QOpenGLVertexArrayObject m_vao;
    bool m_hasVao = false;
    QOpenGLBuffer m_vertices;
    QOpenGLBuffer m_indices;
    QList<GLVertexAttribute> m_attributes;
};

} // namespace

// Holds the offscreen surface the context draws on, the context, the current framebuffer object,
// and the depth request that object was made for. frameDepthBits stays -1 until a frame has been
// made.
struct QtGLContext::Impl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> frame;
    int frameDepthBits = -1;
};

QtGLContext::QtGLContext() : d(std::make_unique<Impl>()) {}

// Each failure returns null, with the reason in *error when error is given. The surface takes the
// context's actual format so that makeCurrent() can pair the two. On success the context is left
// current, so programs can be built straight away.
std::shared_ptr<QtGLContext> QtGLContext::make(QString* error)
{
    // Plain new, because make_shared cannot reach the private constructor.
    std::shared_ptr<QtGLContext> gl(new QtGLContext());
    if (!gl->d->context.create()) {
        if (error)
            *error = QStringLiteral("the platform cannot make an OpenGL context");
        return nullptr;
    }
    gl->d->surface.setFormat(gl->d->context.format());
    gl->d->surface.create();
    if (!gl->d->surface.isValid() || !gl->d->context.makeCurrent(&gl->d->surface)) {
        if (error)
            *error = QStringLiteral("the OpenGL context cannot be made current");
        return nullptr;
    }
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferObjects()) {
        gl->d->context.doneCurrent();
        if (error)
            *error = QStringLiteral("the OpenGL context has no framebuffer objects");
        return nullptr;
    }
    qCDebug(lcGL) << "GL context:" << gl->renderer();
    return gl;
}

// The framebuffer object is deleted while its own context is current. If the context cannot be
// made current, the object is left to Impl's members to destroy.
QtGLContext::~QtGLContext()
{
    if (d->context.isValid() && d->context.makeCurrent(&d->surface)) {
        d->frame.reset();
        d->context.doneCurrent();
    }
}

bool QtGLContext::makeCurrent()
{
    return d->context.makeCurrent(&d->surface);
}

// Releases only when this context is the current one, so another context made current on the
// thread stays current.
void QtGLContext::doneCurrent()
{
    if (QOpenGLContext::currentContext() == &d->context)
        d->context.doneCurrent();
}

bool QtGLContext::isCurrent() const
{
    return QOpenGLContext::currentContext() == &d->context;
}

// Returns an empty string when the context is not current, since glGetString needs a current
// context.
QString QtGLContext::renderer() const
{
    if (!isCurrent())
        return {};
    const auto* name = d->context.functions()->glGetString(GL_RENDERER);
    return name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
}

// Both shaders are added before either result is checked. Attribute i of the list is bound to
// location i before linking: {"position", "uv"} puts position at 0 and uv at 1. On failure *log
// receives the program log and the result is null.
std::unique_ptr<GLProgram> QtGLContext::buildProgram(const QString& vertexSource, const QString& fragmentSource,
                                                     const QList<QByteArray>& attributes, QString* log)
{
    auto program = std::make_unique<QOpenGLShaderProgram>();
    const bool vertexOk = program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource);
    const bool fragmentOk = program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
    for (int i = 0; i < attributes.size(); ++i)
        program->bindAttributeLocation(attributes[i], i);
    const bool linked = vertexOk && fragmentOk && program->link();
    if (!linked) {
        if (log)
            *log = program->log();
        return nullptr;
    }
    return std::make_unique<QtGLProgram>(std::move(program));
}

std::unique_ptr<GLVertexArray> QtGLContext::createStaticVertexArray(const QByteArray& vertices,
                                                                    const QList<GLVertexAttribute>& attributes,
                                                                    const std::vector<uint32_t>& indices)
{
    auto array = std::make_unique<QtGLVertexArray>();
    if (!array->build(vertices, attributes, indices))
        return nullptr;
    return array;
}

void QtGLContext::setDepthMask(bool writes)
{
    d->context.functions()->glDepthMask(writes ? GL_TRUE : GL_FALSE);
}

void QtGLContext::setBlending(bool enabled, GLBlendFactor source, GLBlendFactor destination)
{
    QOpenGLFunctions* f = d->context.functions();
    if (enabled) {
        f->glEnable(GL_BLEND);
        f->glBlendFunc(toGL(source), toGL(destination));
    } else {
        f->glDisable(GL_BLEND);
    }
}

// Depth writes are switched on first, because glClear leaves the depth buffer untouched while the
// depth mask is off. The mask stays on afterwards, so a caller that draws without depth writes
// must call setDepthMask(false) again.
void QtGLContext::clear(float red, float green, float blue, float alpha)
{
    QOpenGLFunctions* f = d->context.functions();
    f->glClearColor(red, green, blue, alpha);
    f->glDepthMask(GL_TRUE);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Returns false for an empty size or when the framebuffer object cannot be made. A new object is
// made only when none exists or the size or depth request changed. Two 640x480 frames with depth
// 24 share one object; a switch to 800x600 makes a new one. Any positive depthBits asks for a
// depth attachment, but the bit count itself is not passed on.
bool QtGLContext::beginFrame(const QSize& pixels, int depthBits)
{
    if (pixels.isEmpty())
        return false;
    if (!d->frame || d->frame->size() != pixels || d->frameDepthBits != depthBits) {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(depthBits > 0 ? QOpenGLFramebufferObject::Depth : QOpenGLFramebufferObject::NoAttachment);
        d->frame = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
        // Stored before the validity check. After a failure frame is null, so the next call makes
        // a new object anyway.
        d->frameDepthBits = depthBits;
        if (!d->frame->isValid()) {
            d->frame.reset();
            return false;
        }
    }
    d->frame->bind();
    // The viewport is set on every frame, since the previous frame may have had another size.
    d->context.functions()->glViewport(0, 0, pixels.width(), pixels.height());
    return true;
}

// Returns an empty image when no frame was begun successfully. The flush comes before the
// read-back, and toImage(true) gives the rows top to bottom. The object is released but kept for
// the next beginFrame().
QImage QtGLContext::endFrame()
{
    if (!d->frame)
        return {};
    d->context.functions()->glFlush();
    QImage image = d->frame->toImage(true);
    d->frame->release();
    return image;
}

} // namespace platform

#endif // QB_HAVE_OPENGL
