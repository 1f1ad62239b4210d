#pragma once
// Drives screens the way a finger would: synthetic mouse presses, moves and releases at
// points of a view (in the view's own coordinates), delivered like Qt delivers real input, so
// the toolkit's touch dispatcher, gesture recognisers and controls all take part. Also finds
// buttons and labels by text, runs animations to their end on the virtual clock, and saves
// screenshots under qbtest::screenshotDir().

#include "platform/ui/UIView.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace platform {
class UIButton;
class UILabel;
} // namespace platform

namespace qbtest {

class UiDriver {
public:
    // Press and release at a point of the view (its centre by default).
    static void tap(platform::UIView* view, std::optional<QPointF> point = std::nullopt);
    static void press(platform::UIView* view, std::optional<QPointF> point = std::nullopt);
    static void move(platform::UIView* view, const QPointF& point);
    static void release(platform::UIView* view, std::optional<QPointF> point = std::nullopt);
    // Press and release in one pass of the event loop, as the window system can hand over a
    // quick mouse click or tap: what the press queues runs after the release.
    static void click(platform::UIView* view, std::optional<QPointF> point = std::nullopt);
    // A press at `from`, `steps` moves to `to` over `seconds` (the virtual clock advances
    // between moves when one is installed), and a release unless `hold`.
    static void drag(platform::UIView* view, const QPointF& from, const QPointF& to, int steps = 10,
                     double seconds = 0.2, bool hold = false);
    // Holds the finger still for a while (the virtual clock advances).
    static void wait(double seconds);

    // Depth-first searches below (and including) the root; visible views only unless asked.
    static platform::UIButton* findButton(platform::UIView* root, const QString& title, bool visibleOnly = true);
    static platform::UILabel* findLabel(platform::UIView* root, const QString& text, bool visibleOnly = true);
    // Taps the button with that title; false when there is none.
    static bool tapButton(platform::UIView* root, const QString& title);
    template <typename T>
    static QList<T*> findAll(platform::UIView* root)
    {
        QList<T*> found;
        collect(root, [&](platform::UIView* v) {
            if (auto* t = qobject_cast<T*>(v))
                found.append(t);
        });
        return found;
    }

    // Advances the virtual clock until no view animation runs (at most `maxSeconds`); without
    // a virtual clock, waits in real time.
    static void finishAnimations(double maxSeconds = 5.0);
    // Advances the virtual clock (or processes events in real time).
    static void advance(double seconds);

    // Lays the view's hierarchy out and renders it as it is on screen.
    static QImage grab(platform::UIView* view);
    // Saves grab(view) as <screenshotDir>/<name>.png and returns the path.
    static QString saveScreenshot(platform::UIView* view, const QString& name);
    // The colour at a point (view coordinates) of an image made by grab(view).
    static QColor pixel(const QImage& image, const QPointF& point);

    static bool isEffectivelyVisible(const platform::UIView* view);

private:
    static void collect(platform::UIView* root, const std::function<void(platform::UIView*)>& visit);
    static void send(platform::UIView* view, int type, const QPointF& point, bool settleAfter = true);
    // A press and a release at one point, with the events the press queued handled in between
    // (`settleBetween`) or after the release.
    static void pressAndRelease(platform::UIView* view, std::optional<QPointF> point, bool settleBetween);
};

} // namespace qbtest
