/*
 * Drives watch pages through the WKPageHost that hosts them. Mouse events go straight to the host
 * at host coordinates and settle afterwards, and drags, swipes and wheel turns are built from
 * them. Interface objects are found by walking up to their host, scrolled into the page area by
 * dragging, and then tapped at their own points converted to the host. Screenshots come from the
 * host's rendering.
 */
#include "tests/support/WatchDriver.h"

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/watchkit/WKInterfaceButton.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

namespace qbtest {

using namespace platform;

void WatchDriver::send(WKPageHost* host, int type, const QPointF& point)
{
    // Unlike UiDriver there is no child lookup or grab: every event goes to the host itself, and
    // its local position is the given point.
    const QPointF global = QPointF(host->mapToGlobal(QPointF(0, 0))) + point;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(QEvent::Type(type), point, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(host, &event);
    settle();
}

void WatchDriver::press(WKPageHost* host, const QPointF& point)
{
    send(host, QEvent::MouseButtonPress, point);
}

void WatchDriver::move(WKPageHost* host, const QPointF& point)
{
    send(host, QEvent::MouseMove, point);
}

void WatchDriver::release(WKPageHost* host, const QPointF& point)
{
    send(host, QEvent::MouseButtonRelease, point);
}

void WatchDriver::tap(WKPageHost* host, const QPointF& point)
{
    // The QPointer notices when the press destroys the host, and the release is then skipped.
    QPointer<WKPageHost> guard(host);
    press(host, point);
    if (guard)
        release(host, point);
}

void WatchDriver::drag(WKPageHost* host, const QPointF& from, const QPointF& to, int steps, double seconds)
{
    QPointer<WKPageHost> guard(host);
    press(host, from);
    steps = std::max(1, steps);
    for (int i = 1; i <= steps && guard; ++i) {
        if (VirtualClock::instance())
            VirtualClock::instance()->advance(seconds / steps);
        move(host, from + (to - from) * (double(i) / steps));
    }
    if (guard)
        release(host, to);
}

void WatchDriver::swipe(WKPageHost* host, Direction direction, double distance)
{
    // The swipe is centred on the page area and covers `distance` in total: a left swipe of 100
    // from centre (90, 110) drags from (140, 110) to (40, 110), then waits out the paging
    // animation.
    const QPointF c = host->pageArea().center();
    QPointF d;
    switch (direction) {
    case Direction::Left:
        d = QPointF(-distance, 0);
        break;
    case Direction::Right:
        d = QPointF(distance, 0);
        break;
    case Direction::Up:
        d = QPointF(0, -distance);
        break;
    case Direction::Down:
        d = QPointF(0, distance);
        break;
    }
    QPointer<WKPageHost> guard(host);
    drag(host, c - d / 2, c + d / 2);
    if (guard)
        finishPaging(host);
}

void WatchDriver::wheel(WKPageHost* host, double degrees)
{
    const QPointF c = host->pageArea().center();
    // Wheel angle deltas are in eighths of a degree, so 15 degrees give an angle delta of 120.
    QWheelEvent event(c, QPointF(host->mapToGlobal(QPointF(0, 0))) + c, QPoint(), QPoint(0, int(degrees * 8)), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(host, &event);
    settle();
}

WKPageHost* WatchDriver::hostOf(const WKInterfaceObject* object)
{
    // The walk starts at the object's parent, so an object that is itself a host is not returned;
    // a null object gives null.
    for (QWidget* w = object ? object->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* host = qobject_cast<WKPageHost*>(w))
            return host;
    return nullptr;
}

QPointF WatchDriver::pointInHost(const WKInterfaceObject* object, const QPointF& point)
{
    WKPageHost* host = hostOf(object);
    if (!host)
        return point;
    return QPointF(object->mapTo(host, QPoint(0, 0))) + point;
}

bool WatchDriver::isOnScreen(const WKInterfaceObject* object)
{
    WKPageHost* host = hostOf(object);
    if (!host)
        return false;
    for (const QWidget* w = object; w && w != host; w = w->parentWidget())
        if (!w->isVisible())
            return false;
    const QRectF frame(pointInHost(object, QPointF(0, 0)), QSizeF(object->size()));
    // An object counts as on screen only when its whole frame lies inside the page area, not just
    // part of it.
    return host->pageArea().contains(frame);
}

bool WatchDriver::scrollIntoView(WKInterfaceObject* object)
{
    WKPageHost* host = hostOf(object);
    if (!host)
        return false;
    host->layoutIfNeeded();
    const QRectF area = host->pageArea();
    // Up to 20 drags; it stops early when a drag no longer changes the scroll offset, as at either
    // end of the content.
    for (int attempt = 0; attempt < 20 && !isOnScreen(object); ++attempt) {
        const QRectF frame(pointInHost(object, QPointF(0, 0)), QSizeF(object->size()));
        // Drag by what is missing, at most most of the page at a time.
        double dy = 0;
        // An object whose bottom is 30 below the page area gives dy = -34, an upward drag with a 4
        // point margin; the clamp limits any drag to 60% of the page height.
        if (frame.bottom() > area.bottom())
            dy = -(frame.bottom() - area.bottom() + 4);
        else if (frame.top() < area.top())
            dy = area.top() - frame.top() + 4;
        dy = std::clamp(dy, -area.height() * 0.6, area.height() * 0.6);
        // The drag must pass the tap slop to count as a scroll.
        if (std::abs(dy) < 12)
            dy = dy < 0 ? -12 : 12;
        // Upward drags start 10 points above the bottom and downward ones 10 below the top, at 6
        // points from the left edge, so the clamped drag stays inside the page area.
        const double startY = dy < 0 ? area.bottom() - 10 : area.top() + 10;
        const double x = area.left() + 6;
        const double before = host->scrollOffset();
        drag(host, QPointF(x, startY), QPointF(x, startY + dy));
        if (host->scrollOffset() == before)
            break;
    }
    return isOnScreen(object);
}

bool WatchDriver::tap(WKInterfaceObject* object, std::optional<QPointF> point)
{
    WKPageHost* host = hostOf(object);
    if (!host || !scrollIntoView(object))
        return false;
    const QPointF p = point.value_or(QPointF(object->width() / 2.0, object->height() / 2.0));
    tap(host, pointInHost(object, p));
    return true;
}

WKInterfaceLabel* WatchDriver::findLabel(QWidget* root, const QString& text)
{
    // Only the label's own hidden flag is checked here, not its ancestors', unlike UiDriver's
    // visibility test.
    for (WKInterfaceLabel* label : findAll<WKInterfaceLabel>(root))
        if (label->text() == text && !label->isHidden())
            return label;
    return nullptr;
}

WKInterfaceButton* WatchDriver::findButton(QWidget* root, const QString& title)
{
    for (WKInterfaceButton* button : findAll<WKInterfaceButton>(root))
        if (button->title() == title && !button->isHidden())
            return button;
    return nullptr;
}

void WatchDriver::finishPaging(WKPageHost* host, double maxSeconds)
{
    QPointer<WKPageHost> guard(host);
    double spent = 0;
    settle();
    // The loop also stops when the host was deleted during the wait; UiDriver::advance uses the
    // virtual clock when one is installed, real time otherwise.
    while (guard && host->isAnimating() && spent < maxSeconds) {
        UiDriver::advance(0.05);
        spent += 0.05;
    }
    settle();
}

QImage WatchDriver::grab(WKPageHost* host)
{
    settle();
    host->layoutIfNeeded();
    return host->grab().toImage();
}

QString WatchDriver::saveScreenshot(WKPageHost* host, const QString& name)
{
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    grab(host).save(path, "PNG");
    return path;
}

void WatchDriver::saveScreenshotsAt1xAnd2x(WKPageHost* host, const QString& name)
{
    saveScreenshot(host, name);
    // The @2x copy renders the host into an image of twice its size with a device pixel ratio of
    // 2, filled black first so transparent areas come out black.
    QImage big(host->size() * 2, QImage::Format_ARGB32);
    big.setDevicePixelRatio(2.0);
    big.fill(Qt::black);
    QPainter painter(&big);
    host->render(&painter);
    painter.end();
    big.save(QDir(screenshotDir()).filePath(name + QStringLiteral("@2x.png")), "PNG");
}

QColor WatchDriver::pixel(const QImage& image, const QPointF& point)
{
    return UiDriver::pixel(image, point);
}

} // namespace qbtest
