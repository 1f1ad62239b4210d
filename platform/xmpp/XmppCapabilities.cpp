/*
 * Builds, checks and publishes XEP-0115 entity capabilities for one stream, and learns other
 * addresses' capabilities from their presence. `verificationString` and
 * `hashCapabilitiesFromQuery` turn a disco#info query into the "ver" hash. `willSendPresence` and
 * `handleIQ` use that hash to advertise our own query and to answer queries for it. On an incoming
 * presence, `handlePresence` looks the advertised ver up in the shared storage, or hands it to
 * `fetch`. `fetch` sends a disco#info get, verifies the answer against the hash, stores it and
 * reports it to delegates through `discovered`. `m_fetchingVers` holds the keys of requests still
 * in flight, so each key is only asked once at a time.
 */
#include "platform/xmpp/XmppCapabilities.h"

#include "platform/xmpp/XmppLog.h"
#include "platform/xmpp/XmppStream.h"

#include <QCryptographicHash>

#include <algorithm>

namespace platform {

namespace {

const QString kSha1 = QStringLiteral("sha-1");
const QString kFormType = QStringLiteral("FORM_TYPE");

// XEP-0115 sorts by octets of the UTF-8 form.
bool octetLess(const QByteArray& a, const QByteArray& b)
{
    // QByteArray's operator< compares the bytes in order, so UTF-8 text sorts by octets rather
    // than by UTF-16 code units as QString would.
    return a < b;
}

// Holds one identity's four attributes as UTF-8. A missing attribute comes out as an empty part,
// so an identity without xml:lang has an empty third part.
struct Identity {
    QByteArray category, type, lang, name;
    // For example, category "client", type "phone", no lang and name "N" give "client/phone//N".
    QByteArray text() const { return category + '/' + type + '/' + lang + '/' + name; }
};

} // namespace

// A null storage falls back to the process-wide shared instance, so `m_storage` is never null
// afterwards.
XmppCapabilities::XmppCapabilities(std::shared_ptr<XmppCapabilitiesStorage> storage)
    : m_storage(storage ? std::move(storage) : XmppCapabilitiesStorage::sharedInstance())
{
}

void XmppCapabilities::addDelegate(const std::weak_ptr<XmppCapabilitiesDelegate>& delegate, const DispatchQueuePtr& queue)
{
    m_delegates.add(delegate, queue);
}

void XmppCapabilities::removeDelegate(const XmppCapabilitiesDelegate* delegate)
{
    m_delegates.remove(delegate);
}

void XmppCapabilities::setMyIdentity(const QString& category, const QString& type, const QString& name)
{
    m_category = category;
    m_type = type;
    m_name = name;
}

// Returns an empty XmppJID when there is no stream. Storage keys made from it then use an empty
// account part.
XmppJID XmppCapabilities::account() const
{
    auto stream = xmppStream();
    return stream ? stream->myJID().bareJID() : XmppJID();
}

QStringList XmppCapabilities::discoFeatures() const
{
    return {XmppNs::kCaps, XmppNs::kDiscoInfo};
}

// Assembles, in order, every identity text followed by '<', every feature followed by '<', then
// the text of each form. Any duplicate identity, feature or FORM_TYPE, or a malformed FORM_TYPE
// field, yields an empty array with *valid set to false.
QByteArray XmppCapabilities::verificationString(const XmlElement& query, bool* valid)
{
    // Sets the out-flag only when the caller asked for it. It returns the empty result so each
    // check can `return fail();`.
    auto fail = [&] {
        if (valid)
            *valid = false;
        return QByteArray();
    };
    std::vector<Identity> identities;
    for (const XmlElement* e : query.childrenNamed(QStringLiteral("identity"))) {
        identities.push_back(Identity{e->attribute(QStringLiteral("category")).toUtf8(), e->attribute(QStringLiteral("type")).toUtf8(),
                                      e->attribute(QStringLiteral("xml:lang")).toUtf8(), e->attribute(QStringLiteral("name")).toUtf8()});
    }
    // Sorts by category, then type, then lang, then name, each compared by octets.
    std::sort(identities.begin(), identities.end(), [](const Identity& a, const Identity& b) {
        return std::tie(a.category, a.type, a.lang, a.name) < std::tie(b.category, b.type, b.lang, b.name);
    });
    // Identical neighbours after sorting mean the same identity appears twice, which makes the
    // whole answer unusable.
    for (size_t i = 1; i < identities.size(); ++i) {
        if (identities[i].text() == identities[i - 1].text())
            return fail();
    }
    QList<QByteArray> features;
    for (const XmlElement* e : query.childrenNamed(QStringLiteral("feature")))
        features << e->attribute(QStringLiteral("var")).toUtf8();
    // Duplicate features are detected the same way: after sorting, equal values sit next to each
    // other.
    std::sort(features.begin(), features.end(), octetLess);
    for (qsizetype i = 1; i < features.size(); ++i) {
        if (features[i] == features[i - 1])
            return fail();
    }

    // Extended information: data forms with a hidden, single-valued FORM_TYPE.
    struct Form {
        QByteArray formType;
        QByteArray text;
    };
    std::vector<Form> forms;
    for (const XmlElement* x : query.childrenNamed(QStringLiteral("x"), XmppNs::kDataForms)) {
        QByteArray formType;
        bool hasFormType = false;
        struct Field {
            QByteArray var;
            QList<QByteArray> values;
        };
        std::vector<Field> fields;
        for (const XmlElement* f : x->childrenNamed(QStringLiteral("field"))) {
            QList<QByteArray> values;
            for (const XmlElement* v : f->childrenNamed(QStringLiteral("value")))
                values << v->stringValue().toUtf8();
            // The FORM_TYPE field is kept out of `fields` and only names the form. A second
            // FORM_TYPE, zero or several values, or a type other than "hidden" rejects the whole
            // query.
            if (f->attribute(QStringLiteral("var")) == kFormType) {
                if (hasFormType || values.size() != 1 || f->attribute(QStringLiteral("type")) != QLatin1String("hidden"))
                    return fail();
                hasFormType = true;
                formType = values.first();
                continue;
            }
            // Values are sorted within each field. The fields themselves are sorted by var just
            // below.
            std::sort(values.begin(), values.end(), octetLess);
            fields.push_back(Field{f->attribute(QStringLiteral("var")).toUtf8(), values});
        }
        if (!hasFormType)
            continue; // a form without FORM_TYPE does not take part
        std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.var < b.var; });
        // For example, FORM_TYPE "t" with field "f" holding values "1" and "2" gives "t<f<1<2<".
        QByteArray text = formType + '<';
        for (const Field& f : fields) {
            text += f.var + '<';
            for (const QByteArray& v : f.values)
                text += v + '<';
        }
        forms.push_back(Form{formType, text});
    }
    // Forms are ordered by their FORM_TYPE, so two forms with the same type end up adjacent and
    // the duplicate check below catches them.
    std::sort(forms.begin(), forms.end(), [](const Form& a, const Form& b) { return a.formType < b.formType; });
    for (size_t i = 1; i < forms.size(); ++i) {
        if (forms[i].formType == forms[i - 1].formType)
            return fail();
    }

    // For example, one identity "client/phone//N" and features "a" and "b" give
    // "client/phone//N<a<b<", with no form text after it.
    QByteArray s;
    for (const Identity& i : identities)
        s += i.text() + '<';
    for (const QByteArray& f : features)
        s += f + '<';
    for (const Form& f : forms)
        s += f.text;
    if (valid)
        *valid = true;
    return s;
}

