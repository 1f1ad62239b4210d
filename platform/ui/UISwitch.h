#pragma once
// An on/off switch (51 x 31 points). A tap toggles it, a drag of the thumb sets it by where the
// thumb ends; either sends value-changed. setOn from code sends nothing.

#include "platform/ui/UIControl.h"

namespace platform {

class UISwitch : public UIControl {
    Q_OBJECT

public:
    explicit UISwitch(const QRectF& frame = QRectF());

    bool isOn() const { return m_on; }
    void setOn(bool on, bool animated = false);
    QColor onTintColor() const { return m_onTint; }
    void setOnTintColor(const QColor& color);
    QColor thumbTintColor() const { return m_thumbTint; }
    void setThumbTintColor(const QColor& color);

    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    QSizeF sizeThatFits(const QSizeF& size) const override;
    void layoutSubviews() override;

protected:
    bool beginTrackingWithTouch(const UITouch& touch) override;
    bool continueTrackingWithTouch(const UITouch& touch) override;
    void endTrackingWithTouch(const UITouch& touch) override;
    void cancelTracking() override;
    void stateDidChange() override;

private:
    QRectF thumbFrame(bool on) const;
    void updateLook(bool animated);

    bool m_on = false;
    QColor m_onTint;
    QColor m_thumbTint = QColor(255, 255, 255);
    QPointer<UIView> m_track;
    QPointer<UIView> m_thumb;
    double m_startX = 0;
    bool m_dragged = false;
};

} // namespace platform
