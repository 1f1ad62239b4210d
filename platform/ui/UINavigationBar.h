#pragma once
// The bar at the top of a navigation controller: the visible screen's title and, below the
// root, a back button. The system's own screens draw their own top bars and hide this one.

#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <functional>

namespace platform {

class UINavigationBar : public UIView {
    Q_OBJECT

public:
    explicit UINavigationBar(const QRectF& frame = QRectF());

    void setTitle(const QString& title);
    QString title() const;
    void setBackButtonTitle(const QString& title); // empty: no back button
    UIButton* backButton() const { return m_back.data(); }
    UILabel* titleLabel() const { return m_title.data(); }
    void setOnBack(std::function<void()> onBack) { m_onBack = std::move(onBack); }
    QColor barTintColor() const { return backgroundColor(); }
    void setBarTintColor(const QColor& color) { setBackgroundColor(color); }

    // Height of the bar itself, below the status bar.
    static constexpr double kBarHeight = 44.0;
    // Height of the status bar above it (taller on an iPhone X).
    static double statusBarHeight();

    void layoutSubviews() override;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QPointer<UILabel> m_title;
    QPointer<UIButton> m_back;
    std::function<void()> m_onBack;
};

} // namespace platform
