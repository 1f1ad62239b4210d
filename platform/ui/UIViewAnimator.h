#pragma once
// The engine behind UIView's animations: records the property changes made inside an
// animation block and moves each view's presentation from the old value to the new one on a
// 60 Hz run-loop timer, with a second timer at the exact end so that advancing a virtual clock
// by the duration completes the animation.

#include "platform/ui/UIView.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class UIViewAnimator {
public:
    struct Params {
        double duration = 0.25;
        double delay = 0;
        UIViewAnimationOptions options = 0;
        bool spring = false;
        double damping = 1.0;
        double velocity = 0;
    };

    static UIViewAnimator& instance();

    void run(const Params& params, const UIView::Animations& animations, UIView::Completion completion);
    // Shows the values of one property one after another, evenly spaced over the duration and
    // linear in between, on screen only: the model keeps its value, and the view shows it
    // again when the animation is over (the layer's key-frame animation).
    void runKeyframes(UIView* view, UIView::AnimatableProperty property, const QList<QVariant>& values,
                      double duration, UIView::Completion completion);
    void runWithoutAnimation(const UIView::Animations& changes);

    // Inside an animation block (and animations enabled).
    bool isCapturing() const;
    // A setter inside a block: the property moves from `from` to `to`.
    void record(UIView* view, UIView::AnimatableProperty property, const QVariant& from, const QVariant& to);
    // A setter outside a block: an animation of that property stops.
    void cancel(UIView* view, UIView::AnimatableProperty property);
    void removeAll(UIView* view);
    // A view going away: its records go, without touching the view.
    void forget(UIView* view);
    bool hasAnimations(const UIView* view) const;
    int count() const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Easing of the options' curve at t in [0, 1].
    static double ease(UIViewAnimationOptions options, double t);
    static double spring(double damping, double velocity, double t);
    static QVariant interpolate(const QVariant& from, const QVariant& to, double t);

private:
    struct Record {
        QPointer<UIView> view;
        UIView::AnimatableProperty property;
        QVariant from;
        QVariant to;
        QList<QVariant> keyframes; // a key-frame record when not empty
    };
    static QVariant keyframeValue(const QList<QVariant>& values, double t);
    struct Animation;
    void tick(const std::shared_ptr<Animation>& animation);
    void reachEnd(const std::shared_ptr<Animation>& animation);
    void finish(const std::shared_ptr<Animation>& animation, bool finished, bool deferCompletion = false);
    void dropRecords(UIView* view, std::optional<UIView::AnimatableProperty> property, Animation* except);

    std::vector<std::shared_ptr<Animation>> m_running;
    std::vector<std::shared_ptr<Animation>> m_capturing;
    int m_disabledDepth = 0;
    bool m_enabled = true;
};

} // namespace platform
