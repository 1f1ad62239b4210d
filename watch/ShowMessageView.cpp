/*
 * Builds the message page's fixed layout in the constructor and fills its title and text from
 * localized strings on every awake. On each activation it lets the page manager rebuild the pages,
 * and draws nothing itself when the manager declines.
 */
#include "watch/ShowMessageView.h"

#include "watch/AppViewController.h"
#include "watch/WatchPageStyle.h"
#include "watch/extenGlobalDefine.h"

#include "platform/watchkit/WKInterfaceGroup.h"
#include "platform/watchkit/WKInterfaceImage.h"

namespace watch {

using namespace platform;

ShowMessageView::ShowMessageView()
{
    WKInterfaceGroup* content = contentGroup();
    content->setContentInset(WKEdgeInsets{12, 6, 6, 6});
    content->setSpacing(10);
    auto* logo = content->addObject(new WKInterfaceImage());
    logo->setImageNamed(QString::fromLatin1(LogoImageName));
    logo->setWidth(52);
    logo->setHeight(52);
    logo->setHorizontalAlignment(WKInterfaceObjectHorizontalAlignment::Center);
    m_MessageLabel = content->addObject(WatchPageStyle::value());
    // Zero lines lets the message wrap over as many lines as it needs across the page's full
    // width.
    m_MessageLabel->setNumberOfLines(0);
    m_MessageLabel->setRelativeWidth(1.0);
    m_MessageLabel->setTextAlignment(Qt::AlignHCenter);
}

void ShowMessageView::awakeWithContext(const QVariant& context)
{
    WKInterfaceController::awakeWithContext(context);
    LocalizedText();
}

void ShowMessageView::LocalizedText()
{
    setTitle(extenGlobalDefine::TZLocalizedString(QStringLiteral("AppDisplayName")));
    m_MessageLabel->setText(extenGlobalDefine::TZLocalizedString(QStringLiteral("ShowMsgView_Msg")));
}

void ShowMessageView::willActivate()
{
    WKInterfaceController::willActivate();
    // updateView is empty, so a false return leaves the page exactly as it was.
    if (!AppViewController::sharedAppViewController()->manageAndReloadView())
        updateView();
}

void ShowMessageView::didDeactivate()
{
    WKInterfaceController::didDeactivate();
}

void ShowMessageView::updateView() {}

} // namespace watch
