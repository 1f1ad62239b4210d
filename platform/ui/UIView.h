#pragma once
// UIView: the building block of every screen, a QWidget with the phone platform's model.
//
// Geometry is in points, with the platform's meaning: `frame` in the superview's coordinates,
// `bounds` (origin and size) in the view's own, `center` and `transform` (applied about the
// centre). A view's bounds origin shifts its subviews: that is how scroll views scroll.
// Setting any of them moves the widget (QWidget::setGeometry, rounded to whole pixels).
//
// Subviews are child widgets. A view is visible unless `isHidden()`; adding it to a superview
// shows it. Qt clips children to their parent, so a subview outside its superview's bounds
// is cut off (the platform would draw it unless `clipsToBounds`).
//
// Ownership: a superview owns its subviews. removeFromSuperview() deletes the view on the next
// turn of the main queue unless by then it has a superview again or belongs to a view
// controller; detachFromSuperview() hands it to the caller instead.
//
// Touches: the toolkit's dispatcher hit-tests every mouse press from the outermost view (see
// hitTest) and delivers touchesBegan/Moved/Ended/Cancelled to the view found and to the
// gesture recognisers of that view and its ancestors. Views do not see Qt mouse events.
//
// Animations: inside UIView::animateWithDuration's block, changes of frame, bounds, center,
// transform, alpha and backgroundColor take their new value at once (the getters return it)
// while the screen shows them moving there; the animations run on run-loop timers, so the
// virtual clock of the tests drives them.

#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIResponder.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace platform {

class UIGestureRecognizer;
class UIViewController;
class UIWindow;
class NSLayoutConstraint;

using UIViewAnimationOptions = uint32_t;
enum : uint32_t {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionRepeat = 1 << 3,
    UIViewAnimationOptionAutoreverse = 1 << 4,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

// Marks "no intrinsic size" in intrinsicContentSize().
constexpr double UIViewNoIntrinsicMetric = -1.0;

class UIView : public QWidget, public UIResponder {
    Q_OBJECT

public:
    explicit UIView(const QRectF& frame = QRectF());
    ~UIView() override;

    // ---- geometry (model values; see presentation below) -------------------------------
    QRectF frame() const;
    void setFrame(const QRectF& frame);
    QRectF bounds() const;
    void setBounds(const QRectF& bounds);
    QPointF center() const { return m_center; }
    void setCenter(const QPointF& center);
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform& transform);
    // Shorthands of frame().
    double frameX() const { return frame().x(); }
    double frameY() const { return frame().y(); }
    double frameWidth() const { return m_size.width(); }
    double frameHeight() const { return m_size.height(); }
    void setFrameOrigin(const QPointF& origin);
    void setFrameSize(const QSizeF& size);

    // What the screen shows right now (differs from the model while an animation runs).
    QRectF presentationFrame() const;
    double presentationAlpha() const;

    // ---- hierarchy -----------------------------------------------------------------------
    UIView* superview() const;
    QList<UIView*> subviews() const; // back to front
    void addSubview(UIView* view);
    void insertSubview(UIView* view, int index);
    void insertSubviewAbove(UIView* view, UIView* sibling);
    void insertSubviewBelow(UIView* view, UIView* sibling);
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    void exchangeSubviewAtIndex(int index1, int index2);
    void removeFromSuperview();
    void detachFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first descendant (depth first) with the tag.
    UIView* viewWithTag(int64_t tag);
    // The window the view is in, if any.
    UIWindow* window() const;
    // The outermost view of this hierarchy (the window for views on screen).
    UIView* rootView() const;
    // The view controller whose root view this is.
    UIViewController* viewController() const;

