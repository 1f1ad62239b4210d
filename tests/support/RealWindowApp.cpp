/*
 * Runs the Quellbreeze program in a real window for end-to-end tests and reads its pixels. start()
 * brings the pieces up in order, each needed by the next: a display, a screen connection on it,
 * the cloud and device simulation, and the BLE simulator loaded with devkit/blesim/devices.json.
 * It then starts the program itself, with environment variables pointing at this test's folders.
 * Coordinates given by tests are logical points, scaled to the window's pixels by the ratio of the
 * frame's width to logicalSize(). The free functions at the end judge grabbed images pixel by
 * pixel.
 */
#include "tests/support/RealWindowApp.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace qbtest {

RealWindowApp::RealWindowApp() : m_dir(QDir::tempPath() + QStringLiteral("/qbe2e-XXXXXX")) {}

RealWindowApp::~RealWindowApp()
{
    // The program goes first, while the screen it draws on is still open.
    m_program.reset();
    m_screen.close();
}

bool RealWindowApp::start(const Options& options, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    QString reason;
    if (!m_display.start(&reason))
        return fail(reason);
    if (!m_screen.open(m_display.display(), &reason))
        return fail(reason);

    if (!m_cloud.start(options.devices, &reason))
        return fail(reason);
    // The stand-in offers every build an update, whose prompt would come up in the middle of a
    // flow at a moment of its own.
    m_cloud.stub.setReply(QStringLiteral("update/check"), {}, 200, QJsonObject{{QStringLiteral("hasUpdate"), false}});

    QFile bleDevices(sourceDir() + QStringLiteral("/devkit/blesim/devices.json"));
    if (!bleDevices.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no devkit/blesim/devices.json"));
    m_ble = std::make_unique<BleSimProcess>(QJsonDocument::fromJson(bleDevices.readAll()).object());
    if (!m_ble->isRunning())
        return fail(QStringLiteral("qb-blesim did not start: ") + m_ble->log());
    return startProgram(options, error);
}

bool RealWindowApp::startProgram(const Options& options, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // The display set its variables (DISPLAY, the xcb platform) in this process; the settings
    // file is this test's, which the fixtures above wrote.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELLBREEZE_HOME"), home());
    environment.insert(QStringLiteral("QUELLBREEZE_GROUP_DIR"), m_dir.filePath(QStringLiteral("group")));
    // A first run follows the simulator's first purifier on line, as under scripts/run.
    environment.insert(QStringLiteral("QUELLBREEZE_DEVKIT_DEVICES"), m_cloud.sim.devicesFile());
    environment.insert(QStringLiteral("QUELLBREEZE_LANG"), options.language);

    m_program = std::make_unique<ProgramProcess>();
    QString reason;
    if (!m_program->start(environment, {}, &reason))
        return fail(reason);

    // Without a window manager the window is where the program puts it; the test finds it by
    // the process that owns it.
    const QSizeF size = logicalSize();
    const bool shown = waitUntil(
        [&] {
            const QList<QRect> windows = m_screen.windowsOfProcess(pid());
            // Only a window at least as big as the logical size counts, so a smaller early window
            // is skipped. The lambda also returns true once the program has exited, so the wait
            // ends early.
            if (!windows.isEmpty() && windows.first().width() >= size.width() && windows.first().height() >= size.height())
                m_frame = windows.first();
            return !m_frame.isEmpty() || !isRunning();
        },
        30000);
    if (!shown || m_frame.isEmpty())
        return fail(QStringLiteral("no window of Quellbreeze on the display\n") + output());
    // The main screen's top bar takes the colour of the air's quality once it has drawn.
    const auto drawn = waitForScreen([this](const QImage& image) { return isColourful(image.pixel(pixel(187, 8))); },
                                     30000);
    if (!drawn)
        return fail(QStringLiteral("the main screen was not drawn\n") + output());
    return true;
}

std::optional<int> RealWindowApp::terminate()
{
    return m_program ? m_program->terminate() : std::nullopt;
}

bool RealWindowApp::isRunning() const
{
    return m_program && m_program->isRunning();
}

qint64 RealWindowApp::pid() const
{
    return m_program ? m_program->pid() : 0;
}

QString RealWindowApp::output()
{
    return m_program ? m_program->output() : QString();
}

QPoint RealWindowApp::at(double x, double y) const
{
    // Screen position: the frame's top left plus the scaled offset.
    return m_frame.topLeft() + pixel(x, y);
}

QPoint RealWindowApp::pixel(double x, double y) const
{
    // The scale is device pixels per logical point. A 750-pixel frame over a 375-point logical
    // width gives 2, so (187, 8) becomes (374, 16), rounded to the nearest pixel.
    const double scale = m_frame.width() / logicalSize().width();
    return QPoint(int(std::lround(x * scale)), int(std::lround(y * scale)));
}

QRect RealWindowApp::area(const QRectF& points) const
{
    const double scale = m_frame.width() / logicalSize().width();
    // toAlignedRect rounds outward, so a rect whose scaled edges fall between pixels still covers
    // them all.
    return QRectF(points.x() * scale, points.y() * scale, points.width() * scale, points.height() * scale).toAlignedRect();
}

void RealWindowApp::tap(double x, double y, int holdMs)
{
    m_screen.tap(at(x, y), holdMs);
}

void RealWindowApp::typeText(const QString& text)
{
    m_screen.typeText(text);
}

void RealWindowApp::selectAll()
{
    m_screen.key("a", true);
}

QImage RealWindowApp::grab() const
{
    return m_screen.grabScreen(m_frame);
}

std::optional<QImage> RealWindowApp::waitForScreen(const std::function<bool(const QImage&)>& predicate, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QImage image = grab();
        // A null grab counts as not yet. At least one grab is made even with a zero time-out, and
        // the wait stops early once the program has ended.
        if (!image.isNull() && predicate(image))
            return image;
        if (deadline.hasExpired() || !isRunning())
            return std::nullopt;
        QThread::msleep(100);
    }
}

