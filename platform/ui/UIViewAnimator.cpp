/*
 * Drives UIView property animations. run() opens a capture scope in which view setters call
 * record(), collecting from/to pairs into an Animation. The animation is then kept in m_running: a
 * repeating frame timer writes eased values as presentation values, and a one-shot end timer calls
 * reachEnd. An animation ends when its end timer fires without repeat, or early with finished =
 * false once dropRecords takes its last record. finish clears the remaining presentation values
 * and runs the completion once. Timer callbacks hold only weak pointers, so m_running alone keeps
 * each animation alive.
 */
#include "platform/ui/UIViewAnimator.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace platform {

// One animation block: its parameters, records and two timers. done is set by finish and makes
// later ticks, reachEnd and dropRecords pass over it.
struct UIViewAnimator::Animation {
    Params params;
    // Monotonic seconds at which the current cycle began; tick subtracts it and the delay from the
    // clock.
    double start = 0;
    // Set while an autoreversing repeat runs backwards; tick then maps t to 1 - t.
    bool reversed = false;
    bool done = false;
    std::vector<Record> records;
    UIView::Completion completion;
    RunLoopTimerPtr frameTimer;
    RunLoopTimerPtr endTimer;
};

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;

// Solves a CSS-style cubic bezier timing curve (control points p1, p2) at x.
double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    // Bezier coordinate at t with end points 0 and 1 and inner control coordinates a1, a2; used
    // for x with x1, x2 and for y with y1, y2.
    auto sample = [](double a1, double a2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a1 + 3 * u * t * t * a2 + t * t * t;
    };
    auto slope = [](double a1, double a2, double t) {
        const double u = 1 - t;
        return 3 * u * u * a1 + 6 * u * t * (a2 - a1) + 3 * t * t * (1 - a2);
    };
    // Newton's method for the t whose x equals x, starting from t = x; it stops after 8 steps, on
    // an error below 1e-6, or on a slope too flat to divide by.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = sample(x1, x2, t) - x;
        if (std::abs(err) < 1e-6)
            break;
        const double d = slope(x1, x2, t);
        if (std::abs(d) < 1e-6)
            break;
        t = std::clamp(t - err / d, 0.0, 1.0);
    }
    // Bisection polish for flat slopes.
    double lo = 0, hi = 1;
    // Up to 30 halvings while the error is still above 1e-6, moving lo or hi to t depending on
    // which side of x it falls.
    for (int i = 0; i < 30 && std::abs(sample(x1, x2, t) - x) > 1e-6; ++i) {
        if (sample(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return sample(y1, y2, t);
}

// Translation, rotation in radians and two scale factors: the form in which transforms are
// interpolated.
struct Affine {
    double tx, ty, angle, sx, sy;
};

// The first row (m11, m12) gives sx and the angle; sy is the determinant over sx, so a mirror gets
// a negative sy. Example: a 90-degree rotation gives sx = 1, angle = pi/2, det = 1, sy = 1.
Affine decompose(const QTransform& m)
{
    Affine a;
    a.tx = m.dx();
    a.ty = m.dy();
    a.sx = std::hypot(m.m11(), m.m12());
    a.angle = std::atan2(m.m12(), m.m11());
    const double det = m.m11() * m.m22() - m.m12() * m.m21();
    a.sy = a.sx != 0 ? det / a.sx : std::hypot(m.m21(), m.m22());
    return a;
}

// Calling translate, then rotate, then scale makes points scale first, then rotate, then move.
QTransform compose(const Affine& a)
{
    QTransform t;
    t.translate(a.tx, a.ty);
    t.rotateRadians(a.angle);
    t.scale(a.sx, a.sy);
    return t;
}

} // namespace

UIViewAnimator& UIViewAnimator::instance()
{
    // Created on first use and never destroyed.
    static auto* animator = new UIViewAnimator();
    return *animator;
}

double UIViewAnimator::ease(UIViewAnimationOptions options, double t)
{
    // Clamped first, so the curves are only evaluated on [0, 1].
    t = std::clamp(t, 0.0, 1.0);
    // Only the curve bits of the options decide; a value matching none of the three cases gets the
    // symmetric 0.42, 0, 0.58, 1 curve.
    switch (options & (3u << 16)) {
    case UIViewAnimationOptionCurveEaseIn:
        return cubicBezier(0.42, 0, 1, 1, t);
    case UIViewAnimationOptionCurveEaseOut:
        return cubicBezier(0, 0, 0.58, 1, t);
    case UIViewAnimationOptionCurveLinear:
        return t;
    default:
        return cubicBezier(0.42, 0, 0.58, 1, t);
    }
}

double UIViewAnimator::spring(double damping, double velocity, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Exactly 1 at the end, although the formula only gets within a thousandth.
    if (t >= 1)
        return 1;
    // Below 1 the response overshoots and oscillates; at 1 or more the critically damped form is
    // used.
    const double zeta = std::clamp(damping, 0.05, 10.0);
    // Stiff enough to settle (to a thousandth) by the end of the duration.
    const double omega = std::log(1000.0) / std::min(zeta, 1.0);
    // The decay at t = 1 is 1/1000 in both branches. zeta = 0.5 gives omega near 13.8. The sign
    // flip makes a positive velocity raise the early values.
    const double v0 = -velocity;
    if (zeta < 1) {
        const double wd = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope * (std::cos(wd * t) + ((zeta * omega + v0) / wd) * std::sin(wd * t));
    }
    // Every damping of 1 or more gives this same curve. Example with velocity 0 at t = 0.5: 1 -
    // 4.45 * exp(-3.45), about 0.86.
    return 1 - (1 + (omega + v0) * t) * std::exp(-omega * t);
}

QVariant UIViewAnimator::interpolate(const QVariant& from, const QVariant& to, double t)
{
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    // The target's type picks the method; from is converted to that type.
    switch (to.typeId()) {
    case QMetaType::QPointF: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(lerp(a.x(), b.x()), lerp(a.y(), b.y()));
    }
    case QMetaType::QSizeF: {
        const QSizeF a = from.toSizeF(), b = to.toSizeF();
        return QSizeF(lerp(a.width(), b.width()), lerp(a.height(), b.height()));
    }
    case QMetaType::Double:
        return lerp(from.toDouble(), to.toDouble());
    // Colors blend per channel in floating-point RGB, alpha included.
    case QMetaType::QColor: {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                                float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
    }
    case QMetaType::QTransform: {
        Affine a = decompose(from.value<QTransform>());
        const Affine b = decompose(to.value<QTransform>());
        // Turn the short way round.
        double delta = b.angle - a.angle;
        // Example: from 170 degrees to -170 gives delta -340; from becomes -190, so the turn is 20
        // degrees through 180.
        if (delta > M_PI)
            a.angle += 2 * M_PI;
        else if (delta < -M_PI)
            a.angle -= 2 * M_PI;
        Affine r{lerp(a.tx, b.tx), lerp(a.ty, b.ty), lerp(a.angle, b.angle), lerp(a.sx, b.sx), lerp(a.sy, b.sy)};
        return QVariant::fromValue(compose(r));
    }
    default:
        // Other types jump: the old value until t reaches 1, then the new one.
        return t < 1 ? from : to;
    }
}

