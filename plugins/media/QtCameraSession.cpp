/*
 * Implements the camera session on Qt Multimedia: one capture session wires a QCamera, a JPEG
 * image capture and a video sink together. Preview frames are converted to images for the
 * listener, and stills come back as JPEG bytes tagged with their request id. A camera must be
 * chosen with setInput before starting does anything, and switching inputs keeps it running if it
 * was. Preview frames may arrive on another thread, so they pass through a shared FrameSlot that
 * keeps only the newest frame and queues one delivery at a time on the sink's thread.
 */
#include "plugins/media/QtCameraSession.h"

#ifdef QB_HAVE_MULTIMEDIA

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>

Q_LOGGING_CATEGORY(lcCamera, "quellbreeze.media.camera")

namespace platform {

namespace {

// Only a front camera maps to Front. Back and unspecified both map to Back, as does any value the
// switch does not name.
CameraPosition positionOf(const QCameraDevice& device)
{
    switch (device.position()) {
    case QCameraDevice::FrontFace:
        return CameraPosition::Front;
    case QCameraDevice::BackFace:
    case QCameraDevice::UnspecifiedPosition:
        return CameraPosition::Back;
    }
    return CameraPosition::Back;
}

CameraDevice toDevice(const QCameraDevice& device)
{
    // The id bytes are read as UTF-8, the same conversion setInput uses when it matches ids.
    return {QString::fromUtf8(device.id()), device.description(), positionOf(device)};
}

// The newest preview frame, handed from the thread that decodes video to the main thread.
struct FrameSlot {
    QMutex mutex;
    QVideoFrame latest;
    // True from the moment a delivery is queued until deliverLatestFrame takes the frame, so a
    // burst of frames queues only one delivery.
    std::atomic<bool> posted{false};
};

} // namespace

struct QtCameraSession::Impl {
    QtCameraSession* owner = nullptr;
    QMediaCaptureSession session;
    QImageCapture imageCapture;
    std::unique_ptr<QVideoSink> sink = std::make_unique<QVideoSink>();
    std::unique_ptr<QCamera> camera;
    QCameraDevice device;
    // The slot is shared so that queued callbacks can hold a weak pointer; when Impl is destroyed
    // the slot goes with it and pending deliveries do nothing.
    std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();

