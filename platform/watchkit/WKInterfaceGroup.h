#pragma once
// A group: a container that lays its objects out in a row (horizontal) or a column
// (vertical), with spacing between them and insets around them, and draws a background
// colour or picture with rounded corners. A group fills its container's width and fits its
// content's height unless told otherwise.
//
// Inside a column the objects stack top-down; when the column is taller than its content,
// top-aligned objects gather at the top, bottom-aligned ones at the bottom and centred ones
// in the middle (rows work the same way from left to right). Across the stack each object is
// placed by its own alignment. In a row, shares of the width are shares of what the spacing
// leaves.
//
// Every page has a root group: a column as wide as the screen and at least as tall as the
// page's viewport; taller content makes the page scroll. The root group lays out the whole
// page, once per main-queue turn after a change (layoutIfNeeded does it at once).

#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <QColor>
#include <QList>
#include <QMargins>

namespace platform {

enum class WKInterfaceGroupLayout { Horizontal, Vertical };

struct WKEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

class WKInterfaceGroup : public WKInterfaceObject {
    Q_OBJECT

public:
    explicit WKInterfaceGroup(WKInterfaceGroupLayout layout = WKInterfaceGroupLayout::Horizontal, QWidget* parent = nullptr);
    ~WKInterfaceGroup() override;

    // ---- content ---------------------------------------------------------------------
    // The group takes the object (a Qt child) and shows it unless it was hidden; returns it.
    template <class T>
    T* addObject(T* object)
    {
        insertObjectAt(object, int(objects().size()));
        return object;
    }
    void insertObjectAt(WKInterfaceObject* object, int index);
    // The objects in layout order (hidden ones included).
    QList<WKInterfaceObject*> objects() const;

    WKInterfaceGroupLayout groupLayout() const { return m_layout; }
    void setGroupLayout(WKInterfaceGroupLayout layout);
    double spacing() const { return m_spacing; }
    void setSpacing(double spacing);
    WKEdgeInsets contentInset() const { return m_insets; }
    void setContentInset(const WKEdgeInsets& insets);

    // ---- appearance ------------------------------------------------------------------
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    WKImage backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const WKImage& image);
    // A null or unknown name clears the picture.
    void setBackgroundImageNamed(const QString& name);
    QString backgroundImageName() const { return m_backgroundImageName; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

    // ---- layout ----------------------------------------------------------------------
    QSizeF sizeThatFits(const QSizeF& available) const override;
    // As a page's root: the size of the screen area the page is shown in.
    void setViewportSize(const QSizeF& size);
    QSizeF viewportSize() const { return m_viewport; }
    bool isRoot() const;
    // Runs a pending layout of the page now (only the root group lays out).
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    // Toolkit: a root group's layout was asked for; runs on the next main-queue turn.
    void scheduleLayout();

signals:
    // A root group was laid out (its height may have changed).
    void layoutDidChange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Placed;
    QList<Placed> measure(const QSizeF& inner) const;
    void layoutContent(const QSizeF& size, double relativeHeightBase);

    WKInterfaceGroupLayout m_layout;
    double m_spacing = 2;
    WKEdgeInsets m_insets;
    QColor m_backgroundColor = QColor(0, 0, 0, 0);
    WKImage m_backgroundImage;
    QString m_backgroundImageName;
    double m_cornerRadius = 6;
    QSizeF m_viewport;
    bool m_needsLayout = true;
    bool m_layoutScheduled = false;
};

} // namespace platform
