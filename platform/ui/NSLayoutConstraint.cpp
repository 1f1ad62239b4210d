/*
 * Stores a linear relation between two views and computes frames from sets of such relations. A
 * constraint is kept by a holder view. It also registers itself, by weak pointer, on the view it
 * places so that view's layout can find it. setActive passes the constraint to the holder's
 * addConstraint or removeConstraint when it has a shared owner, and otherwise calls attach or
 * detach itself; both set the flags and request layout. solve collects each active constraint's
 * target value into leading, trailing, centre and size slots per axis, then resolves each axis to
 * a position and size. Items are QPointers, so a deleted view reads as null.
 */
#include "platform/ui/NSLayoutConstraint.h"

#include "platform/ui/UIView.h"

#include <algorithm>
#include <optional>

namespace platform {

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(UIView* item, NSLayoutAttribute attribute,
                                                                           NSLayoutRelation relation, UIView* toItem,
                                                                           NSLayoutAttribute toAttribute, double multiplier,
                                                                           double constant)
{
    // A constraint must be created through a shared_ptr: otherwise weak_from_this, used by
    // setActive and registration, is empty.
    return std::make_shared<NSLayoutConstraint>(item, attribute, relation, toItem, toAttribute, multiplier, constant);
}

NSLayoutConstraint::NSLayoutConstraint(UIView* item, NSLayoutAttribute attribute, NSLayoutRelation relation, UIView* toItem,
                                       NSLayoutAttribute toAttribute, double multiplier, double constant)
    : m_first(item), m_firstAttribute(attribute), m_relation(relation), m_second(toItem), m_secondAttribute(toAttribute),
      m_multiplier(multiplier), m_constant(constant)
{
}

UIView* NSLayoutConstraint::firstItem() const
{
    return m_first.data();
}

UIView* NSLayoutConstraint::secondItem() const
{
    return m_second.data();
}

UIView* NSLayoutConstraint::placedItem() const
{
    // When the first item is the second's superview, the second is placed: for superview.bottom =
    // bar.bottom + 25 that is the bar. Otherwise the first item is placed, and the result is null
    // if the first item is gone.
    if (m_first && m_second && m_second->superview() == m_first.data())
        return m_second.data();
    return m_first.data();
}

void NSLayoutConstraint::setConstant(double constant)
{
    // An unchanged constant requests no layout.
    if (constant == m_constant)
        return;
    m_constant = constant;
    invalidateLayout();
}

void NSLayoutConstraint::invalidateLayout()
{
    // A placed view's frame is set when its superview lays out, so the superview is marked; a
    // placed view with no superview is marked itself.
    if (UIView* placed = placedItem()) {
        if (UIView* sup = placed->superview())
            sup->setNeedsLayout();
        else
            placed->setNeedsLayout();
    }
}

void NSLayoutConstraint::registerOnPlacedItem()
{
    UIView* placed = placedItem();
    if (!placed)
        return;
    auto self = weak_from_this();
    // An entry already pointing here stops registration, so attaching again adds no duplicate.
    for (const auto& w : placed->m_placingConstraints)
        if (w.lock().get() == this)
            return;
    placed->m_placingConstraints.append(self);
}

void NSLayoutConstraint::attach(UIView* holder)
{
    m_holder = holder;
    m_active = true;
    // Registration runs on every attach, so the constraint is found from whichever view it places
    // at that moment.
    registerOnPlacedItem();
    invalidateLayout();
}

void NSLayoutConstraint::detach()
{
    m_holder = nullptr;
    m_active = false;
    invalidateLayout();
}

void NSLayoutConstraint::setActive(bool active)
{
    if (active == m_active)
        return;
    if (active) {
        if (!m_holder) {
            // The nearest common ancestor holds it.
            UIView* holder = m_first ? m_first->superview() : nullptr;
            if (m_first && m_second) {
                holder = nullptr;
                // Walks up from the first item, itself included, to the first view that also
                // contains the second item.
                for (UIView* a = m_first.data(); a && !holder; a = a->superview())
                    if (m_second->isDescendantOfView(a))
                        holder = a;
            }
            // With no common ancestor, or a first item without a superview, the first item holds
            // the constraint.
            if (!holder)
                holder = m_first.data();
            auto self = weak_from_this().lock();
            if (holder && self) {
                holder->addConstraint(self);
                return;
            }
        }
        // Reached when a holder already exists, or when no holder or shared owner could be found;
        // in that case it attaches to a null holder.
        attach(m_holder.data());
    } else {
        auto self = weak_from_this().lock();
        // Removal goes through the holder when possible; otherwise the flags are cleared directly.
        if (m_holder && self)
            m_holder->removeConstraint(self);
        else
            detach();
    }
}

void NSLayoutConstraint::activateConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        if (c)
            c->setActive(true);
}

void NSLayoutConstraint::deactivateConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        if (c)
            c->setActive(false);
}

