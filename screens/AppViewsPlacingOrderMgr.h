#pragma once
// The order of the main screen's pages and the two ways of naming a page: its flat index in
// the pager (0 .. total - 1) and its place in a block of the drawer list and of the
// registry's default selection, (block, index in the block). Blocks, in page order: 0 the
// followed cities, 1 the ventilation units, 2 the purifiers, 3 the known dust detectors;
// inside a block the user's list order holds. Every answer is read from AppUser's lists at
// the time of the call, so it follows their changes at once.
//
// infoAtIndex hands out the live model of a page, and asks a device that has not reported
// its state yet for a realtime report on the way.
//
// One shared instance, holding nothing. Main thread.

#include "DeviceModule/VXAirVentilationer.h"
#include "DeviceModule/VXDevID.h"
#include "DeviceModule/VXDustDetector.h"
#include "DeviceModule/VXSuperCleaner.h"
#include "weather/CityInfo.h"
#include "weather/CityWoeID.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <variant>

// The blocks of pages.
using PlaceOrderBlock = int64_t;
enum : int64_t {
    PlaceOrderBlockCity = 0,
    PlaceOrderBlockVentilation = 1,
    PlaceOrderBlockPurifier = 2,
    PlaceOrderBlockDetector = 3,
};

// A page by block and index in its block; (-1, 0) is no page.
struct PlaceOrderBlockIndex {
    int64_t block = -1;
    int64_t index = 0;
    bool operator==(const PlaceOrderBlockIndex&) const = default;
};

// The live model behind a page: none, a city, a ventilation unit, a purifier or a detector.
using PageModel = std::variant<std::monostate, CityInfoPtr, VXAirVentilationerPtr, VXSuperCleanerPtr, VXDustDetectorPtr>;

// The user's list behind a block: none, the cities, the ventilation units or the purifiers,
// or the detectors.
using PlaceOrderIDArray = std::variant<std::monostate, QList<CityWoeIDPtr>, QList<std::shared_ptr<VXDevID>>, QList<VXDustDetectorPtr>>;

class AppViewsPlacingOrderMgr {
public:
    static std::shared_ptr<AppViewsPlacingOrderMgr> sharedAppViewsPlacingOrderMgr();

    // Entries of blocks 0, 1, 2 and 3.
    int64_t CityNumber() const;
    int64_t VentilationNumber() const;
    int64_t CleanerNumber() const;
    int64_t DetectorNumber() const;
    // The four counts added up, read afresh.
    int64_t TotalInfoDatasNumber() const;

    // The block's list; none for a block outside 0..3.
    PlaceOrderIDArray InfoDatasIDArrayAtPlaceOrder(int64_t block) const;
    // The block's count; 0 for a block outside 0..3.
    int64_t InfoDatasNumberAtPlaceOrder(int64_t block) const;

    // (-1, 0) for an index outside the pages.
    PlaceOrderBlockIndex blockIndexTransFromTotalIndex(int64_t index) const;
    // The index plus the counts of the blocks before; -1 for a block outside 0..3 or a
    // negative index. The index is not compared with its block's count: callers compare the
    // result with TotalInfoDatasNumber.
    int64_t indexOfTotalblockTransFromBlockIndex(const PlaceOrderBlockIndex& blockIndex) const;

    // The live model of the page (made by the registry on first use), or none. A purifier or
    // ventilation unit that has not applied a realtime report yet is asked for one.
    PageModel infoAtIndex(int64_t index) const;
};

// Helpers for page models.
namespace pagemodel {
inline bool isNone(const PageModel& model) { return std::holds_alternative<std::monostate>(model); }
inline CityInfoPtr city(const PageModel& m) { return std::holds_alternative<CityInfoPtr>(m) ? std::get<CityInfoPtr>(m) : nullptr; }
inline VXAirVentilationerPtr ventilation(const PageModel& m)
{
    return std::holds_alternative<VXAirVentilationerPtr>(m) ? std::get<VXAirVentilationerPtr>(m) : nullptr;
}
inline VXSuperCleanerPtr cleaner(const PageModel& m)
{
    return std::holds_alternative<VXSuperCleanerPtr>(m) ? std::get<VXSuperCleanerPtr>(m) : nullptr;
}
inline VXDustDetectorPtr detector(const PageModel& m)
{
    return std::holds_alternative<VXDustDetectorPtr>(m) ? std::get<VXDustDetectorPtr>(m) : nullptr;
}
} // namespace pagemodel
