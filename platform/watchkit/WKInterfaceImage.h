#pragma once
// An image object: a picture by name from the bundle or a picture made by the program,
// drawn in its frame by its content mode (aspect fit by default) and, when a tint colour is
// set, in that colour only (a template picture). As big as its picture, down-scaled to its
// container's width, unless given a size.

#include "platform/watchkit/WKImage.h"
#include "platform/watchkit/WKInterfaceObject.h"

#include <QColor>

namespace platform {

enum class WKImageContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

class WKInterfaceImage : public WKInterfaceObject {
    Q_OBJECT

public:
    explicit WKInterfaceImage(QWidget* parent = nullptr);

    void setImage(const WKImage& image);
    // A name the bundle does not have shows nothing (and imageName() is empty).
    void setImageNamed(const QString& name);
    WKImage image() const { return m_image; }
    // The name last set (or the source of the image given), empty when showing nothing.
    QString imageName() const { return m_name; }

    void setTintColor(const QColor& color);
    QColor tintColor() const { return m_tint; }
    void setContentMode(WKImageContentMode mode);
    WKImageContentMode contentMode() const { return m_mode; }

    QSizeF sizeThatFits(const QSizeF& available) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WKImage m_image;
    QString m_name;
    QColor m_tint;
    WKImageContentMode m_mode = WKImageContentMode::ScaleAspectFit;
};

} // namespace platform
