// The AQI history page with its histories from the API stand-in: the line choice over the
// stand-in's data, an offline sample, the 24 h span stopping the 60 s refresh, and the
// updating indicator's time-out when the stand-in holds its answer. Timers run on the virtual
// clock, the network on real time.
#include "tests/screens/AQIDetailTestSupport.h"
#include "tests/support/ChildTest.h"

#include "core/PDUIStyleDefine.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace aqitest;
using qbtest::UiDriver;

namespace {

QColor hex(const char* text)
{
    return PDUIStyleDefine::colorFromHexRGBA(QLatin1String(text));
}

class AQIDetailViewIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qbtest::ranInFreshProcess())
            return;
        ASSERT_TRUE(stub.start());
        // No location city: its weather fetcher would poll the stand-in as well.
        stub.setReply(QStringLiteral("quellbreeze/location"), {}, 200, QJsonObject{{QStringLiteral("result"), 0}});
    }

    // Shows the page for the device and waits until the chart shows a history. Waiting for
    // the network lets the window paint for real, so the chart comes without its entrance
    // animation here (the screenshot suites show that).
    void showAndWaitForChart(const std::shared_ptr<VXSuperCleaner>& cleaner)
    {
        host.page->setCleaner(cleaner);
        host.page->loadViewIfNeeded();
        host.graph()->setAnimationGraphEntranceSpeed(0);
        host.show();
        ASSERT_TRUE(qbtest::waitUntil([&] { return chartPoints() >= 2; }, 15000));
        // Every question of the device answered (the page asked again when it appeared): a
        // late answer would otherwise arrive in the middle of a test.
        ASSERT_TRUE(qbtest::waitUntil([] { return platform::URLConnection::activeCount() == 0; }, 15000));
        UiDriver::finishAnimations();
    }
    qsizetype chartPoints() const
    {
        const auto group = host.graph()->dataPointsArrayGroup();
        return group.isEmpty() ? 0 : group[0].size();
    }
    int chartRequests() const { return int(stub.requests(kChartPath).size()); }
    QString lastSpanAsked() const { return stub.requests(kChartPath).last().param(QStringLiteral("type")); }

    qbtest::ApiStubFixture stub;
    platform::VirtualClock clock;
    PageHost host;
};

} // namespace

TEST_F(AQIDetailViewIntegration, TheChosenLinesOverTheStandInsHistory)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier(6);
    showAndWaitForChart(cleaner);
    EXPECT_EQ(host.page->showLineTagArray(), (QList<int64_t>{0, 2, 3}));
    EXPECT_EQ(host.graph()->numberOfLines(), 3u);
    EXPECT_EQ(host.page->GraphTopRightLabel()->text(), QStringLiteral("温度"));
    EXPECT_FALSE(host.page->GraphTopRightLabel()->isHidden());
    EXPECT_EQ(host.axisTexts(1), axis(0, 14)) << "temperature -10..60 on the right";
    EXPECT_TRUE(host.graph()->graphLabelsForXAxisForLine(2)->isEmpty()) << "humidity has no axis";

    // What the chart draws is the device's stored history.
    const AQITimeNodeListPtr samples = cleaner->EnvironmentAir()->lastAQIArray();
    ASSERT_TRUE(samples);
    const QList<float> drawn = host.graph()->dataPointsArrayGroup()[0];
    ASSERT_EQ(drawn.size(), samples->size());
    for (qsizetype k = 0; k < drawn.size(); ++k)
        EXPECT_EQ(drawn[k], float(samples->at(k).aqivalue()));
    EXPECT_EQ(host.graph()->dataPointsArrayGroup()[1].last(), samples->last().temperature());
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QString::number(samples->last().aqivalue()));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_m_10"));
    EXPECT_EQ(stub.requests(kChartPath).last().param(QStringLiteral("productID")), kCleanerID);
    UiDriver::saveScreenshot(&host.window, QStringLiteral("aqi-history-standin"));
}