// The algorithm name is lower-cased before the check, so "SHA-1" is accepted too. The result is
// the base64 of the 20-byte SHA-1 digest, which is 28 characters long. It is empty for any other
// algorithm or an invalid query.
QString XmppCapabilities::hashCapabilitiesFromQuery(const XmlElement& query, const QString& hashAlgorithm)
{
    if (hashAlgorithm.toLower() != kSha1)
        return {};
    bool valid = false;
    const QByteArray s = verificationString(query, &valid);
    if (!valid)
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(s, QCryptographicHash::Sha1).toBase64());
}

// The answer has exactly one identity, and no xml:lang attribute. Order inside it does not change
// the ver, because `verificationString` sorts everything again.
XmlElement XmppCapabilities::myCapabilitiesQuery() const
{
    XmlElement query(QStringLiteral("query"), XmppNs::kDiscoInfo);
    XmlElement identity(QStringLiteral("identity"));
    identity.setAttribute(QStringLiteral("category"), m_category);
    identity.setAttribute(QStringLiteral("type"), m_type);
    identity.setAttribute(QStringLiteral("name"), m_name);
    query.addChild(std::move(identity));
    QStringList features;
    // The stream's feature list is used when there is one. Without a stream, only this module's
    // own two features are listed.
    if (auto stream = xmppStream())
        features = stream->discoFeatures();
    else
        features = discoFeatures();
    features.sort();
    for (const QString& f : features) {
        XmlElement feature(QStringLiteral("feature"));
        feature.setAttribute(QStringLiteral("var"), f);
        query.addChild(std::move(feature));
    }
    return query;
}

