/*
 * Maps the main screen's pages onto the user's four followed lists kept by AppUser, maps them
 * back, and resolves a page to its live model. Every count and list is fetched again from the
 * shared AppUser on each call, and nothing is cached here. The conversions, totals and infoAtIndex
 * therefore agree only while those lists do not change between the calls that use them.
 */
#include "screens/AppViewsPlacingOrderMgr.h"

#include "registry/AppCoreData.h"
#include "registry/AppUser.h"

namespace {
// Number of blocks that the conversions walk, one for each enum value 0..3 of the header.
constexpr int64_t kBlockCount = 4;
} // namespace

std::shared_ptr<AppViewsPlacingOrderMgr> AppViewsPlacingOrderMgr::sharedAppViewsPlacingOrderMgr()
{
    // Function-local static: it is made on the first call, with thread-safe initialisation by the
    // language, and every later call returns the same pointer.
    static const auto instance = std::make_shared<AppViewsPlacingOrderMgr>();
    return instance;
}

int64_t AppViewsPlacingOrderMgr::CityNumber() const
{
    return AppUser::sharedAppUser()->attentionCityids().size();
}

int64_t AppViewsPlacingOrderMgr::VentilationNumber() const
{
    return AppUser::sharedAppUser()->attentionVentilations().size();
}

int64_t AppViewsPlacingOrderMgr::CleanerNumber() const
{
    return AppUser::sharedAppUser()->attentionCleaners().size();
}

int64_t AppViewsPlacingOrderMgr::DetectorNumber() const
{
    return AppUser::sharedAppUser()->attentionDetector().size();
}

int64_t AppViewsPlacingOrderMgr::TotalInfoDatasNumber() const
{
    // Four separate reads of AppUser's lists. Example: 2 cities, 0 ventilation units, 3 purifiers
    // and 1 detector give 6 pages.
    return CityNumber() + VentilationNumber() + CleanerNumber() + DetectorNumber();
}

// Ventilation units and purifiers come back as the same VXDevID list alternative, so only the
// block number tells a caller which of the two lists it holds.
PlaceOrderIDArray AppViewsPlacingOrderMgr::InfoDatasIDArrayAtPlaceOrder(int64_t block) const
{
    const auto user = AppUser::sharedAppUser();
    switch (block) {
    case PlaceOrderBlockCity:
        return user->attentionCityids();
    case PlaceOrderBlockVentilation:
        return user->attentionVentilations();
    case PlaceOrderBlockPurifier:
        return user->attentionCleaners();
    case PlaceOrderBlockDetector:
        return user->attentionDetector();
    default:
        return std::monostate{};
    }
}

int64_t AppViewsPlacingOrderMgr::InfoDatasNumberAtPlaceOrder(int64_t block) const
{
    switch (block) {
    case PlaceOrderBlockCity:
        return CityNumber();
    case PlaceOrderBlockVentilation:
        return VentilationNumber();
    case PlaceOrderBlockPurifier:
        return CleanerNumber();
    case PlaceOrderBlockDetector:
        return DetectorNumber();
    default:
        return 0;
    }
}

// Example with counts 2, 0, 3, 1: index 3 passes block 0 (pages 0..1), skips the empty block 1,
// and falls in block 2, which starts at 2, giving (2, 1). Index 6 reaches the total of 6 and gives
// (-1, 0).
PlaceOrderBlockIndex AppViewsPlacingOrderMgr::blockIndexTransFromTotalIndex(int64_t index) const
{
    if (index < 0 || index >= TotalInfoDatasNumber())
        return {};
    int64_t start = 0;
    for (int64_t block = 0; block < kBlockCount; ++block) {
        const int64_t count = InfoDatasNumberAtPlaceOrder(block);
        // An empty block holds no page; start moves on by its count of 0.
        if (count > 0 && index >= start && index < start + count)
            return {block, index - start};
        start += count;
    }
    return {};
}

// Inverse of blockIndexTransFromTotalIndex. With counts 2, 0, 3, 1, the place (2, 1) gives 1 + 2 +
// 0 = 3.
int64_t AppViewsPlacingOrderMgr::indexOfTotalblockTransFromBlockIndex(const PlaceOrderBlockIndex& blockIndex) const
{
    if (blockIndex.block < 0 || blockIndex.block >= kBlockCount || blockIndex.index < 0)
        return -1;
    int64_t index = blockIndex.index;
    for (int64_t block = 0; block < blockIndex.block; ++block)
        index += InfoDatasNumberAtPlaceOrder(block);
    return index;
}

PageModel AppViewsPlacingOrderMgr::infoAtIndex(int64_t index) const
{
    const PlaceOrderBlockIndex place = blockIndexTransFromTotalIndex(index);
    // A negative block means the index lay outside the pages.
    if (place.block < 0)
        return std::monostate{};
    const auto user = AppUser::sharedAppUser();
    switch (place.block) {
    case PlaceOrderBlockCity: {
        const auto& list = user->attentionCityids();
        // The list is read again here, so the index is checked against this read as well.
        if (place.index >= list.size())
            return std::monostate{};
        // The registry maps the followed city ID to its city model; an ID it cannot map gives no
        // page model.
        if (auto city = AppCoreData::sharedAppCoreData()->getVXDCityByCityID(list.at(place.index)))
            return city;
        return std::monostate{};
    }
    case PlaceOrderBlockVentilation: {
        const auto& list = user->attentionVentilations();
        if (place.index >= list.size())
            return std::monostate{};
        const auto core = AppCoreData::sharedAppCoreData();
        auto unit = core->getVXAirVentilationByDeviceID(list.at(place.index));
        if (!unit)
            return std::monostate{};
        // Only a unit with no realtime report yet and with a device ID is asked for one. The unit
        // is returned at once, before any answer arrives.
        if (!unit->hadGetRealtimeInfo() && unit->DeviceID())
            core->xmppController()->sendQueryRealtimeInfoforVentilationID(unit->DeviceID()->devID());
        return unit;
    }
    case PlaceOrderBlockPurifier: {
        const auto& list = user->attentionCleaners();
        if (place.index >= list.size())
            return std::monostate{};
        const auto core = AppCoreData::sharedAppCoreData();
        auto purifier = core->getVXSuperCleanerByDeviceID(list.at(place.index));
        if (!purifier)
            return std::monostate{};
        if (!purifier->hadGetRealtimeInfo() && purifier->DeviceID())
            core->xmppController()->sendQueryRealtimeInfoforDeviceID(purifier->DeviceID()->devID());
        return purifier;
    }
    case PlaceOrderBlockDetector: {
        const auto& list = user->attentionDetector();
        // Detector entries are the models themselves: there is no registry lookup and no realtime
        // request, and a null entry gives none.
        if (place.index >= list.size() || !list.at(place.index))
            return std::monostate{};
        return list.at(place.index);
    }
    default:
        return std::monostate{};
    }
}
