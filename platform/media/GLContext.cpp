#include "platform/media/GLContext.h"

#include "platform/media/QtGLContext.h"

namespace platform {

GLProgram::~GLProgram() = default;
GLVertexArray::~GLVertexArray() = default;
GLContext::~GLContext() = default;

namespace {

GLContext::Factory& factory()
{
    static GLContext::Factory f;
    return f;
}

} // namespace

std::shared_ptr<GLContext> GLContext::create(QString* error)
{
    if (factory())
        return factory()(error);
#ifdef QB_HAVE_OPENGL
    return QtGLContext::make(error);
#else
    if (error)
        *error = QStringLiteral("built without OpenGL");
    return nullptr;
#endif
}

void GLContext::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
