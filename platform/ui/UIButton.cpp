/*
 * Keeps five per-state tables and turns the control's current state into what the title label and
 * image view show. Every setter, state change and tint change runs refresh, which resolves each
 * value through lookup, darkens or fades the image, hides empty subviews, then asks for layout and
 * a redraw. layoutSubviews places image and title side by side inside the content insets. drawRect
 * paints only the background image. sizeThatFits measures the same pieces that the layout places.
 */
#include "platform/ui/UIButton.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <QPainter>

#include <cmath>

namespace platform {

// refresh runs last so that the "+" or "ⓘ" title of the built-in types shows at once; those types
// also replace the default 15-point font with a larger one.
UIButton::UIButton(const QRectF& frame, UIButtonType type) : UIControl(frame), m_type(type)
{
    auto* imageView = new UIImageView();
    imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    addSubview(imageView);
    m_imageView = imageView;
    auto* label = new UILabel();
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextAlignment(NSTextAlignment::Center);
    addSubview(label);
    m_titleLabel = label;
    if (type == UIButtonType::ContactAdd) {
        m_titles.insert(UIControlStateNormal, QStringLiteral("+"));
        label->setFont(UIFont::systemFontOfSize(24));
    } else if (type == UIButtonType::DetailDisclosure || type == UIButtonType::InfoLight || type == UIButtonType::InfoDark) {
        m_titles.insert(UIControlStateNormal, QStringLiteral("ⓘ"));
        label->setFont(UIFont::systemFontOfSize(20));
    }
    refresh();
}

// Only the built-in icon types are sized to their content here; Custom and System buttons keep an
// empty frame until the caller sets one.
UIButton* UIButton::buttonWithType(UIButtonType type)
{
    auto* button = new UIButton(QRectF(), type);
    if (type != UIButtonType::Custom && type != UIButtonType::System)
        button->sizeToFit();
    return button;
}

// Resolves a state in three steps: the exact key, then the disabled, highlighted and selected
// entries in that order for each bit that is set, then the normal entry or a default-constructed
// T. Example: Highlighted|Selected with no entry of its own takes the highlighted value, else the
// selected one, else normal.
template <typename T>
T UIButton::lookup(const QHash<UIControlState, T>& table, UIControlState state) const
{
    auto it = table.constFind(state);
    if (it != table.constEnd())
        return *it;
    for (UIControlState fallback : {UIControlStateDisabled, UIControlStateHighlighted, UIControlStateSelected}) {
        if (!(state & fallback))
            continue;
        it = table.constFind(fallback);
        if (it != table.constEnd())
            return *it;
    }
    return table.value(UIControlStateNormal);
}

void UIButton::setTitle(const QString& title, UIControlState state)
{
    // A null string removes the entry, so the state falls back again. An empty but non-null string
    // is stored, which gives that state no title and hides the label.
    if (title.isNull())
        m_titles.remove(state);
    else
        m_titles.insert(state, title);
    refresh();
}

QString UIButton::titleForState(UIControlState state) const
{
    return lookup(m_titles, state);
}

QString UIButton::currentTitle() const
{
    return titleForState(state());
}

void UIButton::setTitleColor(const QColor& color, UIControlState state)
{
    if (color.isValid())
        m_titleColors.insert(state, color);
    else
        m_titleColors.remove(state);
    refresh();
}

QColor UIButton::titleColorForState(UIControlState state) const
{
    // An invalid colour means no fallback state has a colour, so type defaults apply: white for
    // Custom in every state; otherwise translucent black when disabled, else the tint at alpha 0.2
    // while highlighted.
    QColor c = lookup(m_titleColors, state);
    if (c.isValid())
        return c;
    if (m_type == UIButtonType::Custom)
        return QColor(255, 255, 255);
    if (state & UIControlStateDisabled)
        return QColor(0, 0, 0, 90);
    QColor tint = tintColor();
    if (state & UIControlStateHighlighted)
        tint.setAlphaF(0.2f);
    return tint;
}

QColor UIButton::currentTitleColor() const
{
    return titleColorForState(state());
}

void UIButton::setAttributedTitle(const NSAttributedString& title, UIControlState state)
{
    // Attributed titles are read only for the exact state or normal, without lookup's fallback
    // chain.
    m_attributedTitles.insert(state, title);
    refresh();
}

void UIButton::setImage(const UIImage& image, UIControlState state)
{
    if (image.isNull())
        m_images.remove(state);
    else
        m_images.insert(state, image);
    refresh();
}

UIImage UIButton::imageForState(UIControlState state) const
{
    return lookup(m_images, state);
}

UIImage UIButton::currentImage() const
{
    return imageForState(state());
}

void UIButton::setBackgroundImage(const UIImage& image, UIControlState state)
{
    if (image.isNull())
        m_backgrounds.remove(state);
    else
        m_backgrounds.insert(state, image);
    refresh();
}

UIImage UIButton::backgroundImageForState(UIControlState state) const
{
    return lookup(m_backgrounds, state);
}

UIImage UIButton::currentBackgroundImage() const
{
    return backgroundImageForState(state());
}

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets)
{
    m_contentInsets = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets)
{
    m_titleInsets = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets)
{
    m_imageInsets = insets;
    setNeedsLayout();
}

