/*
 * Runs a capture session on the first back camera and shows its frames in a picker view, which is
 * scaled to the screen's height and kept behind the other subviews. A still is asked for by
 * request id, and only ids it issued are decoded, kept and handed to the delegate.
 */
#include "camera/CameraLayer.h"

#include "platform/ui/UIScreen.h"

using namespace platform;

CameraLayer::CameraLayer(const QRectF& frame) : UIView(frame)
{
    // initCamera must run first, because it creates m_pickerView; sending the view to the back
    // lets later subviews lie over the picture.
    initCamera();
    addSubview(m_pickerView);
    sendSubviewToBack(m_pickerView);
}

CameraLayer::~CameraLayer()
{
    // The listener is cleared so that the session no longer reports into this view once it is
    // gone.
    if (m_session) {
        m_session->stopRunning();
        m_session->setListener(nullptr);
    }
}

QTransform CameraLayer::cameraViewTransformForScreen(const QSizeF& screen)
{
    const double w = screen.width();
    const double h = screen.height();
    // Example: a 320 x 568 screen gives a preview height of about 426.7, a shift of about 70.7 and
    // a scale of about 1.33.
    const double previewHeight = w * double(4.0f / 3.0f);
    QTransform transform = QTransform::fromTranslate(0, (h - previewHeight) / 2);
    transform.scale(h / previewHeight, h / previewHeight);
    return transform;
}

void CameraLayer::initCamera()
{
    m_session = CameraSession::create();
    m_session->setListener(this);
    // Only the first back camera is taken; without one, the session runs with no input.
    for (const CameraDevice& device : m_session->videoDevices()) {
        if (device.position == CameraPosition::Back) {
            m_session->setInput(device);
            break;
        }
    }
    const QSizeF screen = UIScreen::bounds().size();
    // The picker shows a 4:3 picture across the screen's width at the top; the transform moves
    // and scales it to fill the screen's height.
    m_pickerView = new CameraPreviewView(QRectF(0, 0, screen.width(), screen.width() * double(4.0f / 3.0f)));
    m_pickerView->setTransform(cameraViewTransformForScreen(screen));
    m_session->startRunning();
}

void CameraLayer::getSnapShot()
{
    // The old picture is cleared first, so snapshotImage stays null until the new still is
    // decoded.
    m_snapshotImage = QImage();
    const int request = m_session->captureStill();
    // A negative id means no capture was started, so nothing will arrive for it.
    if (request >= 0)
        m_pending.insert(request);
}

void CameraLayer::cameraSessionFrame(const QImage& frame)
{
    if (m_pickerView)
        m_pickerView->setFrameImage(frame);
}

void CameraLayer::cameraSessionStillCaptured(int request, const QByteArray& jpeg)
{
    // Ids this view did not issue, or has already handled, are ignored.
    if (!m_pending.remove(request))
        return;
    const QImage image = QImage::fromData(jpeg, "JPEG");
    // Data that does not decode leaves m_snapshotImage null and tells the delegate nothing.
    if (image.isNull())
        return;
    m_snapshotImage = image;
    if (auto delegate = m_delegate.lock())
        delegate->CameraGetSnapShotImage(m_snapshotImage);
}

void CameraLayer::cameraSessionStillFailed(int request, const QString& error)
{
    Q_UNUSED(error);
    // Dropping the id makes any later report for it fall through the check in
    // cameraSessionStillCaptured.
    m_pending.remove(request);
}
