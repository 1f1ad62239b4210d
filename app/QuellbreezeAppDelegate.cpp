#include "app/QuellbreezeAppDelegate.h"

#include "core/NSStringAdditions.h"
#include "core/VextoraSystem.h"

#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueConversion.h"
#include "platform/services/ShareService.h"
#include "platform/ui/UIScreen.h"

using platform::UserDefaults;

namespace {

// The version of a notice: a text, or a number written as text.
QString versionText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toString();
    default:
        return {};
    }
}

} // namespace

std::optional<QuellbreezeAppDelegate::UpdatePrompt> QuellbreezeAppDelegate::updatePromptFor(const QVariantMap& dic)
{
    if (!platform::boolValue(dic.value(QStringLiteral("update"))))
        return std::nullopt;
    const QString version = versionText(dic.value(QStringLiteral("version")));
    if (isIgnoreUpdateOfVersion(version))
        return std::nullopt;
    UpdatePrompt prompt;
    prompt.version = version;
    prompt.title = platform::Localization::format(TZLocalizedString(QStringLiteral("Update_HaveNewVersion%@")), version);
    prompt.message = platform::stringValue(dic.value(QStringLiteral("update_log")));
    prompt.ignoreButtonTitle = TZLocalizedString(QStringLiteral("Update_Ignore"));
    prompt.updateButtonTitle = TZLocalizedString(QStringLiteral("Update_GotoUpdate"));
    return prompt;
}

void QuellbreezeAppDelegate::updateMethod(const QVariantMap& dic)
{
    const std::optional<UpdatePrompt> prompt = updatePromptFor(dic);
    if (!prompt)
        return;
    // TODO(update prompt): present `prompt` as a QNCompatibleAlert in alert style on the root
    // of a new full-screen window above the alert level: cancel button ignoreButtonTitle ->
    // ignoreUpdateVersion(prompt->version); default button updateButtonTitle (tag 0) -> open
    // appStorePageLink() through the open-URL service. Waits for the UI toolkit's alert.
}

void QuellbreezeAppDelegate::ignoreUpdateVersion(const QString& version)
{
    const QString key = QString::fromLatin1(IgnoreUpdateVersionKey);
    if (version.isNull())
        UserDefaults::standard().removeObjectForKey(key);
    else
        UserDefaults::standard().setObject(version, key);
}

bool QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(const QString& version)
{
    if (version.isNull())
        return false;
    const QVariant stored = UserDefaults::standard().objectForKey(QString::fromLatin1(IgnoreUpdateVersionKey));
    return stored.typeId() == QMetaType::QString && isEqualIgnoreCaseToString(stored.toString(), version);
}

QString QuellbreezeAppDelegate::appStorePageLink()
{
    return platform::ShareService::appStoreLink();
}

std::shared_ptr<MMDrawerController> QuellbreezeAppDelegate::makeRootDrawerController(
    const std::shared_ptr<LeftListViewController>& leftList)
{
    if (!leftList)
        return nullptr;
    const std::weak_ptr<RootInformationView> mainScreen = leftList->infoPage();
    auto drawer = MMDrawerController::initWithCenterViewController(leftList->infoPage(), leftList, nullptr);
    drawer->setMaximumLeftDrawerWidth(platform::UIScreen::bounds().width() * 4 / 5);
    drawer->setOpenDrawerGestureModeMask(RootOpenDrawerGestureModeMask);
    drawer->setCloseDrawerGestureModeMask(RootCloseDrawerGestureModeMask);
    drawer->setGestureCompletionBlock([mainScreen](MMDrawerController*, platform::UIGestureRecognizer*) {
        if (const auto screen = mainScreen.lock())
            screen->ResetBtnViewClickedState();
    });
    return drawer;
}
