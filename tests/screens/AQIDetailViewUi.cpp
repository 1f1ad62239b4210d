// The AQI history page on followed devices whose API server is an in-process table (chart
// requests wait for ever unless a test answers them; histories are stored into the devices by
// the tests): the line choice and its axes, colours by device state, the read-out, the span
// buttons and the 60 s refresh, the updating indicator's time-out, the touch hold, and
// screenshots in English and Chinese.
#include "tests/screens/AQIDetailTestSupport.h"
#include "tests/support/ChildTest.h"

#include "tests/support/FakeUrlTransport.h"

#include "core/PDUIStyleDefine.h"
#include "core/VextoraSystem.h"

#include "DeviceModule/VXDevID.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/UIColor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace aqitest;
using platform::VirtualClock;
using qbtest::UiDriver;

namespace {

// Helper that turns an RGBA hex text into the QColor the page's style code would produce, so
// expected colours compare equal to what the page sets.
QColor hex(const char* text)
{
    return PDUIStyleDefine::colorFromHexRGBA(QLatin1String(text));
}

// Chart requests never answered: the tests store the histories themselves.
std::shared_ptr<qbtest::FakeUrlTransport> quietServer()
{
    // The transport records every request, so the tests can count chart requests even though none
    // of them is answered.
    auto http = qbtest::FakeUrlTransport::install();
    // Chart GETs are held: the page and device ask, but no history ever comes back from the
    // network, so only histories that a test stores through deliver reach the chart.
    http->on(QStringLiteral("GET"), kChartPath, qbtest::FakeUrlReply::held());
    // The location and filter-display requests are answered at once with fixed JSON, unlike the
    // chart path.
    http->on(QString(), QStringLiteral("quellbreeze/location"),
             qbtest::FakeUrlReply::json(QJsonObject{{QStringLiteral("result"), 0}}));
    http->on(QString(), QStringLiteral("quellbreeze/filterDisplay"),
             qbtest::FakeUrlReply::json(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), 1}}));
    // The fixture keeps this handle so tests can read http->count and http->requests for the chart
    // path.
    return http;
}

// Samples 0..4 fall one minute apart, 08:00 to 08:04 by the read-out tests below; the third
// argument is the device state (1 running, 0 off, -1 offline), so sample 1 is off and sample 2
// offline. The largest AQI is 35 and the newest is 12.
const AQITimeNodeList kFiveSamples{
    sample(0, 20, 1, 30, 20.0f, 40.0f), sample(1, 35, 0, 0, 21.0f, 42.0f), sample(2, 30, -1, 0, 22.0f, 44.0f),
    sample(3, 25, 1, 60, 23.0f, 46.0f), sample(4, 12, 1, 80, 24.5f, 47.5f),
};

// Members are built in declaration order, so the virtual clock and the fake transport exist before
// the page host is made.
class AQIDetailViewUi : public ::testing::Test {
protected:
    VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> http = quietServer();
    PageHost host;
};

} // namespace

