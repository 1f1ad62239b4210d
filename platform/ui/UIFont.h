#pragma once
// Fonts are QFont values sized in points (one point is one logical pixel). A font asked for
// by name falls back to Noto Sans CJK SC when that family is not installed, and every font
// falls back per character to a CJK face, so Chinese text always renders.

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform {

class UIFont {
public:
    static QFont systemFontOfSize(double size);
    static QFont boldSystemFontOfSize(double size);
    static QFont systemFontOfSize(double size, QFont::Weight weight);
    static QFont italicSystemFontOfSize(double size);
    // The named family ("FZLanTingKanHei-R-GBK", "Helvetica-Bold"), or the fallback.
    static QFont fontWithName(const QString& name, double size);
    // The size in points a font was made with.
    static double pointSize(const QFont& font);
    static QFont fontWithSize(const QFont& font, double size);
    static bool isFamilyInstalled(const QString& family);
    // Families tried after the requested one.
    static QStringList fallbackFamilies();
    // Typographic metrics in points.
    static double lineHeight(const QFont& font);
    static double ascender(const QFont& font);
    static double descender(const QFont& font); // negative, as the platform reports it
};

} // namespace platform
