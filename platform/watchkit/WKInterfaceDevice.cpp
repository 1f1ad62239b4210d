/*
 * Builds the watch's font with the CJK family first and a second family after it, antialiased and
 * unhinted. The size is rounded to whole pixels and is at least 1: 14.5 gives 15, and 0.2 gives 1.
 */
#include "platform/watchkit/WKInterfaceDevice.h"

#include <QStringList>

#include <cmath>

namespace platform {

QFont WKSystemFont(double size, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

} // namespace platform