    // ---- appearance ----------------------------------------------------------------------
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const;
    void setHidden(bool hidden) { setVisible(!hidden); }
    void setVisible(bool visible) override;
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    // A soft shadow drawn behind the view's content (the layer's shadow).
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF& offset);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity);
    // The shape that casts the shadow, in bounds coordinates (the layer's shadow path). Unset,
    // the shadow follows the alpha of what the view draws; an empty path casts none. A set
    // path is also far cheaper to draw, since the content need not be blurred.
    std::optional<QPainterPath> shadowPath() const { return m_shadowPath; }
    void setShadowPath(const std::optional<QPainterPath>& path);
    // Inherited from the superview when not set; the platform's blue at the top.
    QColor tintColor() const;
    void setTintColor(const QColor& color);
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }

    // ---- layout --------------------------------------------------------------------------
    UIViewAutoresizing autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(UIViewAutoresizing mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    // Schedules layoutSubviews (coalesced, on the main queue).
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Runs pending layout of this view and its subviews now.
    void layoutIfNeeded();
    // Lays out the subviews; the base applies the layout constraints of the subviews. Called
    // by the layout pass, never directly.
    virtual void layoutSubviews();
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    virtual QSizeF intrinsicContentSize() const;
    // Layout constraints added to this view (see NSLayoutConstraint).
    void addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    void addConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints);
    void removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint);
    QList<std::shared_ptr<NSLayoutConstraint>> constraints() const { return m_constraints; }
    // Constraints are applied by layout; these exist for code written for the platform.
    void setNeedsUpdateConstraints() { setNeedsLayout(); }
    void updateConstraintsIfNeeded() {}

    // ---- drawing -------------------------------------------------------------------------
    void setNeedsDisplay() { update(); }
    // Draws the view's content above its background, in bounds coordinates. The default
    // draws nothing.
    virtual void drawRect(QPainter& painter, const QRectF& rect);
    // The view and its subviews as they are on screen now, at `scale` pixels per point.
    QImage snapshotImage(double scale = 1.0);
    // A new view showing a picture of this one (not added anywhere).
    UIView* snapshotViewAfterScreenUpdates(bool afterUpdates);

    // ---- coordinates ---------------------------------------------------------------------
    // Null `view`: the outermost view's coordinates.
    QPointF convertPointToView(const QPointF& point, const UIView* view) const;
    QPointF convertPointFromView(const QPointF& point, const UIView* view) const;
    QRectF convertRectToView(const QRectF& rect, const UIView* view) const;
    QRectF convertRectFromView(const QRectF& rect, const UIView* view) const;
    QPointF convertPointToSuperview(const QPointF& point) const;
    QPointF convertPointFromSuperview(const QPointF& point) const;

    // ---- touches -------------------------------------------------------------------------
    // The deepest visible, interactive descendant containing the point (bounds coordinates).
    virtual UIView* hitTest(const QPointF& point);
    virtual bool pointInside(const QPointF& point) const;
    UIResponder* nextResponder() const override;
    // Gesture recognisers attached to this view; the view keeps them.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    QList<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const { return m_gestureRecognizers; }
    // Asked before a recogniser of this view or of an ancestor begins with a touch in this view.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer);
    // Resigns the first responder inside this view (text fields close the keyboard).
    bool endEditing(bool force);

    // ---- animations ----------------------------------------------------------------------
    // What an animation can move.
    enum class AnimatableProperty { Center, BoundsSize, BoundsOrigin, Transform, Alpha, BackgroundColor };
    using Animations = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    static void animateWithDuration(double duration, Animations animations, Completion completion = {});
    static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                    Animations animations, Completion completion = {});
    // A spring: damping ratio 1 settles without overshoot, smaller values oscillate.
    static void animateWithDuration(double duration, double delay, double dampingRatio, double initialVelocity,
                                    UIViewAnimationOptions options, Animations animations, Completion completion = {});
    static void performWithoutAnimation(const Animations& changes);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Animations running in the process (tests: "run the clock until none are left").
    static int runningAnimationCount();
    // A key-frame animation of one property on screen only (the layer's key-frame animation):
    // the values follow each other evenly over the duration, linearly in between; the model
    // value stays as it is and shows again at the end. Values are of the property's type
    // (QPointF for Center, for example).
    void addKeyframeAnimation(AnimatableProperty property, const QList<QVariant>& values, double duration,
                              Completion completion = {});
    // Stops this view's animations where they are; their completions get finished == false.
    void removeAllAnimations();
    bool hasRunningAnimations() const;

    // ---- hooks ---------------------------------------------------------------------------
    virtual void willMoveToSuperview(UIView* newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(UIWindow* newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(UIView* subview);
    virtual void willRemoveSubview(UIView* subview);
    virtual void tintColorDidChange();

    // ---- toolkit internals ---------------------------------------------------------------
    void setPresentationValue(AnimatableProperty property, const QVariant& value);
    void clearPresentationValue(AnimatableProperty property);
    void setViewController(UIViewController* controller);
    // The bounds origin the screen shows (scrolling moves it).
    QPointF presentationBoundsOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    // The view's painting of background and border around drawRect; subclasses that paint
    // everything themselves may override.
    virtual void drawBackground(QPainter& painter);
    virtual void drawBorder(QPainter& painter);
    // The bounds origin changed (model or presentation): subviews move.
    virtual void boundsOriginDidChange() {}
    // The bounds size changed: autoresizing and layout. Subclasses may add to it.
    virtual void boundsSizeDidChange(const QSizeF& oldSize);

private:
    friend class UIViewLayoutPass;
    QSizeF presentationSize() const;
    QPointF presentationCenter() const;
    QTransform presentationTransform() const;
    void applyGeometry();
    void applySubviewGeometry();
    void applyEffect();
    void updateOpaqueHint();
    void autoresizeSubviews(const QSizeF& oldSize, const QSizeF& newSize);
    void applyConstraintsToSubviews();
    void runLayoutIfNeeded();
    void markSubtreeNeedsLayout();
    void notifyWindowChange(UIWindow* oldWindow, UIWindow* newWindow, bool will);
    void reparentTo(UIView* parent, int index);
    void setBoundsSizeInternal(const QSizeF& size);
    void setBoundsOriginInternal(const QPointF& origin);

    QPointF m_center;
    QSizeF m_size;
    QPointF m_boundsOrigin;
    QTransform m_transform;
    double m_alpha = 1.0;
    QColor m_backgroundColor = QColor(0, 0, 0, 0);
    struct Presentation {
        std::optional<QPointF> center;
        std::optional<QSizeF> size;
        std::optional<QPointF> boundsOrigin;
        std::optional<QTransform> transform;
        std::optional<double> alpha;
        std::optional<QColor> background;
    } m_presentation;

    bool m_hidden = false;
    bool m_opaque = false;
    bool m_clipsToBounds = false;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor = QColor(0, 0, 0);
    QColor m_shadowColor = QColor(0, 0, 0);
    QPointF m_shadowOffset = QPointF(0, -3);
    double m_shadowRadius = 3;
    double m_shadowOpacity = 0;
    std::optional<QPainterPath> m_shadowPath;
    QColor m_tintColor;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    int64_t m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_exclusiveTouch = false;
    UIViewAutoresizing m_autoresizingMask = UIViewAutoresizingNone;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
    bool m_subtreeNeedsLayout = true;
    bool m_inLayout = false;
    QList<std::shared_ptr<NSLayoutConstraint>> m_constraints;
    // Active constraints that place this view (owned by the views they were added to).
    QList<std::weak_ptr<NSLayoutConstraint>> m_placingConstraints;
    friend class NSLayoutConstraint;
    QList<std::shared_ptr<UIGestureRecognizer>> m_gestureRecognizers;
    QPointer<UIViewController> m_viewController;
    class UIViewEffect* m_effect = nullptr;
};

} // namespace platform
