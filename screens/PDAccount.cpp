/*
 * Keeps one shared account in memory: the user name, phone numbers, emails, third-party accounts,
 * clients, tags and devices, plus a logged-in flag held by the process. Login, logout and server
 * sign-in set or clear that flag, and most of them tell the delegate, passing a null argument.
 * Every list add and remove is refused while logged in, so lists can only be edited before login
 * or after logout. The validators return PDAccountOK or a specific rejection code, and
 * signInWithUserName and GuessAccountType are built from them. Removals compare the entry text
 * ignoring case and drop only the first match.
 */
#include "screens/PDAccount.h"

#include <QRegularExpression>

namespace {

// The logged-in flag belongs to the process, not to the account object.
bool g_isLogoIned = false;

bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// A character that takes three bytes in UTF-8 (the Chinese characters among them).
bool isThreeByteCharacter(char32_t c)
{
    // Surrogates are excluded because toUcs4 already joins valid pairs, so only unpaired halves
    // reach here. For example, 中 (U+4E2D) passes, while é (U+00E9, two bytes) and emoji (above
    // U+FFFF) fail.
    return c >= 0x800 && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// An entry is either a full record or bare text. Both forms reduce to the text that validation and
// matching use.
QString entryText(const PDAccount::PhoneEntry& entry)
{
    if (const auto* record = std::get_if<PDAccountPhone>(&entry))
        return record->PhoneNumber;
    return std::get<QString>(entry);
}

QString entryText(const PDAccount::EmailEntry& entry)
{
    if (const auto* record = std::get_if<PDAccountEmail>(&entry))
        return record->Email;
    return std::get<QString>(entry);
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

PDAccount* PDAccount::getPDAccountObj()
{
    // Created on the first call and never deleted, so every caller shares one object.
    static PDAccount* shared = new PDAccount();
    return shared;
}

void PDAccount::setPassWord(const QString& password)
{
    // Nothing reads a password here, so none is kept.
    Q_UNUSED(password);
}

bool PDAccount::isLogoIned() const
{
    return g_isLogoIned;
}

// ---- login state -------------------------------------------------------------------------------

int32_t PDAccount::logoInWithAccount(const QString& account, const QString& password)
{
    // Any account and password are accepted. The name is recorded, the flag is set and the
    // delegate is told, and the result is always PDAccountOK.
    Q_UNUSED(password);
    m_UserName = account;
    g_isLogoIned = true;
    if (const auto d = m_delegate)
        d->PDAccountLogoIn(nullptr);
    return PDAccountOK;
}

int32_t PDAccount::logoOut()
{
    // Logging out while logged out is refused and changes nothing.
    if (!g_isLogoIned)
        return PDAccountRefusedInThisState;
    m_UserName = QString();
    g_isLogoIned = false;
    if (const auto d = m_delegate)
        d->PDAccountLogoOut(nullptr);
    return PDAccountOK;
}

int32_t PDAccount::resetPassword(const QString& password)
{
    // Only allowed while logged out. PDAccountOK comes back even for a password that fails
    // validation, and only a valid one reaches the delegate.
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    if (!password.isNull() && isPasswordlegality(password) == PDAccountOK) {
        if (const auto d = m_delegate)
            d->PDAccountResetPassword(nullptr);
    }
    return PDAccountOK;
}

int32_t PDAccount::lostPasswordAccount(const QString& account)
{
    // Null text or an unrecognised type skips retrieval, but PDAccountPasswordRetrieval is
    // returned in every case.
    if (!account.isNull()) {
        const int32_t type = GuessAccountType(account);
        if (type == PDAccountTypeUserName || type == PDAccountTypePhone || type == PDAccountTypeEmail)
            RetrievePasswordofAccount(account, type);
    }
    return PDAccountPasswordRetrieval;
}

void PDAccount::RetrievePasswordofAccount(const QString& account, int32_t type)
{
    Q_UNUSED(account);
    Q_UNUSED(type);
    // Reports a result with error code 0 without using the account or type.
    if (const auto d = m_delegate)
        d->PDAccountFoundPasswordResultWithErrorCode(nullptr, 0);
}

int32_t PDAccount::signInAtTLServerWithUserName(const QString& userName, const QString& phone, const QString& email,
                                                const QVariant& otherAccounts, const QString& password)
{
    Q_UNUSED(password);
    m_UserName = userName;
    // The phone and email are appended only if they validate, so an empty one is skipped. Nothing
    // is de-duplicated, so repeated sign-ins add repeated entries. The delegate is not told here.
    if (isPhoneNumberlegality(phone) == PDAccountOK)
        m_phones.append(PDAccountPhone{phone, 0});
    if (isEmaillegality(email) == PDAccountOK)
        m_emails.append(PDAccountEmail{email, true, false});
    // The other-service check accepts nothing, so no such account is ever added.
    Q_UNUSED(otherAccounts);
    g_isLogoIned = true;
    return PDAccountOK;
}

int32_t PDAccount::signInWithUserName(const QString& userName, const QString& phone, const QString& email,
                                      const QVariant& otherAccounts, const QString& password)
{
    // Any nonzero code stops sign-in and is returned. Phone and email are optional, so empty ones
    // skip their checks.
    if (const int32_t code = isUserNamelegality(userName))
        return code;
    if (const int32_t code = isPasswordlegality(password))
        return code;
    if (!phone.isEmpty())
        if (const int32_t code = isPhoneNumberlegality(phone))
            return code;
    if (!email.isEmpty())
        if (const int32_t code = isEmaillegality(email))
            return code;
    // isOtherAccountlegality always rejects, so a valid otherAccounts ends sign-in with that code
    // and never reaches the server step.
    if (otherAccounts.isValid())
        return isOtherAccountlegality(otherAccounts);
    return signInAtTLServerWithUserName(userName, phone, email, otherAccounts, password);
}

// ---- validators --------------------------------------------------------------------------------

int32_t PDAccount::isUserNamelegality(const QString& text)
{
    if (text.isEmpty())
        return PDAccountUserNameEmpty;
    // Walks code points rather than UTF-16 units. For example, "li3" and "张三" pass, "3li" gives
    // the leading-digit code and "li_3" gives bad character.
    const QList<uint> characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (isAsciiLetter(c) || isThreeByteCharacter(c))
            continue;
        if (isAsciiDigit(c)) {
            if (i == 0)
                return PDAccountUserNameLeadingDigit;
            continue;
        }
        return PDAccountUserNameBadCharacter;
    }
    return PDAccountOK;
}

int32_t PDAccount::isPhoneNumberlegality(const QString& text)
{
    // Digits only, of any length, so "+8613..." is rejected because of the '+'.
    if (text.isEmpty())
        return PDAccountPhoneRejected;
    for (const QChar c : text)
        if (!isAsciiDigit(c.unicode()))
            return PDAccountPhoneRejected;
    return PDAccountOK;
}

int32_t PDAccount::isEmaillegality(const QString& text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}")));
    if (text.isNull())
        return PDAccountEmailRejected;
    return pattern.match(text).hasMatch() ? PDAccountOK : PDAccountEmailRejected;
}

int32_t PDAccount::isOtherAccountlegality(const QVariant& account)
{
    Q_UNUSED(account);
    return PDAccountOtherAccountRejected;
}

int32_t PDAccount::isPasswordlegality(const QString& text)
{
    // The three-byte test runs before the general one, so "ab中" gives the wide-character code
    // while "ab_" and "abé" give bad character.
    if (text.isEmpty())
        return PDAccountPasswordEmpty;
    for (const uint code : text.toUcs4()) {
        const char32_t c = code;
        if (isThreeByteCharacter(c))
            return PDAccountPasswordWideCharacter;
        if (!isAsciiLetter(c) && !isAsciiDigit(c))
            return PDAccountPasswordBadCharacter;
    }
    return PDAccountOK;
}

int32_t PDAccount::GuessAccountType(const QString& text)
{
    // The checks run in order: email first, then phone, then user name. So "12345" is a phone and
    // "abc" is a user name. Empty text fails all three and comes back unknown.
    if (text.isNull())
        return PDAccountTypeUnknown;
    if (isEmaillegality(text) == PDAccountOK)
        return PDAccountTypeEmail;
    if (isPhoneNumberlegality(text) == PDAccountOK)
        return PDAccountTypePhone;
    if (isUserNamelegality(text) == PDAccountOK)
        return PDAccountTypeUserName;
    return PDAccountTypeUnknown;
}

// ---- lists -------------------------------------------------------------------------------------

int32_t PDAccount::addPhoneNumber(const PhoneEntry& phone)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    const int32_t code = isPhoneNumberlegality(entryText(phone));
    // An invalid number is not added and its code is returned. Duplicates are allowed.
    if (code == PDAccountOK)
        m_phones.append(phone);
    return code;
}

