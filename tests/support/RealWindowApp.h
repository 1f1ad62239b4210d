#pragma once
// The application as a user of `bash scripts/run` on a machine without a screen meets it: the
// real `Quellbreeze` program with a home of its own, on a private virtual X display (Xvfb, the
// xcb platform, no window manager), against the stand-in cloud (API stand-in, prosody, the
// device simulator and the Bluetooth peripheral simulator). The test drives it with real X
// input at points of the phone's window and judges the pixels the X server shows for that
// window, saving each picture it judges under <screenshots>/e2e/.
//
// Everything it starts ends with the fixture, and with the test program if that dies first.
// Real time with bounded waits: the program runs on its own clock.

#include "tests/support/BleSimProcess.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/StandInCloud.h"
#include "tests/support/XScreenDriver.h"
#include "tests/support/XvfbDisplay.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace qbtest {

class RealWindowApp {
public:
    struct Options {
        // The device simulator's devices (a device file's JSON); the devkit's file by default.
        // The first purifier on line is the one a first run follows, with Beijing.
        QByteArray devices;
        // The language of the texts ("zh-Hans" as on a machine whose language the application
        // does not speak, "en").
        QString language = QStringLiteral("zh-Hans");
    };

    RealWindowApp();
    ~RealWindowApp();
    RealWindowApp(const RealWindowApp&) = delete;
    RealWindowApp& operator=(const RealWindowApp&) = delete;

    // Starts the display, the cloud and the program, and waits (bounded) until the window is
    // on the screen showing the main screen's top bar; false with the reason otherwise.
    bool start(const Options& options, QString* error);
    // Sends SIGTERM, as scripts/run does on Ctrl-C, and waits (bounded) for the program to end.
    // The exit status when it ended normally; -(signal) when a signal ended it; nullopt when it
    // did not end in time (it is killed then).
    std::optional<int> terminate();
    bool isRunning() const;
    qint64 pid() const;
    QString output();
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    // The API stand-in the program talks to, with its request log.
    const ApiStubFixture& api() const { return m_cloud.stub; }

    // ---- the window ------------------------------------------------------------------------------
    // The phone's logical size in points and the window's frame on the screen in pixels.
    static QSizeF logicalSize() { return {375, 667}; }
    QRect windowFrame() const { return m_frame; }
    // A point of the window (logical points) on the screen (pixels).
    QPoint at(double x, double y) const;
    // A point or rectangle of the window (logical points) in window pixels, as grab() has them.
    QPoint pixel(double x, double y) const;
    QRect area(const QRectF& points) const;

    // ---- a person's input, at points of the window ---------------------------------------------
    void tap(double x, double y, int holdMs = 120);
    void typeText(const QString& text);
    // Selects the whole text of the focused field (Control+A), as a desktop keyboard does.
    void selectAll();
    XScreenDriver& screen() { return m_screen; }

    // ---- what the screen shows -----------------------------------------------------------------
    // The window's pixels as the screen shows them now, in window pixels (the window's frame
    // cut out of the whole screen).
    QImage grab() const;
    // Grabs until the picture satisfies the predicate (or the time is out); the last grab.
    std::optional<QImage> waitForScreen(const std::function<bool(const QImage&)>& predicate, int timeoutMs = 15000) const;
    // Grabs twice `gapMs` apart until two grabs in a row are alike (animations and
    // transitions are over), at most `timeoutMs`; the last grab.
    QImage waitUntilStill(int timeoutMs = 5000, int gapMs = 250) const;
    // Saves the picture as <screenshots>/e2e/<name>.png; the path.
    static QString saveScreenshot(const QImage& image, const QString& name);

private:
    bool startProgram(const Options& options, QString* error);

    QTemporaryDir m_dir;
    XvfbDisplay m_display;
    XScreenDriver m_screen;
    StandInCloud m_cloud;
    std::unique_ptr<BleSimProcess> m_ble;
    std::unique_ptr<ProgramProcess> m_program;
    QRect m_frame;
};

// ---- judging pixels ---------------------------------------------------------------------------

// The share (0 to 1) of the pixels of `rect` (image pixels) for which the test holds.
double pixelShare(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test);
// The share of the pixels of `rect` that are alike (each channel within `tolerance`) in the
// image and in at least one of the other pictures (of the same size); with `telling`, only the
// other pictures' pixels for which it holds count (a plain background proves nothing).
double alikeShare(const QImage& image, const QList<QImage>& others, const QRect& rect, int tolerance = 8,
                  const std::function<bool(QRgb)>& telling = {});
// The bounding box, within `rect`, of the pixels for which the test holds (empty if none).
QRect boundingBoxOf(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test);
// The first run of rows, scanning down column `x` from `fromY` to `toY`, whose pixel holds.
std::optional<std::pair<int, int>> firstRunDown(const QImage& image, int x, int fromY, int toY,
                                                const std::function<bool(QRgb)>& test);
int luminance(QRgb pixel);
// Strongly coloured (not white, grey or black): the main screen's top bar once it has drawn.
bool isColourful(QRgb pixel);

} // namespace qbtest
