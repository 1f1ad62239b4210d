#pragma once
// In-process cameras for tests. Installing a FakeCameraHub makes every new camera session of
// the process a session of the hub, until the hub goes away. The hub holds the machine's
// cameras (one back camera unless the test says otherwise), the picture they see (sent as a
// preview frame when a session starts and whenever the test pushes one) and how stills turn
// out. Reports come on the main queue, as the real sessions send them.

#include "platform/media/CameraSession.h"

#include <QImage>
#include <QList>
#include <QStringList>

#include <memory>

namespace qbtest {

class FakeCameraSession;

class FakeCameraHub : public std::enable_shared_from_this<FakeCameraHub> {
public:
    static std::shared_ptr<FakeCameraHub> install();
    ~FakeCameraHub();

    // How a still turns out.
    enum class StillMode { Succeed, Fail, NotReady, NotJpeg };

    static platform::CameraDevice backCamera();  // "back", Back
    static platform::CameraDevice frontCamera(); // "front", Front
    // A picture of a room-like scene of that size, for frames and stills.
    static QImage scene(const QSize& size);

    QList<platform::CameraDevice> cameras{backCamera()};
    QStringList unusableCameras; // ids whose setInput fails
    QImage frame = scene(QSize(640, 480));
    QImage still = scene(QSize(1280, 960));
    StillMode stillMode = StillMode::Succeed;

    // Sends the frame to every running session.
    void pushFrame(const QImage& image);

    int sessionsMade = 0;
    int starts = 0;
    int stops = 0;
    int captures = 0;
    int runningSessions() const;

private:
    friend class FakeCameraSession;
    QList<FakeCameraSession*> m_sessions;
};

class FakeCameraSession final : public platform::CameraSession {
public:
    explicit FakeCameraSession(std::weak_ptr<FakeCameraHub> hub);
    ~FakeCameraSession() override;

    QList<platform::CameraDevice> videoDevices() const override;
    bool setInput(const platform::CameraDevice& device, QString* error = nullptr) override;
    platform::CameraDevice input() const override { return m_input; }
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override { return m_running; }
    bool canCaptureStill() const override;
    int captureStill() override;

    void deliverFrame(const QImage& image);

private:
    std::weak_ptr<FakeCameraHub> m_hub;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    platform::CameraDevice m_input;
    bool m_running = false;
    int m_nextRequest = 1;
};

} // namespace qbtest
