#pragma once
// The page jumps of the drawer list: bring the main screen to the page of a followed device
// or city (and make it the default selection). The notice list jumps through them after it
// has closed. The drawer list implements this interface; the application start-up, which
// keeps the drawer list for the life of the process, registers it with setDrawerList.
//
// Main thread.

#include "DeviceModule/VXDevID.h"
#include "weather/CityWoeID.h"

#include <memory>

class LeftListPageJumps {
public:
    virtual ~LeftListPageJumps() = default;
    virtual void ScrollerInfoViewToDeviceID(const std::shared_ptr<VXDevID>& device) = 0;
    virtual void ScrollerInfoViewToCityID(const CityWoeIDPtr& city) = 0;

    // The drawer list of the process (held weakly); null while none is registered.
    static std::shared_ptr<LeftListPageJumps> drawerList();
    static void setDrawerList(const std::weak_ptr<LeftListPageJumps>& list);
};
