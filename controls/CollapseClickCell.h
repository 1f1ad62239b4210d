#pragma once
// One section of a CollapseClick list: a 50-point header (background, icon, title, a count
// and a chevron, under a button that covers it all) and, one point below it, the view that
// holds the section's content. The section clips what lies below its own height, so a
// closed section shows its header only. CollapseClickArrow is the chevron. Main thread;
// owned by the list.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QPointer>

// The chevron: points right; turned a quarter (pi/2) it points down.
class CollapseClickArrow : public platform::UIView {
    Q_OBJECT

public:
    explicit CollapseClickArrow(const QRectF& frame = QRectF());

    QColor arrowColor() const { return m_arrowColor; }
    // Stores the colour and redraws.
    void drawWithColor(const QColor& color);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_arrowColor;
};

class CollapseClickCell : public platform::UIView {
    Q_OBJECT

public:
    explicit CollapseClickCell(const QRectF& frame = QRectF());

    // A section with the header layout, the title, the index (also the header button's tag)
    // and the content view added to ContentView (which takes the content's height).
    static CollapseClickCell* newCollapseClickCellWithTitle(const QString& title, int32_t index, platform::UIView* content);

    platform::UIView* TitleView() const { return m_titleView.data(); }
    platform::UILabel* TitleLabel() const { return m_titleLabel.data(); }
    platform::UIButton* TitleButton() const { return m_titleButton.data(); }
    CollapseClickArrow* TitleArrow() const { return m_titleArrow.data(); }
    platform::UIImageView* imageView() const { return m_imageView.data(); }
    platform::UILabel* sonsNumberLabel() const { return m_sonsNumberLabel.data(); }
    platform::UIView* ContentView() const { return m_contentView.data(); }

    bool isClicked() const { return m_isClicked; }
    void setIsClicked(bool clicked) { m_isClicked = clicked; }
    int32_t index() const { return m_index; }
    void setIndex(int32_t index) { m_index = index; }

    static constexpr double kHeaderHeight = 50;

private:
    void setupLayout();

    QPointer<platform::UIView> m_titleView;
    QPointer<platform::UILabel> m_titleLabel;
    QPointer<platform::UIButton> m_titleButton;
    QPointer<CollapseClickArrow> m_titleArrow;
    QPointer<platform::UIImageView> m_imageView;
    QPointer<platform::UILabel> m_sonsNumberLabel;
    QPointer<platform::UIView> m_contentView;
    bool m_isClicked = false;
    int32_t m_index = 0;
};
