// The camera, motion and GL backends on Qt Multimedia, Qt Sensors and Qt OpenGL, built as the
// plugin "media" so that those libraries are loaded only when a camera screen first needs one
// (see platform/media/MediaBackends.h).

#include "platform/media/MediaBackends.h"

#include "plugins/media/QtCameraSession.h"
#include "plugins/media/QtGLContext.h"
#include "plugins/media/QtMotionSource.h"

#include <QObject>

class MediaPlugin : public QObject, public platform::MediaBackends {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QB_MEDIABACKENDS_IID)
    Q_INTERFACES(platform::MediaBackends)

public:
    std::unique_ptr<platform::CameraSession> createCameraSession() override
    {
#ifdef QB_HAVE_MULTIMEDIA
        return std::make_unique<platform::QtCameraSession>();
#else
        return nullptr;
#endif
    }

    std::unique_ptr<platform::MotionSource> createMotionSource() override
    {
#ifdef QB_HAVE_SENSORS
        return std::make_unique<platform::QtMotionSource>();
#else
        return nullptr;
#endif
    }

    std::shared_ptr<platform::GLContext> createGLContext(QString* error) override
    {
#ifdef QB_HAVE_OPENGL
        return platform::QtGLContext::make(error);
#else
        if (error)
            *error = QStringLiteral("built without OpenGL");
        return nullptr;
#endif
    }
};

#include "MediaPlugin.moc"
