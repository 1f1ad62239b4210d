#pragma once
// WKInterfaceObject: the base of everything a watch page shows (labels, images, buttons,
// switches, sliders, groups). A widget placed by the group it is in: its size follows its
// width and height rules (size to fit, fixed points, or a share of the container), its place
// follows the group's layout and its own alignment. A hidden object takes no room.
//
// Changes that alter an object's size ask for a layout of its page, which runs once on the
// main queue after the current event (WKPageHost::layoutIfNeeded runs it at once).
//
// Touches never reach the widgets: the page host hit-tests each touch and gives taps to the
// control under the finger (tapAt); a disabled control ignores them.
//
// Owner: the group it is in (a Qt child of it); a page's root group belongs to its page.
// Main thread.

#include "platform/watchkit/WKInterfaceDevice.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace platform {

class WKInterfaceGroup;

enum class WKInterfaceObjectHorizontalAlignment { Left, Center, Right };
enum class WKInterfaceObjectVerticalAlignment { Top, Center, Bottom };

class WKInterfaceObject : public QWidget {
    Q_OBJECT

public:
    // How one dimension of an object is found.
    struct SizeRule {
        enum class Kind { SizeToFit, Fixed, Relative };
        Kind kind = Kind::SizeToFit;
        double value = 0;      // points (Fixed) or share of the container (Relative)
        double adjustment = 0; // points added to a relative size
    };

    explicit WKInterfaceObject(QWidget* parent = nullptr);
    ~WKInterfaceObject() override;

    // ---- visibility ------------------------------------------------------------------
    void setHidden(bool hidden);
    bool isHidden() const { return m_hidden; }
    void setVisible(bool visible) override;

    // ---- size and place --------------------------------------------------------------
    void setWidth(double width);
    void setHeight(double height);
    // A share of the container's inner width or height (1 = all of it) plus `adjustment`.
    void setRelativeWidth(double fraction, double adjustment = 0);
    void setRelativeHeight(double fraction, double adjustment = 0);
    void sizeToFitWidth();
    void sizeToFitHeight();
    SizeRule widthRule() const { return m_widthRule; }
    SizeRule heightRule() const { return m_heightRule; }
    void setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment alignment);
    void setVerticalAlignment(WKInterfaceObjectVerticalAlignment alignment);
    WKInterfaceObjectHorizontalAlignment horizontalAlignment() const { return m_hAlign; }
    WKInterfaceObjectVerticalAlignment verticalAlignment() const { return m_vAlign; }

    // The object's frame in points, in its group's coordinates (after layout).
    QRectF interfaceFrame() const { return QRectF(geometry()); }

    // ---- layout support --------------------------------------------------------------
    // The size the content wants within `available` (a negative height: no limit).
    virtual QSizeF sizeThatFits(const QSizeF& available) const;
    // The object's size under its rules in a container of `available` inner size.
    QSizeF resolvedSize(const QSizeF& available) const;
    // Asks for a layout of the page the object is on.
    void setNeedsLayout();

    // ---- touches ---------------------------------------------------------------------
    // Takes part in hit-testing: an enabled control answers true.
    virtual bool acceptsTouches() const { return false; }
    // A finger went down on the control (true) or left it (false): press highlight.
    virtual void setPressed(bool pressed);
    bool isPressed() const { return m_pressed; }
    // A tap at a point in the object's coordinates; true when the object took it.
    virtual bool tapAt(const QPointF& point);

protected:
    // Objects repaint themselves; content changes that alter the size also call setNeedsLayout.
    void contentChanged(bool sizeMayChange);

private:
    bool m_hidden = false;
    bool m_pressed = false;
    SizeRule m_widthRule;
    SizeRule m_heightRule;
    WKInterfaceObjectHorizontalAlignment m_hAlign = WKInterfaceObjectHorizontalAlignment::Left;
    WKInterfaceObjectVerticalAlignment m_vAlign = WKInterfaceObjectVerticalAlignment::Top;
};

} // namespace platform
