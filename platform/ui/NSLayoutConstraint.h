#pragma once
// A minimal layout constraint: one edge, centre or size of a view tied to another view's (or
// to a constant), `item.attribute = toItem.toAttribute * multiplier + constant`.
//
// Constraints place the subviews of a view when it lays out (UIView::layoutSubviews). The view
// placed is the first item, except when the first item is the second item's superview
// ("superview.bottom = bottomBar.bottom + 25"): then the second item is placed, so that a
// larger constant pulls it further in. Per axis, two edges give position and size; one edge
// or the centre with a size (or the view's current size) give the position.
//
// Changing the constant lays the superview out again. Relations other than equality bound a
// size (at most / at least); on positions they act as equality.

#include <QString>

#include <QPointer>
#include <QRectF>

#include <memory>

namespace platform {

class UIView;

enum class NSLayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };
enum class NSLayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(UIView* item, NSLayoutAttribute attribute,
                                                                  NSLayoutRelation relation, UIView* toItem,
                                                                  NSLayoutAttribute toAttribute, double multiplier,
                                                                  double constant);

    UIView* firstItem() const;
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    UIView* secondItem() const;
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }
    NSLayoutRelation relation() const { return m_relation; }
    double multiplier() const { return m_multiplier; }

    double constant() const { return m_constant; }
    void setConstant(double constant);

    // Active constraints take part in layout. Activating one that no view holds adds it to the
    // nearest common ancestor of its items.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    static void activateConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivateConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints);

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

    // The view this constraint places (see above).
    UIView* placedItem() const;

    // Toolkit internals: UIView keeps constraints and asks them for frames.
    void attach(UIView* holder);
    void detach();
    static QRectF solve(UIView* view, UIView* superview, const QList<std::shared_ptr<NSLayoutConstraint>>& constraints);

    NSLayoutConstraint(UIView* item, NSLayoutAttribute attribute, NSLayoutRelation relation, UIView* toItem,
                       NSLayoutAttribute toAttribute, double multiplier, double constant);

private:
    void registerOnPlacedItem();
    void invalidateLayout();

    QPointer<UIView> m_first;
    NSLayoutAttribute m_firstAttribute;
    NSLayoutRelation m_relation;
    QPointer<UIView> m_second;
    NSLayoutAttribute m_secondAttribute;
    double m_multiplier;
    double m_constant;
    bool m_active = false;
    QPointer<UIView> m_holder;
    QString m_identifier;
};

} // namespace platform
