/*
 * Shows a camera's live frames and takes stills for a delegate. A CameraSession feeds frames to a
 * preview subview, which draws the newest one aspect-fit. Stills are tracked by request id in two
 * sets: getSnapShot ids are decoded and reported, and shutterCamera ids are dropped when they
 * arrive. Looking up a camera by position also sets the cameraAvaible flag. setUpCameraLayer reads
 * that flag, so the session must be built before the preview.
 */
#include "camera/CustomCameraView.h"

#include "core/VextoraSystem.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIFont.h"

#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcCameraView, "quellbreeze.camera.view")

using namespace platform;

// ---- CameraPreviewView ----------------------------------------------------------------------

CameraPreviewView::CameraPreviewView(const QRectF& frame) : UIView(frame)
{
    // The preview takes no touches; it only draws.
    setUserInteractionEnabled(false);
}

void CameraPreviewView::setFrameImage(const QImage& image)
{
    m_image = image;
    // update() schedules a redraw, so each frame repaints the view once it is drawn.
    update();
}

QRectF CameraPreviewView::pictureRect() const
{
    if (m_image.isNull())
        return {};
    // Example: a 640 x 480 frame in 320 x 568 bounds scales to 320 x 240 and is placed at y = (568
    // - 240) / 2 = 164.
    const QSizeF picture = QSizeF(m_image.size()).scaled(bounds().size(), Qt::KeepAspectRatio);
    return QRectF(QPointF((bounds().width() - picture.width()) / 2, (bounds().height() - picture.height()) / 2), picture);
}

void CameraPreviewView::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    if (m_image.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(pictureRect(), m_image);
}

// ---- CustomCameraView -----------------------------------------------------------------------

CustomCameraView::CustomCameraView(const QRectF& frame) : UIView(frame)
{
    // initialSession must come first: its backCamera lookup sets m_cameraAvaible, which
    // setUpCameraLayer checks before it builds a preview.
    initialSession();
    setUpCameraLayer();
    if (m_session)
        m_session->startRunning();
}

CustomCameraView::~CustomCameraView()
{
    // Stopping and clearing the listener keeps the session from reporting into a destroyed view.
    if (m_session) {
        m_session->stopRunning();
        m_session->setListener(nullptr);
    }
}

void CustomCameraView::initialSession()
{
    m_session = CameraSession::create();
    m_session->setListener(this);
    m_videoInput = backCamera();
    // A camera that cannot be used leaves the session without input, as without a camera.
    QString error;
    // A camera that is missing is not tried at all; only one that is found but rejected is logged
    // and then forgotten.
    if (!m_videoInput.isNull() && !m_session->setInput(m_videoInput, &error)) {
        qCWarning(lcCameraView) << "the back camera cannot be used:" << error;
        m_videoInput = CameraDevice();
    }
}

void CustomCameraView::setUpCameraLayer()
{
    // Nothing is built without a camera, and an existing preview blocks a second one, so repeated
    // calls add at most one.
    if (!m_cameraAvaible || m_previewLayer)
        return;
    setClipsToBounds(true);
    auto* preview = new CameraPreviewView(bounds());
    // Index 0 keeps the preview under every other subview.
    insertSubview(preview, 0);
    m_previewLayer = preview;
}

void CustomCameraView::startRunning()
{
    if (m_session)
        m_session->startRunning();
}

void CustomCameraView::stopRunning()
{
    if (m_session)
        m_session->stopRunning();
}

void CustomCameraView::resetCameraViewLayout()
{
    // The session is stopped before the old preview goes. The pointer is then cleared, which lets
    // setUpCameraLayer's guard pass and build a new preview at the current bounds.
    stopRunning();
    if (m_previewLayer) {
        m_previewLayer->removeFromSuperview();
        m_previewLayer = nullptr;
    }
    setUpCameraLayer();
    startRunning();
}

bool CustomCameraView::canTakeSnapShot() const
{
    return m_session && !m_videoInput.isNull() && m_session->canCaptureStill();
}

