// A sample screen rendered offscreen, saved as PNG for a person to look at, and checked at a
// few points: Chinese and English labels, a table, and an alert over it all.
#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

#include <QFileInfo>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

// Both the bar's fill and the pixel check at (5, 5) use this colour, and the alert check needs the
// dimmed bar's blue channel to be more than 40 below this one's.
const QColor kBarColour(0x05, 0x8f, 0xf9);

// CityScreen is its own data source and delegate. viewDidLoad lays out a 375 by 64 bar, a title at
// y 20 inside it, a grouped table from y 64 to 464 and a note at y 480. The test reads pixels at
// points worked out from these frames.
class CityScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Each row's index also sets its detail text: row 0 shows AQI 35 and row 3 shows AQI 95 (35 +
    // 20 * 3).
    QStringList cities{QStringLiteral("北京 Beijing"), QStringLiteral("上海 Shanghai"), QStringLiteral("广州 Guangzhou"),
                       QStringLiteral("深圳 Shenzhen")};
    // Both stay null until viewDidLoad assigns them; the test uses them to query the title's
    // resolved font and text rect, and the table's row and header rects.
    UILabel* title = nullptr;
    UITableView* table = nullptr;

    void viewDidLoad() override
    {
        UIView* root = view();
        root->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        // The bar starts at the window's top-left and is 64 points tall, so the probe at (5, 5)
        // falls on it and not on the title, which starts at y 20.
        auto* bar = new UIView(QRectF(0, 0, 375, 64));
        bar->setBackgroundColor(kBarColour);
        root->addSubview(bar);
        title = new UILabel(QRectF(0, 20, 375, 44));
        title->setText(QStringLiteral("空气质量 Air Quality"));
        title->setTextColor(UIColor::whiteColor());
        // The test checks which family this request resolves to, so renaming it here changes what
        // that expectation tests.
        title->setFont(UIFont::fontWithName(QStringLiteral("FZLanTingKanHei-R-GBK"), 18));
        title->setTextAlignment(NSTextAlignment::Center);
        bar->addSubview(title);
        // The grouped style matters here: the header check compares a pixel in the header band
        // with the root's groupTableViewBackgroundColor.
        table = new UITableView(QRectF(0, 64, 375, 400), UITableViewStyle::Grouped);
        table->setDataSource(this);
        table->setDelegate(this);
        root->addSubview(table);
        auto* note = new UILabel(QRectF(16, 480, 343, 60));
        // Zero lines lets the mixed Chinese and English note wrap inside its 60-point height.
        note->setNumberOfLines(0);
        note->setFont(UIFont::systemFontOfSize(14));
        note->setTextColor(UIColor::darkGrayColor());
        note->setText(QStringLiteral("室外空气质量良好，适合开窗通风。Outdoor air is good: open the windows."));
        root->addSubview(note);
    }
    int64_t numberOfSectionsInTableView(UITableView*) override { return 2; }
    // Section 0 has one row per city, so 4 rows; every other section has exactly one row.
    int64_t tableViewNumberOfRowsInSection(UITableView*, int64_t section) override { return section == 0 ? cities.size() : 1; }
    QString tableViewTitleForHeaderInSection(UITableView*, int64_t section) override
    {
        return section == 0 ? QStringLiteral("关注的城市 Cities") : QStringLiteral("设置 Settings");
    }
    UITableViewCell* tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& ip) override
    {
        // Both sections reuse cells under the one "City" identifier, and a new Value1 cell is made
        // only when the table has none to hand back.
        auto* cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("City"));
        if (!cell)
            cell = new UITableViewCell(UITableViewCellStyle::Value1, QStringLiteral("City"));
        if (ip.section == 0) {
            cell->textLabel()->setText(cities[ip.row]);
            cell->detailTextLabel()->setText(QStringLiteral("AQI %1").arg(35 + 20 * ip.row));
            cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        } else {
            cell->textLabel()->setText(QStringLiteral("推送通知 Notifications"));
            // The settings row gets a new switch, turned on, on every call; the green pixel check
            // relies on the on state.
            auto* toggle = new UISwitch();
            toggle->setOn(true);
            cell->setAccessoryView(toggle);
        }
        return cell;
    }
};

// Counts pixels in a rect given in points whose grey level is below threshold. The bounds are
// scaled by the image's device pixel ratio, so on a 2x image the area (10, 10, 5, 5) scans x and y
// from 20 to 29. Pixels outside the image are skipped and never read.
int darkPixels(const QImage& image, const QRectF& area, int threshold)
{
    int count = 0;
    const double dpr = image.devicePixelRatio();
    for (int y = int(area.top() * dpr); y < int(area.bottom() * dpr); ++y)
        for (int x = int(area.left() * dpr); x < int(area.right() * dpr); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < threshold)
                ++count;
    return count;
}

} // namespace

