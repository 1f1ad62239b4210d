#pragma once
// Colours from hexadecimal text, colour components and their clamping.

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <cstdint>

class QNColorHelper {
public:
    QNColorHelper() = delete;

    // "058ff9" -> red 0x05, green 0x8f, blue 0xf9, opaque; a null text gives opaque black, and
    // so does "#..." (the text must start with a hexadecimal digit or "0x").
    static QColor colorFromHexRGB(const QString& text);
    // "rrggbbaa"; a null text gives transparent black.
    static QColor colorFromHexRGBA(const QString& text);
    // The components (0 to 1) under "R", "G", "B", "A"; empty for an invalid colour.
    static QVariantMap rgbaDictionaryByColor(const QColor& color);
    // Each component plus its offset, clamped to 0..1; invalid for an invalid colour.
    static QColor colorFromColor(const QColor& color, double offsetR, double offsetG, double offsetB, double offsetA);
    static double fColorSaturation(double value);   // clamped to 0..1
    static int32_t ColorSaturation(int32_t value);  // clamped to 0..255
};
