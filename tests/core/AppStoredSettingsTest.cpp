// The small stores kept in the standard user defaults: the XMPP account name, the push
// tokens and the skipped update version, with the update prompt that reads it.
#include "AppParameter.h"
#include "QuellbreezeAppDelegate.h"
#include "XMPPUDIDStore.h"

#include "foundation/UserDefaults.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using platform::UserDefaults;

namespace {

QByteArray defaultsFileBytes()
{
    QFile file(UserDefaults::standard().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XMPPUDIDStore, SavedNameIsWrittenAtOnceAndDeletedOnRequest)
{
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    XMPPUDIDStore::SaveUDIDForXMPP(QString());
    XMPPUDIDStore::SaveUDIDForXMPP(QString(""));
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());

    const QString name = QStringLiteral("client_iosvqb_6F9619FF-8B86-D011-B42D-00C04FC964FF");
    XMPPUDIDStore::SaveUDIDForXMPP(name);
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), name);
    EXPECT_TRUE(defaultsFileBytes().contains(name.toUtf8())) << "saved to disk before the call returns";

    XMPPUDIDStore::SaveUDIDForXMPP(QString());
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), name) << "no name leaves the stored one";

    auto parameters = std::make_shared<AppParameter>();
    EXPECT_EQ(parameters->registedXMPPUDIDString(), name);
    parameters->setRegistedXMPPUDIDString(QStringLiteral("client_iosvqb_OTHER"));
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), QStringLiteral("client_iosvqb_OTHER"));

    XMPPUDIDStore::DeleteLocalXMPPUDID();
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    EXPECT_TRUE(parameters->registedXMPPUDIDString().isNull());
}

TEST(AppParameter, PushTokensAreStoredAndANullTokenLeavesThem)
{
    auto parameters = std::make_shared<AppParameter>();
    EXPECT_TRUE(parameters->applePushToken().isNull());
    EXPECT_TRUE(parameters->aliyunPushToken().isNull());

    parameters->setApplePushToken(QStringLiteral("<8a1f 22c0>"));
    parameters->setAliyunPushToken(QStringLiteral("a1b2c3d4e5f6"));
    EXPECT_TRUE(defaultsFileBytes().contains("a1b2c3d4e5f6"));
    parameters->setApplePushToken(QString());
    parameters->setAliyunPushToken(QString());
    EXPECT_EQ(parameters->applePushToken(), QStringLiteral("<8a1f 22c0>"));
    EXPECT_EQ(parameters->aliyunPushToken(), QStringLiteral("a1b2c3d4e5f6"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("AliyunPushToken")), QStringLiteral("a1b2c3d4e5f6"));
}

TEST(QuellbreezeAppDelegate, SkippedVersionMatchesInAnyLetterCaseOnly)
{
    EXPECT_FALSE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("2.1.0-beta")));
    QuellbreezeAppDelegate::ignoreUpdateVersion(QStringLiteral("2.1.0-beta"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("IgnoreUpdateVersion")), QStringLiteral("2.1.0-beta"));

    const struct {
        QString asked;
        bool skipped;
    } cases[] = {
        {QStringLiteral("2.1.0-beta"), true},
        {QStringLiteral("2.1.0-BETA"), true},
        {QStringLiteral("2.1.0"), false},
        {QStringLiteral("2.1.0-beta "), false},
        {QString(""), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(c.asked), c.skipped) << c.asked.toStdString();

    UserDefaults::standard().setInteger(210, QStringLiteral("IgnoreUpdateVersion"));
    EXPECT_FALSE(QuellbreezeAppDelegate::isIgnoreUpdateOfVersion(QStringLiteral("210"))) << "a stored value that is not a text";
}

TEST(QuellbreezeAppDelegate, UpdatePromptOffersANewVersionUnlessItWasSkipped)
{
    QuellbreezeAppDelegate::ignoreUpdateVersion(QString());
    const QVariantMap notice{{QStringLiteral("update"), true},
                             {QStringLiteral("version"), QStringLiteral("2.2")},
                             {QStringLiteral("update_log"), QStringLiteral("Faster pages")}};
    const auto prompt = QuellbreezeAppDelegate::updatePromptFor(notice);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->version, QStringLiteral("2.2"));
    EXPECT_EQ(prompt->title, QStringLiteral("New version 2.2 available"));
    EXPECT_EQ(prompt->message, QStringLiteral("Faster pages"));
    EXPECT_EQ(prompt->ignoreButtonTitle, QStringLiteral("Ignore"));
    EXPECT_EQ(prompt->updateButtonTitle, QStringLiteral("Update"));

    QVariantMap textFlag = notice;
    textFlag[QStringLiteral("update")] = QStringLiteral("YES");
    EXPECT_TRUE(QuellbreezeAppDelegate::updatePromptFor(textFlag).has_value());
    QVariantMap noUpdate = notice;
    noUpdate[QStringLiteral("update")] = false;
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor(noUpdate).has_value());
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor({}).has_value());

    QuellbreezeAppDelegate::ignoreUpdateVersion(QStringLiteral("2.2"));
    EXPECT_FALSE(QuellbreezeAppDelegate::updatePromptFor(notice).has_value());
    QVariantMap newer = notice;
    newer[QStringLiteral("version")] = QStringLiteral("2.3");
    EXPECT_TRUE(QuellbreezeAppDelegate::updatePromptFor(newer).has_value());
}

} // namespace
