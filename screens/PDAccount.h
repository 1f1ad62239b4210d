#pragma once
// The user account behind the login, registration and lost-password screens. It is local
// only: it talks to no server, saves nothing, checks no password and keeps none, so logging
// in here grants nothing anywhere; it records an account name and a process-wide logged-in
// flag. Its text validators answer with the numeric result codes below.
//
// One shared account for the process (getPDAccountObj), created empty and logged out at
// every launch. Main thread only.

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <variant>

// Result codes of the operations.
enum PDAccountResult : int32_t {
    PDAccountOK = 0,
    PDAccountUserNameEmpty = 1,
    PDAccountUserNameLeadingDigit = 2,
    PDAccountUserNameBadCharacter = 3,
    PDAccountPasswordEmpty = 4,
    PDAccountPasswordWideCharacter = 5,
    PDAccountPasswordBadCharacter = 6,
    PDAccountPasswordRetrieval = 7,
    PDAccountPhoneRejected = 9,
    PDAccountEmailRejected = 10,
    PDAccountOtherAccountRejected = 11,
    PDAccountDeviceAdded = 12,
    PDAccountClientAdded = 13,
    PDAccountRefusedInThisState = 14,
    PDAccountRemoveDone = 15, // also: tag added
};

// Kinds GuessAccountType gives.
enum PDAccountType : int32_t { PDAccountTypeUnknown = 0, PDAccountTypeUserName = 1, PDAccountTypePhone = 2, PDAccountTypeEmail = 3 };

struct PDAccountPhone {
    QString PhoneNumber;
    int32_t Type = 0;
};

struct PDAccountEmail {
    QString Email;
    bool isPrimary = false;
    bool isVerified = false;
};

struct PDThirdpartyAccount {
    QString AccountName;
    QString AccountPassword;
    int32_t Type = 0;
};

struct PDClient {
    int32_t Type = 0;
    QString EquipmentToken;
};

struct TLDevice {
    int32_t Type = 0;
    QVariant DeviceID; // compared as text
};

class PDAccount;

// What the account tells its delegate; every operation is optional. Arguments are always
// null or 0.
class PDAccountDelegate {
public:
    virtual ~PDAccountDelegate() = default;
    virtual void PDAccountLogoIn(PDAccount* account) {}
    virtual void PDAccountLogoOut(PDAccount* account) {}
    virtual void PDAccountResetPassword(PDAccount* account) {}
    virtual void PDAccountFoundPasswordResultWithErrorCode(PDAccount* account, int32_t errorCode) {}
};

class PDAccount {
public:
    // A phone-list entry: a record or a bare number text (as addPhoneNumber was given it).
    using PhoneEntry = std::variant<PDAccountPhone, QString>;
    using EmailEntry = std::variant<PDAccountEmail, QString>;

    // The shared account, made on first call with empty lists, no names and no delegate.
    static PDAccount* getPDAccountObj();

    PDAccount(const PDAccount&) = delete;
    PDAccount& operator=(const PDAccount&) = delete;

    std::shared_ptr<PDAccountDelegate> delegate() const { return m_delegate; }
    void setDelegate(const std::shared_ptr<PDAccountDelegate>& delegate) { m_delegate = delegate; }
    QString UserName() const { return m_UserName; }
    void setUserName(const QString& name) { m_UserName = name; }
    // The account keeps no password: the setter takes it and lets it go, the getter is null.
    QString PassWord() const { return QString(); }
    void setPassWord(const QString& password);

    const QList<PhoneEntry>& Phones() const { return m_phones; }
    const QList<EmailEntry>& Emails() const { return m_emails; }
    const QList<PDThirdpartyAccount>& ThirdPartyAccounts() const { return m_thirdParty; }
    const QList<PDClient>& UserClients() const { return m_clients; }
    const QList<QString>& AccountTags() const { return m_tags; }
    const QList<TLDevice>& UserDevices() const { return m_devices; }
    // The process-wide logged-in flag.
    bool isLogoIned() const;

    // ---- login state ---------------------------------------------------------------------
    // Records the account text and sets the flag; nothing is checked, the password is
    // neither compared nor kept. 0.
    int32_t logoInWithAccount(const QString& account, const QString& password);
    // 14 when nobody is logged in; otherwise clears the name and the flag: 0.
    int32_t logoOut();
    // 14 while logged in; otherwise tells the delegate when the text passes the password
    // check; 0. Nothing is stored.
    int32_t resetPassword(const QString& password);
    // Asks for the password of a name, phone or e-mail account (told to the delegate); 7.
    int32_t lostPasswordAccount(const QString& account);
    void RetrievePasswordofAccount(const QString& account, int32_t type);
    // The registration step: the name, and the phone and e-mail when they pass their checks,
    // are recorded and the flag set; 0. The password is not kept.
    int32_t signInAtTLServerWithUserName(const QString& userName, const QString& phone, const QString& email,
                                         const QVariant& otherAccounts, const QString& password);
    // The registration entry point: checks the user name (1 to 3), the password (4 to 6), a
    // given phone (9) and a given e-mail (10), and hands on to the registration step when all
    // pass. A given other-service account is refused (11). Nothing in the application calls it.
    int32_t signInWithUserName(const QString& userName, const QString& phone, const QString& email,
                               const QVariant& otherAccounts, const QString& password);

    // ---- validators: 0 when the text is accepted -----------------------------------------
    // Letters, digits except first, characters of three UTF-8 bytes (U+0800..U+FFFF).
    static int32_t isUserNamelegality(const QString& text);
    // At least one character, all ASCII digits; else 9.
    static int32_t isPhoneNumberlegality(const QString& text);
    static int32_t isPhoneNumberlegality(const PDAccountPhone& phone) { return isPhoneNumberlegality(phone.PhoneNumber); }
    // The whole text is an address with a 2-4 letter top-level domain; else 10.
    static int32_t isEmaillegality(const QString& text);
    static int32_t isEmaillegality(const PDAccountEmail& email) { return isEmaillegality(email.Email); }
    // Always 11.
    static int32_t isOtherAccountlegality(const QVariant& account);
    // ASCII letters and digits; a character of three UTF-8 bytes 5, any other 6; empty 4.
    static int32_t isPasswordlegality(const QString& text);
    static int32_t GuessAccountType(const QString& text);

    // ---- lists (14 and nothing changes while logged in; texts compared ignoring case) -----
    int32_t addPhoneNumber(const PhoneEntry& phone);
    int32_t removePhoneNumber(const PhoneEntry& phone);
    int32_t addEmail(const EmailEntry& email);
    int32_t removeEmail(const EmailEntry& email);
    int32_t addThirdPartyAccount(const PDThirdpartyAccount& account);
    int32_t removeThirdPartyAccount(const PDThirdpartyAccount& account);
    int32_t addUserClient(const PDClient& client);
    int32_t removeUserClient(const PDClient& client);
    int32_t addUserTag(const QString& tag);
    int32_t removeUserTag(const QString& tag);
    int32_t addUserDevice(const TLDevice& device);
    int32_t removeUserDevice(const TLDevice& device);

private:
    PDAccount() = default;

    std::shared_ptr<PDAccountDelegate> m_delegate;
    QString m_UserName;
    QList<PhoneEntry> m_phones;
    QList<EmailEntry> m_emails;
    QList<PDThirdpartyAccount> m_thirdParty;
    QList<PDClient> m_clients;
    QList<QString> m_tags;
    QList<TLDevice> m_devices;
};
