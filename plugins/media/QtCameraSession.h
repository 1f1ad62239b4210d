#pragma once
// A camera session on Qt Multimedia: a QCamera in a QMediaCaptureSession with a QImageCapture
// for stills and a QVideoSink for the preview. Preview frames are coalesced (a slow main
// thread sees the newest frame, not a queue of old ones) and turned into images on the main
// thread; stills are encoded as JPEG. A camera that does not say which way it faces (a
// desktop's webcam) counts as a back camera, the one the dust views ask for. Built only with
// Qt Multimedia (QB_HAVE_MULTIMEDIA). Main thread.

#ifdef QB_HAVE_MULTIMEDIA

#include "platform/media/CameraSession.h"

#include <memory>

namespace platform {

class QtCameraSession final : public CameraSession {
public:
    QtCameraSession();
    ~QtCameraSession() override;

    QList<CameraDevice> videoDevices() const override;
    bool setInput(const CameraDevice& device, QString* error = nullptr) override;
    CameraDevice input() const override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;
    bool canCaptureStill() const override;
    int captureStill() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform

#endif // QB_HAVE_MULTIMEDIA
