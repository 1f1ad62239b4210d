#pragma once
// Turns Qt mouse events into the platform's touches. Installed on the application once the
// first view exists, it takes every left-button mouse event aimed at a view (or at a plain Qt
// widget inside one, such as a text field's editor), hit-tests the press from the outermost
// view, and delivers the touch to the gesture recognisers of the view hit and its ancestors
// and then to the view itself. A press from the desktop is hit-tested as it reaches the
// window, before anything it causes can move the screen; its release goes to the view it hit
// (or nowhere), wherever that view is by then. It also arbitrates between recognisers (see
// UIGestureRecognizer).
//
// Events aimed at plain Qt widgets still reach them; those widgets handle their own input.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIResponder.h"

class QMouseEvent;
class QWindow;

namespace platform {

class UIView;

class UITouchDispatcher : public QObject {
    Q_OBJECT

public:
    static void install();
    static UITouchDispatcher& instance();

    // The touch entry points, in the coordinates of the outermost view `root`.
    void press(UIView* root, const QPointF& point, QWidget* native = nullptr);
    void move(const QPointF& point);
    void release(const QPointF& point);
    void cancel();
    bool isTracking() const { return m_active; }
    // The view the current touch began in.
    UIView* trackedView() const;

    // Recogniser hooks.
    UIGestureRecognizerState arbitrate(UIGestureRecognizer* recognizer, UIGestureRecognizerState wanted);
    void didChangeState(UIGestureRecognizer* recognizer);
    void fail(UIGestureRecognizer* recognizer);
    void recognizerDetached(UIGestureRecognizer* recognizer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UITouchDispatcher();
    void pressInWindow(QWindow* window, QMouseEvent* mouse);
    std::vector<std::shared_ptr<UIGestureRecognizer>> participants() const;
    bool inSequence(const UIGestureRecognizer* recognizer) const;
    bool simultaneous(UIGestureRecognizer* a, UIGestureRecognizer* b) const;
    bool shouldBegin(UIGestureRecognizer* recognizer) const;
    void resetRecognizer(UIGestureRecognizer* recognizer);
    void endSequence();
    void cancelViewTouches();

    bool m_active = false;
    std::unique_ptr<UITouch> m_touch;
    QPointer<UIView> m_root;
    QPointer<UIView> m_hitView;
    QPointer<QWidget> m_native;
    bool m_deliverToView = false;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers; // of the current touch
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_lingering;   // still possible afterwards
    double m_lastTapTime = -1;
    QPointF m_lastTapPoint;
    int m_lastTapCount = 0;
    bool m_forwarding = false;
    // A press taken where it reached the window, until its widget receives it.
    struct WindowPress {
        quint64 timestamp;
        QPointF global;
    };
    std::optional<WindowPress> m_windowPress;
};

} // namespace platform
