/*
 * Ties a module to one stream through a weak pointer guarded by a mutex. Activation and
 * deactivation run synchronously on the main queue, so the stream's module list and the activation
 * hooks change only there.
 */
#include "platform/xmpp/XmppModule.h"

#include "platform/xmpp/XmppMainThread.h"
#include "platform/xmpp/XmppStream.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

XmppModule::~XmppModule() = default;

bool XmppModule::activate(const std::shared_ptr<XmppStream>& stream)
{
    if (!stream)
        return false;
    bool ok = false;
    DispatchQueue::main()->sync([&] {
        {
            std::lock_guard lock(m_mutex);
            // An expired pointer counts as inactive, so a module whose stream was destroyed can be
            // activated again without calling deactivate.
            if (!m_stream.expired())
                return;
            m_stream = stream;
        }
        stream->registerModule(shared_from_this());
        didActivate();
        ok = true;
    });
    return ok;
}

void XmppModule::deactivate()
{
    DispatchQueue::main()->sync([&] {
        auto stream = xmppStream();
        if (stream) {
            // willDeactivate runs while the module is still registered and can still reach its
            // stream.
            willDeactivate();
            stream->unregisterModule(this);
        }
        std::lock_guard lock(m_mutex);
        m_stream.reset();
    });
}

bool XmppModule::isActive() const
{
    std::lock_guard lock(m_mutex);
    return !m_stream.expired();
}

std::shared_ptr<XmppStream> XmppModule::xmppStream() const
{
    std::lock_guard lock(m_mutex);
    return m_stream.lock();
}

void XmppModule::runOnMain(std::function<void()> task)
{
    XmppMainThread::run(weak_from_this(), std::move(task));
}

} // namespace platform