namespace {

// The value of an attribute of `view` in the coordinates of `superview` (its bounds when the
// view is the superview itself).
double attributeValue(const UIView* view, NSLayoutAttribute attribute, const UIView* superview)
{
    QRectF r;
    // Views deeper than direct children are converted through their own superview; a view with no
    // superview uses its frame as is.
    if (view == superview)
        r = superview->bounds();
    else if (view->superview() == superview)
        r = view->frame();
    else
        r = view->superview() ? view->superview()->convertRectToView(view->frame(), superview) : view->frame();
    switch (attribute) {
    case NSLayoutAttribute::Left:
    case NSLayoutAttribute::Leading:
        return r.left();
    case NSLayoutAttribute::Right:
    case NSLayoutAttribute::Trailing:
        return r.right();
    case NSLayoutAttribute::Top:
        return r.top();
    case NSLayoutAttribute::Bottom:
        return r.bottom();
    case NSLayoutAttribute::Width:
        return r.width();
    case NSLayoutAttribute::Height:
        return r.height();
    case NSLayoutAttribute::CenterX:
        return r.center().x();
    case NSLayoutAttribute::CenterY:
        return r.center().y();
    case NSLayoutAttribute::NotAnAttribute:
        return 0;
    }
    return 0;
}

// One axis of target values, where unset means no constraint gave it; leading and trailing mean
// left and right, or top and bottom.
struct Axis {
    std::optional<double> leading, trailing, center, size;
    std::optional<double> sizeMax, sizeMin;
};

} // namespace

QRectF NSLayoutConstraint::solve(UIView* view, UIView* superview, const QList<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    Axis h, v;
    // A later constraint on the same slot replaces an earlier one.
    for (const auto& c : constraints) {
        if (!c || !c->isActive() || !c->m_first)
            continue;
        // When the first item is placed, its value is toItem.attribute * multiplier + constant, or
        // just the constant with no second item. When the second item is placed, the equation is
        // inverted: superview.bottom = bar.bottom + 25 with a bottom of 400 puts the bar's bottom
        // at 375.
        const bool placesFirst = c->placedItem() == c->m_first.data();
        NSLayoutAttribute attribute;
        double value;
        if (placesFirst) {
            attribute = c->m_firstAttribute;
            const double other = (c->m_second && c->m_secondAttribute != NSLayoutAttribute::NotAnAttribute)
                ? attributeValue(c->m_second.data(), c->m_secondAttribute, superview)
                : 0.0;
            value = other * c->m_multiplier + c->m_constant;
        } else {
            attribute = c->m_secondAttribute;
            // A zero multiplier cannot be inverted, so that constraint is skipped.
            if (c->m_multiplier == 0)
                continue;
            value = (attributeValue(c->m_first.data(), c->m_firstAttribute, superview) - c->m_constant) / c->m_multiplier;
        }
        // Inverting the equation flips an inequality, so first.width <= x gives a maximum when the
        // first item is placed and a minimum when the second is.
        auto setSize = [&](Axis& axis) {
            if (c->m_relation == NSLayoutRelation::Equal)
                axis.size = value;
            else if ((c->m_relation == NSLayoutRelation::LessThanOrEqual) == placesFirst)
                axis.sizeMax = value;
            else
                axis.sizeMin = value;
        };
        switch (attribute) {
        case NSLayoutAttribute::Left:
        case NSLayoutAttribute::Leading:
            h.leading = value;
            break;
        case NSLayoutAttribute::Right:
        case NSLayoutAttribute::Trailing:
            h.trailing = value;
            break;
        case NSLayoutAttribute::CenterX:
            h.center = value;
            break;
        case NSLayoutAttribute::Width:
            setSize(h);
            break;
        case NSLayoutAttribute::Top:
            v.leading = value;
            break;
        case NSLayoutAttribute::Bottom:
            v.trailing = value;
            break;
        case NSLayoutAttribute::CenterY:
            v.center = value;
            break;
        case NSLayoutAttribute::Height:
            setSize(v);
            break;
        case NSLayoutAttribute::NotAnAttribute:
            break;
        }
    }
    const QRectF current = view->frame();
    const QSizeF intrinsic = view->intrinsicContentSize();
    // Size comes from both edges first, then an explicit size, then a non-negative intrinsic size,
    // then the current size. It is capped by the maximum, then raised to the minimum, so a minimum
    // wins a conflict, and it never goes below zero. Position comes from the leading edge, then
    // trailing minus size, then centre minus half the size, and otherwise stays current. For
    // example, trailing 300 and width 100 give x 200.
    auto resolve = [](const Axis& a, double currentPos, double currentSize, double intrinsicSize, double& pos, double& size) {
        if (a.leading && a.trailing)
            size = *a.trailing - *a.leading;
        else if (a.size)
            size = *a.size;
        else if (intrinsicSize >= 0)
            size = intrinsicSize;
        else
            size = currentSize;
        if (a.sizeMax)
            size = std::min(size, *a.sizeMax);
        if (a.sizeMin)
            size = std::max(size, *a.sizeMin);
        size = std::max(0.0, size);
        if (a.leading)
            pos = *a.leading;
        else if (a.trailing)
            pos = *a.trailing - size;
        else if (a.center)
            pos = *a.center - size / 2;
        else
            pos = currentPos;
    };
    double x, w, y, hgt;
    resolve(h, current.x(), current.width(), intrinsic.width(), x, w);
    resolve(v, current.y(), current.height(), intrinsic.height(), y, hgt);
    return QRectF(x, y, w, hgt);
}

} // namespace platform
