// The phone application. Its start-up sequence comes with the application delegate; until
// then the window shows a base screen.
#include "core/VXDBaseNavigationController.h"
#include "core/VXDBaseViewController.h"
#include "setup/DevkitAddDeviceChain.h"

#include "platform/foundation/DispatchQueue.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIWindow.h"

#include <QApplication>

using namespace platform;

int main(int argc, char** argv)
{
    // The store page's web view shares its OpenGL contexts with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quellbreeze"));

    UIWindow window;
    auto screen = std::make_shared<VXDBaseViewController>();
    UIView* view = screen->view();
    const double barHeight = UINavigationBar::statusBarHeight() + UINavigationBar::kBarHeight;
    auto* bar = new UIView(QRectF(0, 0, view->frameWidth(), barHeight));
    bar->setBackgroundColor(UIColor::colorWithHex(0x058ff9));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto* title = new UILabel(QRectF(0, UINavigationBar::statusBarHeight(), view->frameWidth(), UINavigationBar::kBarHeight));
    title->setText(QStringLiteral("Quellbreeze"));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Center);
    bar->addSubview(title);
    view->addSubview(bar);
    screen->setPageTitleLabel(title);

    auto navigation = std::make_shared<VXDBaseNavigationController>(screen);
    navigation->setNavigationBarHidden(true);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();

    // Devkit aid until the drawer runs the add chain: QUELLBREEZE_DEVKIT_ADD_DEVICE=purifier,
    // ventilation or all opens the nearby-device list over the base screen (see the README).
    std::shared_ptr<DevkitAddDeviceChain> addChain;
    const QString addKind = qEnvironmentVariable("QUELLBREEZE_DEVKIT_ADD_DEVICE");
    if (!addKind.isEmpty()) {
        addChain = DevkitAddDeviceChain::create(navigation);
        const int64_t kind = addKind == QLatin1String("purifier")      ? VXDeviceBleListViewController::kKindPurifier
                             : addKind == QLatin1String("ventilation") ? VXDeviceBleListViewController::kKindVentilation
                                                                       : VXDeviceBleListViewController::kKindAll;
        DispatchQueue::main()->async([addChain, kind] { addChain->PushBleDeviceListViewFront(kind); });
    }
    return app.exec();
}
