#pragma once
// UIHyperlinksButton: a button whose title is underlined like a link. The line takes the
// title's colour while pressed and the title label's highlighted colour after (none: the
// default black). The unbind and manual-registration links of the set-up screens. Main
// thread; owned by its superview.

#include "platform/ui/UIButton.h"

class UIHyperlinksButton : public platform::UIButton {
    Q_OBJECT

public:
    explicit UIHyperlinksButton(const QRectF& frame = QRectF());
    static UIHyperlinksButton* hyperlinksButton();

    // The underline's colour; invalid until set (the line is then black).
    QColor lineColor() const { return m_lineColor; }
    // Stores the colour and redraws.
    void setColor(const QColor& color);

    void touchesBegan(const platform::UITouch& touch) override;
    void touchesMoved(const platform::UITouch& touch) override;
    void touchesEnded(const platform::UITouch& touch) override;
    void touchesCancelled(const platform::UITouch& touch) override;

    // Where the underline runs, in the button's coordinates (null while there is no title).
    QLineF underline() const;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_lineColor;
};
