// The order of the main screen's pages: flat page indices to (block, index) and back over the
// user's lists, the models behind the pages, and lists that are empty or change.
#include "tests/screens/MainScreenTestSupport.h"
#include "tests/support/ChildTest.h"

#include "screens/AppViewsPlacingOrderMgr.h"

#include <gtest/gtest.h>

using namespace mainscreentest;

namespace {

// Checks how the shared placing-order manager lays the user's followed cities, ventilation units,
// purifiers and detectors out as one flat run of pages, in blocks 0 to 3 in that order. Each test
// returns at once when ranInFreshProcess() is true. Otherwise it builds an Offline fixture,
// follows items through the support helpers and queries the manager. The queries cover per-block
// counts, conversions between flat indices and PlaceOrderBlockIndex values, and the page models
// and ID arrays behind each page. The last test keeps one manager pointer while the lists change,
// so every answer must be worked out from the lists as they are at the time of the call.
std::shared_ptr<AppViewsPlacingOrderMgr> order()
{
    return AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr();
}

// Holds the virtual clock and the offline transport for the whole test. The clock is declared
// first, so it is built before useOfflineServices() runs.
struct Offline {
    platform::VirtualClock clock;
    std::shared_ptr<qbtest::FakeUrlTransport> transport = useOfflineServices();
};

} // namespace

TEST(PageOrdering, TwoCitiesAndThreePurifiersAreFivePagesInBlockOrder)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    followCity(1, QStringLiteral("北京"));
    followCity(2, QStringLiteral("上海"));
    followPurifier(kPurifier, kPurifierSN, QStringLiteral("客厅"));
    followPurifier(kPurifierB, kPurifierSNB, QStringLiteral("卧室"));
    followPurifier(QStringLiteral("5a3f0c2e7b9d41e8a6c2f015"), QStringLiteral("100116050003"), QStringLiteral("书房"));
    const auto o = order();
    EXPECT_EQ(o->CityNumber(), 2);
    EXPECT_EQ(o->VentilationNumber(), 0);
    EXPECT_EQ(o->CleanerNumber(), 3);
    EXPECT_EQ(o->DetectorNumber(), 0);
    EXPECT_EQ(o->TotalInfoDatasNumber(), 5);

    // Two cities fill flat 0 and 1. The ventilation block is empty, so flat 2 to 4 fall straight
    // into block 2. Both flat 5 (one past the last page) and flat -1 give {-1, 0}.
    const struct {
        int64_t flat;
        PlaceOrderBlockIndex place;
    } toBlock[] = {
        {0, {0, 0}}, {1, {0, 1}}, {2, {2, 0}}, {3, {2, 1}}, {4, {2, 2}}, {5, {-1, 0}}, {-1, {-1, 0}},
    };
    for (const auto& c : toBlock) {
        SCOPED_TRACE(c.flat);
        EXPECT_EQ(o->blockIndexTransFromTotalIndex(c.flat), c.place);
    }

    // The reverse sums the counts of the earlier blocks and adds the index. For example {2, 1} is
    // 2 cities + 0 units + 1 = 3. A block outside 0..3 or a negative index gives -1, while {3, 0}
    // gives 5 even though the detector block is empty.
    const struct {
        PlaceOrderBlockIndex place;
        int64_t flat;
    } toFlat[] = {
        {{2, 1}, 3},
        {{1, 0}, 2}, // the empty ventilation block's first entry is the first purifier's page
        {{4, 0}, -1},
        {{-1, 0}, -1},
        {{0, 7}, 7}, // not compared with the block's count: beyond the last page
        {{0, -1}, -1},
        {{3, 0}, 5},
    };
    for (const auto& c : toFlat) {
        SCOPED_TRACE(QStringLiteral("(%1, %2)").arg(c.place.block).arg(c.place.index).toStdString());
        EXPECT_EQ(o->indexOfTotalblockTransFromBlockIndex(c.place), c.flat);
    }

    // Block 4 does not exist, so its count is 0 and its ID array is the monostate alternative.
    // Block 2 holds the three purifier IDs as a list.
    EXPECT_EQ(o->InfoDatasNumberAtPlaceOrder(4), 0);
    EXPECT_EQ(o->InfoDatasNumberAtPlaceOrder(-1), 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(o->InfoDatasIDArrayAtPlaceOrder(4)));
    ASSERT_TRUE(std::holds_alternative<QList<std::shared_ptr<VXDevID>>>(o->InfoDatasIDArrayAtPlaceOrder(2)));
    EXPECT_EQ(std::get<QList<std::shared_ptr<VXDevID>>>(o->InfoDatasIDArrayAtPlaceOrder(2)).size(), 3);
}