TEST_F(AQIDetailViewUi, TheDeviceRecordChoosesTheLinesAndTheRightAxis)
{
    if (qbtest::ranInFreshProcess())
        return;
    // One row per device line-choice value: the expected line tags in order, the caption over the
    // right axis, and that axis's labels.
    struct Case {
        int32_t lineArray;
        QList<int64_t> tags;
        QString caption; // empty: hidden
        QStringList rightAxis;
    };
    // The line-choice value works as bits: 1 adds wind (tag 1), 2 temperature (tag 2), 4 humidity
    // (tag 3). So 6 gives {0, 2, 3}, and 7 gives all four; tag 0, the AQI line, is always first.
    for (const Case& c : {Case{0, {0}, {}, {}}, Case{1, {0, 1}, QStringLiteral("风速"), axis(0, 24)},
                          Case{6, {0, 2, 3}, QStringLiteral("温度"), axis(0, 14)},
                          Case{7, {0, 1, 2, 3}, QStringLiteral("风速"), axis(0, 24)}}) {
        SCOPED_TRACE(c.lineArray);
        // A new host per case, so no line choice or timer carries over from the previous row.
        PageHost page;
        auto cleaner = followedPurifier(c.lineArray);
        page.page->setCleaner(cleaner);
        page.show();
        page.deliver(cleaner, kFiveSamples);
        EXPECT_EQ(page.page->showLineTagArray(), c.tags);
        EXPECT_EQ(page.graph()->numberOfLines(), uint64_t(c.tags.size()));
        platform::UILabel* caption = page.page->GraphTopRightLabel();
        // The caption names the second line in the order, the one the right axis belongs to; with
        // only the AQI line there is no right axis and the caption hides.
        EXPECT_EQ(caption->isHidden(), c.caption.isEmpty());
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(caption->text(), c.caption);
        }
        // The left axis follows the AQI samples alone, so it is the same in every row.
        EXPECT_EQ(page.axisTexts(0), axis(0, 20)) << "largest AQI 35: 0..100";
        if (c.tags.size() >= 2) {
            EXPECT_EQ(page.axisTexts(1), c.rightAxis);
        }
        // Only the first two lines get axis labels; the third and fourth lines are drawn without
        // any.
        for (qsizetype line = 2; line < c.tags.size(); ++line)
            EXPECT_TRUE(page.graph()->graphLabelsForXAxisForLine(uint64_t(line))->isEmpty()) << "no axis for line " << line;
        // Each legend entry is prefixed with a tick when its line is shown and with a dot
        // otherwise.
        EXPECT_EQ(page.page->LegendLabel_WindSpeed()->text(), c.tags.contains(1) ? QStringLiteral("√ 风速") : QStringLiteral("● 风速"));
        EXPECT_EQ(page.page->LegendLabel_Temperature()->text(), c.tags.contains(2) ? QStringLiteral("√ 温度") : QStringLiteral("● 温度"));
        EXPECT_EQ(page.page->LegendLabel_Humidify()->text(), c.tags.contains(3) ? QStringLiteral("√ 湿度") : QStringLiteral("● 湿度"));
    }
}

