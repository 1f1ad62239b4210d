/*
 * Wraps the phone's codec so that only purifier messages reach the watch. Decoding takes two
 * paths. decode runs the codec's value-returning decode and filters the result. The translat*
 * steps run the codec's delegate-driven steps with a private Capture as the codec's delegate, take
 * back the message the step produced, and pass it through the same purifier filter to the outer
 * delegate. The builders forward unchanged to the codec's static ones. Every step shares the one
 * Capture, so steps must not overlap.
 */
#include "watch/ServerJsonTranslator.h"

#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"

Q_LOGGING_CATEGORY(lcWatchCodec, "qb.watch.codec", QtInfoMsg)

namespace watch {

namespace {

// The range is inclusive: 1001 and 1003 count as purifiers, while 1000 and 1004 do not.
bool isPurifierType(int64_t type)
{
    return type >= 1001 && type <= 1003;
}

} // namespace

// Takes what a decoding step of the phone's codec hands its delegate, as a message again.
class ServerJsonTranslator::Capture : public ServerJsonTranslatorDelegate {
public:
    // Each override turns one delegate call into the matching Message alternative and overwrites
    // message, so only the last call of a step is kept.
    void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                  const platform::XmppJID&) override
    {
        message = ProductionInformation{info, result};
    }
    void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result, const platform::XmppJID&) override
    {
        message = RealtimeInformation{info, result};
    }
    void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                int32_t result, const platform::XmppJID&) override
    {
        message = ::ServerJsonTranslator::VentilationFactoryConfigInformation{info, result};
    }
    void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID&) override
    {
        // The record is copied into the message, so the message does not depend on the pointer
        // once the call returns. A null pointer gives an empty optional, and the result code is
        // still kept.
        message = DebugInformation{info ? std::optional<_purifydebuginfo>(*info) : std::nullopt, result};
    }
    void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result, const platform::XmppJID&) override
    {
        message = FactoryConfigInformation{info ? std::optional<_productManufcconfig>(*info) : std::nullopt, result};
    }

    std::optional<Message> message;
};

// The capture stays the codec's delegate for the translator's whole life. The outer delegate is
// never handed to the codec, so every step's result passes the purifier filter in deliver first.
ServerJsonTranslator::ServerJsonTranslator() : m_capture(std::make_shared<Capture>())
{
    m_phoneCodec.setDelegate(m_capture);
}

ServerJsonTranslator::~ServerJsonTranslator() = default;

// ---- builders -------------------------------------------------------------------------------

QString ServerJsonTranslator::serialCMDSendCleanerUserCtrl(const _usercontrolinfo* info)
{
    return ::ServerJsonTranslator::serialCMDSendCleanerUserCtrl(info);
}

QString ServerJsonTranslator::serialCMDSendVentilationUserCtrl(const _ventilationusercontrolinfo* info)
{
    return ::ServerJsonTranslator::serialCMDSendVentilationUserCtrl(info);
}

QString ServerJsonTranslator::serialCMDSetFilterStateForce(int32_t filter1, int32_t filter2, int32_t filter3)
{
    return ::ServerJsonTranslator::serialCMDSetFilterStateForce(filter1, filter2, filter3);
}

QString ServerJsonTranslator::serialCMDQueryRealtimeInfo()
{
    return ::ServerJsonTranslator::serialCMDQueryRealtimeInfo();
}

QString ServerJsonTranslator::serialCMDQueryFactoryConfigInfo()
{
    return ::ServerJsonTranslator::serialCMDQueryFactoryConfigInfo();
}

QString ServerJsonTranslator::serialCMDQueryProductionInfo(const QString& sn)
{
    return ::ServerJsonTranslator::serialCMDQueryProductionInfo(sn);
}

// ---- decoding -------------------------------------------------------------------------------

bool ServerJsonTranslator::isPurifierMessage(const Message& message, const platform::XmppJID& fromJID)
{
    // A non-zero class from the sender's resource decides alone. A product reply from a resource
    // of another class is therefore dropped.
    const int64_t byResource = ::ServerJsonTranslator::deviceTypeJudgeByJID(fromJID);
    if (byResource != 0)
        return isPurifierType(byResource);
    // Without a device resource only a product-information reply is read, its class chosen
    // by the serial number it carries; the record it was read into tells that class.
    const auto* product = std::get_if<ProductionInformation>(&message);
    // dynamic_pointer_cast gives null both for a record of another class and for an empty info
    // pointer, so either case drops the message.
    return product && std::dynamic_pointer_cast<VXCPurifyAndControllerAnd9331Info>(product->info) != nullptr;
}

