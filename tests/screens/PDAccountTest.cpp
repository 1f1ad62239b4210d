// The local account model: its validators and result codes, the process-wide login flag, the
// list operations refused while logged in, and that no password is kept.
#include "screens/PDAccount.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

// One input with its expected result code. The char16_t literal lets the non-ASCII cases go in
// through fromUtf16.
struct Case {
    const char16_t* text;
    int32_t expected;
};

// Records each delegate callback as a short text in call order; the found callback adds the code
// it received.
struct RecordingDelegate : PDAccountDelegate {
    QStringList calls;
    void PDAccountLogoIn(PDAccount*) override { calls << QStringLiteral("in"); }
    void PDAccountLogoOut(PDAccount*) override { calls << QStringLiteral("out"); }
    void PDAccountResetPassword(PDAccount*) override { calls << QStringLiteral("reset"); }
    void PDAccountFoundPasswordResultWithErrorCode(PDAccount*, int32_t code) override
    {
        calls << QStringLiteral("found %1").arg(code);
    }
};

// The process-wide account as a fresh process has it: logged out, every list empty (what an
// earlier test added stays with the account otherwise).
PDAccount* freshAccount()
{
    // Logs out first, because list removals are refused with 14 while logged in. When the account
    // is already logged out, logoOut answers 14 and that result is ignored here.
    PDAccount* account = PDAccount::getPDAccountObj();
    account->logoOut();
    const auto removeEach = [](const auto& entries, const auto& remove) {
        // Iterates a copy, since each removal changes the account's own list.
        for (const auto& entry : QList(entries))
            remove(entry);
    };
    removeEach(account->Phones(), [&](const auto& e) { account->removePhoneNumber(e); });
    removeEach(account->Emails(), [&](const auto& e) { account->removeEmail(e); });
    removeEach(account->ThirdPartyAccounts(), [&](const auto& e) { account->removeThirdPartyAccount(e); });
    removeEach(account->UserClients(), [&](const auto& e) { account->removeUserClient(e); });
    removeEach(account->AccountTags(), [&](const auto& e) { account->removeUserTag(e); });
    removeEach(account->UserDevices(), [&](const auto& e) { account->removeUserDevice(e); });
    return account;
}

} // namespace

TEST(PDAccountTest, ValidatorsAnswerWithTheirCodes)
{
    // Empty gives 1 and a leading digit gives 2. Underscore, space, an accented letter or an emoji
    // give 3, while ASCII letters, digits and CJK characters pass.
    const Case userNames[] = {
        {u"", 1},      {u"1abc", 2},    {u"abc1", 0},  {u"ab_c", 3},   {u"青禾用户", 0},
        {u"青禾2", 0}, {u"a b", 3},     {u"é", 3},     {u"😀", 3},     {u"Zz9", 0},
    };
    for (const Case& c : userNames) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(PDAccount::isUserNamelegality(QString::fromUtf16(c.text)), c.expected);
    }
    // A null string answers like an empty one.
    EXPECT_EQ(PDAccount::isUserNamelegality(QString()), 1);

    // Empty gives 4 and CJK gives 5, even together with a space in "密 码". Any other
    // non-alphanumeric character gives 6.
    const Case passwords[] = {
        {u"", 4}, {u"abc123", 0}, {u"abc 123", 6}, {u"abc密码", 5}, {u"a_b", 6}, {u"密 码", 5}, {u"😀", 6},
    };
    for (const Case& c : passwords) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(PDAccount::isPasswordlegality(QString::fromUtf16(c.text)), c.expected);
    }

    const Case emails[] = {
        {u"li.lei@mero.com.cn", 0}, {u"a@b.co", 0},     {u"a@b.info", 0},   {u"a@b.museum", 10},
        {u"a@bcom", 10},            {u"@b.com", 10},    {u"a b@c.com", 10}, {u"x@y.com ", 10},
        {u"a@b.c", 10},             {u"A%+_@x-y.org", 0},
    };
    for (const Case& c : emails) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(PDAccount::isEmaillegality(QString::fromUtf16(c.text)), c.expected);
    }
    EXPECT_EQ(PDAccount::isEmaillegality(QString()), 10);
    EXPECT_EQ(PDAccount::isEmaillegality(PDAccountEmail{QStringLiteral("a@b.com"), false, false}), 0);

    // Only ASCII digits pass: a hyphen, a plus sign and full-width digits each give 9, and so does
    // an empty text.
    const Case phones[] = {{u"13800138000", 0}, {u"", 9}, {u"138-0013", 9}, {u"１２３", 9}, {u"+86138", 9}};
    for (const Case& c : phones) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(PDAccount::isPhoneNumberlegality(QString::fromUtf16(c.text)), c.expected);
    }
    EXPECT_EQ(PDAccount::isPhoneNumberlegality(PDAccountPhone{QStringLiteral("123"), 0}), 0);
    EXPECT_EQ(PDAccount::isOtherAccountlegality(QStringLiteral("anything")), 11);

    // An email gives 3, a phone number 2 and a valid user name 1; a text that fits none, such as
    // "1abc" with its leading digit, gives 0.
    const Case guesses[] = {
        {u"a@b.com", 3}, {u"13800138000", 2}, {u"青禾用户", 1}, {u"user1", 1}, {u"with space", 0}, {u"1abc", 0},
    };
    for (const Case& c : guesses) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(PDAccount::GuessAccountType(QString::fromUtf16(c.text)), c.expected);
    }
    EXPECT_EQ(PDAccount::GuessAccountType(QString()), 0);
}

