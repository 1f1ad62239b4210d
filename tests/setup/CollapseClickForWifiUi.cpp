// The Wi-Fi network accordion: geometry closed and open, header taps (one row open at a time,
// in one 0.25 s), what the delegate hears, title changes at the edges, the title fonts and the
// lock and signal images.

#include "tests/setup/SetupTestSupport.h"
#include "tests/support/ChildTest.h"

#include "setup/CollapseClickForWifi.h"

#include "platform/ui/UIFont.h"

#include <gtest/gtest.h>

using namespace platform;
using qbtest::UiDriver;

namespace {

class Content : public UIViewController {
public:
    explicit Content(double height) : m_height(height) {}
    void loadView() override
    {
        auto* v = new UIView(QRectF(0, 0, 320, m_height));
        v->setBackgroundColor(UIColor::colorWithHex(0xeef3f8));
        setView(v);
    }

private:
    double m_height;
};

// Feeds the accordion from plain lists. A missing entry falls back to height 100, secured, signal
// 99. Header taps are logged as "index open/closed", and drags are counted.
class Networks : public CollapseClickForWifiDelegate {
public:
    QStringList titles;
    QList<double> heights;
    QList<bool> secured;
    QList<int32_t> signal;
    QStringList clicks;
    int dragged = 0;
    int32_t numberOfCellsForCollapseClickForWifi() override { return int32_t(titles.size()); }
    QString titleForCollapseClickForWifiAtIndex(int32_t i) override { return titles[i]; }
    std::shared_ptr<UIViewController> viewCtrlForCollapseClickForWifiContentViewAtIndex(int32_t i) override
    {
        return std::make_shared<Content>(heights.value(i, 100));
    }
    bool isSecurityForCollapseClickForWifiAtIndex(int32_t i) override { return secured.value(i, true); }
    int32_t signalQualityForCollapseClickForWifiAtIndex(int32_t i) override { return signal.value(i, 99); }
    void didClickCollapseClickForWifiCellAtIndex(int32_t index, bool isNowOpen) override
    {
        clicks << QStringLiteral("%1 %2").arg(index).arg(isNowOpen ? "open" : "closed");
    }
    void collapseClickForWifiBeginDragging(CollapseClickForWifi*) override { ++dragged; }
};

struct Scene {
    VirtualClock clock;
    UIWindow window;
    CollapseClickForWifi* list;
    Networks networks;
    Scene()
    {
        window.setBackgroundColor(UIColor::colorWithHex(0xf2f4f7));
        list = new CollapseClickForWifi(QRectF(0, 139, 375, 528));
        window.addSubview(list);
        window.show();
    }
    // The delegate is set before the reload, which rebuilds every row from the delegate's current
    // lists.
    void load(QStringList titles, QList<double> heights = {})
    {
        networks.titles = std::move(titles);
        networks.heights = std::move(heights);
        list->setCollapseClickForWifiDelegate(&networks);
        list->reloadCollapseClickForWifi();
    }
    // One (y, height) pair per row, in row order.
    QList<QPair<double, double>> layout() const
    {
        QList<QPair<double, double>> l;
        for (auto* row : list->dataArray())
            l << qMakePair(row->frameY(), row->frameHeight());
        return l;
    }
    // Taps the row's title button, as a user would, instead of calling open or close directly.
    void tapHeader(int32_t i) { UiDriver::tap(list->CollapseClickForWifiCellForIndex(i)->TitleButton()); }
};

using Layout = QList<QPair<double, double>>;

} // namespace

TEST(CollapseClickForWifiUi, NoRowsGiveAnEmptyAccordion)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.load({});
    EXPECT_TRUE(s.list->dataArray().isEmpty());
    // With no rows the content keeps the list's width and has zero height, and lookups at index 0
    // return null.
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 0));
    EXPECT_EQ(s.list->CollapseClickForWifiCellForIndex(0), nullptr);
    EXPECT_EQ(s.list->contentViewForCellAtIndex(0), nullptr);
    // Without a delegate a rebuild makes no rows either.
    CollapseClickForWifi bare(QRectF(0, 0, 100, 100));
    bare.reloadCollapseClickForWifi();
    EXPECT_TRUE(bare.dataArray().isEmpty());
}

TEST(CollapseClickForWifiUi, RowsStackAndOpenRowsPushTheOthersDown)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.load({"Quellbreeze-Home", "Neighbour", "Cafe Guest"}, {100, 136, 100});
    // A closed row is 50 high with a 1 pt gap, so rows start at 0, 51, 102 and the content is 3 ×
    // 51 = 153.
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 50}, {102, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 153));
    auto* row = s.list->CollapseClickForWifiCellForIndex(0);
    EXPECT_EQ(row->ContentView()->frame(), QRectF(0, 51, 375, 100));
    EXPECT_EQ(s.list->contentViewForCellAtIndex(1), s.list->CollapseClickForWifiCellForIndex(1)->ContentView());

    // Row 0 open (content 100): row 1 starts at 152 and the content grows by 101.
    s.list->openCollapseClickForWifiCellAtIndex(0, false);
    // An open row is 50 + 1 + content 100 + 1 = 152 high, which pushes later rows down by 101 (153
    // + 101 = 254).
    EXPECT_EQ(s.layout(), (Layout{{0, 152}, {152, 50}, {203, 50}}));
    EXPECT_EQ(s.list->contentSize(), QSizeF(375, 254));
    // A 90° rotation has m12 = sin 90° = 1.
    EXPECT_NEAR(row->TitleArrow()->transform().m12(), 1.0, 1e-9); // turned a quarter: pointing down

    // Opening it again, or closing a closed row, changes nothing and starts no animation.
    s.list->openCollapseClickForWifiCellAtIndex(0, true);
    s.list->closeCollapseClickForWifiCellAtIndex(2, true);
    // No animation is started when the requested state is already the current one.
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    EXPECT_EQ(s.layout(), (Layout{{0, 152}, {152, 50}, {203, 50}}));

    s.list->closeCollapseClickForWifiCellAtIndex(0, false);
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 50}, {102, 50}}));
    EXPECT_EQ(row->TitleArrow()->transform(), QTransform());

    // Index arrays skip what is not a number; indices outside the rows are ignored.
    s.list->openCollapseClickForWifiCellsWithIndexes({QVariant(2), QVariant("x"), QVariant(7)}, false);
    // Index 2 opens, "x" is skipped as not a number, and 7 is beyond the three rows, so only row 2
    // is open.
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, false, true}));
    s.list->closeALLCollapseClickForWifiCellWithAnimated(false);
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, false, false}));
}

