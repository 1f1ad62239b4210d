/*
 * Draws a 1-point line under a button's title after the button draws itself. Its colour lives in
 * m_lineColor, set by setColor, switched by the touch handlers to the title's text colour on press
 * and its highlighted text colour on release or cancel.
 */
#include "controls/UIHyperlinksButton.h"

#include "platform/ui/UIFont.h"

#include <QLineF>
#include <QPainter>

using namespace platform;

UIHyperlinksButton::UIHyperlinksButton(const QRectF& frame) : UIButton(frame, UIButtonType::Custom) {}

UIHyperlinksButton* UIHyperlinksButton::hyperlinksButton()
{
    return new UIHyperlinksButton();
}

void UIHyperlinksButton::setColor(const QColor& color)
{
    m_lineColor = color;
    setNeedsDisplay();
}

void UIHyperlinksButton::touchesBegan(const UITouch& touch)
{
    // The guard notices if the base handling destroyed the button, so the colour is not written
    // into a deleted object.
    QPointer<UIHyperlinksButton> self(this);
    UIButton::touchesBegan(touch);
    if (self && titleLabel())
        m_lineColor = titleLabel()->textColor();
}

void UIHyperlinksButton::touchesMoved(const UITouch& touch)
{
    UIButton::touchesMoved(touch);
}

void UIHyperlinksButton::touchesEnded(const UITouch& touch)
{
    QPointer<UIHyperlinksButton> self(this);
    UIButton::touchesEnded(touch);
    if (self && titleLabel())
        m_lineColor = titleLabel()->highlightedTextColor();
}

void UIHyperlinksButton::touchesCancelled(const UITouch& touch)
{
    QPointer<UIHyperlinksButton> self(this);
    UIButton::touchesCancelled(touch);
    if (self && titleLabel())
        m_lineColor = titleLabel()->highlightedTextColor();
}

QLineF UIHyperlinksButton::underline() const
{
    UILabel* label = titleLabel();
    if (!label || label->isHidden())
        return QLineF();
    const QRectF title = label->frame();
    // Just under the baseline: the label's bottom plus the (negative) descender, plus one.
    const double y = title.bottom() + UIFont::descender(label->font()) + 1;
    return QLineF(title.left(), y, title.left() + title.width(), y);
}

void UIHyperlinksButton::drawRect(QPainter& painter, const QRectF& rect)
{
    UIButton::drawRect(painter, rect);
    const QLineF line = underline();
    // A null line means no label or a hidden one, so only the button is drawn.
    if (line.isNull())
        return;
    painter.save();
    // An unset colour falls back to black.
    painter.setPen(QPen(m_lineColor.isValid() ? m_lineColor : QColor(0, 0, 0), 1));
    painter.drawLine(line);
    painter.restore();
}
