#pragma once
// A badge: a short text in a rounded capsule (a circle for one or two characters), with a
// fill, an optional white-ish frame line and an optional shine, scaled as a whole. Its frame
// is sized to the text when it is made, so callers place it by its size. It takes no touches.

#include "platform/ui/UIView.h"

namespace platform {

class UIBadgeView : public UIView {
    Q_OBJECT

public:
    // The platform's badge factory: text, text colour, fill ("inset") colour, whether a frame
    // line is drawn, its colour, a scale (1: 25 points tall for one character) and a shine.
    static UIBadgeView* customBadgeWithString(const QString& text, const QColor& textColor, const QColor& insetColor,
                                              bool badgeFrame, const QColor& frameColor, double scale, bool shining);

    QString badgeText() const { return m_text; }
    void setBadgeText(const QString& text);
    QColor badgeTextColor() const { return m_textColor; }
    QColor badgeInsetColor() const { return m_insetColor; }
    bool badgeFrame() const { return m_frame; }
    QColor badgeFrameColor() const { return m_frameColor; }
    double badgeScaleFactor() const { return m_scale; }
    bool badgeShining() const { return m_shining; }

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    UIBadgeView();
    QFont badgeFont() const;

    QString m_text;
    QColor m_textColor;
    QColor m_insetColor;
    bool m_frame = false;
    QColor m_frameColor;
    double m_scale = 1.0;
    bool m_shining = false;
};

} // namespace platform
