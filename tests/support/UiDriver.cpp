/*
 * Synthesises mouse events for UIView hierarchies and hands them to widgets with
 * QApplication::sendEvent, settling the main queue afterwards by default. A press picks the widget
 * under the point and remembers it in a file-wide grabber, so the moves and the release that
 * follow reach the same widget, as under a real mouse grab. The search helpers walk subviews depth
 * first, and time advances on the installed virtual clock or, without one, in real time.
 */
#include "tests/support/UiDriver.h"

#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPointer>

namespace qbtest {

using namespace platform;

namespace {
// Held as a QPointer so that a widget deleted between press and release leaves it null, and later
// events fall back to the root.
QPointer<QWidget> g_grabber; // the widget that received the press

QPointF rootPoint(UIView* view, const QPointF& point)
{
    return view->convertPointToView(point, nullptr);
}
} // namespace

void UiDriver::send(UIView* view, int type, const QPointF& point, bool settleAfter)
{
    UIView* root = view->rootView();
    // childAt and mapToGlobal work in widget coordinates, so the presentation bounds origin is
    // subtracted: with an origin of (0, 40), root point (10, 100) becomes (10, 60).
    const QPointF inRoot = rootPoint(view, point) - root->presentationBoundsOrigin();
    QWidget* top = root;
    QWidget* target = nullptr;
    if (type == QEvent::MouseButtonPress) {
        target = top->childAt(inRoot.toPoint());
        if (!target)
            target = top;
        g_grabber = target;
    } else {
        target = g_grabber ? g_grabber.data() : top;
    }
    const QPointF global = QPointF(top->mapToGlobal(QPointF(0, 0))) + inRoot;
    // The local position is the global point taken relative to the target, so a child target gets
    // the point in its own frame.
    const QPointF local = global - QPointF(target->mapToGlobal(QPointF(0, 0)));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(QEvent::Type(type), local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    if (type == QEvent::MouseButtonRelease)
        g_grabber = nullptr;
    if (settleAfter)
        settle();
}

void UiDriver::press(UIView* view, std::optional<QPointF> point)
{
    send(view, QEvent::MouseButtonPress, point.value_or(view->bounds().center()));
}

void UiDriver::move(UIView* view, const QPointF& point)
{
    send(view, QEvent::MouseMove, point);
}

void UiDriver::release(UIView* view, std::optional<QPointF> point)
{
    send(view, QEvent::MouseButtonRelease, point.value_or(view->bounds().center()));
}

void UiDriver::tap(UIView* view, std::optional<QPointF> point)
{
    pressAndRelease(view, point, true);
}

void UiDriver::click(UIView* view, std::optional<QPointF> point)
{
    pressAndRelease(view, point, false);
}

void UiDriver::pressAndRelease(UIView* view, std::optional<QPointF> point, bool settleBetween)
{
    const QPointF p = point.value_or(view->bounds().center());
    // Convert once: the press may move or remove the view.
    QPointer<UIView> root = view->rootView();
    const QPointF inRoot = rootPoint(view, p);
    // Both events go to the root at a root-relative point, so the release still arrives when the
    // press removed the view; it is skipped only when the root itself is gone. Without
    // settleBetween, work the press queued runs in the settle after the release.
    send(root, QEvent::MouseButtonPress, inRoot, settleBetween);
    if (root)
        send(root, QEvent::MouseButtonRelease, inRoot);
}

void UiDriver::drag(UIView* view, const QPointF& from, const QPointF& to, int steps, double seconds, bool hold)
{
    QPointer<UIView> root = view->rootView();
    const QPointF a = rootPoint(view, from);
    const QPointF b = rootPoint(view, to);
    press(root, a);
    // There is at least one move, and move i lies at i/steps of the way: with 10 steps the third
    // move is 30% from a to b, and the last lands on b.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps && root; ++i) {
        if (VirtualClock::instance())
            VirtualClock::instance()->advance(seconds / steps);
        move(root, a + (b - a) * (double(i) / steps));
    }
    if (!hold && root)
        release(root, b);
}

void UiDriver::wait(double seconds)
{
    advance(seconds);
}

void UiDriver::collect(UIView* root, const std::function<void(UIView*)>& visit)
{
    if (!root)
        return;
    visit(root);
    for (UIView* child : root->subviews())
        collect(child, visit);
}

bool UiDriver::isEffectivelyVisible(const UIView* view)
{
    for (const UIView* v = view; v; v = v->superview())
        if (v->isHidden() || v->alpha() <= 0.01)
            return false;
    return true;
}

UIButton* UiDriver::findButton(UIView* root, const QString& title, bool visibleOnly)
{
    UIButton* found = nullptr;
    collect(root, [&](UIView* v) {
        auto* b = qobject_cast<UIButton*>(v);
        // The !found check keeps the first match in depth-first order, the root before its
        // subviews.
        if (!found && b && b->currentTitle() == title && (!visibleOnly || isEffectivelyVisible(b)))
            found = b;
    });
    return found;
}

UILabel* UiDriver::findLabel(UIView* root, const QString& text, bool visibleOnly)
{
    UILabel* found = nullptr;
    collect(root, [&](UIView* v) {
        auto* l = qobject_cast<UILabel*>(v);
        if (!found && l && l->text() == text && (!visibleOnly || isEffectivelyVisible(l)))
            found = l;
    });
    return found;
}

bool UiDriver::tapButton(UIView* root, const QString& title)
{
    UIButton* button = findButton(root, title);
    if (!button)
        return false;
    tap(button);
    return true;
}

void UiDriver::advance(double seconds)
{
    if (VirtualClock* clock = VirtualClock::instance()) {
        clock->advance(seconds);
        return;
    }
    // Without a virtual clock it processes events until the wall clock passes the target; the
    // extra second on the timeout keeps waitUntil from giving up first.
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds * 1000);
    waitUntil([&] { return QDateTime::currentMSecsSinceEpoch() >= until; }, int(seconds * 1000) + 1000);
}

void UiDriver::finishAnimations(double maxSeconds)
{
    double spent = 0;
    settle();
    while (UIView::runningAnimationCount() > 0 && spent < maxSeconds) {
        advance(0.05);
        spent += 0.05;
    }
    settle();
}

QImage UiDriver::grab(UIView* view)
{
    settle();
    view->rootView()->layoutIfNeeded();
    return view->grab().toImage();
}

QString UiDriver::saveScreenshot(UIView* view, const QString& name)
{
    const QString path = QDir(screenshotDir()).filePath(name + QStringLiteral(".png"));
    grab(view).save(path, "PNG");
    return path;
}

QColor UiDriver::pixel(const QImage& image, const QPointF& point)
{
    const double dpr = image.devicePixelRatio();
    // Grabs are in device pixels, so points are scaled by the device pixel ratio and truncated:
    // (10.6, 4) at ratio 2 reads (21, 8). Points outside the image give an invalid QColor.
    const QPoint p(int(point.x() * dpr), int(point.y() * dpr));
    if (!image.rect().contains(p))
        return QColor();
    return image.pixelColor(p);
}

} // namespace qbtest
