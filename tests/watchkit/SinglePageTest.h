#pragma once
// A fixture for the toolkit's tests: a shown page host with one empty page ("P") on the
// virtual clock; the tests add objects to the page's content group.

#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKPageHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace qbtest {

class SinglePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<platform::WKPageHost>();
        host->registerController("P", [] { return std::make_shared<platform::WKInterfaceController>(); });
        host->reloadRootControllersWithNames({"P"}, {});
        host->show();
        content = host->currentPage()->contentGroup();
    }
    void TearDown() override
    {
        host.reset();
        qbtest::settle();
    }

    // Adds the object to the page and lays the page out.
    template <class T>
    T* add(T* object)
    {
        content->addObject(object);
        host->layoutIfNeeded();
        return object;
    }

    platform::VirtualClock clock;
    std::unique_ptr<platform::WKPageHost> host;
    platform::WKInterfaceGroup* content = nullptr;
};

} // namespace qbtest