void UIButton::setAdjustsImageWhenHighlighted(bool adjusts)
{
    m_adjustsImageWhenHighlighted = adjusts;
    refresh();
}

void UIButton::setAdjustsImageWhenDisabled(bool adjusts)
{
    m_adjustsImageWhenDisabled = adjusts;
    refresh();
}

void UIButton::stateDidChange()
{
    refresh();
}

void UIButton::tintColorDidChange()
{
    refresh();
}

void UIButton::refresh()
{
    const UIControlState s = state();
    if (m_titleLabel) {
        // An attributed title for the exact state or normal wins over any plain title, even one
        // set for the exact state.
        auto attributed = m_attributedTitles.constFind(s);
        if (attributed == m_attributedTitles.constEnd())
            attributed = m_attributedTitles.constFind(UIControlStateNormal);
        if (attributed != m_attributedTitles.constEnd())
            m_titleLabel->setAttributedText(*attributed);
        else
            m_titleLabel->setText(titleForState(s));
        m_titleLabel->setTextColor(titleColorForState(s));
        m_titleLabel->setHidden(m_titleLabel->text().isEmpty());
    }
    if (m_imageView) {
        UIImage image = imageForState(s);
        // An image stored for the exact highlighted state is shown as given; only an image reached
        // through fallback is darkened while pressed.
        const bool ownHighlighted = m_images.contains(s) && (s & UIControlStateHighlighted);
        if (!image.isNull() && isHighlighted() && m_adjustsImageWhenHighlighted && !ownHighlighted)
            image = image.darkenedImage();
        m_imageView->setImage(image);
        // Half opacity when disabled, unless an image is stored under the plain disabled key; a
        // key such as Disabled|Selected does not count here.
        m_imageView->setAlpha(!isEnabled() && m_adjustsImageWhenDisabled && !m_images.contains(UIControlStateDisabled) ? 0.5 : 1.0);
        m_imageView->setHidden(image.isNull());
    }
    setNeedsLayout();
    update();
}

QSizeF UIButton::titleSize() const
{
    // Zero when the label is gone or empty, so an image-only button measures as the image alone.
    if (!m_titleLabel || m_titleLabel->text().isEmpty())
        return QSizeF(0, 0);
    return m_titleLabel->sizeThatFits(QSizeF(0, 0));
}

// Ignores the offered size. Example: a 20x20 image, a 50x18 title and insets of 5 on each side
// give 80x30. A System button first raises the content height to 30, giving 80x40. The result is
// rounded up.
QSizeF UIButton::sizeThatFits(const QSizeF& size) const
{
    Q_UNUSED(size);
    const UIImage image = currentImage();
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.size();
    const QSizeF title = titleSize();
    double w = imageSize.width() + title.width();
    double h = std::max(imageSize.height(), title.height());
    const UIImage bg = currentBackgroundImage();
    if (!bg.isNull()) {
        w = std::max(w, bg.size().width());
        h = std::max(h, bg.size().height());
    }
    if (m_type == UIButtonType::System && h < 30)
        h = 30;
    return QSizeF(std::ceil(w + m_contentInsets.left + m_contentInsets.right),
                  std::ceil(h + m_contentInsets.top + m_contentInsets.bottom));
}