    void deliverLatestFrame()
    {
        QVideoFrame frame;
        {
            QMutexLocker lock(&slot->mutex);
            // The frame is taken, cleared and posted reset together under the lock. A frame
            // arriving just after therefore queues a new delivery, and if frames A then B arrive
            // before a delivery runs, only B is shown.
            frame = slot->latest;
            slot->latest = QVideoFrame();
            slot->posted = false;
        }
        if (!frame.isValid() || !owner->listener())
            return;
        // The image conversion happens outside the lock, so the decoding thread is never held up
        // by it.
        const QImage image = frame.toImage();
        if (!image.isNull())
            owner->listener()->cameraSessionFrame(image);
    }
};

QtCameraSession::QtCameraSession() : d(std::make_unique<Impl>())
{
    d->owner = this;
    d->imageCapture.setFileFormat(QImageCapture::JPEG);
    d->session.setImageCapture(&d->imageCapture);
    d->session.setVideoSink(d->sink.get());

    // Frames may arrive on a decoding thread: keep only the newest and post one delivery.
    std::weak_ptr<FrameSlot> weakSlot = d->slot;
    QPointer<QVideoSink> sinkGuard = d->sink.get();
    Impl* impl = d.get();
    // With a direct connection this handler runs on whichever thread emits the frame; only the
    // queued call below reaches the sink's thread.
    QObject::connect(d->sink.get(), &QVideoSink::videoFrameChanged, d->sink.get(),
                     [weakSlot, sinkGuard, impl](const QVideoFrame& frame) {
                         auto slot = weakSlot.lock();
                         if (!slot)
                             return;
                         {
                             QMutexLocker lock(&slot->mutex);
                             slot->latest = frame;
                         }
                         // exchange returns the previous flag: when it was already set, a queued
                         // delivery will pick up this newer frame.
                         if (slot->posted.exchange(true))
                             return;
                         QMetaObject::invokeMethod(
                             sinkGuard.data(),
                             [weakSlot, impl] {
                                 // The slot is owned by Impl, so a live slot means impl is still
                                 // valid.
                                 if (weakSlot.lock())
                                     impl->deliverLatestFrame();
                             },
                             Qt::QueuedConnection);
                     },
                     Qt::DirectConnection);

    // A still is encoded in memory as JPEG at quality 92. Failure to encode is reported as a
    // failed still under the same request id.
    QObject::connect(&d->imageCapture, &QImageCapture::imageAvailable, d->sink.get(),
                     [this](int request, const QVideoFrame& frame) {
                         const QImage image = frame.toImage();
                         QByteArray jpeg;
                         if (!image.isNull()) {
                             QBuffer buffer(&jpeg);
                             buffer.open(QIODevice::WriteOnly);
                             if (!image.save(&buffer, "JPEG", 92))
                                 jpeg.clear();
                         }
                         // Without a listener the encoded still is dropped.
                         if (!listener())
                             return;
                         if (jpeg.isEmpty())
                             listener()->cameraSessionStillFailed(request, QStringLiteral("the still could not be encoded"));
                         else
                             listener()->cameraSessionStillCaptured(request, jpeg);
                     });
    QObject::connect(&d->imageCapture, &QImageCapture::errorOccurred, d->sink.get(),
                     [this](int request, QImageCapture::Error, const QString& message) {
                         qCWarning(lcCamera) << "still capture failed:" << message;
                         if (listener())
                             listener()->cameraSessionStillFailed(request, message);
                     });
}

QtCameraSession::~QtCameraSession()
{
    // The camera is stopped and the camera and sink are detached from the session before the Impl
    // members are destroyed.
    if (d->camera)
        d->camera->stop();
    d->session.setCamera(nullptr);
    d->session.setVideoSink(nullptr);
}

QList<CameraDevice> QtCameraSession::videoDevices() const
{
    QList<CameraDevice> devices;
    // Devices are listed afresh on each call.
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        devices.append(toDevice(device));
    return devices;
}

bool QtCameraSession::setInput(const CameraDevice& device, QString* error)
{
    // A null device clears the input and always succeeds.
    if (device.isNull()) {
        if (d->camera)
            d->camera->stop();
        d->session.setCamera(nullptr);
        d->camera.reset();
        d->device = QCameraDevice();
        return true;
    }
    for (const QCameraDevice& candidate : QMediaDevices::videoInputs()) {
        // Cameras are matched by id string; when no id matches, the call fails with "no such
        // camera".
        if (QString::fromUtf8(candidate.id()) != device.id)
            continue;
        auto camera = std::make_unique<QCamera>(candidate);
        // A camera that reports an error on creation is discarded, and the current input stays as
        // it was.
        if (camera->error() != QCamera::NoError) {
            if (error)
                *error = camera->errorString();
            return false;
        }
        QObject::connect(camera.get(), &QCamera::errorOccurred, camera.get(),
                         [](QCamera::Error, const QString& message) { qCWarning(lcCamera) << "camera error:" << message; });
        // The running state is read before the old camera stops, so switching inputs keeps a
        // running preview running.
        const bool wasRunning = d->camera && d->camera->isActive();
        if (d->camera)
            d->camera->stop();
        // The session switches to the new camera before the move assignment destroys the old one.
        d->session.setCamera(camera.get());
        d->camera = std::move(camera);
        d->device = candidate;
        if (wasRunning)
            d->camera->start();
        return true;
    }
    if (error)
        *error = QStringLiteral("no such camera");
    return false;
}

CameraDevice QtCameraSession::input() const
{
    // With no input chosen, a null CameraDevice is returned.
    return d->device.isNull() ? CameraDevice() : toDevice(d->device);
}

void QtCameraSession::startRunning()
{
    if (d->camera)
        d->camera->start();
}

void QtCameraSession::stopRunning()
{
    if (d->camera)
        d->camera->stop();
}

bool QtCameraSession::isRunning() const
{
    return d->camera && d->camera->isActive();
}

bool QtCameraSession::canCaptureStill() const
{
    // A still needs an active camera and an image capture that is ready.
    return d->camera && d->camera->isActive() && d->imageCapture.isReadyForCapture();
}

int QtCameraSession::captureStill()
{
    if (!canCaptureStill())
        return -1;
    // -1 means no capture was started. Otherwise this is the id that later comes back with
    // cameraSessionStillCaptured or cameraSessionStillFailed.
    return d->imageCapture.capture();
}

} // namespace platform

#endif // QB_HAVE_MULTIMEDIA
