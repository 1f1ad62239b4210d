/*
 * Lays out interface objects as a vertical or horizontal stack. objects() reads the children back
 * in the order insertObjectAt set with raise(). measure asks each visible child for its size,
 * sizeThatFits adds the sizes up with spacing and insets, and layoutContent places the children,
 * recursing into child groups. Only a root group (one whose parent is not an interface object)
 * runs a layout: a change marks it, scheduleLayout posts one layout to the main queue, and
 * layoutIfNeeded sizes the root to at least its viewport and places everything.
 */
#include "platform/watchkit/WKInterfaceGroup.h"

#include "platform/foundation/DispatchQueue.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace platform {

// A child together with the size it resolved for the space offered, kept from measuring until
// placing.
struct WKInterfaceGroup::Placed {
    WKInterfaceObject* object;
    QSizeF size;
};

WKInterfaceGroup::WKInterfaceGroup(WKInterfaceGroupLayout layout, QWidget* parent)
    : WKInterfaceObject(parent), m_layout(layout)
{
    setRelativeWidth(1.0);
}

WKInterfaceGroup::~WKInterfaceGroup() = default;

void WKInterfaceGroup::insertObjectAt(WKInterfaceObject* object, int index)
{
    if (!object || object == this)
        return;
    // Visibility is read before reparenting because setParent hides a widget.
    const bool hidden = object->isHidden();
    object->setParent(this);
    // Qt keeps children in creation order; the layout order is ours.
    QList<WKInterfaceObject*> order = objects();
    order.removeAll(object);
    // The index is clamped: a negative index inserts first, and 9 among 3 other objects appends at
    // position 3.
    order.insert(std::clamp(index, 0, int(order.size())), object);
    for (WKInterfaceObject* o : order)
        o->raise();
    // An object that was hidden stays hidden; any other object is shown again after setParent hid
    // it.
    if (!hidden)
        object->show();
    setNeedsLayout();
}

QList<WKInterfaceObject*> WKInterfaceGroup::objects() const
{
    QList<WKInterfaceObject*> list;
    for (QObject* child : children())
        if (auto* object = qobject_cast<WKInterfaceObject*>(child))
            list.append(object);
    return list;
}

void WKInterfaceGroup::setGroupLayout(WKInterfaceGroupLayout layout)
{
    m_layout = layout;
    setNeedsLayout();
}

void WKInterfaceGroup::setSpacing(double spacing)
{
    m_spacing = std::max(0.0, spacing);
    setNeedsLayout();
}

void WKInterfaceGroup::setContentInset(const WKEdgeInsets& insets)
{
    m_insets = insets;
    setNeedsLayout();
}

void WKInterfaceGroup::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color.isValid() ? color : QColor(0, 0, 0, 0);
    update();
}

void WKInterfaceGroup::setBackgroundImage(const WKImage& image)
{
    m_backgroundImage = image;
    m_backgroundImageName = image.source();
    update();
}

void WKInterfaceGroup::setBackgroundImageNamed(const QString& name)
{
    m_backgroundImage = WKImage::imageNamed(name);
    m_backgroundImageName = m_backgroundImage.isNull() ? QString() : name;
    update();
}

void WKInterfaceGroup::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    update();
}

bool WKInterfaceGroup::isRoot() const
{
    // A group with no interface object above it, such as a page's content group, is the root.
    return !qobject_cast<WKInterfaceObject*>(parentWidget());
}

// The visible objects with their sizes in a container of `inner` size (a negative height: the
// container fits its content).
QList<WKInterfaceGroup::Placed> WKInterfaceGroup::measure(const QSizeF& inner) const
{
    QList<Placed> placed;
    QList<WKInterfaceObject*> visible;
    for (WKInterfaceObject* o : objects())
        if (!o->isHidden())
            visible.append(o);
    if (visible.isEmpty())
        return placed;
    QSizeF available = inner;
    if (m_layout == WKInterfaceGroupLayout::Horizontal)
        available.setWidth(std::max(0.0, inner.width() - m_spacing * double(visible.size() - 1)));
    for (WKInterfaceObject* o : visible)
        placed.append(Placed{o, o->resolvedSize(available)});
    return placed;
}