// Recomputed from the current identity and features on every call, so a changed feature list shows
// up in the next presence and the next node check.
QString XmppCapabilities::myCapabilitiesVer() const
{
    return hashCapabilitiesFromQuery(myCapabilitiesQuery(), kSha1);
}

void XmppCapabilities::willSendPresence(XmppPresence& presence)
{
    // A presence that already carries a caps element is left alone rather than given a second one.
    if (presence.firstChild(QStringLiteral("c"), XmppNs::kCaps))
        return;
    XmlElement c(QStringLiteral("c"), XmppNs::kCaps);
    c.setAttribute(QStringLiteral("hash"), kSha1);
    c.setAttribute(QStringLiteral("node"), m_node);
    c.setAttribute(QStringLiteral("ver"), myCapabilitiesVer());
    presence.addChild(std::move(c));
}

bool XmppCapabilities::handleIQ(const XmppIQ& iq)
{
    const XmlElement* query = iq.firstChild(QStringLiteral("query"), XmppNs::kDiscoInfo);
    // Only disco#info get requests are taken. Returning false leaves any other IQ to other
    // handlers.
    if (!query || !iq.isGetIQ())
        return false;
    auto stream = xmppStream();
    if (!stream)
        return false;
    const QString node = query->attribute(QStringLiteral("node"));
    // A node query must name exactly "<m_node>#<current ver>". Any other node gets an
    // item-not-found error instead of our answer.
    if (!node.isEmpty() && node != m_node + QLatin1Char('#') + myCapabilitiesVer()) {
        stream->sendElement(XmppIQ::errorFor(iq, QStringLiteral("cancel"), QStringLiteral("item-not-found")));
        return true;
    }
    XmlElement answer = myCapabilitiesQuery();
    // The answer repeats the requested node, as the requester expects for a node query.
    if (!node.isEmpty())
        answer.setAttribute(QStringLiteral("node"), node);
    XmppIQ result = XmppIQ::resultFor(iq);
    result.addChild(std::move(answer));
    stream->sendElement(result);
    return true;
}

void XmppCapabilities::handlePresence(const XmppPresence& presence)
{
    auto stream = xmppStream();
    if (!stream)
        return;
    const XmppJID from = presence.from();
    // Presence from an invalid address, or from our own full JID, is ignored.
    if (!from.isValid() || from == stream->myJID())
        return;
    // Going offline only forgets which ver this address advertised. The ver's cached answer stays
    // in storage for other addresses.
    if (presence.type() == QLatin1String("unavailable")) {
        m_storage->clearCapabilitiesForJID(from, account());
        return;
    }
    if (!presence.isAvailable())
        return;
    const XmlElement* c = presence.firstChild(QStringLiteral("c"), XmppNs::kCaps);
    if (!c)
        return;
    const QString hash = c->attribute(QStringLiteral("hash")).toLower();
    const QString ver = c->attribute(QStringLiteral("ver"));
    const QString node = c->attribute(QStringLiteral("node"));
    // A known sha-1 ver is answered from the cache at once, without asking the contact.
    if (hash == kSha1 && !ver.isEmpty()) {
        if (std::optional<XmlElement> known = m_storage->capabilitiesForVer(ver, hash)) {
            m_storage->setVerForJID(ver, hash, from, account());
            discovered(*known, from);
            return;
        }
        if (m_autoFetchHashed)
            fetch(from, node, ver, hash);
        return;
    }
    // Here the hash is missing or not sha-1. The fetch goes out without a hash, so its answer is
    // reported but never cached under the advertised ver.
    if (m_autoFetchNonHashed)
        fetch(from, node, ver, {});
}

