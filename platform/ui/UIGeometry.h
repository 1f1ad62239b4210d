#pragma once
// Plain types of the UI toolkit: edge insets, ranges, content modes, autoresizing masks,
// text alignment and line breaking. Geometry itself is QPointF / QSizeF / QRectF in points
// (one point is one logical pixel of the phone-sized window).

#include <QMarginsF>
#include <QRectF>

#include <cstdint>

namespace platform {

struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    constexpr UIEdgeInsets() = default;
    constexpr UIEdgeInsets(double t, double l, double b, double r) : top(t), left(l), bottom(b), right(r) {}

    QRectF insetRect(const QRectF& rect) const
    {
        return rect.adjusted(left, top, -right, -bottom);
    }
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    bool operator==(const UIEdgeInsets& o) const
    {
        return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
    bool operator!=(const UIEdgeInsets& o) const { return !(*this == o); }
};

// A range of characters (UTF-16 code units) or of items.
struct NSRange {
    int64_t location = 0;
    int64_t length = 0;
    int64_t end() const { return location + length; }
    bool operator==(const NSRange& o) const { return location == o.location && length == o.length; }
};
inline NSRange NSMakeRange(int64_t location, int64_t length) { return NSRange{location, length}; }

enum class UIViewContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};

// Where a rectangle of `content` size goes inside `bounds` under a content mode.
QRectF UIContentRect(UIViewContentMode mode, const QSizeF& content, const QRectF& bounds);

using UIViewAutoresizing = uint32_t;
enum : uint32_t {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class NSTextAlignment { Left, Center, Right, Justified, Natural };

enum class NSLineBreakMode {
    ByWordWrapping,
    ByCharWrapping,
    ByClipping,
    ByTruncatingHead,
    ByTruncatingTail,
    ByTruncatingMiddle,
};

enum class UIStatusBarStyle { Default, LightContent };

using UIInterfaceOrientationMask = uint32_t;
enum : uint32_t {
    UIInterfaceOrientationMaskPortrait = 1 << 1,
    UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
    UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
    UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
    UIInterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
    UIInterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
};

enum class UIInterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

using UIRectEdge = uint32_t;
enum : uint32_t {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = 0xF,
};

} // namespace platform