QSizeF WKInterfaceGroup::sizeThatFits(const QSizeF& available) const
{
    const double insetW = m_insets.left + m_insets.right;
    const double insetH = m_insets.top + m_insets.bottom;
    // A negative height is passed on as -1, meaning the content decides. 156 x -1 with left and
    // right insets of 4 gives an inner size of 148 x -1.
    const QSizeF inner(std::max(0.0, available.width() - insetW),
                       available.height() >= 0 ? std::max(0.0, available.height() - insetH) : -1.0);
    const QList<Placed> placed = measure(inner);
    double w = 0;
    double h = 0;
    // A column takes the widest child and the sum of the heights; a row takes the sum of the
    // widths and the tallest child.
    for (const Placed& p : placed) {
        if (m_layout == WKInterfaceGroupLayout::Vertical) {
            w = std::max(w, p.size.width());
            h += p.size.height();
        } else {
            w += p.size.width();
            h = std::max(h, p.size.height());
        }
    }
    // Three children 20 tall in a column with spacing 2 give 60 + 4 = 64, and the insets are added
    // after that.
    if (placed.size() > 1) {
        const double gaps = m_spacing * double(placed.size() - 1);
        (m_layout == WKInterfaceGroupLayout::Vertical ? h : w) += gaps;
    }
    return QSizeF(w + insetW, h + insetH);
}

void WKInterfaceGroup::setViewportSize(const QSizeF& size)
{
    // An unchanged viewport schedules nothing.
    if (m_viewport == size)
        return;
    m_viewport = size;
    scheduleLayout();
}

void WKInterfaceGroup::scheduleLayout()
{
    m_needsLayout = true;
    // A nested group only marks itself and passes the change up; only the root posts a layout.
    if (!isRoot()) {
        setNeedsLayout();
        return;
    }
    // At most one layout is posted at a time, so many changes in one main-queue turn give one
    // layout.
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    // The QPointer lets the posted block see that the group was destroyed before it ran.
    QPointer<WKInterfaceGroup> self(this);
    DispatchQueue::main()->async([self] {
        if (self) {
            self->m_layoutScheduled = false;
            self->layoutIfNeeded();
        }
    });
}

void WKInterfaceGroup::layoutIfNeeded()
{
    if (!isRoot()) {
        // A nested group hands the call to its nearest root group among its ancestors; with none,
        // nothing happens.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* group = qobject_cast<WKInterfaceGroup*>(w); group && group->isRoot()) {
                group->layoutIfNeeded();
                return;
            }
        return;
    }
    if (!m_needsLayout)
        return;
    m_needsLayout = false;
    // An empty viewport falls back to the screen, 156 x 195 points.
    const QSizeF viewport = m_viewport.isEmpty() ? WKInterfaceDevice::screenBounds().size() : m_viewport;
    const double insetH = m_insets.top + m_insets.bottom;
    // Shares of the height are shares of the screen area, however far the page scrolls.
    const double relativeBase = std::max(0.0, viewport.height() - insetH);
    const QSizeF fit = sizeThatFits(QSizeF(viewport.width(), viewport.height()));
    // The root is the viewport's width and at least its height. Content 300 points tall on the
    // screen makes the root 156 x 300.
    const QSizeF size(viewport.width(), std::max(viewport.height(), fit.height()));
    resize(int(std::lround(size.width())), int(std::lround(size.height())));
    layoutContent(size, relativeBase);
    update();
    emit layoutDidChange();
}

