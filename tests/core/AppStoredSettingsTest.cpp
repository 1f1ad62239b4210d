// The small stores kept in the standard user defaults: the XMPP account name and the push
// tokens.
#include "core/AppParameter.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/UserDefaults.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using platform::UserDefaults;

namespace {

// Reads the raw bytes of the standard defaults file, or empty if it cannot be opened. It shows
// that a value has reached disk, not only memory.
QByteArray defaultsFileBytes()
{
    QFile file(UserDefaults::standard().filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(XMPPUDIDStore, SavedNameIsWrittenAtOnceAndDeletedOnRequest)
{
    // Nothing is stored at first. Saving a null or an empty name stores nothing.
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    XMPPUDIDStore::SaveUDIDForXMPP(QString());
    XMPPUDIDStore::SaveUDIDForXMPP(QString(""));
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());

    const QString name = QStringLiteral("client_iosvqb_6F9619FF-8B86-D011-B42D-00C04FC964FF");
    XMPPUDIDStore::SaveUDIDForXMPP(name);
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), name);
    // The name must already be in the file when the save call returns.
    EXPECT_TRUE(defaultsFileBytes().contains(name.toUtf8())) << "saved to disk before the call returns";

    XMPPUDIDStore::SaveUDIDForXMPP(QString());
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), name) << "no name leaves the stored one";

    // AppParameter reads and writes the same stored name as XMPPUDIDStore.
    auto parameters = std::make_shared<AppParameter>();
    EXPECT_EQ(parameters->registedXMPPUDIDString(), name);
    parameters->setRegistedXMPPUDIDString(QStringLiteral("client_iosvqb_OTHER"));
    EXPECT_EQ(XMPPUDIDStore::GetLocalXMPPUDID(), QStringLiteral("client_iosvqb_OTHER"));

    XMPPUDIDStore::DeleteLocalXMPPUDID();
    EXPECT_TRUE(XMPPUDIDStore::GetLocalXMPPUDID().isNull());
    // Deleting clears the value for both readers.
    EXPECT_TRUE(parameters->registedXMPPUDIDString().isNull());
}

TEST(AppParameter, PushTokensAreStoredAndANullTokenLeavesThem)
{
    auto parameters = std::make_shared<AppParameter>();
    EXPECT_TRUE(parameters->applePushToken().isNull());
    EXPECT_TRUE(parameters->aliyunPushToken().isNull());

    // Setting a null token afterwards leaves the saved token in place. The second token is also
    // checked in the file and under its defaults key.
    parameters->setApplePushToken(QStringLiteral("<8a1f 22c0>"));
    parameters->setAliyunPushToken(QStringLiteral("a1b2c3d4e5f6"));
    EXPECT_TRUE(defaultsFileBytes().contains("a1b2c3d4e5f6"));
    parameters->setApplePushToken(QString());
    parameters->setAliyunPushToken(QString());
    EXPECT_EQ(parameters->applePushToken(), QStringLiteral("<8a1f 22c0>"));
    EXPECT_EQ(parameters->aliyunPushToken(), QStringLiteral("a1b2c3d4e5f6"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("AliyunPushToken")), QStringLiteral("a1b2c3d4e5f6"));
}

} // namespace
