/*
 * Each helper creates a new widget and sets its look; callers add it to a group themselves.
 * pictureRow is the exception: it adds its row to the given parent and returns the inner picture
 * and text column.
 */
#include "watch/WatchPageStyle.h"

#include <cmath>
#include <limits>

namespace watch {

using platform::WKInterfaceGroup;
using platform::WKInterfaceGroupLayout;
using platform::WKInterfaceLabel;

int WatchPageStyle::truncated(double value)
{
    // Converting a double outside int's range is undefined behaviour, hence the clamps. For
    // example, 3.9 gives 3, -3.9 gives -3, NaN gives 0 and 1e12 gives the int maximum.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

QString WatchPageStyle::watchImageName(const QString& name)
{
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

WKInterfaceLabel* WatchPageStyle::caption(const QString& text)
{
    auto* label = new WKInterfaceLabel(text);
    label->setFont(captionFont());
    label->setTextColor(captionColor());
    return label;
}

WKInterfaceLabel* WatchPageStyle::value(const QFont& font)
{
    auto* label = new WKInterfaceLabel();
    label->setFont(font);
    label->setTextColor(valueColor());
    return label;
}

WKInterfaceGroup* WatchPageStyle::row(double spacing)
{
    auto* group = new WKInterfaceGroup(WKInterfaceGroupLayout::Horizontal);
    group->setSpacing(spacing);
    group->setCornerRadius(0);
    return group;
}

WKInterfaceGroup* WatchPageStyle::column(double spacing)
{
    auto* group = new WKInterfaceGroup(WKInterfaceGroupLayout::Vertical);
    group->setSpacing(spacing);
    group->setCornerRadius(0);
    return group;
}

WatchPageStyle::PictureRow WatchPageStyle::pictureRow(WKInterfaceGroup* parent, double side)
{
    auto* group = parent->addObject(row(6));
    auto* picture = group->addObject(new platform::WKInterfaceImage());
    picture->setWidth(side);
    picture->setHeight(side);
    auto* texts = group->addObject(column(0));
    // Runs after both children are added, because it only aligns objects already in the row.
    centreVertically(group);
    return {picture, texts};
}

void WatchPageStyle::centreVertically(WKInterfaceGroup* row)
{
    for (platform::WKInterfaceObject* object : row->objects())
        object->setVerticalAlignment(platform::WKInterfaceObjectVerticalAlignment::Center);
}

} // namespace watch