TEST(PDAccountTest, LoginAndLogoutFollowTheProcessWideFlag)
{
    PDAccount* account = freshAccount();
    ASSERT_EQ(account, PDAccount::getPDAccountObj());
    auto delegate = std::make_shared<RecordingDelegate>();
    account->setDelegate(delegate);
    EXPECT_FALSE(account->isLogoIned());
    // Logging out while already logged out answers 14 and does not reach the delegate.
    EXPECT_EQ(account->logoOut(), 14);
    EXPECT_TRUE(delegate->calls.isEmpty());

    // Nothing is checked: empty texts log in too.
    EXPECT_EQ(account->logoInWithAccount(QString(), QString()), 0);
    // Logging in checks neither text.
    EXPECT_TRUE(account->isLogoIned());
    // A second login while logged in still answers 0, replaces the name and reaches the delegate
    // again.
    EXPECT_EQ(account->logoInWithAccount(QStringLiteral("青禾用户"), QStringLiteral("secret1")), 0);
    EXPECT_EQ(account->UserName(), QStringLiteral("青禾用户"));
    // The password is handed over and let go.
    EXPECT_TRUE(account->PassWord().isNull());
    account->setPassWord(QStringLiteral("secret2"));
    EXPECT_TRUE(account->PassWord().isNull());

    // Lists and the password reset are refused while logged in.
    EXPECT_EQ(account->addPhoneNumber(QStringLiteral("13800138000")), 14);
    // 14 is also the refusal for lists and the reset while logged in.
    EXPECT_EQ(account->removeEmail(QStringLiteral("a@b.com")), 14);
    EXPECT_EQ(account->addUserTag(QStringLiteral("tag")), 14);
    EXPECT_EQ(account->addUserDevice(TLDevice{1, QStringLiteral("5a3f")}), 14);
    EXPECT_EQ(account->resetPassword(QStringLiteral("abc123")), 14);
    // The refused adds left the lists empty.
    EXPECT_TRUE(account->Phones().isEmpty());
    EXPECT_TRUE(account->AccountTags().isEmpty());

    EXPECT_EQ(account->logoOut(), 0);
    EXPECT_FALSE(account->isLogoIned());
    EXPECT_TRUE(account->UserName().isNull());
    EXPECT_EQ(account->logoOut(), 14);
    // The two logins and the one real logout are each recorded; the refused logout is not.
    EXPECT_EQ(delegate->calls, (QStringList{"in", "in", "out"}));

    // The lost-password request always answers 7 and reaches the delegate only for a text
    // that names a kind of account.
    delegate->calls.clear();
    // A null text and a text with a space guess as type 0 and never reach the delegate; the email
    // does, and the delegate gets code 0.
    EXPECT_EQ(account->lostPasswordAccount(QString()), 7);
    EXPECT_EQ(account->lostPasswordAccount(QStringLiteral("with space")), 7);
    EXPECT_TRUE(delegate->calls.isEmpty());
    EXPECT_EQ(account->lostPasswordAccount(QStringLiteral("a@b.com")), 7);
    EXPECT_EQ(delegate->calls, QStringList{"found 0"});

    // Logged out, the reset tells the delegate for a valid password only.
    delegate->calls.clear();
    // An invalid password still answers 0 but does not reach the delegate.
    EXPECT_EQ(account->resetPassword(QStringLiteral("abc 123")), 0);
    EXPECT_EQ(account->resetPassword(QStringLiteral("abc123")), 0);
    EXPECT_EQ(delegate->calls, QStringList{"reset"});
    // Cleared so the process-wide account no longer holds this test's recorder.
    account->setDelegate(nullptr);
}

