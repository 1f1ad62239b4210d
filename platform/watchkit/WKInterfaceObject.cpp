/*
 * Is the shared base of page objects: it stores the width and height rules, the alignments, the
 * hidden state and the press state. resolvedSize turns the rules and a container's inner size into
 * a size, and consults the subclass's sizeThatFits for any dimension that is set to fit. Every
 * setter that can move or resize something calls setNeedsLayout, which climbs to the outermost
 * group and schedules the layout there. contentChanged lets subclasses repaint, and optionally
 * relayout, through one call.
 */
#include "platform/watchkit/WKInterfaceObject.h"

#include "platform/watchkit/WKInterfaceGroup.h"

#include <algorithm>

namespace platform {

WKInterfaceObject::WKInterfaceObject(QWidget* parent) : QWidget(parent)
{
    // The page host takes every touch itself (see the header).
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Without focus the objects never take keyboard input either, matching the widgets never
    // receiving touches.
    setFocusPolicy(Qt::NoFocus);
}

WKInterfaceObject::~WKInterfaceObject() = default;

void WKInterfaceObject::setVisible(bool visible)
{
    // This is true exactly when the visibility really flips: hidden and now shown, or shown and
    // now hidden. Repeated calls with the same value do not relayout.
    const bool changed = m_hidden == visible;
    m_hidden = !visible;
    QWidget::setVisible(visible);
    if (changed)
        setNeedsLayout();
}

void WKInterfaceObject::setHidden(bool hidden)
{
    setVisible(!hidden);
}

void WKInterfaceObject::setWidth(double width)
{
    // Negative fixed sizes are raised to 0.
    m_widthRule = SizeRule{SizeRule::Kind::Fixed, std::max(0.0, width), 0};
    setNeedsLayout();
}

void WKInterfaceObject::setHeight(double height)
{
    m_heightRule = SizeRule{SizeRule::Kind::Fixed, std::max(0.0, height), 0};
    setNeedsLayout();
}

void WKInterfaceObject::setRelativeWidth(double fraction, double adjustment)
{
    m_widthRule = SizeRule{SizeRule::Kind::Relative, fraction, adjustment};
    setNeedsLayout();
}

void WKInterfaceObject::setRelativeHeight(double fraction, double adjustment)
{
    m_heightRule = SizeRule{SizeRule::Kind::Relative, fraction, adjustment};
    setNeedsLayout();
}

void WKInterfaceObject::sizeToFitWidth()
{
    m_widthRule = SizeRule{};
    setNeedsLayout();
}

void WKInterfaceObject::sizeToFitHeight()
{
    m_heightRule = SizeRule{};
    setNeedsLayout();
}

void WKInterfaceObject::setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment alignment)
{
    m_hAlign = alignment;
    setNeedsLayout();
}

void WKInterfaceObject::setVerticalAlignment(WKInterfaceObjectVerticalAlignment alignment)
{
    m_vAlign = alignment;
    setNeedsLayout();
}

QSizeF WKInterfaceObject::sizeThatFits(const QSizeF&) const
{
    return QSizeF(0, 0);
}

QSizeF WKInterfaceObject::resolvedSize(const QSizeF& available) const
{
    // Negative values mark a dimension that is not yet decided, so 0 stays a valid fixed or
    // relative result.
    double w = -1;
    double h = -1;
    switch (m_widthRule.kind) {
    case SizeRule::Kind::Fixed:
        w = m_widthRule.value;
        break;
    case SizeRule::Kind::Relative:
        // For example, a fraction of 0.5 with adjustment −4 in a 100-point container gives 46. A
        // result below zero becomes 0.
        w = std::max(0.0, available.width() * m_widthRule.value + m_widthRule.adjustment);
        break;
    case SizeRule::Kind::SizeToFit:
        break;
    }
    switch (m_heightRule.kind) {
    case SizeRule::Kind::Fixed:
        h = m_heightRule.value;
        break;
    case SizeRule::Kind::Relative:
        // Against a container without a height of its own the object fits its content.
        if (available.height() >= 0)
            h = std::max(0.0, available.height() * m_heightRule.value + m_heightRule.adjustment);
        break;
    case SizeRule::Kind::SizeToFit:
        break;
    }
    if (w < 0 || h < 0) {
        // A dimension that is already decided is passed to sizeThatFits, so a label with a fixed
        // width wraps at that width before its height is measured.
        const QSizeF fit = sizeThatFits(QSizeF(w >= 0 ? w : available.width(), h >= 0 ? h : available.height()));
        if (w < 0)
            w = std::min(fit.width(), std::max(0.0, available.width()));
        if (h < 0)
            h = fit.height();
    }
    return QSizeF(w, h);
}

void WKInterfaceObject::setNeedsLayout()
{
    // The outermost group of the page lays out the whole page.
    WKInterfaceGroup* root = nullptr;
    // The walk stops at the first ancestor that is not an interface object and keeps the last
    // group it passed. An object that is in no group therefore schedules nothing.
    for (QWidget* w = this; w; w = w->parentWidget()) {
        auto* object = qobject_cast<WKInterfaceObject*>(w);
        if (!object)
            break;
        if (auto* group = qobject_cast<WKInterfaceGroup*>(object))
            root = group;
    }
    if (root)
        root->scheduleLayout();
}

void WKInterfaceObject::contentChanged(bool sizeMayChange)
{
    update();
    if (sizeMayChange)
        setNeedsLayout();
}

void WKInterfaceObject::setPressed(bool pressed)
{
    // Repeated presses with the same state do not repaint.
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    update();
}

bool WKInterfaceObject::tapAt(const QPointF&)
{
    return false;
}

} // namespace platform