bool UIViewAnimator::isCapturing() const
{
    // record calls count only while a block is open, no runWithoutAnimation is active and
    // animations are enabled.
    return !m_capturing.empty() && m_disabledDepth == 0 && m_enabled;
}

void UIViewAnimator::runWithoutAnimation(const UIView::Animations& changes)
{
    // A depth counter, so nested calls keep animations off until the outermost one returns.
    ++m_disabledDepth;
    if (changes)
        changes();
    --m_disabledDepth;
}

void UIViewAnimator::run(const Params& params, const UIView::Animations& animations, UIView::Completion completion)
{
    // Even an unanimated block's completion runs asynchronously, with finished = true.
    auto finishLater = [completion] {
        if (completion)
            DispatchQueue::main()->async([completion] { completion(true); });
    };
    if (!m_enabled || m_disabledDepth > 0 || (params.duration <= 0 && params.delay <= 0)) {
        runWithoutAnimation(animations);
        finishLater();
        return;
    }
    auto animation = std::make_shared<Animation>();
    animation->params = params;
    animation->params.duration = std::max(0.0, params.duration);
    animation->completion = std::move(completion);
    // Nested blocks stack, so record() adds to the innermost open block.
    m_capturing.push_back(animation);
    if (animations)
        animations();
    m_capturing.pop_back();

    // Records whose view was destroyed during the block are dropped.
    animation->records.erase(std::remove_if(animation->records.begin(), animation->records.end(),
                                            [](const Record& r) { return r.view.isNull(); }),
                             animation->records.end());
    // A block that changed no animatable property is not kept.
    if (animation->records.empty()) {
        UIView::Completion c = std::move(animation->completion);
        if (c)
            DispatchQueue::main()->async([c] { c(true); });
        return;
    }
    animation->start = Clock::monotonicSeconds();
    m_running.push_back(animation);
    std::weak_ptr<Animation> weak = animation;
    animation->frameTimer = RunLoopTimer::schedule(kFrameInterval, true, [this, weak] {
        if (auto a = weak.lock())
            tick(a);
    });
    // Fires after delay plus duration, so the end does not depend on frame ticks; delay 0.1 and
    // duration 0.25 give 0.35 s.
    animation->endTimer = RunLoopTimer::schedule(params.delay + animation->params.duration, false, [this, weak] {
        if (auto a = weak.lock())
            reachEnd(a);
    });
}

