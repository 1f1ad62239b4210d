/*
 * Covers a host view with an overlay that centres a box holding a spinner and an optional label,
 * styled as a dark bezel or as a light bordered box. A file-level guarded pointer tracks the
 * overlay that is up. showInView takes the previous overlay down before adding a new one, and
 * removeAnimated clears the pointer when it removes that overlay. layoutSubviews sizes the box
 * from the spinner and the measured label on every pass, so setText only marks the layout as
 * needed.
 */
#include "platform/ui/UIActivityOverlayView.h"

#include "platform/ui/UIFont.h"

#include "platform/foundation/DispatchQueue.h"

namespace platform {

namespace {
// The guarded pointer becomes null by itself when the overlay is destroyed, so currentActivityView
// never returns a dangling pointer.
QPointer<UIActivityOverlayView> g_current;
}

UIActivityOverlayView::UIActivityOverlayView(const QRectF& frame, Style style, double labelWidth)
    : UIView(frame), m_style(style), m_labelWidth(labelWidth)
{
    // Flexible width and height keep the overlay covering the host when the host resizes.
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto* box = new UIView();
    box->setUserInteractionEnabled(false);
    auto* indicator = new UIActivityIndicatorView(style == Style::Bezel ? UIActivityIndicatorViewStyle::WhiteLarge
                                                                        : UIActivityIndicatorViewStyle::Gray);
    auto* label = new UILabel();
    label->setNumberOfLines(0);
    label->setTextAlignment(style == Style::Bezel ? NSTextAlignment::Center : NSTextAlignment::Left);
    if (style == Style::Bezel) {
        box->setBackgroundColor(QColor(0, 0, 0, 191));
        box->setCornerRadius(10);
        label->setTextColor(QColor(255, 255, 255));
        label->setFont(UIFont::boldSystemFontOfSize(16));
    } else {
        box->setBackgroundColor(QColor(255, 255, 255));
        box->setCornerRadius(6);
        box->setBorderWidth(0.5);
        box->setBorderColor(QColor(0, 0, 0, 40));
        label->setTextColor(QColor(60, 60, 60));
        label->setFont(UIFont::systemFontOfSize(15));
    }
    box->addSubview(indicator);
    box->addSubview(label);
    addSubview(box);
    m_box = box;
    m_indicator = indicator;
    m_label = label;
    indicator->startAnimating();
}

UIActivityOverlayView* UIActivityOverlayView::showInView(UIView* host, const QString& text, Style style, double labelWidth)
{
    if (!host)
        return nullptr;
    // The previous overlay is taken down without animation before the new one is built, so only
    // the new one is tracked.
    removeCurrent(false);
    auto* overlay = new UIActivityOverlayView(host->bounds(), style, labelWidth);
    overlay->setText(text);
    host->addSubview(overlay);
    // Layout runs at once so the box appears at its final size rather than on a later layout pass.
    overlay->layoutIfNeeded();
    g_current = overlay;
    return overlay;
}

UIActivityOverlayView* UIActivityOverlayView::currentActivityView()
{
    return g_current.data();
}

void UIActivityOverlayView::removeCurrent(bool animated)
{
    if (g_current)
        g_current->removeAnimated(animated);
}

QString UIActivityOverlayView::text() const
{
    return m_label ? m_label->text() : QString();
}

void UIActivityOverlayView::setText(const QString& text)
{
    m_label->setText(text);
    // An empty text hides the label, and layoutSubviews then leaves out the label's space.
    m_label->setHidden(text.isEmpty());
    setNeedsLayout();
}

void UIActivityOverlayView::removeAnimated(bool animated)
{
    if (g_current == this)
        g_current = nullptr;
    if (m_indicator)
        m_indicator->stopAnimating();
    QPointer<UIActivityOverlayView> self(this);
    if (!animated) {
        if (superview()) {
            removeFromSuperview();
        } else {
            // An overlay with no superview is deleted on a later main-queue turn rather than here,
            // and only if it is still detached by then.
            DispatchQueue::main()->async([self] {
                if (self && !self->superview())
                    delete self.data();
            });
        }
        return;
    }
    // Once the fade starts, the overlay stops taking touches.
    setUserInteractionEnabled(false);
    UIView::animateWithDuration(0.3, [this] { setAlpha(0); }, [self](bool) {
        if (self)
            self->removeFromSuperview();
    });
}

void UIActivityOverlayView::layoutSubviews()
{
    UIView::layoutSubviews();
    const QRectF b = bounds();
    const bool hasText = !m_label->text().isEmpty();
    // The label may be at most the bounds width less 80, but never narrower than 60. A 320-wide
    // host allows 240, so a labelWidth of 300 is cut to 240.
    const double maxLabel = std::max(60.0, b.width() - 80);
    const double wanted = m_labelWidth > 0 ? std::min(m_labelWidth, maxLabel) : maxLabel;
    const QSizeF text = hasText ? m_label->sizeThatFits(QSizeF(wanted, 0)) : QSizeF(0, 0);
    // A fixed labelWidth keeps that width even when the text measures narrower; with 0, the label
    // takes its measured width.
    const double labelWidth = m_labelWidth > 0 ? std::min(m_labelWidth, maxLabel) : text.width();
    const QSizeF spin = m_indicator->sizeThatFits(QSizeF());
    if (m_style == Style::Bezel) {
        // The bezel is at least 100 wide, otherwise the wider of spinner and label plus 15 on each
        // side. A 37-point spinner with a 200-wide label gives 230. The height is 20 above the
        // spinner, a 10 gap, the label, and 20 below, so 37 plus a 20-high label gives 107.
        const double w = std::max(100.0, std::max(spin.width(), labelWidth) + 30);
        const double h = spin.height() + (hasText ? text.height() + 10 : 0) + 40;
        const QRectF box(b.center().x() - w / 2, b.center().y() - h / 2, w, h);
        m_box->setFrame(box);
        m_indicator->setFrame(QRectF((w - spin.width()) / 2, 20, spin.width(), spin.height()));
        m_label->setFrame(QRectF((w - labelWidth) / 2, 20 + spin.height() + 10, labelWidth, text.height()));
    } else {
        // The plain box is laid out as 12 margin, spinner, an 8 gap, label and 12 margin, so a
        // 20-point spinner with a 150-wide label gives 202. Its height is the taller of the two
        // plus 10 above and 10 below.
        const double w = spin.width() + (hasText ? labelWidth + 8 : 0) + 24;
        const double h = std::max(spin.height(), text.height()) + 20;
        const QRectF box(b.center().x() - w / 2, b.center().y() - h / 2, w, h);
        m_box->setFrame(box);
        m_indicator->setFrame(QRectF(12, (h - spin.height()) / 2, spin.width(), spin.height()));
        m_label->setFrame(QRectF(12 + spin.width() + 8, (h - text.height()) / 2, labelWidth, text.height()));
    }
}

} // namespace platform
