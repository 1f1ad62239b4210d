/*
 * Builds QColors from hexadecimal text via scanHexUInt32, turns colours into maps of 0..1
 * components, and shifts components with clamping. colorFromColor reads the components back
 * through rgbaDictionaryByColor, so an invalid colour yields an invalid colour.
 */
#include "core/QNColorHelper.h"

#include "core/NSStringAdditions.h"

QColor QNColorHelper::colorFromHexRGB(const QString& text)
{
    if (text.isNull())
        return QColor(0, 0, 0, 255);
    // Only the low 24 bits are used: bits 16–23 are red, 8–15 green and 0–7 blue.
    const uint32_t v = scanHexUInt32(text);
    return QColor(static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff), 255);
}

QColor QNColorHelper::colorFromHexRGBA(const QString& text)
{
    if (text.isNull())
        return QColor(0, 0, 0, 0);
    const uint32_t v = scanHexUInt32(text);
    // The top byte is red and the low byte is alpha: 0xff000080 gives red at alpha 128.
    return QColor(static_cast<int>((v >> 24) & 0xff), static_cast<int>((v >> 16) & 0xff),
                  static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff));
}

QVariantMap QNColorHelper::rgbaDictionaryByColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    // Converted to RGB so the components are red, green and blue whatever spec the colour was made
    // in.
    const QColor rgb = color.toRgb();
    return QVariantMap{
        {QStringLiteral("R"), rgb.redF()},
        {QStringLiteral("G"), rgb.greenF()},
        {QStringLiteral("B"), rgb.blueF()},
        {QStringLiteral("A"), rgb.alphaF()},
    };
}

QColor QNColorHelper::colorFromColor(const QColor& color, double offsetR, double offsetG, double offsetB, double offsetA)
{
    const QVariantMap c = rgbaDictionaryByColor(color);
    if (c.isEmpty())
        return {};
    auto component = [&](const char* key, double offset) {
        // The component is read as a float and then widened, so the offset is added to a
        // float-precision value.
        const float value = c.value(QLatin1String(key)).toFloat();
        // Clamped after the offset: 0.9 plus 0.3 gives 1.0.
        return static_cast<float>(fColorSaturation(static_cast<double>(value) + offset));
    };
    return QColor::fromRgbF(component("R", offsetR), component("G", offsetG), component("B", offsetB),
                            component("A", offsetA));
}

double QNColorHelper::fColorSaturation(double value)
{
    if (value < 0.0)
        return 0.0;
    if (value > 1.0)
        return 1.0;
    return value;
}

int32_t QNColorHelper::ColorSaturation(int32_t value)
{
    if (value < 0)
        return 0;
    if (value > 255)
        return 255;
    return value;
}
