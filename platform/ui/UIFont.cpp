/*
 * Builds QFont values sized in whole pixels, with fixed antialiasing and hinting settings and a
 * fixed list of fallback families. fontWithName splits a trailing hyphenated style into a weight
 * when the full name is not an installed family. The metric helpers read QFontMetricsF.
 */
#include "platform/ui/UIFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <cmath>

namespace platform {

namespace {

void applySize(QFont& font, double size)
{
    // Pixel sizes keep text the same size on every screen density: points are logical pixels.
    font.setPixelSize(std::max(1, int(std::lround(size))));
}

QFont makeFont(const QStringList& families, double size)
{
    QFont font;
    font.setFamilies(families);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    applySize(font, size);
    return font;
}

} // namespace

QStringList UIFont::fallbackFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")};
}

bool UIFont::isFamilyInstalled(const QString& family)
{
    return QFontDatabase::hasFamily(family);
}

QFont UIFont::systemFontOfSize(double size)
{
    return makeFont(fallbackFamilies(), size);
}

QFont UIFont::boldSystemFontOfSize(double size)
{
    return systemFontOfSize(size, QFont::Bold);
}

QFont UIFont::systemFontOfSize(double size, QFont::Weight weight)
{
    QFont font = systemFontOfSize(size);
    font.setWeight(weight);
    return font;
}

QFont UIFont::italicSystemFontOfSize(double size)
{
    QFont font = systemFontOfSize(size);
    font.setItalic(true);
    return font;
}

QFont UIFont::fontWithName(const QString& name, double size)
{
    QString family = name;
    QFont::Weight weight = QFont::Normal;
    // PostScript-style names carry the weight after a hyphen ("Helvetica-Bold").
    if (!isFamilyInstalled(family)) {
        // The last hyphen is used, and dash > 0 skips a name that only starts with one. Matching
        // is by substring in this order, so "SemiBold" gives Bold and "ExtraLight" gives Light.
        const int dash = name.lastIndexOf(QLatin1Char('-'));
        if (dash > 0) {
            const QString style = name.mid(dash + 1).toLower();
            if (style.contains(QLatin1String("bold")))
                weight = QFont::Bold;
            else if (style.contains(QLatin1String("medium")))
                weight = QFont::Medium;
            else if (style.contains(QLatin1String("light")))
                weight = QFont::Light;
            // The stripped family is kept only if it is installed. If neither name is installed,
            // only the fallbacks remain, but the parsed weight still applies.
            if (isFamilyInstalled(name.left(dash)))
                family = name.left(dash);
        }
    }
    QStringList families;
    if (isFamilyInstalled(family))
        families << family;
    families << fallbackFamilies();
    QFont font = makeFont(families, size);
    font.setWeight(weight);
    return font;
}

double UIFont::pointSize(const QFont& font)
{
    // Fonts made here carry a pixel size; fonts made elsewhere may carry only a point size.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF();
}

QFont UIFont::fontWithSize(const QFont& font, double size)
{
    QFont f = font;
    applySize(f, size);
    return f;
}

double UIFont::lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

double UIFont::ascender(const QFont& font)
{
    return QFontMetricsF(font).ascent();
}

double UIFont::descender(const QFont& font)
{
    // The sign flip makes the descender negative.
    return -QFontMetricsF(font).descent();
}

} // namespace platform
