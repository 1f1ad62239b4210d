/*
 * Forwards both readers unchanged to QNColorHelper, so it gives their results and invalid-input
 * handling.
 */
#include "core/PDUIStyleDefine.h"

#include "core/QNColorHelper.h"

QColor PDUIStyleDefine::colorFromHexRGB(const QString& text)
{
    return QNColorHelper::colorFromHexRGB(text);
}

QColor PDUIStyleDefine::colorFromHexRGBA(const QString& text)
{
    return QNColorHelper::colorFromHexRGBA(text);
}
