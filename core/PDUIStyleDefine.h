#pragma once
// The two hexadecimal colour readers of QNColorHelper, under the name the screens use.

#include <QColor>
#include <QString>

class PDUIStyleDefine {
public:
    PDUIStyleDefine() = delete;

    static QColor colorFromHexRGB(const QString& text);
    static QColor colorFromHexRGBA(const QString& text);
};