TEST_F(AQIDetailViewUi, TheAxisLabelsStayWhollyInsideTheChart)
{
    if (qbtest::ranInFreshProcess())
        return;
    // A ventilation unit's wind reads up to 150 on the right axis, a purifier's up to 120.
    struct Case {
        const char* name;
        std::shared_ptr<VXDeviceModel> device;
        QString top;
    };
    // Both devices carry line choice 1, so the right axis is the wind line and its top label
    // differs by device kind.
    const Case cases[] = {
        {"purifier", followedPurifier(1), QStringLiteral("120")},
        {"ventilation unit", followedVentilation(1), QStringLiteral("150")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHost page;
        // The device kind chooses the setter: a failed cast to a purifier means the case holds a
        // ventilation unit.
        if (auto cleaner = std::dynamic_pointer_cast<VXSuperCleaner>(c.device))
            page.page->setCleaner(cleaner);
        else
            page.page->setVentilation(std::dynamic_pointer_cast<VXAirVentilationer>(c.device));
        page.show();
        page.deliver(c.device, kFiveSamples);
        // value(5) is the sixth, topmost right-axis label; a missing label yields an empty string
        // and stops the case here.
        ASSERT_EQ(page.axisTexts(1).value(5), c.top);
        const QRectF chart = page.graph()->bounds();
        for (int line : {0, 1}) {
            // value_or turns a line without axis labels into an empty list, so the loop simply
            // does nothing for it.
            for (platform::UILabel* label : page.graph()->graphLabelsForXAxisForLine(uint64_t(line)).value_or(QList<platform::UILabel*>())) {
                if (label->superview() != page.graph())
                    continue; // the time labels under the plot
                SCOPED_TRACE(QStringLiteral("line %1, %2").arg(line).arg(label->text()).toStdString());
                // Every axis label's whole frame, not just its anchor point, must fall inside the
                // graph's bounds.
                EXPECT_TRUE(chart.contains(label->frame())) << label->frame().left() << " " << label->frame().right()
                                                            << " in a chart " << chart.width() << " wide";
            }
        }
        // The name becomes, for example, "aqi-detail-right-axis-ventilation-unit".
        UiDriver::saveScreenshot(&page.window, QStringLiteral("aqi-detail-right-axis-") + QString::fromLatin1(c.name).replace(' ', '-'));
    }
}

TEST_F(AQIDetailViewUi, TogglesAddLinesAtTheEndAndWriteTheChoiceBack)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Line choice 0: only the AQI line, so the toggles below start from a chart without a right
    // axis.
    auto cleaner = followedPurifier(0);
    host.page->setCleaner(cleaner);
    host.show();
    host.deliver(cleaner, kFiveSamples);
    EXPECT_TRUE(host.page->GraphTopRightLabel()->isHidden());

    UiDriver::tap(host.page->humidifyButton());
    UiDriver::finishAnimations();
    // The humidity toggle writes 4, its bit, back into the device.
    EXPECT_EQ(host.page->showLineTagArray(), (QList<int64_t>{0, 3}));
    EXPECT_EQ(cleaner->EnvironmentAir()->AQILineArray(), 4);

    UiDriver::tap(host.page->windspeedButton());
    UiDriver::finishAnimations();
    // A toggle appends its tag at the end rather than sorting: wind after humidity gives {0, 3,
    // 1}, written back as 4 + 1 = 5.
    EXPECT_EQ(host.page->showLineTagArray(), (QList<int64_t>{0, 3, 1}));
    EXPECT_EQ(cleaner->EnvironmentAir()->AQILineArray(), 5);
    // Humidity now sits second in the order, so it owns the caption and the right axis, not wind.
    EXPECT_EQ(host.page->GraphTopRightLabel()->text(), QStringLiteral("湿度"));
    EXPECT_EQ(host.axisTexts(1), axis(0, 20)) << "humidity 0..100 on the right";
    EXPECT_EQ(host.graph()->numberOfLines(), 3u);

    UiDriver::tap(host.page->humidifyButton());
    UiDriver::finishAnimations();
    // Removing humidity moves wind up to second place, and the caption and the right axis follow
    // it.
    EXPECT_EQ(host.page->showLineTagArray(), (QList<int64_t>{0, 1}));
    EXPECT_EQ(host.page->GraphTopRightLabel()->text(), QStringLiteral("风速"));
    EXPECT_EQ(host.axisTexts(1), axis(0, 24));
}

TEST_F(AQIDetailViewUi, AVentilationUnitsFanLineReachesItsHighSpeedLevel)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto unit = followedVentilation(1);
    host.page->setVentilation(unit);
    host.show();
    host.deliver(unit, kFiveSamples);
    // axis(0, 30) reaches 150 at its sixth label, against 120 for a purifier's axis(0, 24),
    // matching the right-axis test above.
    EXPECT_EQ(host.axisTexts(1), axis(0, 30));
    EXPECT_FALSE(host.page->Cleaner());

    // Setting a purifier afterwards clears the unit.
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    // Giving the page a purifier clears the unit it showed, and the next delivery uses the
    // purifier's wind scale.
    EXPECT_FALSE(host.page->Ventilation());
    host.deliver(cleaner, kFiveSamples);
    EXPECT_EQ(host.axisTexts(1), axis(0, 24));
}

