#include "platform/media/MediaBackends.h"

#include "platform/foundation/Plugins.h"

namespace platform {

MediaBackends* MediaBackends::instance()
{
    // qobject_cast gives null when no object comes back or when the object does not implement
    // MediaBackends.
    return qobject_cast<MediaBackends*>(Plugins::instance(QStringLiteral("media")));
}

} // namespace platform