void WKInterfaceGroup::layoutContent(const QSizeF& size, double relativeHeightBase)
{
    // Child groups are placed by their parent through this call, so their flag is cleared here as
    // well.
    m_needsLayout = false;
    const QRectF inner(m_insets.left, m_insets.top, std::max(0.0, size.width() - m_insets.left - m_insets.right),
                       std::max(0.0, size.height() - m_insets.top - m_insets.bottom));
    // Children are measured against the relative-height base rather than the inner height, so
    // relative heights stay shares of the screen.
    const QList<Placed> placed = measure(QSizeF(inner.width(), relativeHeightBase));
    const bool vertical = m_layout == WKInterfaceGroupLayout::Vertical;
    const double mainLength = vertical ? inner.height() : inner.width();

    // Where along the stack each object goes: by bands of its alignment when there is room,
    // otherwise simply in order.
    auto band = [&](const WKInterfaceObject* o) {
        if (vertical)
            return o->verticalAlignment() == WKInterfaceObjectVerticalAlignment::Top      ? 0
                 : o->verticalAlignment() == WKInterfaceObjectVerticalAlignment::Center ? 1
                                                                                         : 2;
        return o->horizontalAlignment() == WKInterfaceObjectHorizontalAlignment::Left     ? 0
             : o->horizontalAlignment() == WKInterfaceObjectHorizontalAlignment::Center ? 1
                                                                                        : 2;
    };
    auto mainSize = [&](const Placed& p) { return vertical ? p.size.height() : p.size.width(); };
    // The length and count of each band: top or left, centre, and bottom or right.
    double bandLength[3] = {0, 0, 0};
    int bandCount[3] = {0, 0, 0};
    double total = 0;
    for (const Placed& p : placed) {
        bandLength[band(p.object)] += mainSize(p);
        ++bandCount[band(p.object)];
        total += mainSize(p);
    }
    for (int b = 0; b < 3; ++b)
        if (bandCount[b] > 1)
            bandLength[b] += m_spacing * (bandCount[b] - 1);
    if (placed.size() > 1)
        total += m_spacing * double(placed.size() - 1);
    // Bands are used only when the whole stack with its gaps fits the main length, with half a
    // point to spare. Otherwise every object follows the one before it from the start, whatever
    // its alignment.
    const bool bands = total <= mainLength + 0.5;
    double cursor[3];
    const double start = vertical ? inner.top() : inner.left();
    cursor[0] = start;
    cursor[2] = start + mainLength - bandLength[2];
    // The centre band is centred, but kept after the first band and before the last. With a length
    // of 100, spacing 4, a first band of 20, a centre of 10 and a last band of 30: the last band
    // starts at 70, the centre at max(24, 45) = 45, and min(45, 56) keeps 45.
    cursor[1] = std::max(start + bandLength[0] + (bandCount[0] ? m_spacing : 0), start + (mainLength - bandLength[1]) / 2);
    cursor[1] = std::min(cursor[1], cursor[2] - bandLength[1] - (bandCount[2] ? m_spacing : 0));
    double inOrder = start;

    for (const Placed& p : placed) {
        double mainPos;
        if (bands) {
            const int b = band(p.object);
            mainPos = cursor[b];
            // The spacing is added after each object, so the next one in the same band follows it.
            cursor[b] += mainSize(p) + m_spacing;
        } else {
            mainPos = inOrder;
            inOrder += mainSize(p) + m_spacing;
        }
        // Across the stack.
        double crossPos;
        if (vertical) {
            // Free space across the stack sets the offset: a child 100 wide, centred in 148, sits
            // 24 points in from the inner edge.
            const double free = inner.width() - p.size.width();
            crossPos = inner.left()
                     + (p.object->horizontalAlignment() == WKInterfaceObjectHorizontalAlignment::Left     ? 0
                        : p.object->horizontalAlignment() == WKInterfaceObjectHorizontalAlignment::Center ? free / 2
                                                                                                          : free);
        } else {
            const double free = inner.height() - p.size.height();
            crossPos = inner.top()
                     + (p.object->verticalAlignment() == WKInterfaceObjectVerticalAlignment::Top      ? 0
                        : p.object->verticalAlignment() == WKInterfaceObjectVerticalAlignment::Center ? free / 2
                                                                                                      : free);
        }
        const QPointF origin = vertical ? QPointF(crossPos, mainPos) : QPointF(mainPos, crossPos);
        const int x = int(std::lround(origin.x()));
        const int y = int(std::lround(origin.y()));
        // Both edges are rounded separately, so neighbouring frames meet without gaps. An origin
        // of 10.4 with a width of 20.3 gives x = 10 and a right edge at lround(30.7) = 31, so the
        // width is 21.
        const QRect frame(x, y, int(std::lround(origin.x() + p.size.width())) - x,
                          int(std::lround(origin.y() + p.size.height())) - y);
        p.object->setGeometry(frame);
        if (auto* group = qobject_cast<WKInterfaceGroup*>(p.object)) {
            // A child group's relative heights are shares of its own inner height, not of the
            // screen.
            const double childInnerH = p.size.height() - group->m_insets.top - group->m_insets.bottom;
            group->layoutContent(p.size, std::max(0.0, childInnerH));
        }
    }
}

void WKInterfaceGroup::paintEvent(QPaintEvent*)
{
    // A group with neither a visible colour nor a picture paints nothing.
    if (m_backgroundColor.alpha() == 0 && m_backgroundImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    // The radius is capped at half the shorter side: 6 on a group 10 tall becomes 5.
    const double radius = std::min({m_cornerRadius, r.width() / 2, r.height() / 2});
    shape.addRoundedRect(r, radius, radius);
    painter.setClipPath(shape);
    if (m_backgroundColor.alpha() > 0)
        painter.fillPath(shape, m_backgroundColor);
    if (!m_backgroundImage.isNull())
        m_backgroundImage.drawInRect(painter, r);
}

} // namespace platform
