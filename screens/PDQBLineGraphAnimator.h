#pragma once
// The entrance animation of the line graph: dots flash and stretches fade in one after
// another by point index, from left to right. The graph makes one (with itself as the
// delegate) and a screen may replace it; main thread. The fades are view animations, so
// they run on the run-loop clock (the virtual clock in tests).

#include "platform/ui/UIView.h"

#include <QPointer>

#include <cstdint>

class PDQBLineGraphAnimator {
public:
    // A fade of point k starts k / (2 x speed) seconds after it is asked for.
    static double delayForIndex(int64_t index, int64_t speed);
    // The ring dot's flash: up to this alpha over 0.5 s, then back to 0 over 0.3 s.
    static constexpr double kDotFlashAlpha = 0.7;
    static constexpr double kDotFadeInSeconds = 0.5;
    static constexpr double kDotFadeOutSeconds = 0.3;
    static constexpr double kLineFadeInSeconds = 1.0;

    virtual ~PDQBLineGraphAnimator() = default;

    // Speed 0 leaves the dot dark (alpha 0); otherwise it flashes once after its delay.
    virtual void animationForDot(int64_t index, platform::UIView* dot, int64_t speed);
    // Speed 0 shows the stretch at once (alpha 1); otherwise it fades in after its delay.
    virtual void animationForLine(int64_t index, platform::UIView* line, int64_t speed);

    platform::UIView* delegate() const { return m_delegate.data(); }
    void setDelegate(platform::UIView* delegate) { m_delegate = delegate; }

private:
    QPointer<platform::UIView> m_delegate;
};