TEST_F(AQIDetailViewIntegration, AnOfflineSampleIsRedAndBreaksTheExtraLines)
{
    if (qbtest::ranInFreshProcess())
        return;
    // Newest first, as the server sends them: the second newest was taken while offline.
    auto point = [](int aqi, int status, int wind, int temperature, int humidity) {
        return QJsonObject{{QStringLiteral("aqi"), aqi}, {QStringLiteral("status"), status}, {QStringLiteral("wind"), wind},
                           {QStringLiteral("temperature"), temperature}, {QStringLiteral("humidity"), humidity}};
    };
    stub.setReply(kChartPath, {}, 200,
                  QJsonObject{{QStringLiteral("productID"), kCleanerID},
                              {QStringLiteral("type"), QStringLiteral("type_m_10")},
                              {QStringLiteral("endTime"), QStringLiteral("26-06-01 08:30:00")},
                              {QStringLiteral("timeInterval"), 60000},
                              {QStringLiteral("values"),
                               QJsonArray{point(40, 1, 50, 230, 480), point(55, -1, 0, 225, 470),
                                          point(30, 0, 0, 220, 460), point(20, 1, 30, 215, 450)}}});
    auto cleaner = followedPurifier(7);
    showAndWaitForChart(cleaner);
    ASSERT_EQ(chartPoints(), 4);

    const QColor offline = hex("e9575fff");
    EXPECT_EQ(host.dot(0, 2)->Pointcolor(), offline);
    EXPECT_DOUBLE_EQ(host.dot(0, 2)->alpha(), 1);
    EXPECT_EQ(host.segment(0, 1)->color(), offline) << "the stretch into it";
    EXPECT_EQ(host.dot(0, 1)->Pointcolor(), hex("fa9a4fff"));
    EXPECT_EQ(host.dot(0, 3)->Pointcolor(), hex("4de28cff"));
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        EXPECT_DOUBLE_EQ(host.dot(line, 2)->alpha(), 0);
        EXPECT_DOUBLE_EQ(host.segment(line, 1)->lineAlpha(), 0);
        EXPECT_DOUBLE_EQ(host.segment(line, 2)->lineAlpha(), 0);
        EXPECT_DOUBLE_EQ(host.segment(line, 0)->lineAlpha(), 0.6);
    }
    host.touchPoint(2);
    EXPECT_EQ(host.page->subViewMsgLabel()->text(), QStringLiteral("55"));
    EXPECT_EQ(host.page->subViewMsgSublabel()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_DeviceOffline")));
    EXPECT_EQ(host.page->subViewWindMsgLabel()->text(), QStringLiteral("温度: 22.5℃  |  湿度: 47.0%  |  风速: 0"));
}

TEST_F(AQIDetailViewIntegration, TheDaySpanStopsTheMinuteRefresh)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier(1);
    showAndWaitForChart(cleaner);
    ASSERT_TRUE(stub.waitForRequests(kChartPath, 2)) << "made, then shown";
    clock.advance(60);
    ASSERT_TRUE(stub.waitForRequests(kChartPath, 3));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_m_10"));

    UiDriver::tap(host.page->Btn24hour());
    ASSERT_TRUE(stub.waitForRequests(kChartPath, 4));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_h_24"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return !host.page->isUpdateActivityRunning(); }, 15000));
    EXPECT_EQ(host.page->mLastAQIType(), 2);
    EXPECT_EQ(chartPoints(), cleaner->EnvironmentAir()->lastAQIArray()->size());
    EXPECT_GT(chartPoints(), 12) << "a day of hours";
    clock.advance(180);
    EXPECT_FALSE(stub.waitForRequests(kChartPath, 5, 500)) << "no refresh of the day span";

    UiDriver::tap(host.page->Btn10mint());
    ASSERT_TRUE(stub.waitForRequests(kChartPath, 5));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_m_10"));
    ASSERT_TRUE(qbtest::waitUntil([&] { return !host.page->isUpdateActivityRunning(); }, 15000));
    clock.advance(60);
    ASSERT_TRUE(stub.waitForRequests(kChartPath, 6)) << "the refresh runs again";
}

TEST_F(AQIDetailViewIntegration, NoAnswerIn10SecondsRevertsTheSpanButtons)
{
    if (qbtest::ranInFreshProcess())
        return;
    auto cleaner = followedPurifier(1);
    showAndWaitForChart(cleaner);
    stub.holdReplies(kChartPath);
    const int before = chartRequests();

    UiDriver::tap(host.page->Btn60mint());
    ASSERT_TRUE(stub.waitForRequests(kChartPath, before + 1));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_m_60"));
    clock.advance(0);
    ASSERT_NE(host.page->activityView(), nullptr);
    EXPECT_FALSE(host.page->Btn60mint()->isEnabled());

    clock.advance(10);
    ASSERT_NE(host.page->activityView(), nullptr);
    EXPECT_EQ(host.page->activityView()->text(), TZLocalizedString(QStringLiteral("AQIDetailPage_UpdateTimeout")));
    EXPECT_FALSE(host.page->Btn10mint()->isEnabled()) << "back to the span last received";
    EXPECT_TRUE(host.page->Btn60mint()->isEnabled());
    clock.advance(2);
    UiDriver::finishAnimations();
    EXPECT_EQ(host.page->activityView(), nullptr);
    EXPECT_FALSE(host.page->isUpdateActivityRunning());
    EXPECT_EQ(cleaner->EnvironmentAir()->AQIArrayType(), 1) << "the next refresh asks for the span requested";

    // The refresh keeps running (every 60 s from the time-out) and asks for that span.
    clock.advance(60);
    ASSERT_TRUE(stub.waitForRequests(kChartPath, before + 2));
    EXPECT_EQ(lastSpanAsked(), QStringLiteral("type_m_60"));
}
