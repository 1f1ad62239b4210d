#pragma once
// Colours are QColor values; UIColor gathers the platform's named colours and the ways screens
// write colours (components from 0 to 1, grey levels, hexadecimal numbers and texts).

#include <QColor>
#include <QString>

#include <cstdint>

namespace platform {

class UIColor {
public:
    static QColor colorWithRGBA(double red, double green, double blue, double alpha = 1.0);
    static QColor colorWithWhite(double white, double alpha = 1.0);
    // 0xRRGGBB with a separate alpha.
    static QColor colorWithHex(uint32_t rgb, double alpha = 1.0);
    // 0xRRGGBBAA.
    static QColor colorWithHexRGBA(uint32_t rgba);
    // "RRGGBB", "#RRGGBB", "0xRRGGBB" or the same with eight digits (alpha last); an
    // invalid QColor for anything else.
    static QColor colorWithHexString(const QString& text);
    static QColor withAlpha(const QColor& color, double alpha);

    static QColor clearColor();
    static QColor blackColor();
    static QColor whiteColor();
    static QColor grayColor();
    static QColor lightGrayColor();
    static QColor darkGrayColor();
    static QColor redColor();
    static QColor greenColor();
    static QColor blueColor();
    static QColor orangeColor();
    static QColor yellowColor();
    static QColor purpleColor();
    // The platform's accent colours.
    static QColor systemBlueColor();   // the default tint: buttons, switches, sliders
    static QColor systemGreenColor();  // a switch that is on
    static QColor systemRedColor();    // destructive actions, swipe-to-delete
    static QColor groupTableViewBackgroundColor();
    static QColor separatorColor();
};

} // namespace platform
