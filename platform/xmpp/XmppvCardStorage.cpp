/*
 * Keeps vCards in one mutex-guarded hash keyed by the account and contact bare JIDs, and derives
 * photo bytes and their SHA-1 from the stored XML. Lookups copy the element out under the lock, so
 * callers never hold references into the map.
 */
#include "platform/xmpp/XmppvCardStorage.h"

#include <QCryptographicHash>

namespace platform {

std::shared_ptr<XmppvCardStorage> XmppvCardStorage::sharedInstance()
{
    // The instance is heap-allocated and never deleted, so it stays usable during static
    // destruction at exit.
    static auto* instance = new std::shared_ptr<XmppvCardStorage>(std::make_shared<XmppvCardStorage>());
    return *instance;
}

QString XmppvCardStorage::key(const XmppJID& jid, const XmppJID& account)
{
    // The key is the account, then the contact, joined by a newline: account a@x and contact b@y
    // give "a@x\nb@y".
    return account.bare() + QLatin1Char('\n') + jid.bare();
}

std::optional<XmlElement> XmppvCardStorage::vCardTempForJID(const XmppJID& jid, const XmppJID& account) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_vCards.constFind(key(jid, account));
    if (it == m_vCards.constEnd())
        return std::nullopt;
    return *it;
}

void XmppvCardStorage::setvCardTemp(const XmlElement& vCard, const XmppJID& jid, const XmppJID& account)
{
    // Invalid JIDs are dropped without notice; insert replaces any earlier vCard for the same
    // pair.
    if (!jid.isValid() || !account.isValid())
        return;
    std::lock_guard lock(m_mutex);
    m_vCards.insert(key(jid, account), vCard);
}

void XmppvCardStorage::clearvCardTempForJID(const XmppJID& jid, const XmppJID& account)
{
    std::lock_guard lock(m_mutex);
    m_vCards.remove(key(jid, account));
}

QString XmppvCardStorage::photoHashForJID(const XmppJID& jid, const XmppJID& account) const
{
    const std::optional<XmlElement> vCard = vCardTempForJID(jid, account);
    if (!vCard)
        return {};
    const QByteArray photo = photoData(*vCard);
    // There are three outcomes: null when nothing is stored, "" for a stored vCard with no
    // decodable photo, and otherwise the hex hash.
    return photo.isEmpty() ? QStringLiteral("") : photoHash(photo);
}

QByteArray XmppvCardStorage::photoData(const XmlElement& vCard)
{
    const XmlElement* photo = vCard.firstChild(QStringLiteral("PHOTO"));
    if (!photo)
        return {};
    QByteArray b64 = photo->childText(QStringLiteral("BINVAL")).toLatin1();
    // Whitespace is stripped so that wrapped BINVAL text decodes. Under the strict decode, any
    // other stray character makes the photo empty.
    b64.replace('\n', "").replace('\r', "").replace(' ', "").replace('\t', "");
    auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

QString XmppvCardStorage::photoHash(const QByteArray& photo)
{
    return QString::fromLatin1(QCryptographicHash::hash(photo, QCryptographicHash::Sha1).toHex());
}

} // namespace platform