void UIViewAnimator::runKeyframes(UIView* view, UIView::AnimatableProperty property, const QList<QVariant>& values,
                                  double duration, UIView::Completion completion)
{
    // Nothing to show: the completion is posted with finished = false.
    if (!view || values.isEmpty()) {
        if (completion)
            DispatchQueue::main()->async([completion] { completion(false); });
        return;
    }
    // It takes the property over from whatever animated it.
    dropRecords(view, property, nullptr);
    auto animation = std::make_shared<Animation>();
    animation->params.duration = std::max(0.0, duration);
    // Linear, so eased progress equals time and key frames stay evenly spaced.
    animation->params.options = UIViewAnimationOptionCurveLinear;
    animation->completion = std::move(completion);
    animation->records.push_back(Record{view, property, values.first(), values.last(), values});
    animation->start = Clock::monotonicSeconds();
    // The first key frame shows at once, not on the first tick.
    view->setPresentationValue(property, values.first());
    m_running.push_back(animation);
    std::weak_ptr<Animation> weak = animation;
    animation->frameTimer = RunLoopTimer::schedule(kFrameInterval, true, [this, weak] {
        if (auto a = weak.lock())
            tick(a);
    });
    animation->endTimer = RunLoopTimer::schedule(animation->params.duration, false, [this, weak] {
        if (auto a = weak.lock())
            reachEnd(a);
    });
}

QVariant UIViewAnimator::keyframeValue(const QList<QVariant>& values, double t)
{
    if (values.size() == 1)
        return values.first();
    const double position = std::clamp(t, 0.0, 1.0) * double(values.size() - 1);
    // Three values at t = 0.75: position 1.5, index 1, halfway from values[1] to values[2]. At t =
    // 1 the index is capped at 1 with fraction 1, giving the last value.
    const int index = std::min(int(position), int(values.size()) - 2);
    return interpolate(values[index], values[index + 1], position - index);
}

void UIViewAnimator::record(UIView* view, UIView::AnimatableProperty property, const QVariant& from, const QVariant& to)
{
    if (m_capturing.empty())
        return;
    Animation* current = m_capturing.back().get();
    // Other running animations give this property up; the current block is excluded.
    dropRecords(view, property, current);
    // Setting 0 to 10 and then 10 to 20 in one block leaves one move from 0 to 20.
    for (Record& r : current->records) {
        if (r.view == view && r.property == property) {
            r.to = to;
            return;
        }
    }
    current->records.push_back(Record{view, property, from, to, {}});
}

void UIViewAnimator::dropRecords(UIView* view, std::optional<UIView::AnimatableProperty> property, Animation* except)
{
    // Collected first because finish erases from m_running, which this loop walks.
    std::vector<std::shared_ptr<Animation>> emptied;
    for (const auto& a : m_running) {
        if (a.get() == except || a->done)
            continue;
        const size_t before = a->records.size();
        a->records.erase(std::remove_if(a->records.begin(), a->records.end(),
                                        [&](const Record& r) {
                                            return r.view == view && (!property || r.property == *property);
                                        }),
                         a->records.end());
        // Only animations that lost a record here and now have none are finished, with finished =
        // false.
        if (before != a->records.size() && a->records.empty())
            emptied.push_back(a);
    }
    // Completions of interrupted animations run later, never inside the setter that
    // interrupted them.
    for (const auto& a : emptied)
        finish(a, false, true);
}

