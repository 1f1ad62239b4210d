/*
 * Checks QNImageHelper's image makers: resizing, rendering a widget, horizontal gradients and
 * single-colour images. Pixels are read back through expectPixel, with a tolerance where blending
 * can round. Gradient and fill results are checked against their size in points, so the pixel
 * scale the helper picks does not matter. The widget and gradient results are also saved to the
 * screenshot directory.
 */
#include "core/QNImageHelper.h"

#include "tests/support/TestSupport.h"

#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds an ARGB32 image filled with one colour, so every pixel has a known value with alpha.
QImage solid(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// Compares all four channels of one pixel, each within tolerance, which defaults to exact. The
// coordinates go into the failure message.
void expectPixel(const QImage& img, int x, int y, const QColor& c, int tolerance = 0)
{
    const QColor p = img.pixelColor(x, y);
    EXPECT_NEAR(p.red(), c.red(), tolerance) << x << "," << y;
    EXPECT_NEAR(p.green(), c.green(), tolerance) << x << "," << y;
    EXPECT_NEAR(p.blue(), c.blue(), tolerance) << x << "," << y;
    EXPECT_NEAR(p.alpha(), c.alpha(), tolerance) << x << "," << y;
}

} // namespace

TEST(QNImageHelper, ResizesToASizeOrByAFactor)
{
    const QImage red = solid(4, 4, Qt::red);
    const QImage big = QNImageHelper::resizeImage(red, QSizeF(10, 6));
    EXPECT_EQ(big.size(), QSize(10, 6));
    EXPECT_EQ(big.devicePixelRatio(), 1.0);
    EXPECT_TRUE(big.hasAlphaChannel());
    expectPixel(big, 5, 3, Qt::red);

    EXPECT_EQ(QNImageHelper::resizeImage(solid(8, 4, Qt::blue), 0.5f).size(), QSize(4, 2));
    EXPECT_EQ(QNImageHelper::resizeImage(solid(8, 4, Qt::blue), 2.5f).size(), QSize(20, 10));
    // A factor applies to the size in points: a 2x image of 8x4 pixels is 4x2 points.
    QImage retina = solid(8, 4, Qt::blue);
    retina.setDevicePixelRatio(2.0);
    EXPECT_EQ(QNImageHelper::resizeImage(retina, 1.0f).size(), QSize(4, 2));

    EXPECT_TRUE(QNImageHelper::resizeImage(red, QSizeF(0, 5)).isNull());
    EXPECT_TRUE(QNImageHelper::resizeImage(red, -1.0f).isNull());
    // A null source with a valid size still gives an image of that size, left fully transparent.
    const QImage fromNothing = QNImageHelper::resizeImage(QImage(), QSizeF(3, 3));
    ASSERT_EQ(fromNothing.size(), QSize(3, 3));
    expectPixel(fromNothing, 1, 1, Qt::transparent);
}

// The blue 40x30 view holds a red child covering 10..19 in both directions, so (15,15) must be red
// and the corners blue.
TEST(QNImageHelper, RendersAWidgetFromItsTopLeftCorner)
{
    QWidget view;
    view.resize(40, 30);
    view.setAutoFillBackground(true);
    QPalette pal = view.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    view.setPalette(pal);
    auto* child = new QWidget(&view);
    child->setGeometry(10, 10, 10, 10);
    child->setAutoFillBackground(true);
    QPalette childPal = child->palette();
    childPal.setColor(QPalette::Window, Qt::red);
    child->setPalette(childPal);

    const QImage whole = QNImageHelper::imageWithUIView(&view);
    ASSERT_EQ(whole.size(), QSize(40, 30));
    expectPixel(whole, 5, 5, Qt::blue);
    expectPixel(whole, 15, 15, Qt::red);
    expectPixel(whole, 35, 25, Qt::blue);
    whole.save(qbtest::screenshotDir() + QStringLiteral("/QNImageHelper_imageWithUIView.png"));

    // Only the rectangle's size matters: the view is drawn from its own corner.
    const QImage part = QNImageHelper::imageWithUIView(&view, QRectF(100, 100, 20, 20));
    // Only the 20x20 size of the rectangle at (100,100) is used. Pixel (15,15) still falls in the
    // child because drawing starts at the view's own corner.
    ASSERT_EQ(part.size(), QSize(20, 20));
    expectPixel(part, 5, 5, Qt::blue);
    expectPixel(part, 15, 15, Qt::red);

    // Beyond the view the image stays transparent.
    const QImage larger = QNImageHelper::imageWithUIView(&view, QRectF(0, 0, 50, 40));
    // The 50x40 rectangle exceeds the 40x30 view, and (45,35) lies outside it.
    expectPixel(larger, 45, 35, Qt::transparent);

    EXPECT_TRUE(QNImageHelper::imageWithUIView(nullptr).isNull());
    EXPECT_TRUE(QNImageHelper::imageWithUIView(nullptr, QRectF(0, 0, 5, 5)).isNull());
}