TEST(CollapseClickForWifiUi, HeaderTapsKeepOneRowOpen)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    s.load({"Quellbreeze-Home", "Neighbour", "Cafe Guest"}, {100, 136, 100});
    s.tapHeader(0);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{true, false, false}));

    // Tapping a closed header closes the open row and opens the tapped one in the same 0.25 s.
    s.tapHeader(1);
    // The row states and frames change at the tap itself; row 1 becomes 50 + 1 + 136 + 1 = 188 and
    // row 2 moves to 51 + 188 = 239, while the animation runs.
    EXPECT_EQ(s.layout(), (Layout{{0, 50}, {51, 188}, {239, 50}})); // the model values at once
    UiDriver::advance(0.12);
    EXPECT_GT(UIView::runningAnimationCount(), 0);
    UiDriver::advance(0.14);
    // 0.12 + 0.14 = 0.26 s is past the 0.25 s animation, so nothing is still running.
    EXPECT_EQ(UIView::runningAnimationCount(), 0);
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, true, false}));

    // Tapping the open header closes it and leaves none open.
    s.tapHeader(1);
    UiDriver::finishAnimations();
    EXPECT_EQ(s.list->isClickedArray(), (QList<bool>{false, false, false}));
    // Switching from row 0 to row 1 reports only "1 open"; the implicit close of row 0 is not
    // reported.
    EXPECT_EQ(s.networks.clicks, (QStringList{"0 open", "1 open", "1 closed"}));

    // Bounce lets the list be dragged even though its 153-high content fits the 528-high frame.
    s.list->setAlwaysBounceVertical(true);
    UiDriver::drag(s.list, QPointF(180, 120), QPointF(180, 40));
    EXPECT_EQ(s.networks.dragged, 1);
}

TEST(CollapseClickForWifiUi, TitlesFontsAndImages)
{
    if (qbtest::ranInFreshProcess())
        return;
    Scene s;
    const QString t20(20, QLatin1Char('a')), t21(21, QLatin1Char('b')), t25(25, QLatin1Char('c')), t26(26, QLatin1Char('d'));
    s.load({t20, t21, t25, t26});
    // Titles of up to 20 characters keep the default size, 21 to 25 use 14 pt, and 26 use 12 pt.
    const QList<double> sizes{CollapseClickForWifiCell::kTitleFontSize, 14, 14, 12};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(UIFont::pointSize(s.list->CollapseClickForWifiCellForIndex(i)->TitleLabel()->font()), sizes[i]);
    }

    s.networks.secured = {true, false};
    s.networks.signal = {24, 75};
    // A reload picks up the new security and signal lists; signal 24 shows single_0 and 75 shows
    // single_3.
    s.load({"Quellbreeze-Home", "Cafe Guest"});
    auto* secured = s.list->CollapseClickForWifiCellForIndex(0);
    auto* open = s.list->CollapseClickForWifiCellForIndex(1);
    EXPECT_FALSE(secured->isSecurityImg()->isHidden());
    EXPECT_TRUE(open->isSecurityImg()->isHidden());
    EXPECT_FALSE(secured->isSecurityImg()->image().isNull());
    EXPECT_FALSE(secured->signalQualityImg()->isHidden());
    EXPECT_EQ(secured->signalQualityImg()->image().source(), QStringLiteral("single_0"));
    EXPECT_EQ(open->signalQualityImg()->image().source(), QStringLiteral("single_3"));
    // The default colours: a grey header, white title.
    EXPECT_EQ(secured->TitleView()->backgroundColor(), UIColor::colorWithWhite(0.4, 1.0));
    EXPECT_EQ(secured->TitleLabel()->textColor(), UIColor::whiteColor());

    // Title changes: a valid index and a text only.
    s.list->changeCellatIndex(0, QStringLiteral("Quellbreeze-Home (connected)"));
    // Index 2 is past the two rows, -1 is negative, and the empty text at index 1 is ignored, so
    // only row 0's title changes.
    s.list->changeCellatIndex(2, QStringLiteral("nope"));
    s.list->changeCellatIndex(-1, QStringLiteral("nope"));
    s.list->changeCellatIndex(1, QString());
    EXPECT_EQ(secured->TitleLabel()->text(), QStringLiteral("Quellbreeze-Home (connected)"));
    EXPECT_EQ(open->TitleLabel()->text(), QStringLiteral("Cafe Guest"));
    s.list->openCollapseClickForWifiCellAtIndex(0, false);
    UiDriver::saveScreenshot(&s.window, QStringLiteral("setup_wifi_accordion"));
}
