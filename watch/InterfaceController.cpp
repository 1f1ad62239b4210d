/*
 * Start page of the watch app: a logo with a fixed name label below it. Awaking sets the localized
 * title and fetches the shared hub. Each activation marks the start page as the current view type,
 * then schedules a one-shot run-loop timer that calls delayActive after DelayActiveSeconds.
 * delayActive asks the shared AppViewController to manage and reload the view.
 */
#include "watch/InterfaceController.h"

#include "watch/AppViewController.h"
#include "watch/WatchPageStyle.h"
#include "watch/extenCoreData.h"
#include "watch/extenGlobalDefine.h"

#include "platform/foundation/RunLoop.h"
#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceImage.h"

namespace watch {

using namespace platform;

// Lays out a 64x64 logo and the name label, both centred, with a 24-point top inset.
InterfaceController::InterfaceController()
{
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{24, 4, 4, 4});
    content->setSpacing(10);
    auto* logo = content->addObject(new WKInterfaceImage());
    logo->setImageNamed(QString::fromLatin1(LogoImageName));
    logo->setWidth(64);
    logo->setHeight(64);
    logo->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    // The page's own fixed text; the code never changes it.
    m_MainViewMessageLabel = content->addObject(new WKInterfaceLabel(QStringLiteral("Quellbreeze")));
    m_MainViewMessageLabel->setFont(WatchPageStyle::nameFont());
    m_MainViewMessageLabel->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
}

void InterfaceController::awakeWithContext(const QVariant& context)
{
    WKInterfaceController::awakeWithContext(context);
    setTitle(extenGlobalDefine::TZLocalizedString(QStringLiteral("AppDisplayName")));
    // The result is unused; this call only gets the shared hub before any page reads it.
    extenCoreData::sharedextenCoreData();
}

void InterfaceController::willActivate()
{
    WKInterfaceController::willActivate();
    // The view type is set at once, before the delayed reload runs.
    AppViewController::sharedAppViewController()->setCurrentViewType(AppViewController::StartPageType);
    // The run loop keeps the page until the delayed call has run, as a delayed message would.
    auto self = std::static_pointer_cast<InterfaceController>(shared_from_this());
    RunLoopTimer::schedule(DelayActiveSeconds, false, [self] { self->delayActive(); });
}

// Nothing here cancels the pending delayed call, so it still runs after deactivation.
void InterfaceController::didDeactivate()
{
    WKInterfaceController::didDeactivate();
}

// Each activation schedules its own call, so two quick activations lead to two reloads.
void InterfaceController::delayActive()
{
    AppViewController::sharedAppViewController()->manageAndReloadView();
}

} // namespace watch
