#include "controls/CollapseClickCell.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <QPainter>
#include <QPainterPath>

using namespace platform;

// ---- CollapseClickArrow ---------------------------------------------------------------------

CollapseClickArrow::CollapseClickArrow(const QRectF& frame) : UIView(frame), m_arrowColor(UIColor::whiteColor())
{
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

void CollapseClickArrow::drawWithColor(const QColor& color)
{
    m_arrowColor = color;
    setNeedsDisplay();
}

void CollapseClickArrow::drawRect(QPainter& painter, const QRectF&)
{
    const QRectF r = bounds();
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(chevron, m_arrowColor);
    painter.restore();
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

CollapseClickCell::CollapseClickCell(const QRectF& frame) : UIView(frame) {}

void CollapseClickCell::setupLayout()
{
    setClipsToBounds(true);
    setBackgroundColor(UIColor::clearColor());

    auto* titleView = new UIView();
    titleView->setUserInteractionEnabled(false);
    addSubview(titleView);
    m_titleView = titleView;

    auto* icon = new UIImageView();
    icon->setContentMode(UIViewContentMode::ScaleAspectFit);
    titleView->addSubview(icon);
    m_imageView = icon;

    auto* title = new UILabel();
    title->setFont(UIFont::systemFontOfSize(16));
    title->setTextAlignment(NSTextAlignment::Left);
    titleView->addSubview(title);
    m_titleLabel = title;

    auto* number = new UILabel();
    number->setFont(UIFont::systemFontOfSize(15));
    number->setTextAlignment(NSTextAlignment::Right);
    number->setTextColor(UIColor::whiteColor());
    titleView->addSubview(number);
    m_sonsNumberLabel = number;

    auto* arrow = new CollapseClickArrow(QRectF(0, 0, kArrowWidth, kArrowHeight));
    titleView->addSubview(arrow);
    m_titleArrow = arrow;

    auto* button = new UIButton();
    button->setBackgroundColor(UIColor::clearColor());
    addSubview(button);
    m_titleButton = button;

    auto* content = new UIView(QRectF(0, kHeaderHeight + 1, 0, 0));
    content->setBackgroundColor(UIColor::clearColor());
    addSubview(content);
    m_contentView = content;
}

void CollapseClickCell::layoutSubviews()
{
    UIView::layoutSubviews();
    const double w = bounds().width();
    const QRectF header(0, 0, w, kHeaderHeight);
    if (m_titleView)
        m_titleView->setFrame(header);
    if (m_titleButton)
        m_titleButton->setFrame(header);
    if (m_imageView)
        m_imageView->setFrame(QRectF(kIconLeft, (kHeaderHeight - kIconSize) / 2, kIconSize, kIconSize));
    const double arrowCentreX = w - kArrowRight - kArrowWidth / 2;
    if (m_titleArrow)
        m_titleArrow->setCenter(QPointF(arrowCentreX, kHeaderHeight / 2));
    const double numberRight = arrowCentreX - kArrowWidth / 2 - 10;
    if (m_sonsNumberLabel)
        m_sonsNumberLabel->setFrame(QRectF(numberRight - kNumberWidth, 0, kNumberWidth, kHeaderHeight));
    if (m_titleLabel)
        m_titleLabel->setFrame(QRectF(kTitleLeft, 0, std::max(0.0, numberRight - kNumberWidth - kTitleLeft - 4), kHeaderHeight));
}

CollapseClickCell* CollapseClickCell::newCollapseClickCellWithTitle(const QString& title, int32_t index, UIView* content)
{
    auto* cell = new CollapseClickCell(QRectF(0, 0, 320, kHeaderHeight));
    cell->setupLayout();
    cell->m_titleLabel->setText(title);
    cell->m_index = index;
    cell->m_titleButton->setTag(index);
    // ContentView keeps its place and width and takes the content's height.
    const QRectF holder = cell->m_contentView->frame();
    const double height = content ? content->frameHeight() : 0;
    cell->m_contentView->setFrame(QRectF(holder.x(), holder.y(), holder.width(), height));
    if (content)
        cell->m_contentView->addSubview(content);
    return cell;
}