void CustomCameraView::reportFailure(const QString& error)
{
    // The failure is posted to the main queue, so the delegate never hears of it inside
    // getSnapShot itself; a delegate that is gone by then gets nothing.
    std::weak_ptr<CustomCameraViewDelegate> weak = m_delegate;
    DispatchQueue::main()->async([weak, error] {
        if (auto delegate = weak.lock())
            delegate->CameraSnapShotFailed(error);
    });
}

void CustomCameraView::getSnapShot()
{
    if (!canTakeSnapShot()) {
        // A missing input counts as no camera; any other reason canCaptureStill gives counts as
        // not ready.
        reportFailure(m_videoInput.isNull() ? QStringLiteral("no camera") : QStringLiteral("the camera is not ready"));
        return;
    }
    const int request = m_session->captureStill();
    if (request < 0) {
        reportFailure(QStringLiteral("the camera is not ready"));
        return;
    }
    // Only ids in this set reach the delegate; a late or foreign id is ignored.
    m_pendingStills.insert(request);
}

void CustomCameraView::shutterCamera()
{
    if (!canTakeSnapShot())
        return;
    const int request = m_session->captureStill();
    // The id is remembered only so that its result can be dropped when it arrives.
    if (request >= 0)
        m_discardedStills.insert(request);
}

void CustomCameraView::toggleCamera()
{
    // Lookups through frontCamera and backCamera also change m_cameraAvaible, and with it whether
    // resetCameraViewLayout builds a preview.
    if (!m_session || m_session->videoDevices().size() < 2)
        return;
    CameraDevice next;
    switch (m_videoInput.position) {
    case CameraPosition::Front:
        next = backCamera();
        break;
    case CameraPosition::Back:
        next = frontCamera();
        break;
    // With no known input there is no other side to switch to.
    case CameraPosition::Unspecified:
        return;
    }
    if (next.isNull())
        return;
    // The session keeps its current input when the new one cannot be used.
    if (m_session->setInput(next))
        m_videoInput = next;
}

CameraDevice CustomCameraView::frontCamera()
{
    return cameraWithPosition(CameraPosition::Front);
}

CameraDevice CustomCameraView::backCamera()
{
    return cameraWithPosition(CameraPosition::Back);
}

CameraDevice CustomCameraView::cameraWithPosition(CameraPosition position)
{
    const QList<CameraDevice> devices = m_session ? m_session->videoDevices() : QList<CameraDevice>();
    for (const CameraDevice& device : devices) {
        if (device.position == position) {
            // The flag follows the latest lookup, whichever position it was for.
            m_cameraAvaible = true;
            return device;
        }
    }
    m_cameraAvaible = false;
    return {};
}

void CustomCameraView::cameraSessionFrame(const QImage& frame)
{
    if (m_previewLayer)
        m_previewLayer->setFrameImage(frame);
}

void CustomCameraView::cameraSessionStillCaptured(int request, const QByteArray& jpeg)
{
    // Discarded ids are checked first, so a shutterCamera still never reaches the delegate.
    if (m_discardedStills.remove(request))
        return;
    if (!m_pendingStills.remove(request))
        return;
    const QImage image = QImage::fromData(jpeg, "JPEG");
    if (image.isNull()) {
        reportFailure(QStringLiteral("the still is not a JPEG picture"));
        return;
    }
    if (auto delegate = m_delegate.lock())
        delegate->CameraGetSnapShotImage(image);
}

void CustomCameraView::cameraSessionStillFailed(int request, const QString& error)
{
    if (m_discardedStills.remove(request))
        return;
    if (!m_pendingStills.remove(request))
        return;
    qCWarning(lcCameraView) << "the still failed:" << error;
    if (auto delegate = m_delegate.lock())
        delegate->CameraSnapShotFailed(error);
}

void CustomCameraView::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    // The notice is drawn only when no camera input is set; with a camera, the preview subview
    // covers the view.
    if (!m_videoInput.isNull())
        return;
    painter.setPen(QColor(255, 255, 255, 170));
    painter.setFont(UIFont::systemFontOfSize(15));
    painter.drawText(QRectF(QPointF(0, 0), bounds().size()), Qt::AlignCenter | Qt::TextWordWrap,
                     TZLocalizedString(QStringLiteral("VirtualDustView_NoCamera")));
}