TEST_F(AQIDetailViewUi, PointsAndStretchesAreColouredByTheDeviceState)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier(7);
    host.page->setCleaner(cleaner);
    host.show();
    host.deliver(cleaner, kFiveSamples);

    const QColor running = hex("4de28cff"), off = hex("fa9a4fff"), offline = hex("e9575fff");
    // Point k takes the colour of sample k's state: running, off, offline, running, running.
    const QList<QColor> points{running, off, offline, running, running};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(host.dot(0, k)->Pointcolor(), points[k]);
        EXPECT_DOUBLE_EQ(host.dot(0, k)->alpha(), 1) << "every AQI point shows";
    }
    // The stretch into the offline sample and the one out of it are red.
    const QList<QColor> stretches{running, offline, offline, running};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(host.segment(0, k)->color(), stretches[k]);
        EXPECT_DOUBLE_EQ(host.segment(0, k)->lineAlpha(), 1);
    }
    // The extra lines break at the offline sample.
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_DOUBLE_EQ(host.dot(line, 2)->alpha(), 0);
        EXPECT_DOUBLE_EQ(host.dot(line, 1)->alpha(), 1);
        EXPECT_DOUBLE_EQ(host.segment(line, 0)->lineAlpha(), 0.6);
        EXPECT_DOUBLE_EQ(host.segment(line, 1)->lineAlpha(), 0);
        EXPECT_DOUBLE_EQ(host.segment(line, 2)->lineAlpha(), 0);
        EXPECT_DOUBLE_EQ(host.segment(line, 3)->lineAlpha(), 0.6);
    }
    // Each extra line has its own fixed colour, whatever the device state.
    EXPECT_EQ(host.dot(1, 0)->Pointcolor(), hex("ffffffa0"));
    EXPECT_EQ(host.segment(2, 0)->color(), hex("e3cf57ff"));
    EXPECT_EQ(host.segment(3, 0)->color(), hex("4169E1ff"));

    // The read-out of the offline sample.
    host.touchPoint(2);
    // The offline sample's read-out shows its AQI, but an offline note in place of its band text.
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QStringLiteral("30"));
    EXPECT_EQ(host.page->subViewMsgSublabel()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_DeviceOffline")));
    // The date comes from sample 2's time, 08:02; temperature and humidity show one decimal.
    EXPECT_EQ(host.page->subViewDateLabel()->text(), QStringLiteral("2026/06/01 08:02"));
    EXPECT_EQ(host.page->subViewWindMsgLabel()->text(), QStringLiteral("温度: 22.0℃  |  湿度: 44.0%  |  风速: 0"));
    // One pop-up label per shown line (four with choice 7); in the pop-up the temperature has no
    // decimals.
    ASSERT_EQ(host.graph()->popUpLabelArray().size(), 4);
    EXPECT_EQ(host.graph()->popUpLabelArray()[0]->text(), QStringLiteral("AQI:30"));
    EXPECT_EQ(host.graph()->popUpLabelArray()[2]->text(), QStringLiteral("温度:22"));
}

TEST_F(AQIDetailViewUi, TheReadOutShowsTheNewestSampleAfterEachReload)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    host.show();
    // Before any history arrives, the date shows a placeholder.
    EXPECT_EQ(host.page->subViewDateLabel()->text(), QStringLiteral("----/--/-- --:--"));
    host.deliver(cleaner, kFiveSamples);
    // After a delivery the read-out shows the newest sample, index 4: 08:04, AQI 12, whose band is
    // the lowest since 12 ≤ 50.
    EXPECT_EQ(host.page->subViewDateLabel()->text(), QStringLiteral("2026/06/01 08:04"));
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QStringLiteral("12"));
    EXPECT_EQ(host.page->subViewWindMsgLabel()->text(), QStringLiteral("温度: 24.5℃  |  湿度: 47.5%  |  风速: 80"));
    EXPECT_EQ(host.page->subViewMsgSublabel()->text(),
              platform::Localization::format(TZLocalizedString(QStringLiteral("AQIDetailPage_AQIMsgLabel%@")),
                                             TZLocalizedString(QStringLiteral("优"))));
    // Ten-minute span: every second sample from index 1 gets its time.
    EXPECT_EQ(host.graph()->graphValuesForXAxisForLine(0), (QStringList{QStringLiteral("08:01"), QStringLiteral("08:03")}));

    // A reload without samples to read resets the read-out, but keeps the fan text.
    cleaner->EnvironmentAir()->setLastAQIArray({});
    // Calling the graph's finish callback directly runs the reload handling without a new
    // delivery.
    host.page->lineGraphDidFinishLoading(host.graph());
    EXPECT_EQ(host.page->subViewDateLabel()->text(), QStringLiteral("----/--/-- --:--"));
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QStringLiteral("--"));
    EXPECT_EQ(host.page->subViewMsgSublabel()->text(), QString());
    // Only the date, AQI and band are reset; the environment text keeps its previous content.
    EXPECT_FALSE(host.page->subViewWindMsgLabel()->text().isEmpty());
}