TEST(PageOrdering, PagesHandOutTheRegistrysLiveModelsInEveryBlock)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    followCity(1, QStringLiteral("北京"));
    followUnit();
    followPurifier();
    // The detector is saved on the user directly, so each of the four blocks holds exactly one
    // page and the total is 4.
    AppUser::sharedAppUser()->SaveDetectorInfo(
        [] {
            auto info = std::make_shared<SaveDetectorInfo>();
            info->setDetectorSN(QStringLiteral("D0:39:72:A4:11:0C"));
            info->setName(QStringLiteral("随身检测器"));
            return info;
        }(),
        QStringLiteral("D0:39:72:A4:11:0C"));
    const auto o = order();
    ASSERT_EQ(o->TotalInfoDatasNumber(), 4);
    const auto core = AppCoreData::sharedAppCoreData();

    // Each page model is compared with the entry the core data registry holds for that item, not
    // only by kind.
    const PageModel city = o->infoAtIndex(0);
    ASSERT_TRUE(pagemodel::city(city));
    EXPECT_EQ(pagemodel::city(city), core->allCities().value(1));
    const PageModel unit = o->infoAtIndex(1);
    ASSERT_TRUE(pagemodel::ventilation(unit));
    EXPECT_EQ(pagemodel::ventilation(unit), core->allVentilations().value(kUnit));
    const PageModel purifier = o->infoAtIndex(2);
    ASSERT_TRUE(pagemodel::cleaner(purifier));
    EXPECT_EQ(pagemodel::cleaner(purifier)->Name(), QStringLiteral("客厅净化器"));
    const PageModel detector = o->infoAtIndex(3);
    ASSERT_TRUE(pagemodel::detector(detector));
    // The detector page is the user's own record.
    EXPECT_EQ(pagemodel::detector(detector), AppUser::sharedAppUser()->attentionDetector().first());
    // One past the last page and -1 both give the none model.
    EXPECT_TRUE(pagemodel::isNone(o->infoAtIndex(4)));
    EXPECT_TRUE(pagemodel::isNone(o->infoAtIndex(-1)));
}

TEST(PageOrdering, NothingFollowedMeansNoPages)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    // With nothing followed, every flat index maps to the default PlaceOrderBlockIndex and the
    // none model. {0, 0} still maps to flat 0, since the block's count is not checked (the same
    // holds for {0, 7} above).
    const auto o = order();
    EXPECT_EQ(o->TotalInfoDatasNumber(), 0);
    for (int64_t flat : {0, 1, -1}) {
        SCOPED_TRACE(flat);
        EXPECT_EQ(o->blockIndexTransFromTotalIndex(flat), PlaceOrderBlockIndex());
        EXPECT_TRUE(pagemodel::isNone(o->infoAtIndex(flat)));
    }
    EXPECT_EQ(o->indexOfTotalblockTransFromBlockIndex({0, 0}), 0);
}

TEST(PageOrdering, TheAnswersFollowTheListsAsTheyChange)
{
    if (qbtest::ranInFreshProcess())
        return;
    Offline offline;
    followPurifier();
    // The pointer is fetched once and reused, so the follows and removals below must show through
    // this same manager.
    const auto o = order();
    EXPECT_EQ(o->blockIndexTransFromTotalIndex(0), (PlaceOrderBlockIndex{2, 0}));
    // A city followed later comes first; the purifier moves one page on.
    followCity(9, QStringLiteral("广州"));
    EXPECT_EQ(o->blockIndexTransFromTotalIndex(0), (PlaceOrderBlockIndex{0, 0}));
    EXPECT_EQ(o->blockIndexTransFromTotalIndex(1), (PlaceOrderBlockIndex{2, 0}));
    EXPECT_EQ(o->indexOfTotalblockTransFromBlockIndex({2, 0}), 1);
    // Removing the only city leaves one page, and the purifier is back at flat 0.
    AppUser::sharedAppUser()->removeAttentionCityID(AppUser::sharedAppUser()->attentionCityids().first());
    EXPECT_EQ(o->TotalInfoDatasNumber(), 1);
    EXPECT_EQ(o->blockIndexTransFromTotalIndex(0), (PlaceOrderBlockIndex{2, 0}));
}
