/*
 * Builds one accordion section in three ordered steps. addTitleView makes the clipped row and its
 * header view, which takes no touches. The subclass's setupLayout fills that header with icon,
 * title, count and chevron. addTitleButtonAndContentView then puts the clear button over the
 * header and the empty content view beneath it. The button is added after the header view, so it
 * lies above it and receives the taps the header refuses. The chevron view only paints: it stores
 * its colour and repaints on request.
 */
#include "controls/CollapseClickCell.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QPainter>
#include <QPainterPath>

using namespace platform;

// ---- CollapseClickArrow ---------------------------------------------------------------------

CollapseClickArrow::CollapseClickArrow(const QRectF& frame) : UIView(frame), m_arrowColor(UIColor::whiteColor())
{
    // Clear and touch-free, so the header colour shows through and the button beneath still gets
    // the taps.
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

void CollapseClickArrow::drawWithColor(const QColor& color)
{
    m_arrowColor = color;
    setNeedsDisplay();
}

QPainterPath CollapseClickArrow::chevronInRect(const QRectF& r)
{
    // Traced for a 12 by 16 rect at the origin: a is 7.2 and x0 is 2.4. The outline runs (7.6,8),
    // (2.4,0), (4.4,0), (9.6,8), (4.4,16), (2.4,16), a right-pointing chevron whose tip sits at x0
    // + a.
    const double a = 0.6 * r.width();
    const double x0 = r.left() + (r.width() - a) / 2;
    const double y0 = r.top();
    const double h = r.height();
    QPainterPath chevron;
    chevron.moveTo(x0 + a - 2, y0 + h / 2);
    chevron.lineTo(x0, y0);
    chevron.lineTo(x0 + 2, y0);
    chevron.lineTo(x0 + a, y0 + h / 2);
    chevron.lineTo(x0 + 2, y0 + h);
    chevron.lineTo(x0, y0 + h);
    chevron.closeSubpath();
    return chevron;
}

void CollapseClickArrow::drawRect(QPainter& painter, const QRectF&)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Fills the chevron for the view's own bounds rather than the dirty rect passed in. Save and
    // restore keep the antialiasing hint from reaching later painting.
    painter.fillPath(chevronInRect(bounds()), m_arrowColor);
    painter.restore();
}

// ---- CollapseClickCellBase ------------------------------------------------------------------

CollapseClickCellBase::CollapseClickCellBase(const QRectF& frame) : UIView(frame) {}

UIView* CollapseClickCellBase::addTitleView()
{
    // Clipping hides the content: a row kept at kHeaderHeight cuts off the content view, which
    // starts at kContentTop.
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clearColor());
    auto* titleView = new UIView(QRectF(0, 0, frameWidth(), kHeaderHeight));
    titleView->setUserInteractionEnabled(false);
    titleView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(titleView);
    m_titleView = titleView;
    return titleView;
}

void CollapseClickCellBase::addTitleButtonAndContentView()
{
    const double w = frameWidth();
    auto* button = new UIButton(QRectF(0, 0, w, kHeaderHeight));
    button->setBackgroundColor(UIColor::clearColor());
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(button);
    m_titleButton = button;

    // Placed and sized by the accordion: its height is the content's, whatever the row's.
    auto* content = new UIView(QRectF(0, kContentTop, w, 0));
    content->setBackgroundColor(UIColor::clearColor());
    addSubview(content);
    m_contentView = content;
}

void CollapseClickCellBase::takeTitleIndexAndContentHeight(const QString& title, int32_t index, double contentHeight)
{
    // Uses the label, button and content view directly, so it must follow the whole layout. The
    // content view keeps its origin and width and takes only the new height.
    m_titleLabel->setText(title);
    m_index = index;
    m_titleButton->setTag(index);
    const QRectF holder = m_contentView->frame();
    m_contentView->setFrame(QRectF(holder.x(), holder.y(), holder.width(), contentHeight));
}

// ---- CollapseClickCell ----------------------------------------------------------------------

namespace {
constexpr double kIconLeft = 12;
constexpr double kIconSize = 30;
constexpr double kTitleLeft = 52;
constexpr double kNumberWidth = 44;
constexpr double kArrowWidth = 12;
constexpr double kArrowHeight = 16;
constexpr double kArrowRight = 16;
} // namespace

CollapseClickCell::CollapseClickCell(const QRectF& frame) : CollapseClickCellBase(frame) {}

// The header as its layout file would lay it out for the template width; the pieces follow the
// section's width through their autoresizing, like views loaded from a layout file.
void CollapseClickCell::setupLayout()
{
    UIView* titleView = addTitleView();
    const double w = frameWidth();

    auto* icon = new UIImageView(QRectF(kIconLeft, (kHeaderHeight - kIconSize) / 2, kIconSize, kIconSize));
    icon->setContentMode(UIViewContentMode::ScaleAspectFit);
    titleView->addSubview(icon);
    m_imageView = icon;

    // At the factory's 320-point width, arrowCentreX is 298 and numberRight is 282. The count
    // label then spans x 238 to 282, and the title gets 182 points from x 52. A row too narrow for
    // the title gives it width 0 rather than a negative one.
    const double arrowCentreX = w - kArrowRight - kArrowWidth / 2;
    const double numberRight = arrowCentreX - kArrowWidth / 2 - 10;
    auto* title = new UILabel(QRectF(kTitleLeft, 0, std::max(0.0, numberRight - kNumberWidth - kTitleLeft - 4), kHeaderHeight));
    title->setFont(UIFont::systemFontOfSize(16));
    title->setTextAlignment(NSTextAlignment::Left);
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    titleView->addSubview(title);
    m_titleLabel = title;

    auto* number = new UILabel(QRectF(numberRight - kNumberWidth, 0, kNumberWidth, kHeaderHeight));
    number->setFont(UIFont::systemFontOfSize(15));
    number->setTextAlignment(NSTextAlignment::Right);
    number->setTextColor(UIColor::whiteColor());
    // A flexible left margin keeps the count and the chevron on the right edge as the row widens,
    // while the title stretches.
    number->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    titleView->addSubview(number);
    m_sonsNumberLabel = number;

    auto* arrow = new CollapseClickArrow(
        QRectF(arrowCentreX - kArrowWidth / 2, (kHeaderHeight - kArrowHeight) / 2, kArrowWidth, kArrowHeight));
    arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    titleView->addSubview(arrow);
    m_titleArrow = arrow;

    addTitleButtonAndContentView();
}

CollapseClickCell* CollapseClickCell::newCollapseClickCellWithTitle(const QString& title, int32_t index, UIView* content)
{
    // Starts only header-high, so it shows closed until the accordion resizes it.
    auto* cell = new CollapseClickCell(QRectF(0, 0, 320, kHeaderHeight));
    cell->setupLayout();
    // A null content gives a content view of height 0. Otherwise the content's own frame height is
    // taken, and the content keeps its own origin inside ContentView.
    cell->takeTitleIndexAndContentHeight(title, index, content ? content->frameHeight() : 0);
    if (content)
        cell->ContentView()->addSubview(content);
    return cell;
}
