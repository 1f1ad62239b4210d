/*
 * Builds and lays out the view a table shows for a section title. The constructor picks the band
 * colour, font and text colour by whether the table is grouped, and puts the label inside a
 * content view; layoutSubviews then stretches the content view over the bounds and places the
 * label.
 */
#include "platform/ui/UITableViewHeaderFooterView.h"

#include "platform/ui/UIFont.h"

namespace platform {

UITableViewHeaderFooterView::UITableViewHeaderFooterView(const QString& reuseIdentifier, bool grouped)
    : UIView(QRectF(0, 0, 320, 28)), m_reuseIdentifier(reuseIdentifier), m_grouped(grouped)
{
    setBackgroundColor(grouped ? QColor(0, 0, 0, 0) : QColor(247, 247, 247));
    auto* content = new UIView();
    addSubview(content);
    m_content = content;
    auto* label = new UILabel();
    label->setFont(grouped ? UIFont::systemFontOfSize(13) : UIFont::boldSystemFontOfSize(15));
    label->setTextColor(grouped ? QColor(109, 109, 114) : QColor(0, 0, 0));
    content->addSubview(label);
    m_label = label;
}

void UITableViewHeaderFooterView::layoutSubviews()
{
    UIView::layoutSubviews();
    const QRectF b = bounds();
    m_content->setFrame(b);
    // Grouped titles are a 22-point line near the bottom (height 28 gives y 0, height 40 gives y
    // 12), while plain titles take the full height; both keep 15 points each side, clamped at zero
    // width.
    if (m_grouped)
        m_label->setFrame(QRectF(15, std::max(0.0, b.height() - 28), std::max(0.0, b.width() - 30), 22));
    else
        m_label->setFrame(QRectF(15, 0, std::max(0.0, b.width() - 30), b.height()));
}

} // namespace platform