TEST(PDAccountTest, ListOperationsWhileLoggedOut)
{
    PDAccount* account = freshAccount();
    EXPECT_EQ(account->addPhoneNumber(QStringLiteral("13800138000")), 0);
    // The struct form is checked too: the hyphen gives 9.
    EXPECT_EQ(account->addPhoneNumber(PDAccountPhone{QStringLiteral("010-1234"), 1}), 9);
    EXPECT_EQ(account->addEmail(PDAccountEmail{QStringLiteral("Li@Mero.com"), true, false}), 0);
    EXPECT_EQ(account->addEmail(QStringLiteral("nobody")), 10);
    // Refused with 11, the code isOtherAccountlegality gave, and nothing is added.
    EXPECT_EQ(account->addThirdPartyAccount(PDThirdpartyAccount{QStringLiteral("wx"), QStringLiteral("pw"), 1}), 11);
    EXPECT_EQ(account->addUserClient(PDClient{1, QStringLiteral("token")}), 13);
    // A tag is added yet answers 15, the same code as the removals below; the empty tag also
    // answers 15.
    EXPECT_EQ(account->addUserTag(QStringLiteral("Home")), 15);
    EXPECT_EQ(account->addUserTag(QString()), 15);
    EXPECT_EQ(account->addUserDevice(TLDevice{1, QStringLiteral("ABC")}), 12);
    EXPECT_EQ(account->Phones().size(), 1);
    EXPECT_EQ(account->Emails().size(), 1);
    EXPECT_TRUE(account->ThirdPartyAccounts().isEmpty());
    EXPECT_EQ(account->AccountTags(), QStringList{"Home"});

    // Removals compare ignoring case and always answer 15.
    EXPECT_EQ(account->removeEmail(QStringLiteral("li@mero.COM")), 15);
    // Matches the phone that was added as plain text.
    EXPECT_EQ(account->removePhoneNumber(PDAccountPhone{QStringLiteral("13800138000"), 0}), 15);
    EXPECT_EQ(account->removeUserTag(QStringLiteral("home")), 15);
    EXPECT_EQ(account->removeUserDevice(TLDevice{0, QStringLiteral("abc")}), 15);
    EXPECT_EQ(account->removeUserClient(PDClient{0, QStringLiteral("TOKEN")}), 15);
    // A tag that is not in the list also answers 15.
    EXPECT_EQ(account->removeUserTag(QStringLiteral("none")), 15);
    EXPECT_TRUE(account->Phones().isEmpty());
    EXPECT_TRUE(account->Emails().isEmpty());
    EXPECT_TRUE(account->AccountTags().isEmpty());
    EXPECT_TRUE(account->UserDevices().isEmpty());
    EXPECT_TRUE(account->UserClients().isEmpty());
}

TEST(PDAccountTest, RegistrationChecksItsInputsBeforeTheRegistrationStep)
{
    PDAccount* account = freshAccount();
    const QVariant none;
    // Each call breaks one input in turn, and the codes match the validators: user name 2,
    // password 5, phone 9, email 10, other account 11.
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("9user"), {}, {}, none, QStringLiteral("abc123")), 2);
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("user"), {}, {}, none, QStringLiteral("密码")), 5);
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("user"), QStringLiteral("12a"), {}, none, QStringLiteral("abc123")), 9);
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("user"), {}, QStringLiteral("x@y"), none, QStringLiteral("abc123")), 10);
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("user"), {}, {}, QStringLiteral("wx"), QStringLiteral("abc123")), 11);
    // None of the refused registrations logs in.
    EXPECT_FALSE(account->isLogoIned());

    // A valid registration logs in and keeps the name, one phone and one email.
    EXPECT_EQ(account->signInWithUserName(QStringLiteral("user"), QStringLiteral("13800138000"), QStringLiteral("u@mero.com"), none,
                                          QStringLiteral("abc123")),
              0);
    EXPECT_TRUE(account->isLogoIned());
    EXPECT_EQ(account->UserName(), QStringLiteral("user"));
    ASSERT_EQ(account->Phones().size(), 1);
    ASSERT_EQ(account->Emails().size(), 1);
    // Emails holds variants; get_if gives null unless the entry is a PDAccountEmail.
    const auto* email = std::get_if<PDAccountEmail>(&account->Emails().first());
    ASSERT_NE(email, nullptr);
    // The email given at registration becomes primary and unverified.
    EXPECT_TRUE(email->isPrimary);
    EXPECT_FALSE(email->isVerified);
    // Registration keeps no password either.
    EXPECT_TRUE(account->PassWord().isNull());
}
