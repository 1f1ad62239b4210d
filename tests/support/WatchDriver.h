#pragma once
// Drives the watch's page host the way a finger would: synthetic mouse presses, moves and
// releases on the host window (in its coordinates, or at a point of an object on a page),
// delivered through Qt like real input, so the host's own hit-testing, tap slop, paging and
// scrolling all take part. Finds labels and buttons by text, runs paging to its end on the
// virtual clock, and saves screenshots under qbtest::screenshotDir().

#include "platform/watchkit/WKInterfaceObject.h"
#include "platform/watchkit/WKPageHost.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class WKInterfaceButton;
class WKInterfaceLabel;
} // namespace platform

namespace qbtest {

class WatchDriver {
public:
    enum class Direction { Left, Right, Up, Down };

    // ---- touches in host coordinates ---------------------------------------------------
    static void press(platform::WKPageHost* host, const QPointF& point);
    static void move(platform::WKPageHost* host, const QPointF& point);
    static void release(platform::WKPageHost* host, const QPointF& point);
    static void tap(platform::WKPageHost* host, const QPointF& point);
    // A press at `from`, `steps` moves to `to` over `seconds` (the virtual clock advances
    // between moves when one is installed), and a release.
    static void drag(platform::WKPageHost* host, const QPointF& from, const QPointF& to, int steps = 8,
                     double seconds = 0.4);
    // A drag across the middle of the page area: Left shows the next page, Right the one
    // before, Up scrolls down. Then runs paging to its end.
    static void swipe(platform::WKPageHost* host, Direction direction, double distance = 100);
    static void wheel(platform::WKPageHost* host, double degrees);

    // ---- touches on objects ------------------------------------------------------------
    // Taps the object (at a point of it, its centre by default), scrolling its page with
    // vertical drags first when it is not on screen. False when the object is not on the
    // current page of a host or cannot be brought on screen.
    static bool tap(platform::WKInterfaceObject* object, std::optional<QPointF> point = std::nullopt);
    // Drags the page until the object is wholly inside the page area.
    static bool scrollIntoView(platform::WKInterfaceObject* object);
    static platform::WKPageHost* hostOf(const platform::WKInterfaceObject* object);
    // A point of the object in its host's coordinates.
    static QPointF pointInHost(const platform::WKInterfaceObject* object, const QPointF& point);
    // Visible on the screen's page area right now.
    static bool isOnScreen(const platform::WKInterfaceObject* object);

    // ---- finding -----------------------------------------------------------------------
    static platform::WKInterfaceLabel* findLabel(QWidget* root, const QString& text);
    static platform::WKInterfaceButton* findButton(QWidget* root, const QString& title);
    template <typename T>
    static QList<T*> findAll(QWidget* root)
    {
        QList<T*> found;
        if (auto* self = qobject_cast<T*>(root))
            found.append(self);
        found.append(root->findChildren<T*>());
        return found;
    }

    // ---- time and pictures -------------------------------------------------------------
    // Advances the virtual clock (or waits in real time) until paging has stopped.
    static void finishPaging(platform::WKPageHost* host, double maxSeconds = 2.0);
    static QImage grab(platform::WKPageHost* host);
    // Saves grab(host) as <screenshotDir>/<name>.png and returns the path.
    static QString saveScreenshot(platform::WKPageHost* host, const QString& name);
    // saveScreenshot, and the host drawn at two pixels per point as <name>@2x.png.
    static void saveScreenshotsAt1xAnd2x(platform::WKPageHost* host, const QString& name);
    // The colour at a point (host coordinates) of an image made by grab().
    static QColor pixel(const QImage& image, const QPointF& point);

private:
    static void send(platform::WKPageHost* host, int type, const QPointF& point);
};

} // namespace qbtest
