/*
 * Builds QColor values from unit-range components, grey levels, packed hexadecimal numbers and
 * hexadecimal text, and returns the fixed named colours. Out-of-range components and alphas are
 * clamped rather than rejected. Text that is not valid hex yields an invalid QColor.
 */
#include "platform/ui/UIColor.h"

#include <algorithm>

namespace platform {

QColor UIColor::colorWithRGBA(double red, double green, double blue, double alpha)
{
    // Clamps each component to 0..1, so 1.2 becomes 1.0 and -0.1 becomes 0.
    auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(float(c(red)), float(c(green)), float(c(blue)), float(c(alpha)));
}

QColor UIColor::colorWithWhite(double white, double alpha)
{
    return colorWithRGBA(white, white, white, alpha);
}

QColor UIColor::colorWithHex(uint32_t rgb, double alpha)
{
    // Only the low 24 bits are read. Example: 0x3366CC gives (51, 102, 204).
    QColor color((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor UIColor::colorWithHexRGBA(uint32_t rgba)
{
    // Alpha is the lowest byte, so 0xFF000080 is red at alpha 128.
    return QColor((rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff, rgba & 0xff);
}

QColor UIColor::colorWithHexString(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    // The length is checked after the prefix is stripped. Six digits use alpha 1; eight digits
    // carry alpha last.
    if (t.size() != 6 && t.size() != 8)
        return QColor();
    bool ok = false;
    const uint32_t value = t.toUInt(&ok, 16);
    if (!ok)
        return QColor();
    return t.size() == 6 ? colorWithHex(value) : colorWithHexRGBA(value);
}

QColor UIColor::withAlpha(const QColor& color, double alpha)
{
    QColor c = color;
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

QColor UIColor::clearColor() { return QColor(0, 0, 0, 0); }
QColor UIColor::blackColor() { return QColor(0, 0, 0); }
QColor UIColor::whiteColor() { return QColor(255, 255, 255); }
QColor UIColor::grayColor() { return colorWithWhite(0.5); }
QColor UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0); }
QColor UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0); }
QColor UIColor::redColor() { return QColor(255, 0, 0); }
QColor UIColor::greenColor() { return QColor(0, 255, 0); }
QColor UIColor::blueColor() { return QColor(0, 0, 255); }
QColor UIColor::orangeColor() { return QColor(255, 127, 0); }
QColor UIColor::yellowColor() { return QColor(255, 255, 0); }
QColor UIColor::purpleColor() { return QColor(128, 0, 128); }
QColor UIColor::systemBlueColor() { return QColor(0, 122, 255); }
QColor UIColor::systemGreenColor() { return QColor(76, 217, 100); }
QColor UIColor::systemRedColor() { return QColor(255, 59, 48); }
QColor UIColor::groupTableViewBackgroundColor() { return QColor(239, 239, 244); }
QColor UIColor::separatorColor() { return QColor(200, 199, 204); }

} // namespace platform