TEST_F(AQIDetailViewUi, BandTexts)
{
    if (qbtest::ranInFreshProcess())
        return;
    const struct {
        int64_t aqi;
        const char* key;
    } bands[] = {{0, "优"}, {50, "优"}, {51, "良"}, {100, "良"}, {101, "轻度污染"}, {150, "轻度污染"}, {151, "中度污染"},
                 {200, "中度污染"}, {201, "重度污染"}, {300, "重度污染"}, {301, "严重污染"}, {900, "严重污染"}};
    for (const auto& b : bands)
        EXPECT_EQ(AQIDetailView::descriptionOfAQIValue(b.aqi), TZLocalizedString(QString::fromUtf8(b.key))) << b.aqi;
    // A negative AQI gives "--", the same placeholder the read-out uses.
    EXPECT_EQ(AQIDetailView::descriptionOfAQIValue(-1), QStringLiteral("--"));
    EXPECT_TRUE(AQIDetailView::descriptionOfAQINode(std::nullopt).isNull());
    // State 7 is none of the three known states and gets plain white.
    EXPECT_EQ(AQIDetailView::colorForDevstate(7), QColor(255, 255, 255));
    // Tags map to bits (1 to 1, 3 to 4, 0 to nothing), so {0, 3, 1} encodes as 5.
    EXPECT_EQ(AQIDetailView::AQILineNumberToInteger({0, 3, 1}), 5);
}