void UIViewAnimator::cancel(UIView* view, UIView::AnimatableProperty property)
{
    // The presentation value is left as it is; finish only clears records it still holds.
    if (!m_running.empty())
        dropRecords(view, property, nullptr);
}

void UIViewAnimator::removeAll(UIView* view)
{
    // The view shows its model values again at once.
    std::vector<UIView::AnimatableProperty> properties;
    // Gathered first, since dropped records are gone before finish could clear them.
    for (const auto& a : m_running)
        for (const Record& r : a->records)
            if (r.view == view)
                properties.push_back(r.property);
    if (properties.empty())
        return;
    dropRecords(view, std::nullopt, nullptr);
    for (auto property : properties)
        view->clearPresentationValue(property);
}

void UIViewAnimator::forget(UIView* view)
{
    if (!m_running.empty())
        dropRecords(view, std::nullopt, nullptr);
}

bool UIViewAnimator::hasAnimations(const UIView* view) const
{
    for (const auto& a : m_running)
        for (const Record& r : a->records)
            if (r.view == view)
                return true;
    return false;
}

int UIViewAnimator::count() const
{
    return int(m_running.size());
}

void UIViewAnimator::tick(const std::shared_ptr<Animation>& a)
{
    if (a->done)
        return;
    const Params& p = a->params;
    // Example: delay 0.1, duration 0.5, 0.35 s after start gives elapsed 0.25 and t = 0.5.
    const double elapsed = Clock::monotonicSeconds() - a->start - p.delay;
    if (elapsed < 0)
        return;
    // A zero duration jumps to t = 1 once the delay is over.
    double t = p.duration > 0 ? std::min(1.0, elapsed / p.duration) : 1.0;
    if (a->reversed)
        t = 1 - t;
    const double e = p.spring ? spring(p.damping, p.velocity, t) : ease(p.options, t);
    const auto records = a->records; // setters may change the list
    for (const Record& r : records)
        if (r.view)
            r.view->setPresentationValue(r.property, r.keyframes.isEmpty() ? interpolate(r.from, r.to, e)
                                                                           : keyframeValue(r.keyframes, e));
}

void UIViewAnimator::reachEnd(const std::shared_ptr<Animation>& a)
{
    if (a->done)
        return;
    // A repeating animation never finishes by itself. Each cycle restarts from now with no delay,
    // and the frame timer keeps running.
    if (a->params.options & UIViewAnimationOptionRepeat) {
        if (a->params.options & UIViewAnimationOptionAutoreverse)
            a->reversed = !a->reversed;
        a->start = Clock::monotonicSeconds();
        a->params.delay = 0;
        std::weak_ptr<Animation> weak = a;
        // At least a millisecond, so a zero duration never reschedules at a zero interval.
        a->endTimer = RunLoopTimer::schedule(std::max(a->params.duration, 0.001), false, [this, weak] {
            if (auto s = weak.lock())
                reachEnd(s);
        });
        return;
    }
    // Here the completion runs synchronously with finished = true.
    finish(a, true);
}

void UIViewAnimator::finish(const std::shared_ptr<Animation>& a, bool finished, bool deferCompletion)
{
    if (a->done)
        return;
    a->done = true;
    if (a->frameTimer)
        a->frameTimer->invalidate();
    if (a->endTimer)
        a->endTimer->invalidate();
    m_running.erase(std::remove(m_running.begin(), m_running.end(), a), m_running.end());
    // Moved out first, so setters reached from clearPresentationValue find no records here.
    const auto records = std::move(a->records);
    a->records.clear();
    for (const Record& r : records)
        if (r.view)
            r.view->clearPresentationValue(r.property);
    // Moved out so the completion runs at most once.
    UIView::Completion completion = std::move(a->completion);
    if (!completion)
        return;
    if (deferCompletion)
        DispatchQueue::main()->async([completion, finished] { completion(finished); });
    else
        completion(finished);
}

} // namespace platform
