/*
 * Chooses how create() gets a context: an installed factory, else the media plugin, else null with
 * the reason filled in.
 */
#include "platform/media/GLContext.h"

#include "platform/media/MediaBackends.h"

namespace platform {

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
    // With the plugin loaded, its answer is returned as is, null and error included.
    if (auto* backends = MediaBackends::instance())
        return backends->createGLContext(error);
    if (error)
        *error = QStringLiteral("built without OpenGL");
    return nullptr;
}

void GLContext::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