QImage RealWindowApp::waitUntilStill(int timeoutMs, int gapMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QImage last = grab();
    for (;;) {
        QThread::msleep(gapMs);
        const QImage next = grab();
        // Two grabs gapMs apart that are equal pixel for pixel count as still. On time-out the
        // latest grab is returned anyway, so a caller cannot tell the two outcomes apart.
        if (next == last || deadline.hasExpired())
            return next;
        last = next;
    }
}

QString RealWindowApp::saveScreenshot(const QImage& image, const QString& name)
{
    const QString dir = screenshotDir() + QStringLiteral("/e2e");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

// ---- judging pixels ---------------------------------------------------------------------------

bool isColourful(QRgb p)
{
    const int hi = std::max({qRed(p), qGreen(p), qBlue(p)});
    const int lo = std::min({qRed(p), qGreen(p), qBlue(p)});
    // Grey has equal channels: (128,128,128) spreads 0 and is not colourful, while (200,120,40)
    // spreads 160 and is.
    return hi - lo > 60;
}

int luminance(QRgb pixel)
{
    // Integer weights 0.299/0.587/0.114, scaled by 1000: white gives (299+587+114)*255/1000 = 255,
    // and pure red gives 76.
    return (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
}

double pixelShare(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test)
{
    const QRect r = rect & image.rect();
    // The rect is clipped to the image first. If nothing is left the result is 0; otherwise the
    // share lies in 0..1.
    if (r.isEmpty())
        return 0;
    int64_t hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            hits += test(image.pixel(x, y));
    }
    return double(hits) / (double(r.width()) * r.height());
}

double alikeShare(const QImage& image, const QList<QImage>& others, const QRect& rect, int tolerance,
                  const std::function<bool(QRgb)>& telling)
{
    QRect r = rect & image.rect();
    for (const QImage& other : others)
        r &= other.rect();
    // The area is the part common to the rect and every image, so every pixel() read stays inside.
    if (r.isEmpty())
        return 0;
    const auto alike = [tolerance](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= tolerance && std::abs(qGreen(p) - qGreen(q)) <= tolerance
               && std::abs(qBlue(p) - qBlue(q)) <= tolerance;
    };
    int64_t count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts once if any other image has a pixel there that passes `telling` (or
            // no `telling` is given) and is within `tolerance` on each channel. With tolerance 10,
            // (100,100,100) matches (108,95,100) but not (111,100,100).
            count += std::any_of(others.begin(), others.end(), [&](const QImage& other) {
                const QRgb q = other.pixel(x, y);
                return (!telling || telling(q)) && alike(p, q);
            });
        }
    }
    return double(count) / (double(r.width()) * r.height());
}

QRect boundingBoxOf(const QImage& image, const QRect& rect, const std::function<bool(QRgb)>& test)
{
    const QRect r = rect & image.rect();
    // Starts as a null rect, which |= replaces with the first hit; with no hit the result stays
    // null.
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (test(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

std::optional<std::pair<int, int>> firstRunDown(const QImage& image, int x, int fromY, int toY, const std::function<bool(QRgb)>& test)
{
    if (x < 0 || x >= image.width())
        return std::nullopt;
    int start = -1;
    // The scan is clamped to the image, so a fromY below 0 or a toY past the bottom is allowed.
    for (int y = std::max(0, fromY); y <= std::min(toY, image.height() - 1); ++y) {
        const bool hit = test(image.pixel(x, y));
        if (hit && start < 0)
            start = y;
        if (!hit && start >= 0)
            return std::make_pair(start, y - 1);
    }
    if (start >= 0)
        return std::make_pair(start, std::min(toY, image.height() - 1));
    return std::nullopt;
}

} // namespace qbtest
