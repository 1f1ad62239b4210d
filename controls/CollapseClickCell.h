#pragma once
// One section of a CollapseClick list: a 50-point header (background, icon, title, a count
// and a chevron, under a button that covers it all) and, one point below it, the view that
// holds the section's content. The section clips what lies below its own height, so a
// closed section shows its header only. CollapseClickArrow is the chevron.
// CollapseClickCellBase is what every accordion row has (the Wi-Fi accordion's rows too):
// the header's background, title, button and chevron and the content view. Main thread;
// owned by the list.

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <QPainterPath>
#include <QPointer>

// The chevron: points right; turned a quarter (pi/2) it points down.
class CollapseClickArrow : public platform::UIView {
    Q_OBJECT

public:
    explicit CollapseClickArrow(const QRectF& frame = QRectF());

    QColor arrowColor() const { return m_arrowColor; }
    // Stores the colour and redraws.
    void drawWithColor(const QColor& color);
    // The chevron filled by drawRect in the rectangle: 0.6 of its width, its full height,
    // centred, each stroke 2 points wide across.
    static QPainterPath chevronInRect(const QRectF& rect);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    QColor m_arrowColor;
};

class CollapseClickCellBase : public platform::UIView {
    Q_OBJECT

public:
    static constexpr double kHeaderHeight = 50;
    // Where the content view starts inside the row.
    static constexpr double kContentTop = kHeaderHeight + 1;

    platform::UIView* TitleView() const { return m_titleView.data(); }
    platform::UILabel* TitleLabel() const { return m_titleLabel.data(); }
    platform::UIButton* TitleButton() const { return m_titleButton.data(); }
    CollapseClickArrow* TitleArrow() const { return m_titleArrow.data(); }
    platform::UIView* ContentView() const { return m_contentView.data(); }

    bool isClicked() const { return m_isClicked; }
    void setIsClicked(bool clicked) { m_isClicked = clicked; }
    int32_t index() const { return m_index; }
    void setIndex(int32_t index) { m_index = index; }

protected:
    explicit CollapseClickCellBase(const QRectF& frame);

    // The first piece of the layout: the row clips to its height and gets the header's
    // background view (no touches, following the row's width), which the row fills.
    platform::UIView* addTitleView();
    // The last pieces: the clear button over the whole header and the content view under it
    // (placed and sized by the accordion).
    void addTitleButtonAndContentView();
    // The title, the index (also the header button's tag), and ContentView keeping its place
    // and width with the content's height.
    void takeTitleIndexAndContentHeight(const QString& title, int32_t index, double contentHeight);

    QPointer<platform::UILabel> m_titleLabel;
    QPointer<CollapseClickArrow> m_titleArrow;

private:
    QPointer<platform::UIView> m_titleView;
    QPointer<platform::UIButton> m_titleButton;
    QPointer<platform::UIView> m_contentView;
    bool m_isClicked = false;
    int32_t m_index = 0;
};

class CollapseClickCell : public CollapseClickCellBase {
    Q_OBJECT

public:
    explicit CollapseClickCell(const QRectF& frame = QRectF());

    // A section with the header layout, the title, the index (also the header button's tag)
    // and the content view added to ContentView (which takes the content's height).
    static CollapseClickCell* newCollapseClickCellWithTitle(const QString& title, int32_t index, platform::UIView* content);

    platform::UIImageView* imageView() const { return m_imageView.data(); }
    platform::UILabel* sonsNumberLabel() const { return m_sonsNumberLabel.data(); }

private:
    void setupLayout();

    QPointer<platform::UIImageView> m_imageView;
    QPointer<platform::UILabel> m_sonsNumberLabel;
};
