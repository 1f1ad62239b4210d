/*
 * Specialises the shared XMPP controller base for the watch. It sets where the account password
 * comes from, the JIDs it builds, which senders may speak, and how chat bodies are decoded through
 * the purifier-only translator. The process has one shared instance. Login callbacks log and
 * forward to the base, and a successful login then notifies the listeners that register the local
 * identifier.
 */
#include "watch/XmppCommuController.h"

#include "core/NSStringAdditions.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/Uuid.h"

using namespace platform;

Q_LOGGING_CATEGORY(lcWatchXmpp, "qb.xmpp.watch", QtInfoMsg)

namespace watch {

namespace {

// The password the watch's accounts were built with; deployments set the setting.
constexpr const char* kDefaultAccountPassword = "59035182";

// A function-local static, so the resource is initialised on first use and shared by every caller;
// setProcessResource replaces it for the whole process.
QString& processResourceValue()
{
    static QString value = QString::fromLatin1(XmppCommuController::Resource);
    return value;
}

} // namespace

void XmppCommuController::setProcessResource(const QString& resource)
{
    processResourceValue() = resource;
}

QString XmppCommuController::processResource()
{
    return processResourceValue();
}

std::shared_ptr<XmppCommuController> XmppCommuController::sharedXmppCommuController()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<XmppCommuController>(std::make_shared<XmppCommuController>());
    return *instance;
}

XmppCommuController::XmppCommuController(const QString& resource)
    : XmppCommuControllerBase(lcWatchXmpp, RosterContacts::EachOnce), m_sessionResource(resource)
{
}

QString XmppCommuController::accountPassword() const
{
    // The stored setting is read first; the built-in value is only the fallback handed to the
    // settings lookup.
    return Settings::string(QStringLiteral("watch/xmppAccountPassword"), QString::fromLatin1(kDefaultAccountPassword));
}

std::optional<::ServerJsonTranslator::Message> XmppCommuController::decodeChat(const QString& body,
                                                                               const XmppJID& from) const
{
    // Returns nothing both for bodies that fail to decode and for senders that are not purifiers.
    return mServerJsonTranslator.decode(body, from);
}

bool XmppCommuController::sendQueryLiveStateForDeviceID(const QString& deviceID)
{
    const bool result = XmppCommuControllerBase::sendQueryLiveStateForDeviceID(deviceID);
    // The query goes out through the base whatever the login state; only the log line depends on
    // being logged in.
    if (isLogin())
        qCInfo(lcWatchXmpp) << "send Query friends Live State";
    return result;
}

bool XmppCommuController::sendVentilationUserControl(const _ventilationusercontrolinfo* info, const QString& deviceID)
{
    // Without a login, nothing is built or sent and false is returned.
    if (!isLogin())
        return false;
    const QString body = ServerJsonTranslator::serialCMDSendVentilationUserCtrl(info);
    qCInfo(lcWatchXmpp).noquote() << body;
    return sendCommand(body, deviceID);
}

// ---- addresses ----------------------------------------------------------------------------

XmppJID XmppCommuController::vextoraJIDWithName(const QString& name)
{
    return XmppJID::jidWithUser(name, QString::fromLatin1(Domain), QString::fromLatin1(Resource));
}

XmppJID XmppCommuController::ownAddressOf(const QString& user) const
{
    // Unlike vextoraJIDWithName, which uses the fixed Resource, this keeps the resource given at
    // construction.
    return XmppJID::jidWithUser(user, QString::fromLatin1(Domain), m_sessionResource);
}

QString XmppCommuController::getNewUDID()
{
    // Each call gives a new identifier: the account prefix followed by a fresh UUID string.
    return QString::fromLatin1(AccountPrefix) + Uuid::newString();
}

bool XmppCommuController::isAcceptedSender(const XmppJID& from) const
{
    // Checks run in order. An invalid JID, an empty user or a foreign domain (case ignored) fails
    // first, and the robot is then let in by name. Anyone else must be in the roster stored for
    // this stream's own bare JID.
    if (!from.isValid() || from.user().isEmpty() || !isEqualIgnoreCaseToString(from.domain(), QString::fromLatin1(Domain)))
        return false;
    // The server's robot answers the product-information queries this client sends.
    if (isEqualIgnoreCaseToString(from.user(), QString::fromLatin1(RobotUser)))
        return true;
    const auto stream = xmppStream();
    // Before a stream and roster storage exist, every sender other than the robot is refused.
    if (!stream || !xmppRosterStorage())
        return false;
    return xmppRosterStorage()->userExists(from.bareJID(), stream->myJID().bareJID());
}

bool XmppCommuController::acceptsChatFrom(const XmppJID& from) const
{
    // Only the devices this account follows speak for a device.
    if (isAcceptedSender(from))
        return true;
    qCWarning(lcWatchXmpp).noquote() << "dropped a chat message from" << from.bare();
    return false;
}

// ---- stream callbacks ---------------------------------------------------------------------

void XmppCommuController::xmppStreamDidAuthenticate(XmppStream& sender)
{
    qCInfo(lcWatchXmpp).noquote() << "User:" << sender.myJID().user();
    XmppCommuControllerBase::xmppStreamDidAuthenticate(sender);
    // The watch follows its devices again after every login.
    multiDelegate()->invoke(&XmppRegisterNewLocalUDIDListener::RegisterNewLOCALXMPPUDID);
}

void XmppCommuController::xmppStreamDidNotAuthenticate(XmppStream& sender, const XmlElement& error)
{
    qCWarning(lcWatchXmpp).noquote() << "Authentication refused:" << XmppStanza(error).errorCondition();
    XmppCommuControllerBase::xmppStreamDidNotAuthenticate(sender, error);
}

// ---- decoded messages ---------------------------------------------------------------------

void XmppCommuController::getDebugInformation(const _purifydebuginfo*, int32_t, const XmppJID&)
{
    // The record and result are ignored; these replies are only logged.
    qCInfo(lcWatchXmpp) << "getDebugInformation";
}

void XmppCommuController::getfactoryConfigInformation(const _productManufcconfig*, int32_t, const XmppJID&)
{
    qCInfo(lcWatchXmpp) << "getfactoryConfigInformation";
}

} // namespace watch
