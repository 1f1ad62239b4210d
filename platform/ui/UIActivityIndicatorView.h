#pragma once
// The spinning activity sign: twelve spokes fading round, white (20 or 37 points) or grey
// (20 points). Hidden while stopped unless hidesWhenStopped is off. Turns on run-loop timers.

#include "platform/ui/UIView.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

enum class UIActivityIndicatorViewStyle { WhiteLarge, White, Gray };

class UIActivityIndicatorView : public UIView {
    Q_OBJECT

public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);
    explicit UIActivityIndicatorView(const QRectF& frame);
    ~UIActivityIndicatorView() override;

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    UIActivityIndicatorViewStyle m_style;
    QColor m_color;
    bool m_hidesWhenStopped = true;
    bool m_animating = false;
    int m_step = 0;
    RunLoopTimerPtr m_timer;
};

} // namespace platform
