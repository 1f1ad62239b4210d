#pragma once
// Helpers of the settings-screen tests: a window with a root screen on the virtual clock from
// which a test presents the screen under test, and identities of test devices.

#include "tests/support/TestSupport.h"
#include "tests/support/UiDriver.h"

#include "DeviceModule/VXDevID.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include <QString>

#include <memory>

namespace settingstest {

inline const QString kPurifierID = QStringLiteral("5a3f0c2e7b9d41e8a6c2f013");
inline const QString kPurifierSN = QStringLiteral("100116050001");
inline const QString kPurifierID2 = QStringLiteral("5a3f0c2e7b9d41e8a6c2f014");
inline const QString kPurifierSN2 = QStringLiteral("100216050002");
inline const QString kUnitID = QStringLiteral("7c1e4b90d2a84f63b5e0a921");
inline const QString kUnitSN = QStringLiteral("120116050001");

inline std::shared_ptr<VXDevID> identity(const QString& id, const QString& sn, const QString& name = QStringLiteral("Living room"))
{
    auto devID = std::make_shared<VXDevID>();
    devID->setDevID(id);
    devID->setDevSN(sn);
    devID->setDevName(name);
    return devID;
}

// A shown window whose root screen presents the screen under test. Real time unless a
// virtual clock is wanted (then time stands still until the test advances it).
struct Window {
    platform::UIWindow window;
    std::shared_ptr<platform::UIViewController> root = std::make_shared<platform::UIViewController>();

    Window()
    {
        window.setRootViewController(root);
        window.makeKeyAndVisible();
    }
    // Presents the screen and lets the presentation finish.
    void present(const std::shared_ptr<platform::UIViewController>& screen)
    {
        root->presentViewController(screen, false);
        qbtest::settle();
        qbtest::UiDriver::finishAnimations();
        qbtest::settle();
    }
};

} // namespace settingstest
