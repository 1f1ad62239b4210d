/*
 * Connects camera sessions to a hub the test owns. Every live session registers in the hub's
 * m_sessions and leaves it when destroyed. A session needs an input accepted by setInput before
 * startRunning does anything. Starting queues the hub's current frame, and pushFrame stores a new
 * frame and queues it to every running session. Frames and still results are posted to the main
 * DispatchQueue, and each task checks a flag that the session's destructor clears, so a task that
 * outlives its session does nothing.
 */
#include "tests/support/FakeCamera.h"

#include "platform/foundation/DispatchQueue.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

using namespace platform;

namespace qbtest {

std::shared_ptr<FakeCameraHub> FakeCameraHub::install()
{
    auto hub = std::make_shared<FakeCameraHub>();
    std::weak_ptr<FakeCameraHub> weak = hub;
    // Sessions hold the hub weakly, so a session that outlives the hub offers no cameras and
    // cannot start.
    CameraSession::setFactory([weak]() -> std::unique_ptr<CameraSession> {
        return std::make_unique<FakeCameraSession>(weak);
    });
    return hub;
}

FakeCameraHub::~FakeCameraHub()
{
    CameraSession::setFactory({});
}

CameraDevice FakeCameraHub::backCamera()
{
    return {QStringLiteral("back"), QStringLiteral("Back camera"), CameraPosition::Back};
}

CameraDevice FakeCameraHub::frontCamera()
{
    return {QStringLiteral("front"), QStringLiteral("Front camera"), CameraPosition::Front};
}

QImage FakeCameraHub::scene(const QSize& size)
{
    // A wall, a window with daylight, a floor and a sofa: enough for a person to see the
    // layers over it.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The wall fills the top 70% and the floor the rest; at 640x480 the wall spans rows 0 to 336
    // and the floor 336 to 480.
    const double w = size.width(), h = size.height();
    QLinearGradient wall(0, 0, 0, h * 0.7);
    wall.setColorAt(0, QColor(214, 205, 190));
    wall.setColorAt(1, QColor(186, 174, 156));
    p.fillRect(QRectF(0, 0, w, h * 0.7), wall);
    QLinearGradient floor(0, h * 0.7, 0, h);
    floor.setColorAt(0, QColor(140, 104, 72));
    floor.setColorAt(1, QColor(96, 68, 44));
    p.fillRect(QRectF(0, h * 0.7, w, h * 0.3), floor);
    const QRectF window(w * 0.55, h * 0.12, w * 0.32, h * 0.38);
    // The gradient's radius is the window's width, so the light fades toward the window's edges.
    QRadialGradient light(window.center(), window.width());
    light.setColorAt(0, QColor(250, 252, 255));
    light.setColorAt(1, QColor(170, 200, 230));
    p.fillRect(window, light);
    p.setPen(QPen(QColor(245, 240, 232), w * 0.012));
    p.drawRect(window);
    p.drawLine(QPointF(window.center().x(), window.top()), QPointF(window.center().x(), window.bottom()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 96, 120));
    p.drawRoundedRect(QRectF(w * 0.08, h * 0.55, w * 0.4, h * 0.2), w * 0.02, w * 0.02);
    p.setBrush(QColor(58, 80, 102));
    p.drawRoundedRect(QRectF(w * 0.06, h * 0.48, w * 0.44, h * 0.1), w * 0.02, w * 0.02);
    p.end();
    return image;
}

void FakeCameraHub::pushFrame(const QImage& image)
{
    // Stored so that sessions started later also begin with this image.
    frame = image;
    for (FakeCameraSession* session : m_sessions)
        if (session->isRunning())
            session->deliverFrame(image);
}

int FakeCameraHub::runningSessions() const
{
    int running = 0;
    for (const FakeCameraSession* session : m_sessions)
        running += session->isRunning() ? 1 : 0;
    return running;
}

FakeCameraSession::FakeCameraSession(std::weak_ptr<FakeCameraHub> hub) : m_hub(std::move(hub))
{
    if (auto h = m_hub.lock()) {
        h->m_sessions.append(this);
        ++h->sessionsMade;
    }
}

FakeCameraSession::~FakeCameraSession()
{
    *m_alive = false;
    if (auto h = m_hub.lock())
        h->m_sessions.removeAll(this);
}

QList<CameraDevice> FakeCameraSession::videoDevices() const
{
    auto h = m_hub.lock();
    return h ? h->cameras : QList<CameraDevice>();
}

bool FakeCameraSession::setInput(const CameraDevice& device, QString* error)
{
    auto h = m_hub.lock();
    // A null device clears the input and succeeds; after that, startRunning does nothing.
    if (device.isNull()) {
        m_input = {};
        return true;
    }
    // Fails when the hub is gone, the device is not among cameras, or its id is listed as
    // unusable; the input is left unchanged.
    if (!h || !h->cameras.contains(device) || h->unusableCameras.contains(device.id)) {
        if (error)
            *error = QStringLiteral("the camera cannot be used");
        return false;
    }
    m_input = device;
    return true;
}

void FakeCameraSession::startRunning()
{
    auto h = m_hub.lock();
    // A second start while running is ignored and not counted.
    if (m_input.isNull() || m_running || !h)
        return;
    m_running = true;
    ++h->starts;
    // The current frame is only queued here; it reaches the listener after the main queue runs it.
    deliverFrame(h->frame);
}

void FakeCameraSession::stopRunning()
{
    // Only a running session counts a stop, so repeated stops count once.
    if (!m_running)
        return;
    m_running = false;
    if (auto h = m_hub.lock())
        ++h->stops;
}

bool FakeCameraSession::canCaptureStill() const
{
    auto h = m_hub.lock();
    return h && m_running && !m_input.isNull() && h->stillMode != FakeCameraHub::StillMode::NotReady;
}

int FakeCameraSession::captureStill()
{
    auto h = m_hub.lock();
    // Returns -1 when capture is not possible, which is always the case in NotReady mode.
    if (!canCaptureStill())
        return -1;
    ++h->captures;
    // Request numbers start at 1 in each session and rise by one per capture.
    const int request = m_nextRequest++;
    const FakeCameraHub::StillMode mode = h->stillMode;
    QByteArray bytes;
    // Succeed encodes the still as JPEG at quality 90 and NotJpeg sends fixed non-image bytes.
    // Fail leaves the bytes empty and reports a failure instead.
    if (mode == FakeCameraHub::StillMode::Succeed) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        h->still.save(&buffer, "JPEG", 90);
    } else if (mode == FakeCameraHub::StillMode::NotJpeg) {
        bytes = QByteArrayLiteral("not a picture");
    }
    std::weak_ptr<bool> alive = m_alive;
    // The result is delivered later, so the caller has the request number before the report
    // arrives; this is captured raw and guarded by the alive flag.
    DispatchQueue::main()->async([this, alive, request, mode, bytes] {
        if (!alive.lock() || !listener())
            return;
        if (mode == FakeCameraHub::StillMode::Fail)
            listener()->cameraSessionStillFailed(request, QStringLiteral("the fake still failed"));
        else
            listener()->cameraSessionStillCaptured(request, bytes);
    });
    return request;
}

void FakeCameraSession::deliverFrame(const QImage& image)
{
    std::weak_ptr<bool> alive = m_alive;
    DispatchQueue::main()->async([this, alive, image] {
        // A frame queued before stopRunning is dropped if the session has stopped by the time the
        // task runs.
        if (alive.lock() && m_running && listener())
            listener()->cameraSessionFrame(image);
    });
}

} // namespace qbtest
