#pragma once
// What the watch's pages have in common: the AQI band colours, the caption and value fonts
// and colours, and the rows and columns the page layouts are built from. Every page builds
// its objects with these, so that the pages read alike on the 156-point screen.
// Main thread (the objects are widgets); the constants anywhere.

#include "platform/watchkit/WKInterfaceDevice.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace watch {

// The AQI band colours, as the pages hand them to extenGlobalDefine::colorFromHexRGB.
inline constexpr const char* color_aqi_level_0 = "0x0098E1";
inline constexpr const char* color_aqi_level_1 = "0x70c129";
inline constexpr const char* color_aqi_level_2 = "0xcfc520";
inline constexpr const char* color_aqi_level_3 = "0xe59e27";
inline constexpr const char* color_aqi_level_4 = "0xc14a3a";
inline constexpr const char* color_aqi_level_5 = "0x833a81";
inline constexpr const char* color_aqi_level_6 = "0x725135";

// The pictures the pages show by name (resources/watch).
inline constexpr const char* LogoImageName = "icon_Logo_White";

class WatchPageStyle {
public:
    WatchPageStyle() = delete;

    static QColor captionColor() { return QColor(0x8e, 0x8e, 0x93); }
    static QColor valueColor() { return QColor(255, 255, 255); }
    static QColor white() { return QColor(255, 255, 255); }
    // The title colour of mode buttons that are not chosen.
    static QColor lightGrayColor() { return QColor(170, 170, 170); }
    // The title colour of the chosen mode.
    static QColor selectionColor() { return QColor(39, 165, 249); }
    static QColor expiredColor() { return QColor(255, 0, 0); }

    static QFont captionFont() { return platform::WKSystemFont(11); }
    static QFont valueFont() { return platform::WKSystemFont(13); }
    static QFont nameFont() { return platform::WKSystemFont(15, QFont::DemiBold); }
    static QFont bigValueFont() { return platform::WKSystemFont(26, QFont::Bold); }

    // A value with its fraction dropped (towards zero), as the pages write numbers; 0 for
    // what is not a number, the nearest limit beyond the range of int.
    static int truncated(double value);

    // The name to show a bundle picture by: a table name that carries ".png" loses it, so that
    // the watch's own drawing of that name (resources/watch) is found before the phone's.
    static QString watchImageName(const QString& name);

    // A grey caption in one line.
    static platform::WKInterfaceLabel* caption(const QString& text = QString());
    // A white value in one line, in the value font unless another is given.
    static platform::WKInterfaceLabel* value(const QFont& font = valueFont());
    // A row with `spacing` points between its objects.
    static platform::WKInterfaceGroup* row(double spacing = 4);
    // A column with `spacing` points between its objects.
    static platform::WKInterfaceGroup* column(double spacing = 1);
    // Centres the row's objects on one line across the row (a small caption beside a larger
    // value).
    static void centreVertically(platform::WKInterfaceGroup* row);
    // Adds to `parent` a row of a square picture `side` points wide beside a column of texts,
    // both centred on the row's line.
    struct PictureRow {
        platform::WKInterfaceImage* picture;
        platform::WKInterfaceGroup* texts;
    };
    static PictureRow pictureRow(platform::WKInterfaceGroup* parent, double side);
};

} // namespace watch
