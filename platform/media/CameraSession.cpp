/*
 * Picks the session that create() returns. An installed factory comes first, then the media
 * plugin's backend, and last a session with no cameras. The result is therefore never null unless
 * the factory itself returns null. The factory is kept in a function-local static, so it is built
 * on first use.
 */
#include "platform/media/CameraSession.h"

#include "platform/media/MediaBackends.h"

namespace platform {

namespace {

CameraSession::Factory& factory()
{
    static CameraSession::Factory f;
    return f;
}

// A machine without a camera system: no cameras, so nothing ever runs or is captured.
class NoCameraSession final : public CameraSession {
public:
    QList<CameraDevice> videoDevices() const override { return {}; }
    bool setInput(const CameraDevice& device, QString* error) override
    {
        // A null device asks to remove the input; with no input to remove, that succeeds.
        if (device.isNull())
            return true;
        if (error)
            *error = QStringLiteral("built without camera support");
        return false;
    }
    CameraDevice input() const override { return {}; }
    void startRunning() override {}
    void stopRunning() override {}
    bool isRunning() const override { return false; }
    bool canCaptureStill() const override { return false; }
    // -1 tells the caller that no request was made, so no listener report will follow.
    int captureStill() override { return -1; }
};

} // namespace

std::unique_ptr<CameraSession> CameraSession::create()
{
    if (factory())
        return factory()();
    if (auto* backends = MediaBackends::instance()) {
        // A plugin built without camera support returns null here, which falls through to the
        // camera-less session.
        if (auto session = backends->createCameraSession())
            return session;
    }
    return std::make_unique<NoCameraSession>();
}

void CameraSession::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace platform