TEST_F(AQIDetailViewUi, SpanButtonsAndTheRefresh)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    host.show();
    AQIDetailView* page = host.page.get();
    // The chosen span button is disabled and filled with the selection colour; the others stay
    // enabled with black titles.
    auto chosen = [&](platform::UIButton* b) { return !b->isEnabled() && b->backgroundColor() == hex("3298FFff"); };
    EXPECT_TRUE(chosen(page->Btn10mint()));
    EXPECT_TRUE(page->Btn60mint()->isEnabled());
    EXPECT_EQ(page->Btn60mint()->currentTitleColor(), QColor(0, 0, 0));
    EXPECT_TRUE(page->isRefreshTimerRunning());
    // The device asked once when it was made, the page once when it appeared, and then every
    // 60 s.
    EXPECT_EQ(http->count(kChartPath), 2);
    UiDriver::advance(60);
    // One virtual minute later the refresh timer has asked once more, still for the ten-minute
    // span.
    EXPECT_EQ(http->count(kChartPath), 3);
    EXPECT_EQ(http->requests(kChartPath).last().param(QStringLiteral("type")), QStringLiteral("type_m_10"));

    // 24 h: fetched on demand only.
    UiDriver::tap(page->Btn24hour());
    // A span tap asks at once, without waiting for the timer.
    EXPECT_EQ(http->count(kChartPath), 4);
    EXPECT_EQ(http->requests(kChartPath).last().param(QStringLiteral("type")), QStringLiteral("type_h_24"));
    EXPECT_TRUE(chosen(page->Btn24hour()));
    EXPECT_TRUE(page->Btn10mint()->isEnabled());
    EXPECT_FALSE(page->isRefreshTimerRunning());
    // The device records spans as numbers: 2 is the 24-hour span here, and 1 the 60-minute span in
    // the time-out test below.
    EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), 2) << "the device took the span";
    EXPECT_TRUE(page->isUpdateActivityRunning());
    clock.advance(0); // the indicator comes up at the next pass
    ASSERT_NE(page->activityView(), nullptr);
    EXPECT_EQ(page->activityView()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_Update")));
    host.deliver(cleaner, kFiveSamples);
    // A delivered history stops the updating indicator and records its span as the last received.
    EXPECT_FALSE(page->isUpdateActivityRunning());
    EXPECT_EQ(page->mLastAQIType(), 2);
    EXPECT_FALSE(page->isRefreshTimerRunning());
    // All five samples lie within 08:00..08:04, so the hourly labels both read 08:00.
    EXPECT_EQ(host.graph()->graphValuesForXAxisForLine(0), (QStringList{QStringLiteral("08:00"), QStringLiteral("08:00")}))
        << "a day's samples are labelled by the hour";
    UiDriver::advance(180);
    // Three virtual minutes pass with no request: the 24-hour span is never refreshed by the
    // timer.
    EXPECT_EQ(http->count(kChartPath), 4);

    // Back to 60 minutes: the refresh runs again.
    UiDriver::tap(page->Btn60mint());
    EXPECT_TRUE(page->isRefreshTimerRunning());
    EXPECT_TRUE(chosen(page->Btn60mint()));
    // The tap asked once (5); delivering ends the pending update, and the next minute's refresh
    // makes it 6.
    host.deliver(cleaner, kFiveSamples);
    UiDriver::advance(60);
    EXPECT_EQ(http->count(kChartPath), 6);
    EXPECT_EQ(http->requests(kChartPath).last().param(QStringLiteral("type")), QStringLiteral("type_m_60"));

    // Leaving the page stops both timers.
    host.page->lineGraphDidTouchGraphWithClosestIndex(host.graph(), 1);
    // Replacing the window's root controller takes the page off screen; settle lets the pending
    // work run.
    host.window.setRootViewController(std::make_shared<platform::UIViewController>());
    qbtest::settle();
    EXPECT_FALSE(page->isRefreshTimerRunning());
    EXPECT_FALSE(page->isUserTouchTimerRunning());
}

TEST_F(AQIDetailViewUi, WithoutAHistoryIn10SecondsTheButtonsReturnToTheLastSpan)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    host.show();
    AQIDetailView* page = host.page.get();
    UiDriver::tap(page->Btn60mint());
    // The tapped button turns chosen at once, before any answer arrives.
    EXPECT_FALSE(page->Btn60mint()->isEnabled());
    // At 9.9 s the indicator still shows the updating text; by 10.1 s it shows the time-out text.
    UiDriver::advance(9.9);
    ASSERT_NE(page->activityView(), nullptr);
    EXPECT_EQ(page->activityView()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_Update")));
    UiDriver::advance(0.2);
    EXPECT_EQ(page->activityView()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_UpdateTimeout")));
    // The buttons go back to the span last received, ten minutes by default, while the device
    // keeps span 1, so later refreshes still ask for 60 minutes.
    EXPECT_FALSE(page->Btn10mint()->isEnabled()) << "the span last received";
    EXPECT_TRUE(page->Btn60mint()->isEnabled());
    EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), 1) << "the device keeps the span asked for";
    // About two seconds after the time-out the indicator is gone, once its animation is finished.
    UiDriver::advance(2.0);
    UiDriver::finishAnimations();
    EXPECT_EQ(page->activityView(), nullptr);
    EXPECT_FALSE(page->isUpdateActivityRunning());

    // A history in time drops the pending time-out.
    UiDriver::tap(page->Btn24hour());
    UiDriver::advance(5);
    // Delivering at 5 s cancels the pending time-out: ten more seconds pass and the 24-hour button
    // stays chosen with no indicator.
    host.deliver(cleaner, kFiveSamples);
    EXPECT_EQ(page->activityView(), nullptr);
    UiDriver::advance(10);
    EXPECT_FALSE(page->Btn24hour()->isEnabled());
    EXPECT_EQ(page->activityView(), nullptr);
}

