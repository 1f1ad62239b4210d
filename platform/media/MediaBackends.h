#pragma once
// The camera, motion and GL backends on Qt Multimedia, Qt Sensors and Qt OpenGL live in the
// plugin "media" (plugins/media), loaded through platform::Plugins the first time one of them
// is made, so that a user who never opens a camera screen never loads those libraries. The
// interfaces they implement (CameraSession, MotionSource, GLContext) have no code of their own
// that the plugin would need: the plugin links no library of ours.
// Main thread.

#include "platform/media/CameraSession.h"
#include "platform/media/GLContext.h"
#include "platform/media/MotionSource.h"

#include <QString>
#include <QtPlugin>

#include <memory>

namespace platform {

// The plugin's root object implements this. Each returns none when the plugin was built
// without that part (or, for GL, when no context can be made: the error says why).
class MediaBackends {
public:
    virtual ~MediaBackends() = default;
    virtual std::unique_ptr<CameraSession> createCameraSession() = 0;
    virtual std::unique_ptr<MotionSource> createMotionSource() = 0;
    virtual std::shared_ptr<GLContext> createGLContext(QString* error) = 0;

    // The plugin's backends, loading the plugin on the first call; none without the plugin.
    static MediaBackends* instance();
};

} // namespace platform

#define QB_MEDIABACKENDS_IID "org.quellbreeze.MediaBackends/1"
Q_DECLARE_INTERFACE(platform::MediaBackends, QB_MEDIABACKENDS_IID)
