/*
 * Runs the graph's staggered entrance: each dot or stretch starts its fade after a delay that
 * grows with its point index, so points appear from left to right. A ring dot rises to a partial
 * alpha and then fades back to dark, while a stretch fades in and stays. Each block holds the view
 * through a QPointer, so a view destroyed before its delayed animation or completion runs is
 * skipped.
 */
#include "screens/PDQBLineGraphAnimator.h"

double PDQBLineGraphAnimator::delayForIndex(int64_t index, int64_t speed)
{
    // Example: point 3 at speed 5 starts after 3 / (2 × 5) = 0.3 s, and point 0 starts at once.
    return speed == 0 ? 0.0 : double(index) / (2.0 * double(speed));
}

void PDQBLineGraphAnimator::animationForDot(int64_t index, platform::UIView* dot, int64_t speed)
{
    if (!dot)
        return;
    if (speed == 0) {
        dot->setAlpha(0);
        return;
    }
    // The fade and its completion run later on the run loop, so the view may be gone by then; the
    // guard turns each block into a no-op in that case.
    QPointer<platform::UIView> target(dot);
    platform::UIView::animateWithDuration(
        kDotFadeInSeconds, delayForIndex(index, speed), platform::UIViewAnimationOptionCurveEaseOut,
        [target] {
            if (target)
                target->setAlpha(kDotFlashAlpha);
        },
        [target](bool finished) {
            // A dot a touch has lit meanwhile (its alpha set outside an animation) keeps it.
            if (!finished || !target)
                return;
            // The fade-out is chained from the completion, so it starts only after the flash has
            // fully run.
            platform::UIView::animateWithDuration(kDotFadeOutSeconds, [target] {
                if (target)
                    target->setAlpha(0);
            });
        });
}

void PDQBLineGraphAnimator::animationForLine(int64_t index, platform::UIView* line, int64_t speed)
{
    if (!line)
        return;
    if (speed == 0) {
        line->setAlpha(1);
        return;
    }
    QPointer<platform::UIView> target(line);
    platform::UIView::animateWithDuration(kLineFadeInSeconds, delayForIndex(index, speed),
                                          platform::UIViewAnimationOptionCurveEaseOut, [target] {
                                              if (target)
                                                  target->setAlpha(1);
                                          });
}