TEST_F(AQIDetailViewUi, TheTouchHoldLastsUntilTheNextPassOfTheRunLoop)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    host.show();
    host.deliver(cleaner, kFiveSamples);
    AQIDetailView* page = host.page.get();

    // A history that arrives in the same pass as the touch does not redraw the chart.
    page->lineGraphDidTouchGraphWithClosestIndex(host.graph(), 1);
    EXPECT_FALSE(page->allowReloadGraph());
    EXPECT_TRUE(page->isUserTouchTimerRunning());
    EXPECT_EQ(page->subViewMsgLabel()->text(), QStringLiteral("35"));
    AQITimeNodeList newer = kFiveSamples;
    newer.append(sample(5, 99, 1));
    cleaner->EnvironmentAir()->setLastAQIArray(std::make_shared<AQITimeNodeList>(newer));
    // The newer history with six samples arrives during the hold: the chart keeps five points and
    // the read-out keeps sample 1's AQI, 35.
    page->RefreshAQIListOfDevice(cleaner);
    // A zero advance runs the next pass, which lifts the hold, but it does not redraw the chart
    // from the history that came earlier.
    clock.advance(0);
    EXPECT_TRUE(page->allowReloadGraph()) << "released at the next pass";
    EXPECT_EQ(page->subViewMsgLabel()->text(), QStringLiteral("35"));
    EXPECT_EQ(host.graph()->dataPointsArrayGroup()[0].size(), 5);

    // A finger on the chart: the read-out shows the sample touched until the next history,
    // which redraws the chart and shows the newest sample again.
    host.touchPoint(3);
    clock.advance(0);
    EXPECT_EQ(page->subViewMsgLabel()->text(), QStringLiteral("25"));
    EXPECT_TRUE(page->allowReloadGraph());
    host.deliver(cleaner, newer);
    EXPECT_EQ(page->subViewMsgLabel()->text(), QStringLiteral("99"));
    EXPECT_EQ(host.graph()->dataPointsArrayGroup()[0].size(), 6);

    // A span change ends the hold at once.
    page->lineGraphDidTouchGraphWithClosestIndex(host.graph(), 1);
    // Tapping a span during a hold lifts it at once and marks the first history after the change
    // as allowed to redraw.
    UiDriver::tap(page->Btn60mint());
    EXPECT_TRUE(page->allowReloadGraph());
    EXPECT_TRUE(page->couldUpdateGraphWhenFirstTimeAfterChangeMode());
}

TEST_F(AQIDetailViewUi, HistoriesOfOtherDevicesAreIgnoredAndTheCloseButtonAsksTheOpener)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier();
    host.page->setCleaner(cleaner);
    host.show();
    host.deliver(cleaner, kFiveSamples);
    const AQITimeNodeList two{sample(0, 1, 1), sample(1, 2, 1)};
    // A purifier with a different id: its two samples must not reach this page's chart.
    auto other = followedPurifier(1, QStringLiteral("ffffffffffffffffffffffff"));
    other->EnvironmentAir()->setLastAQIArray(std::make_shared<AQITimeNodeList>(two));
    host.page->RefreshAQIListOfDevice(other);
    // While the page shows a purifier, a ventilation unit's history is ignored as well.
    host.page->RefreshAQIListOfVentilation(followedVentilation());
    UiDriver::finishAnimations();
    EXPECT_EQ(host.graph()->dataPointsArrayGroup()[0].size(), 5);

    // The same device under an id in capitals is this device: the chart redraws from it.
    AQITimeNodeList six = kFiveSamples;
    six << sample(5, 77, 1);
    // The six samples are stored only in the page's own device; the refresh is called with another
    // object carrying the same id in capitals, and the chart still shows those six.
    cleaner->EnvironmentAir()->setLastAQIArray(std::make_shared<AQITimeNodeList>(six));
    host.page->RefreshAQIListOfDevice(followedPurifier(1, kCleanerID.toUpper()));
    UiDriver::finishAnimations();
    EXPECT_EQ(host.graph()->dataPointsArrayGroup()[0].size(), 6);
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QStringLiteral("77"));

    UiDriver::tap(host.page->dismissButton());
    // The close button only tells the opener; the page stays the root until the opener acts.
    EXPECT_EQ(host.opener->backs, 1);
    EXPECT_EQ(host.window.rootViewController(), host.page) << "the opener closes the page";
}