QSizeF UIButton::intrinsicContentSize() const
{
    return sizeThatFits(QSizeF());
}

void UIButton::layoutSubviews()
{
    UIControl::layoutSubviews();
    const QRectF content = m_contentInsets.insetRect(bounds());
    const UIImage image = m_imageView ? m_imageView->image() : UIImage();
    QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.size();
    // Example: with content 100 wide, a 30-wide image and a 90-wide title, the title is cut to 70.
    QSizeF title = titleSize();
    // The title gives way when both do not fit.
    if (imageSize.width() + title.width() > content.width())
        title.setWidth(std::max(0.0, content.width() - imageSize.width()));
    // An oversized image is scaled by the smaller ratio: a 200x100 image in 100x80 content gives s
    // = 0.5 and 100x50. The max(1.0, …) guards avoid dividing by zero. When the content is empty,
    // s is 0 and the image keeps its size.
    if (imageSize.width() > content.width() || imageSize.height() > content.height()) {
        const double s = std::min(content.width() / std::max(1.0, imageSize.width()), content.height() / std::max(1.0, imageSize.height()));
        if (s > 0 && s < 1)
            imageSize *= s;
    }
    const double total = imageSize.width() + title.width();
    double x;
    // Fill starts at the left and stretches a non-empty title over the remaining width. The
    // default centres the pair: 80 points of content in a 100-wide rect starting at 0 gives x =
    // 10.
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignment::Left:
        x = content.left();
        break;
    case UIControlContentHorizontalAlignment::Right:
        x = content.right() - total;
        break;
    case UIControlContentHorizontalAlignment::Fill:
        x = content.left();
        if (title.width() > 0)
            title.setWidth(std::max(0.0, content.width() - imageSize.width()));
        break;
    default:
        x = content.left() + (content.width() - total) / 2;
        break;
    }
    // Each piece is placed on its own height, so image and title are centred or pinned separately.
    // Under vertical Fill, both take the full content height.
    auto yFor = [&](double h) {
        switch (contentVerticalAlignment()) {
        case UIControlContentVerticalAlignment::Top:
            return content.top();
        case UIControlContentVerticalAlignment::Bottom:
            return content.bottom() - h;
        case UIControlContentVerticalAlignment::Fill:
            return content.top();
        default:
            return content.top() + (content.height() - h) / 2;
        }
    };
    const bool fillV = contentVerticalAlignment() == UIControlContentVerticalAlignment::Fill;
    QRectF imageRect(x, yFor(imageSize.height()), imageSize.width(), fillV ? content.height() : imageSize.height());
    QRectF titleRect(x + imageSize.width(), yFor(title.height()), title.width(), fillV ? content.height() : title.height());
    imageRect.adjust(m_imageInsets.left, m_imageInsets.top, -m_imageInsets.right, -m_imageInsets.bottom);
    titleRect.adjust(m_titleInsets.left, m_titleInsets.top, -m_titleInsets.right, -m_titleInsets.bottom);
    if (m_imageView)
        m_imageView->setFrame(imageRect);
    if (m_titleLabel) {
        m_titleLabel->setFrame(titleRect);
        NSTextAlignment align = NSTextAlignment::Center;
        if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::Left)
            align = NSTextAlignment::Left;
        else if (contentHorizontalAlignment() == UIControlContentHorizontalAlignment::Right)
            align = NSTextAlignment::Right;
        m_titleLabel->setTextAlignment(align);
    }
}

void UIButton::drawRect(QPainter& painter, const QRectF& rect)
{
    UIImage bg = currentBackgroundImage();
    if (bg.isNull())
        return;
    // The background darkens while pressed unless one is stored for the exact current state.
    if (isHighlighted() && m_adjustsImageWhenHighlighted && !m_backgrounds.contains(state()))
        bg = bg.darkenedImage();
    bg.drawInRect(painter, rect);
}

} // namespace platform
