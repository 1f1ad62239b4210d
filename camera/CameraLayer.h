#pragma once
// A second camera view of the same role as CustomCameraView, in the manner of the system's
// image picker: a full-screen preview of the back camera (a 4:3 picture moved and scaled so
// that it fills the screen's height) over its own capture session, and a still on request
// that it keeps and hands to its delegate. No screen uses it.
//
// Main thread. A UIView owned by its superview; the delegate is known weakly.

#include "camera/CustomCameraView.h"

#include "platform/media/CameraSession.h"
#include "platform/ui/UIView.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTransform>

#include <memory>

class CameraLayerSnapShotDelegate {
public:
    virtual ~CameraLayerSnapShotDelegate() = default;
    virtual void CameraGetSnapShotImage(const QImage& image) = 0;
};

class CameraLayer : public platform::UIView, public platform::CameraSessionListener {
    Q_OBJECT

public:
    explicit CameraLayer(const QRectF& frame = QRectF());
    ~CameraLayer() override;

    // Forgets the last picture and asks for a new one.
    void getSnapShot();
    const QImage& snapshotImage() const { return m_snapshotImage; }

    // The transform of the picker's camera view for a screen of that size: the translation by
    // (0, (h - w x 4/3) / 2) with a uniform scale of h / (w x 4/3) composed onto it, 4/3 taken
    // in single precision.
    static QTransform cameraViewTransformForScreen(const QSizeF& screen);

    platform::CameraSession* session() const { return m_session.get(); }
    CameraPreviewView* pickerView() const { return m_pickerView.data(); }

    std::shared_ptr<CameraLayerSnapShotDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::weak_ptr<CameraLayerSnapShotDelegate>& delegate) { m_delegate = delegate; }

    void cameraSessionFrame(const QImage& frame) override;
    void cameraSessionStillCaptured(int request, const QByteArray& jpeg) override;
    void cameraSessionStillFailed(int request, const QString& error) override;

private:
    void initCamera();

    std::unique_ptr<platform::CameraSession> m_session;
    QPointer<CameraPreviewView> m_pickerView;
    QImage m_snapshotImage;
    QSet<int> m_pending;
    std::weak_ptr<CameraLayerSnapShotDelegate> m_delegate;
};