void XmppCapabilities::fetchCapabilitiesForJID(const XmppJID& jid)
{
    // `fetch` is run through `runOnMain` because it touches `m_fetchingVers`, which is used on the
    // main thread only.
    runOnMain([this, jid] { fetch(jid, {}, {}, {}); });
}

// Does nothing until the stream is authenticated or when the address is invalid.
void XmppCapabilities::fetch(const XmppJID& jid, const QString& node, const QString& ver, const QString& hash)
{
    auto stream = xmppStream();
    if (!stream || !stream->isAuthenticated() || !jid.isValid())
        return;
    const bool hashed = !hash.isEmpty();
    // A hashed fetch is keyed as "<hash>\n<ver>", so all contacts advertising that ver share one
    // request. An unhashed fetch is keyed as "jid\n" followed by the full address, one per
    // address.
    const QString fetchKey = hashed ? hash + QLatin1Char('\n') + ver : QStringLiteral("jid\n") + jid.full();
    if (m_fetchingVers.contains(fetchKey))
        return; // one query per advertised hash at a time
    m_fetchingVers.insert(fetchKey);
    XmlElement query(QStringLiteral("query"), XmppNs::kDiscoInfo);
    // The node#ver attribute is sent only when both parts are known. An empty ver would otherwise
    // produce "node#".
    if (!node.isEmpty() && !ver.isEmpty())
        query.setAttribute(QStringLiteral("node"), node + QLatin1Char('#') + ver);
    // The account is captured now, so the answer is recorded under the account that sent the
    // request.
    const XmppJID me = account();
    std::weak_ptr<XmppModule> weak = weak_from_this();
    stream->sendIQ(XmppIQ(QStringLiteral("get"), jid, {}, query),
                   [weak, jid, ver, hash, hashed, fetchKey, me](const std::optional<XmppIQ>& response) {
                       // The weak reference lets a reply that arrives after the module is gone do
                       // nothing.
                       auto self = std::static_pointer_cast<XmppCapabilities>(weak.lock());
                       if (!self)
                           return;
                       // The key is removed before the response is looked at. That way an error
                       // reply or a missing reply also allows a later presence to fetch again.
                       self->m_fetchingVers.remove(fetchKey);
                       const XmlElement* answer = response && response->isResultIQ()
                           ? response->firstChild(QStringLiteral("query"), XmppNs::kDiscoInfo)
                           : nullptr;
                       if (!answer)
                           return;
                       XmlElement caps = *answer;
                       // The node attribute is dropped, so the stored and reported query does not
                       // depend on which node was asked.
                       caps.removeAttribute(QStringLiteral("node"));
                       if (hashed) {
                           // An answer that does not hash to the advertised ver is neither stored
                           // nor reported.
                           if (hashCapabilitiesFromQuery(caps, hash) != ver) {
                               qCWarning(lcXmpp).noquote() << "capabilities of" << jid.full() << "do not match their hash" << ver;
                               return;
                           }
                           self->m_storage->setCapabilitiesForVer(caps, ver, hash);
                           self->m_storage->setVerForJID(ver, hash, jid, me);
                       }
                       // Verified and unhashed answers both reach the delegates. Only verified
                       // ones were stored above.
                       self->discovered(caps, jid);
                   });
}

void XmppCapabilities::discovered(const XmlElement& query, const XmppJID& jid)
{
    std::weak_ptr<XmppModule> weak = weak_from_this();
    // Each delegate gets its own copy of the query. A delegate is skipped if this module has been
    // destroyed by the time it is invoked.
    m_delegates.invoke([weak, query, jid](XmppCapabilitiesDelegate& d) {
        if (auto s = std::static_pointer_cast<XmppCapabilities>(weak.lock()))
            d.xmppCapabilitiesDidDiscoverCapabilitiesForJID(*s, query, jid);
    });
}

void XmppCapabilities::streamDidDisconnect(const QString&, bool)
{
    // Keys of requests sent on the old connection are dropped, so the next connection can fetch
    // the same vers again.
    m_fetchingVers.clear();
}

} // namespace platform