TEST(ScreenshotUi, SampleScreenWithChineseTextATableAndAnAlert)
{
    // The clock is declared first, so it is destroyed after the window and the screen.
    VirtualClock clock;
    UIWindow window;
    auto screen = std::make_shared<CityScreen>();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    // Finishing animations before the grab makes the pixels show the views in their final
    // positions.
    UiDriver::finishAnimations();

    // The title's family is not installed: Noto Sans CJK draws it.
    EXPECT_EQ(QFontInfo(screen->title->font()).family(), QStringLiteral("Noto Sans CJK SC"));
    // The grabbed image is kept for the pixel checks; saveScreenshot writes a separate file for a
    // person to look at, and its returned path must exist.
    const QImage plain = UiDriver::grab(&window);
    const QString path = UiDriver::saveScreenshot(&window, QStringLiteral("sample-screen"));
    EXPECT_TRUE(QFileInfo::exists(path));

    EXPECT_EQ(UiDriver::pixel(plain, QPointF(5, 5)), kBarColour);
    // White title glyphs on the blue bar, Chinese ones included (left half of the text).
    const QRectF titleText = screen->title->convertRectToView(screen->title->textRectForBounds(screen->title->bounds(), 1), nullptr);
    // Counts pixels with lightness above 200 in the left half of the title's one-line text rect,
    // in window coordinates. The threshold of 40 only asks for some glyph pixels, not any
    // particular shape.
    int white = 0;
    for (int x = int(titleText.left()); x < int(titleText.center().x()); ++x)
        for (int y = int(titleText.top()); y < int(titleText.bottom()); ++y)
            if (UiDriver::pixel(plain, QPointF(x, y)).lightness() > 200)
                ++white;
    EXPECT_GT(white, 40);
    // The first row: white cell with dark text at its left, the chevron's grey at its right.
    const QRectF row = screen->table->convertRectToView(screen->table->rectForRowAtIndexPath(NSIndexPath(0, 0)), nullptr);
    // Three points in from the row's left edge, at its vertical centre, the cell background must
    // be pure white.
    EXPECT_EQ(UiDriver::pixel(plain, QPointF(row.left() + 3, row.center().y())), QColor(255, 255, 255));
    // This strip starts 15 points in from the row's left edge, is 60 points wide and as tall as
    // the row. It must hold more than 30 pixels darker than grey 100, which is where the city name
    // is drawn.
    EXPECT_GT(darkPixels(plain, QRectF(row.left() + 15, row.top(), 60, row.height()), 100), 30);
    // The section header band of a grouped table shows the page colour.
    const QRectF header = screen->table->convertRectToView(screen->table->rectForHeaderInSection(0), nullptr);
    // The probe is at x 300, toward the header's right end, and 3 points below its top.
    EXPECT_EQ(UiDriver::pixel(plain, QPointF(300, header.top() + 3)), UIColor::groupTableViewBackgroundColor());
    // The switch in the second section is on: green.
    const QRectF settings = screen->table->convertRectToView(screen->table->rectForRowAtIndexPath(NSIndexPath(1, 0)), nullptr);
    // For a row whose right edge is at x 375, the probe is at x 375 - 15 - 51 + 8 = 317, at the
    // row's vertical centre.
    const QColor green = UiDriver::pixel(plain, QPointF(settings.right() - 15 - 51 + 8, settings.center().y()));
    EXPECT_GT(green.green(), 180);
    EXPECT_LT(green.red(), 120);

    // An alert over the screen dims it and shows its box in the middle.
    auto alert = UIAlertController::alertControllerWithTitle(QStringLiteral("提示 Notice"),
                                                             QStringLiteral("删除这个城市吗？ Remove this city?"),
                                                             UIAlertControllerStyle::Alert);
    // Both actions take an empty handler; the test never taps them.
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, {}));
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("删除 Remove"), UIAlertActionStyle::Destructive, {}));
    // The alert is presented with animation, so finishAnimations must run before the grab.
    screen->presentViewController(alert, true);
    UiDriver::finishAnimations();
    const QImage withAlert = UiDriver::grab(&window);
    UiDriver::saveScreenshot(&window, QStringLiteral("sample-screen-alert"));
    const QColor dimmedBar = UiDriver::pixel(withAlert, QPointF(5, 5));
    EXPECT_LT(dimmedBar.blue(), kBarColour.blue() - 40);
    // Only the y of this centre is used: it is the middle of the title label's superview,
    // converted to window coordinates.
    const QPointF boxCentre = alert->titleLabel()->superview()->convertRectToView(alert->titleLabel()->superview()->bounds(), nullptr).center();
    // At the box's height, 120 points left of the window's centre, the pixel must have lightness
    // above 230, so it sits inside the box and not on the dimmed backdrop.
    EXPECT_GT(UiDriver::pixel(withAlert, QPointF(window.bounds().center().x() - 120, boxCentre.y())).lightness(), 230);
    // The button is found by its title. The ASSERT ends the test on null, because the frame lookup
    // below dereferences it.
    UIButton* remove = UiDriver::findButton(&window, QStringLiteral("删除 Remove"));
    ASSERT_NE(remove, nullptr);
    const QRectF removeFrame = remove->convertRectToView(remove->bounds(), nullptr);
    // Counts pixels inside the Remove button with red above 200 and green below 150. More than 20
    // of them must show up for the Destructive-style title.
    int red = 0;
    for (int x = int(removeFrame.left()); x < int(removeFrame.right()); ++x)
        for (int y = int(removeFrame.top()); y < int(removeFrame.bottom()); ++y) {
            const QColor c = UiDriver::pixel(withAlert, QPointF(x, y));
            if (c.red() > 200 && c.green() < 150)
                ++red;
        }
    EXPECT_GT(red, 20);
}
