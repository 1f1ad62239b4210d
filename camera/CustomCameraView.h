#pragma once
// The live camera view of the camera dust screens: it owns a capture session
// (platform::CameraSession) with the back camera as input and a still output, shows the
// camera's picture in a preview at the bottom of its own subviews (the whole picture,
// letterboxed where the aspect differs; the views laid over it stay on top), and on request
// takes one JPEG still and hands it to its delegate on the main thread. Without a camera it
// shows its background and says so.
//
// Main thread. A UIView owned by its superview; the delegate is known weakly.

#include "platform/media/CameraSession.h"
#include "platform/ui/UIView.h"

#include <QImage>
#include <QPointer>
#include <QSet>

#include <memory>

class CustomCameraViewDelegate {
public:
    virtual ~CustomCameraViewDelegate() = default;
    // One picture per successful getSnapShot, on the main thread.
    virtual void CameraGetSnapShotImage(const QImage& image) = 0;
    // A getSnapShot that gave no picture: no camera, or the capture failed.
    virtual void CameraSnapShotFailed(const QString& error) {}
};

// The preview: the newest camera frame drawn aspect-fit into its bounds, over a transparent
// background.
class CameraPreviewView : public platform::UIView {
    Q_OBJECT

public:
    explicit CameraPreviewView(const QRectF& frame = QRectF());
    void setFrameImage(const QImage& image);
    const QImage& frameImage() const { return m_image; }
    // Where the picture lies in the bounds (empty without a picture).
    QRectF pictureRect() const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QImage m_image;
};

class CustomCameraView : public platform::UIView, public platform::CameraSessionListener {
    Q_OBJECT

public:
    // Builds the session and the preview, then starts the session.
    explicit CustomCameraView(const QRectF& frame = QRectF());
    ~CustomCameraView() override;

    void startRunning();
    void stopRunning();
    // Stops the session, drops the preview and builds it again at the current bounds, and
    // starts the session.
    void resetCameraViewLayout();
    // Asks for one still; the delegate gets the picture or, when none can be taken, the
    // failure.
    void getSnapShot();
    // Switches between the back and the front camera; ignored with fewer than two cameras or
    // when the other camera cannot be used.
    void toggleCamera();
    // Takes a still and discards it.
    void shutterCamera();

    platform::CameraDevice frontCamera();
    platform::CameraDevice backCamera();
    // The first camera facing that way; sets cameraAvaible to whether one was found.
    platform::CameraDevice cameraWithPosition(platform::CameraPosition position);

    platform::CameraSession* session() const { return m_session.get(); }
    platform::CameraDevice videoInput() const { return m_videoInput; }
    CameraPreviewView* previewLayer() const { return m_previewLayer.data(); }
    bool cameraAvaible() const { return m_cameraAvaible; }
    // The still output can take a picture now.
    bool canTakeSnapShot() const;

    std::shared_ptr<CustomCameraViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<CustomCameraViewDelegate>& delegate) { m_delegate = delegate; }

    // Session reports.
    void cameraSessionFrame(const QImage& frame) override;
    void cameraSessionStillCaptured(int request, const QByteArray& jpeg) override;
    void cameraSessionStillFailed(int request, const QString& error) override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void initialSession();
    void setUpCameraLayer();
    void reportFailure(const QString& error);

    std::unique_ptr<platform::CameraSession> m_session;
    platform::CameraDevice m_videoInput;
    QPointer<CameraPreviewView> m_previewLayer;
    bool m_cameraAvaible = false;
    std::weak_ptr<CustomCameraViewDelegate> m_delegate;
    QSet<int> m_pendingStills;   // for the delegate
    QSet<int> m_discardedStills; // shutterCamera
};
