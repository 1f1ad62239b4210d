#include "DeviceModule/XMPPCommunicate/XmppCommuController.h"

#include "core/XMPPUDIDStore.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Uuid.h"

#include <QHash>

#include <mutex>

using namespace platform;

Q_LOGGING_CATEGORY(lcXmppCommu, "qb.xmpp.client", QtInfoMsg)

namespace {

// The account name kept by the XMPPUDID store, for as long as no registry keeps it.
class DefaultAccountNameStore : public XmppAccountNameStore {
public:
    QString GetLocalXMPPUDID() override { return XMPPUDIDStore::GetLocalXMPPUDID(); }
    void SaveUDIDForXMPP(const QString& udid) override { XMPPUDIDStore::SaveUDIDForXMPP(udid); }
    void DeleteLocalXMPPUDID() override { XMPPUDIDStore::DeleteLocalXMPPUDID(); }
};

} // namespace

std::shared_ptr<XmppCommuController> XmppCommuController::sharedXmppCommuController()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<XmppCommuController>(std::make_shared<XmppCommuController>());
    return *instance;
}

XmppCommuController::XmppCommuController() : XmppCommuControllerBase(lcXmppCommu, RosterContacts::AsListed) {}

QString XmppCommuController::accountPassword() const
{
    return Settings::string(QStringLiteral("xmpp/accountPassword"), QStringLiteral("61803398"));
}

std::shared_ptr<XmppAccountNameStore> XmppCommuController::accountNameStore() const
{
    if (auto store = XmppCommuControllerBase::accountNameStore())
        return store;
    static const auto fallback = std::make_shared<DefaultAccountNameStore>();
    return fallback;
}

std::optional<ServerJsonTranslator::Message> XmppCommuController::decodeChat(const QString& body, const XmppJID& from) const
{
    return mServerJsonTranslator.decode(body, from);
}

QString XmppCommuController::getNewUDID()
{
    return QString::fromLatin1(AccountPrefix) + Uuid::newString();
}

XmppJID XmppCommuController::vextoraJIDWithName(const QString& name)
{
    // Normalising an address (stringprep of its three parts) costs more than the rest of a
    // command's sending; the few addresses a client uses (its devices, the robot, itself) are
    // kept. Senders may be on any thread.
    static std::mutex mutex;
    static QHash<QString, XmppJID> known;
    constexpr qsizetype kKept = 256;
    {
        std::lock_guard lock(mutex);
        const auto found = known.constFind(name);
        if (found != known.constEnd())
            return found.value();
    }
    XmppJID jid = XmppJID::jidWithUser(name, QString::fromLatin1(Domain), QString::fromLatin1(Resource));
    std::lock_guard lock(mutex);
    if (known.size() >= kKept)
        known.clear();
    known.insert(name, jid);
    return jid;
}

void XmppCommuController::getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                                   const XmppJID& fromJID)
{
    // Product information counts only from the server robot; anyone else could claim a device.
    if (!fromJID.isEqualBare(vextoraJIDWithName(QString::fromLatin1(RobotUser)))) {
        qCWarning(lcXmppCommu).noquote() << "dropped product information from" << fromJID.full();
        return;
    }
    XmppCommuControllerBase::getProductionInformation(info, result, fromJID);
}