TEST(QNImageHelper, GradientsRunFromLeftToRight)
{
    // Colours are flat RGBA quadruples, four values per stop, and the last argument is the stop
    // count. Here there are two stops, red at 0 and blue at 1.
    const QImage g = QNImageHelper::gradientImageWithSize(QSizeF(101, 4), {0.0, 1.0},
                                                          {1, 0, 0, 1, /**/ 0, 0, 1, 1}, 2);
    ASSERT_FALSE(g.isNull());
    const qreal scale = g.devicePixelRatio();
    // The size in points is compared because the pixel size may be scaled by devicePixelRatio. For
    // the same reason, column 30 is multiplied by scale.
    EXPECT_EQ(g.deviceIndependentSize(), QSizeF(101, 4));
    expectPixel(g, 0, 0, Qt::red, 4);
    expectPixel(g, g.width() - 1, g.height() - 1, Qt::blue, 4);
    // Halfway from red to blue is about (128,0,128). The wider tolerance allows for rounding in
    // the blend.
    expectPixel(g, g.width() / 2, 0, QColor(128, 0, 128), 6);
    // Top and bottom rows are the same: the gradient is horizontal.
    EXPECT_EQ(g.pixelColor(static_cast<int>(30 * scale), 0), g.pixelColor(static_cast<int>(30 * scale), g.height() - 1));
    g.save(qbtest::screenshotDir() + QStringLiteral("/QNImageHelper_gradient.png"));

    // Fading line: five stops, grey with changing alpha.
    const QImage line = QNImageHelper::gradientImageWithSize(
        QSizeF(100, 1), {0, 0.2, 0.5, 0.8, 1},
        {0.44, 0.44, 0.44, 0.1, 0.44, 0.44, 0.44, 0.4, 0.44, 0.44, 0.44, 0.7, 0.44, 0.44, 0.44, 0.4, 0.44, 0.44, 0.44, 0.1}, 5);
    // The stops' alphas are 0.1, 0.4, 0.7, 0.4 and 0.1 at 0, 0.2, 0.5, 0.8 and 1, so the middle
    // column should read about 0.7 and the first about 0.1.
    EXPECT_NEAR(line.pixelColor(line.width() / 2, 0).alphaF(), 0.7, 0.03);
    EXPECT_NEAR(line.pixelColor(0, 0).alphaF(), 0.1, 0.03);

    // No locations: stops evenly spaced.
    const QImage even = QNImageHelper::gradientImageWithSize(QSizeF(100, 1), {}, {0, 0, 0, 1, 1, 1, 1, 1}, 2);
    expectPixel(even, 0, 0, Qt::black, 4);
    expectPixel(even, even.width() - 1, 0, Qt::white, 4);

    // A count beyond what the lists hold uses only the stops they hold.
    const QImage clamped = QNImageHelper::gradientImageWithSize(QSizeF(10, 1), {0.0}, {0, 1, 0, 1, 1, 1, 1, 1}, 50);
    // One location and two colours with a count of 50 leave a single green stop, so the last
    // column is green too.
    expectPixel(clamped, 9, 0, Qt::green);
    // Without colours there are no stops, and the image stays transparent. An empty size gives a
    // null image.
    const QImage none = QNImageHelper::gradientImageWithSize(QSizeF(10, 1), {0.0, 1.0}, {}, 2);
    expectPixel(none, 5, 0, Qt::transparent);
    EXPECT_TRUE(QNImageHelper::gradientImageWithSize(QSizeF(), {0.0}, {0, 0, 0, 1}, 1).isNull());
}

// An invalid QColor gives transparent pixels, and a 0x0 size gives a null image.
TEST(QNImageHelper, PureColourImages)
{
    const QImage g = QNImageHelper::imageWithSize(QSizeF(6, 3), QColor(0, 200, 0, 255));
    ASSERT_FALSE(g.isNull());
    EXPECT_EQ(g.deviceIndependentSize(), QSizeF(6, 3));
    expectPixel(g, 0, 0, QColor(0, 200, 0));
    expectPixel(g, g.width() - 1, g.height() - 1, QColor(0, 200, 0));
    expectPixel(QNImageHelper::imageWithSize(QSizeF(2, 2), QColor()), 1, 1, Qt::transparent);
    EXPECT_TRUE(QNImageHelper::imageWithSize(QSizeF(0, 0), Qt::red).isNull());
}