namespace {

// The page with ten samples, the AQI, temperature and humidity lines, and a finger on point 6.
void renderPage(const QString& name, QString* title)
{
    // Its own clock, server and host, so the same rendering runs unchanged in the child process.
    VirtualClock clock;
    auto http = quietServer();
    PageHost host;
    auto cleaner = followedPurifier(6);
    host.page->setCleaner(cleaner);
    host.show();
    const int aqi[] = {18, 26, 41, 57, 63, 52, 38, 44, 120, 96};
    // Samples 4 and 5 are off and sample 6 offline, so the screenshot shows every state colour.
    const int32_t states[] = {1, 1, 1, 1, 0, 0, -1, 1, 1, 1};
    AQITimeNodeList samples;
    for (int k = 0; k < 10; ++k)
        samples << sample(k, aqi[k], states[k], 10 * k, 20.0f + float(k) * 0.4f, 40.0f + float(k));
    host.deliver(cleaner, samples);
    // The finger goes down at sample 7's x, 80 points from the top of the touch view.
    const QPointF at(host.ring(0, 7)->center().x(), 80);
    UiDriver::press(host.graph()->graphTouchView(), at);
    UiDriver::finishAnimations();
    // The screenshot is taken while the finger is still down, so the pop-up and the touched
    // read-out are captured.
    UiDriver::saveScreenshot(&host.window, name);
    UiDriver::release(host.graph()->graphTouchView(), at);
    *title = host.page->PageTitleLabel()->text();
}

} // namespace

// Run in a child process by the test below, with the Chinese text table.
TEST(AQIDetailViewChildProcess, DISABLED_RenderInChinese)
{
    QString title;
    renderPage(QStringLiteral("aqi-history-zh"), &title);
    // The parent looks for this "TITLE " line in the child's standard output; the flush makes sure
    // it is written before the child exits.
    printf("TITLE %s\n", title.toUtf8().constData());
    fflush(stdout);
}

TEST(AQIDetailViewScreenshotUi, EnglishAndChinese)
{
    if (qbtest::ranInFreshProcess())
        return;
    QString title;
    // First the English page, rendered in this process.
    renderPage(QStringLiteral("aqi-history-en"), &title);
    EXPECT_EQ(title, QStringLiteral("AQI history"));
    EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/aqi-history-en.png")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The language comes from the environment, so the Chinese rendering needs a fresh process with
    // QUELLBREEZE_LANG set.
    env.insert(QStringLiteral("QUELLBREEZE_LANG"), QStringLiteral("zh-Hans-CN"));
    QProcess child;
    child.setProcessEnvironment(env);
    // The child reruns this binary, filtered down to the disabled Chinese test, and that test only
    // runs because of the also-run-disabled flag.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=AQIDetailViewChildProcess.DISABLED_RenderInChinese")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // Passing means the child printed the Chinese title and wrote its own screenshot.
    EXPECT_TRUE(QString::fromUtf8(child.readAllStandardOutput()).contains(QStringLiteral("TITLE 空气质量历史\n")));
    EXPECT_TRUE(QFileInfo::exists(qbtest::screenshotDir() + QStringLiteral("/aqi-history-zh.png")));
}
