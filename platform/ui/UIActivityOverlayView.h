#pragma once
// An activity overlay with a text: covers a view (taking its touches) and shows a spinner and
// a label, either on a dark rounded bezel in the middle (bezel style) or in a light box (plain
// style). One overlay is up at a time: showing a new one takes the previous one down.

#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace platform {

class UIActivityOverlayView : public UIView {
    Q_OBJECT

public:
    enum class Style { Plain, Bezel };

    // `labelWidth` 0 sizes the label to its text.
    static UIActivityOverlayView* showInView(UIView* host, const QString& text, Style style = Style::Bezel,
                                             double labelWidth = 0);
    // The overlay that is up, or null.
    static UIActivityOverlayView* currentActivityView();
    static void removeCurrent(bool animated = false);

    QString text() const;
    void setText(const QString& text);
    Style style() const { return m_style; }
    UIActivityIndicatorView* activityIndicator() const { return m_indicator.data(); }
    UILabel* activityLabel() const { return m_label.data(); }
    UIView* bezel() const { return m_box.data(); }
    // Takes the overlay down (fading out when animated) and deletes it.
    void removeAnimated(bool animated);

    void layoutSubviews() override;

private:
    UIActivityOverlayView(const QRectF& frame, Style style, double labelWidth);

    Style m_style;
    double m_labelWidth;
    QPointer<UIView> m_box;
    QPointer<UIActivityIndicatorView> m_indicator;
    QPointer<UILabel> m_label;
};

} // namespace platform
