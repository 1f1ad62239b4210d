/*
 * Builds the bar's title label and back button and places them in the bottom kBarHeight points of
 * its bounds, leaving the status bar area above. The back button stays hidden until
 * setBackButtonTitle gives it a non-empty title, and a tap on it runs the onBack callback only
 * when one is set. Drawing adds a thin translucent line along the bottom edge.
 */
#include "platform/ui/UINavigationBar.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

#include "platform/foundation/DeviceInfo.h"

#include <QPainter>

namespace platform {

double UINavigationBar::statusBarHeight()
{
    return DeviceInfo::isIPhoneXMachine(DeviceInfo::machine()) ? 44.0 : 20.0;
}

UINavigationBar::UINavigationBar(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(QColor(247, 247, 247));
    auto* title = new UILabel();
    title->setFont(UIFont::systemFontOfSize(17, QFont::DemiBold));
    title->setTextAlignment(NSTextAlignment::Center);
    addSubview(title);
    m_title = title;
    auto* back = UIButton::buttonWithType(UIButtonType::System);
    back->titleLabel()->setFont(UIFont::systemFontOfSize(17));
    back->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Left);
    back->setHidden(true);
    back->addTarget([this](UIControl*) {
        if (m_onBack)
            m_onBack();
    }, UIControlEventTouchUpInside);
    addSubview(back);
    m_back = back;
}

void UINavigationBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString UINavigationBar::title() const
{
    return m_title->text();
}

void UINavigationBar::setBackButtonTitle(const QString& title)
{
    // An empty title clears the text and hides the button; any other title gets the "‹ " prefix.
    m_back->setTitle(title.isEmpty() ? QString() : QStringLiteral("‹ ") + title, UIControlStateNormal);
    m_back->setHidden(title.isEmpty());
}

void UINavigationBar::layoutSubviews()
{
    UIView::layoutSubviews();
    const QRectF b = bounds();
    // The bar row sits at the bottom, e.g. a 64-point bar (20 + 44) gives top = 20.
    const double top = b.height() - kBarHeight;
    m_back->setFrame(QRectF(8, top, 100, kBarHeight));
    // Equal 110-point margins keep the title centred, e.g. 375 wide gives a 155-point title;
    // narrow bars clamp the width to 0.
    m_title->setFrame(QRectF(110, top, std::max(0.0, b.width() - 220), kBarHeight));
}

void UINavigationBar::drawRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 0.5, rect.width(), 0.5), QColor(0, 0, 0, 76));
}

} // namespace platform
