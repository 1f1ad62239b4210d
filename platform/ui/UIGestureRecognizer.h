#pragma once
// Gesture recognisers: tap, pan (with translation and velocity), screen-edge pan, long press
// and swipe. A recogniser is attached to a view (which keeps it) and watches the touches that
// begin in that view or its subviews. When it recognises its gesture it calls its actions:
// once for a discrete gesture (tap, swipe), at began / changed / ended for a continuous one.
//
// Several recognisers watching one touch compete: the first to recognise wins and the others
// fail, unless a delegate allows them to recognise simultaneously. A recogniser can be made to
// wait until another fails (requireGestureRecognizerToFail). When one recognises, the view
// under the touch gets touchesCancelled (cancelsTouchesInView).
//
// Delegates are optional interfaces; every operation has the platform's default. A delegate
// that is a QObject (a view controller, a view) is held weakly; others must outlive it.
//
// Times (long-press duration, multiple-tap and swipe limits) run on run-loop timers and
// Clock::monotonicSeconds(), so the virtual clock drives them in tests.

#include "platform/ui/UIResponder.h"

#include "platform/foundation/RunLoop.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer);
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, const UITouch& touch);
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                                     UIGestureRecognizer* other);
    virtual bool gestureRecognizerShouldRequireFailureOfGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                          UIGestureRecognizer* other);
    virtual bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                            UIGestureRecognizer* other);
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer* recognizer)>;

    UIGestureRecognizer();
    explicit UIGestureRecognizer(Action action, QObject* context = nullptr);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    // An action with a context object runs only while that object lives.
    uint64_t addTarget(Action action, QObject* context = nullptr);
    void removeTarget(uint64_t id);
    void removeAllTargets();

    UIGestureRecognizerState state() const { return m_state; }
    UIView* view() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    UIGestureRecognizerDelegate* delegate() const;
    void setDelegate(UIGestureRecognizerDelegate* delegate);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_delaysTouchesBegan = delays; }
    // This recogniser recognises only after `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
    // Where the touch is (its last point) in the view's coordinates; null: the window's.
    QPointF locationInView(const UIView* view) const;
    int numberOfTouches() const;
    // The view the current touch began in.
    UIView* touchedView() const;

    // Subclass interface: the touches of the sequence the recogniser watches.
    virtual void touchesBegan(const UITouch& touch);
    virtual void touchesMoved(const UITouch& touch);
    virtual void touchesEnded(const UITouch& touch);
    virtual void touchesCancelled(const UITouch& touch);
    // Back to Possible after a gesture ends or fails.
    virtual void reset();

    // Toolkit internals.
    void setView(UIView* view);
    void setTouch(const UITouch* touch) { m_touch = touch; }
    void setTouchedView(UIView* view);
    void setStateInternal(UIGestureRecognizerState state) { m_state = state; }
    void sendActions();
    bool requiresFailureOf(UIGestureRecognizer* other) const;
    std::optional<UIGestureRecognizerState> pendingState() const { return m_pending; }
    void setPendingState(std::optional<UIGestureRecognizerState> state) { m_pending = state; }
    bool isTracking() const { return m_tracking; }
    void setTracking(bool tracking) { m_tracking = tracking; }

protected:
    // Moves to a new state; transitions to Began or Ended from Possible go through the
    // arbitration with the other recognisers and may turn into Failed.
    void setState(UIGestureRecognizerState state);
    const UITouch* currentTouch() const { return m_touch; }
    // The touch's location in window (outermost view) coordinates.
    QPointF rootLocation() const;

private:
    struct Target {
        uint64_t id;
        Action action;
        QPointer<QObject> context;
        bool hasContext;
    };
    std::vector<Target> m_targets;
    uint64_t m_nextTargetId = 1;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    std::optional<UIGestureRecognizerState> m_pending;
    QPointer<UIView> m_view;
    QPointer<UIView> m_touchedView;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_delaysTouchesBegan = false;
    bool m_tracking = false;
    UIGestureRecognizerDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_failureRequirements;
    const UITouch* m_touch = nullptr;
    QPointF m_lastRootLocation;
};

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    int numberOfTapsRequired() const { return m_tapsRequired; }
    void setNumberOfTapsRequired(int taps) { m_tapsRequired = std::max(1, taps); }
    int numberOfTouchesRequired() const { return 1; }

    // A finger that moves further than this is not tapping.
    static constexpr double kAllowableMovement = 10.0;
    // The next tap of a multiple tap must come within this time.
    static constexpr double kMaximumTapInterval = 0.35;

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;
    void reset() override;

private:
    int m_tapsRequired = 1;
    int m_taps = 0;
    QPointF m_start;
    RunLoopTimerPtr m_timer;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    double minimumPressDuration() const { return m_minimumPressDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumPressDuration = std::max(0.0, seconds); }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = std::max(0.0, points); }

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;
    void reset() override;

private:
    double m_minimumPressDuration = 0.5;
    double m_allowableMovement = 10.0;
    QPointF m_start;
    RunLoopTimerPtr m_timer;
};

class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    // Movement since the touch went down (or since setTranslation), in the view's coordinates.
    QPointF translationInView(const UIView* view) const;
    void setTranslation(const QPointF& translation, const UIView* view);
    // Points per second over the last tenth of a second of movement.
    QPointF velocityInView(const UIView* view) const;

    // The finger must move this far before the pan begins.
    static constexpr double kHysteresis = 10.0;

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;
    void reset() override;

protected:
    // Whether the pan may begin for this touch at all (the screen-edge pan narrows it).
    virtual bool acceptsTouchBeginning(const UITouch& touch) { Q_UNUSED(touch); return true; }
    QPointF startRootLocation() const { return m_startRoot; }

private:
    QPointF vectorToView(const QPointF& rootVector, const UIView* view) const;
    struct Sample {
        double time;
        QPointF point;
    };
    QPointF m_startRoot;
    QPointF m_baseRoot; // translation origin in window coordinates
    std::vector<Sample> m_samples;
};

class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;

    uint32_t edges() const { return m_edges; }
    void setEdges(uint32_t edges) { m_edges = edges; }
    // How close to the window's edge the touch must begin.
    static constexpr double kEdgeWidth = 20.0;

protected:
    bool acceptsTouchBeginning(const UITouch& touch) override;

private:
    uint32_t m_edges = 0;
};

using UISwipeGestureRecognizerDirection = uint32_t;
enum : uint32_t {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3,
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;

    UISwipeGestureRecognizerDirection direction() const { return m_direction; }
    void setDirection(UISwipeGestureRecognizerDirection direction) { m_direction = direction; }

    // A swipe covers this distance in the allowed direction, mostly straight, fast enough and
    // within the time.
    static constexpr double kMinimumDistance = 30.0;
    static constexpr double kMaximumDuration = 0.5;
    static constexpr double kMinimumSpeed = 200.0; // points per second

    void touchesBegan(const UITouch& touch) override;
    void touchesMoved(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;

private:
    void evaluate(const UITouch& touch, bool final);
    UISwipeGestureRecognizerDirection m_direction = UISwipeGestureRecognizerDirectionRight;
    QPointF m_start;
    double m_startTime = 0;
};

} // namespace platform
