#pragma once
// What the pop menu and the pop list menu share: the fields of a row's item, the floating box
// (its look, where its arrow points, growing out of and shrinking into that point), the
// transparent overlay a touch outside the box dismisses, and the shared controller that keeps
// one menu on screen and dismisses it when the status bar's orientation is about to change.
// PopMenu.h and PopListMenu.h build their own classes on these; each adds its rows, its
// placement and its drawing. Main thread only.

#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include "platform/foundation/NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>

#include <cstdint>

// The fields every row item has. The target is held weakly.
class PopMenuItemBase {
public:
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    platform::UIImage image() const { return m_image; }
    void setImage(const platform::UIImage& image) { m_image = image; }
    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor& color) { m_foreColor = color; }
    platform::NSTextAlignment alignment() const { return m_alignment; }
    void setAlignment(platform::NSTextAlignment alignment) { m_alignment = alignment; }

protected:
    PopMenuItemBase(const QString& title, const platform::UIImage& image, QObject* target);
    ~PopMenuItemBase() = default;
    // "<className #0x... title>".
    QString describe(const char* className) const;

private:
    platform::UIImage m_image;
    QString m_title;
    QPointer<QObject> m_target;
    QColor m_foreColor;
    platform::NSTextAlignment m_alignment = platform::NSTextAlignment::Left;
    int64_t m_tag = 0;
};

// Where the arrow sits: 0 none, 1 up (box below the rectangle), 2 down (box above), 3 left
// (box to the right), 4 right (box to the left).
enum PopMenuArrowDirection : int32_t {
    PopMenuArrowDirectionNone = 0,
    PopMenuArrowDirectionUp = 1,
    PopMenuArrowDirectionDown = 2,
    PopMenuArrowDirectionLeft = 3,
    PopMenuArrowDirectionRight = 4,
};

class PopMenuViewBase : public platform::UIView {
    Q_OBJECT

public:
    // The rows in a new content view; null for no items.
    virtual platform::UIView* mkContentView() = 0;
    // Chooses the arrow direction and places the box next to the rectangle (host coordinates).
    virtual void setupFrameInView(platform::UIView* view, const QRectF& rect) = 0;
    virtual void drawBackground(const QRectF& frame, QPainter& context) = 0;

    // Nothing when not on screen; otherwise shrinks into the arrow point (when animated) and
    // takes the overlay away.
    void dismissMenu(bool animated);
    // The arrow's tip in the superview's coordinates (the centre without an arrow).
    QPointF arrowPoint() const;

    int32_t arrowDirection() const { return m_arrowDirection; }
    double arrowPosition() const { return m_arrowPosition; }
    platform::UIView* contentView() const { return m_contentView.data(); }

    static constexpr double kMargin = 5;
    static constexpr double kAnimationDuration = 0.2;
    static constexpr double kMinRowSize = 32;

protected:
    // Clear, opaque, invisible until shown, with a soft shadow.
    PopMenuViewBase();

    // What the rows measure with this font: the widest icon, and the row width and height
    // (titles and icons with their margins, at least kMinRowSize, rounded up).
    struct RowMetrics {
        double maxImageWidth = 0;
        double rowWidth = 0;
        double rowHeight = 0;
    };
    static RowMetrics measureItemRows(const QList<const PopMenuItemBase*>& items, const QFont& font);
    template <class Items>
    static RowMetrics measureRows(const Items& items, const QFont& font)
    {
        QList<const PopMenuItemBase*> rows;
        for (const auto& item : items)
            rows << item.get();
        return measureItemRows(rows, font);
    }
    // Where a box of `length` centred on `centre` starts, kept kMargin inside 0 .. bound.
    static double placeCentred(double centre, double length, double bound);

    // Builds the content, places the box, puts it on the overlay (which the host view takes)
    // and grows it out of the arrow point.
    void presentInView(platform::UIView* view, const QRectF& rect, platform::UIView* overlay);

    using platform::UIView::drawBackground;
    void drawRect(QPainter& painter, const QRectF& rect) override;

    int32_t m_arrowDirection = PopMenuArrowDirectionNone;
    double m_arrowPosition = 0;
    QPointer<platform::UIView> m_contentView;
};

// The transparent overlay over the whole host view: a touch ending on it (not on the menu)
// dismisses its menus, animated.
class PopMenuOverlayBase : public platform::UIView {
    Q_OBJECT

public:
    void touchesEnded(const platform::UITouch& touch) override;

protected:
    explicit PopMenuOverlayBase(const QRectF& frame);
};

// One menu on screen at a time: a show replaces the menu still up at once, and the controller
// watches for the status bar's orientation change from its first show until it dismisses.
class PopMenuControllerBase : public QObject {
    Q_OBJECT

public:
    ~PopMenuControllerBase() override;

    // Dismisses the held menu without animation and ends the watch.
    void dismiss();
    void orientationWillChange();
    bool isObserving() const { return m_observing; }

protected:
    PopMenuControllerBase() = default;
    // The first steps of a show: the held menu goes at once, and the watch starts.
    void prepareShow();

    QPointer<PopMenuViewBase> m_menuView;

private:
    bool m_observing = false;
    platform::NotificationCenter::ObserverToken m_observer = 0;
};