std::optional<ServerJsonTranslator::Message> ServerJsonTranslator::decode(const QString& body,
                                                                          const platform::XmppJID& fromJID) const
{
    std::optional<Message> message = m_phoneCodec.decode(body, fromJID);
    if (!message) {
        // The log line is only written for a non-empty body from a sender whose resource names no
        // class. An empty body, or a sender with a device resource, is dropped silently.
        if (!body.isEmpty() && ::ServerJsonTranslator::deviceTypeJudgeByJID(fromJID) == 0)
            qCInfo(lcWatchCodec) << "some thing error, back";
        return std::nullopt;
    }
    // A message that decoded is still dropped when it is not a purifier's, so callers see no
    // difference between a failed decode and a filtered one.
    if (!isPurifierMessage(*message, fromJID))
        return std::nullopt;
    return message;
}

void ServerJsonTranslator::dispatch(const Message& message, const platform::XmppJID& fromJID,
                                    ServerJsonTranslatorDelegate& delegate)
{
    ::ServerJsonTranslator::dispatch(message, fromJID, delegate);
}

void ServerJsonTranslator::deliver(const std::optional<Message>& message, const platform::XmppJID& fromJID)
{
    // The delegate may drop this translator; keep it for the call.
    if (const auto delegate = m_delegate; message && delegate && isPurifierMessage(*message, fromJID))
        dispatch(*message, fromJID, *delegate);
}

template <class Step>
void ServerJsonTranslator::runStep(Step step, const platform::XmppJID& fromJID)
{
    // Cleared first so that a leftover from an earlier step is not delivered when this step calls
    // no delegate method.
    m_capture->message.reset();
    step(m_phoneCodec);
    std::optional<Message> message = std::move(m_capture->message);
    // Moving out of an optional leaves it engaged with a moved-from value, so it is reset again to
    // leave the capture empty between steps.
    m_capture->message.reset();
    // deliver drops an empty message, a missing outer delegate and a non-purifier sender alike.
    deliver(message, fromJID);
}

void ServerJsonTranslator::translatJsonString(const QString& body, const platform::XmppJID& fromJID)
{
    // This step goes through decode, which already filters and logs. The second filter in deliver
    // gives the same answer.
    deliver(decode(body, fromJID), fromJID);
}

void ServerJsonTranslator::translatV1JsonString(const QString& body, const platform::XmppJID& fromJID)
{
    runStep([&](::ServerJsonTranslator& codec) { codec.translatV1JsonString(body, fromJID); }, fromJID);
}

void ServerJsonTranslator::translatJsonResultOfCommandV1(const QString& command, const QString& jsonData,
                                                         const platform::XmppJID& fromJID)
{
    runStep([&](::ServerJsonTranslator& codec) { codec.translatJsonResultOfCommandV1(command, jsonData, fromJID); }, fromJID);
}

void ServerJsonTranslator::translatJsonCommandReceiveResultWithParam(const QString& command, int32_t result,
                                                                     const std::optional<QJsonObject>& param,
                                                                     const platform::XmppJID& fromJID)
{
    runStep([&](::ServerJsonTranslator& codec) {
        codec.translatJsonCommandReceiveResultWithParam(command, result, param, fromJID);
    }, fromJID);
}

void ServerJsonTranslator::translatV2JsonString(const QString& body, const platform::XmppJID& fromJID)
{
    runStep([&](::ServerJsonTranslator& codec) { codec.translatV2JsonString(body, fromJID); }, fromJID);
}

void ServerJsonTranslator::translatJsonCommandWithDetailDic(const QString& command, const QJsonObject& details,
                                                            const platform::XmppJID& fromJID)
{
    runStep([&](::ServerJsonTranslator& codec) { codec.translatJsonCommandWithDetailDic(command, details, fromJID); },
            fromJID);
}

} // namespace watch