int32_t PDAccount::removePhoneNumber(const PhoneEntry& phone)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    const QString number = entryText(phone);
    // Returns PDAccountRemoveDone even when nothing matched.
    for (qsizetype i = 0; i < m_phones.size(); ++i) {
        if (sameText(entryText(m_phones[i]), number)) {
            m_phones.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}

int32_t PDAccount::addEmail(const EmailEntry& email)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    const int32_t code = isEmaillegality(entryText(email));
    if (code == PDAccountOK)
        m_emails.append(email);
    return code;
}

int32_t PDAccount::removeEmail(const EmailEntry& email)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    const QString address = entryText(email);
    for (qsizetype i = 0; i < m_emails.size(); ++i) {
        if (sameText(entryText(m_emails[i]), address)) {
            m_emails.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}

int32_t PDAccount::addThirdPartyAccount(const PDThirdpartyAccount& account)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    // Never adds anything, because the check always rejects.
    return isOtherAccountlegality(QVariant::fromValue(account.AccountName));
}

int32_t PDAccount::removeThirdPartyAccount(const PDThirdpartyAccount& account)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    for (qsizetype i = 0; i < m_thirdParty.size(); ++i) {
        if (sameText(m_thirdParty[i].AccountName, account.AccountName)) {
            m_thirdParty.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}

int32_t PDAccount::addUserClient(const PDClient& client)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    // Added without validation or a duplicate check.
    m_clients.append(client);
    return PDAccountClientAdded;
}

int32_t PDAccount::removeUserClient(const PDClient& client)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    for (qsizetype i = 0; i < m_clients.size(); ++i) {
        if (sameText(m_clients[i].EquipmentToken, client.EquipmentToken)) {
            m_clients.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}

int32_t PDAccount::addUserTag(const QString& tag)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    // A null tag is skipped. The result is PDAccountRemoveDone either way.
    if (!tag.isNull())
        m_tags.append(tag);
    return PDAccountRemoveDone;
}

int32_t PDAccount::removeUserTag(const QString& tag)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        if (sameText(m_tags[i], tag)) {
            m_tags.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}

int32_t PDAccount::addUserDevice(const TLDevice& device)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    m_devices.append(device);
    return PDAccountDeviceAdded;
}

int32_t PDAccount::removeUserDevice(const TLDevice& device)
{
    if (g_isLogoIned)
        return PDAccountRefusedInThisState;
    // Devices are matched by the text of their id, ignoring case.
    const QString id = device.DeviceID.toString();
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        if (sameText(m_devices[i].DeviceID.toString(), id)) {
            m_devices.removeAt(i);
            break;
        }
    }
    return PDAccountRemoveDone;
}
