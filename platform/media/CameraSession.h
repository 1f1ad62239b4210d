#pragma once
// A camera capture session: one video input, a stream of preview frames and a still-picture
// output that gives JPEG data. This is the frame source behind the camera views; the part that
// differs between Qt Multimedia (real cameras) and the in-process sources of tests. Heavy
// camera code stays behind this interface, so the views never see Qt Multimedia.
//
// Main thread. Reports come through the listener on the main thread, never inside the call
// that caused them. The session is owned by the view that shows it.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Which way a camera faces, numbered as the platform numbers it.
enum class CameraPosition { Unspecified = 0, Back = 1, Front = 2 };

struct CameraDevice {
    QString id;          // stable within the process; empty for "no camera"
    QString description; // for people
    CameraPosition position = CameraPosition::Unspecified;

    bool isNull() const { return id.isEmpty(); }
    bool operator==(const CameraDevice& other) const { return id == other.id; }
};

class CameraSessionListener {
public:
    virtual ~CameraSessionListener() = default;
    // A new preview frame (upright, in the camera's own aspect) while the session runs.
    virtual void cameraSessionFrame(const QImage& frame) = 0;
    // The still asked for with that request number: its JPEG data.
    virtual void cameraSessionStillCaptured(int request, const QByteArray& jpeg) = 0;
    // The still asked for with that request number could not be taken.
    virtual void cameraSessionStillFailed(int request, const QString& error) = 0;
};

class CameraSession {
public:
    using Factory = std::function<std::unique_ptr<CameraSession>()>;

    // A session of this process's camera system: Qt Multimedia (in the plugin "media", loaded
    // by the first call) when the plugin has it, else a session without cameras. A factory
    // installed with setFactory wins.
    static std::unique_ptr<CameraSession> create();
    // Installs the factory that create() uses (tests use in-process sources); an empty
    // function restores the default. Main thread.
    static void setFactory(Factory factory);

    virtual ~CameraSession() = default;

    // The listener outlives the session.
    void setListener(CameraSessionListener* listener) { m_listener = listener; }

    // The cameras that can feed the session, in the system's order.
    virtual QList<CameraDevice> videoDevices() const = 0;
    // Makes the camera the session's input (a null device removes the input). False, with
    // the reason, when that camera cannot be used; the input is then unchanged.
    virtual bool setInput(const CameraDevice& device, QString* error = nullptr) = 0;
    virtual CameraDevice input() const = 0;

    // Starting without an input does nothing.
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

    // Whether a still can be taken now: an input is there and the output takes pictures.
    virtual bool canCaptureStill() const = 0;
    // Asks for one JPEG still; its result comes back under the returned request number.
    // -1 when no still can be taken (nothing will be reported then).
    virtual int captureStill() = 0;

protected:
    CameraSessionListener* listener() const { return m_listener; }

private:
    CameraSessionListener* m_listener = nullptr;
};

} // namespace platform
