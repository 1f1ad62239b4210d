#pragma once
// The watch's reading of device messages: the phone's device command codec, limited to
// purifiers. A chat body is decoded exactly as the phone decodes it (both forms, the same
// records, a member of the wrong JSON type drops the message), and then only what a purifier
// (product types 1001-1003, by the sender's resource or, for product information, by its
// serial number) sent goes on: ventilation units and every other sender are dropped.
//
// The command builders are the phone's. One instance per XMPP client, which decodes every
// chat body into a value and dispatches it; the translat* steps decode the same way and hand
// the message to the delegate. Main thread (the thread that delivers chat messages).

#include "DeviceModule/ServerJsonTranslator.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcWatchCodec)

namespace watch {

class ServerJsonTranslator {
public:
    using Message = ::ServerJsonTranslator::Message;
    using RealtimeInformation = ::ServerJsonTranslator::RealtimeInformation;
    using ProductionInformation = ::ServerJsonTranslator::ProductionInformation;
    using DebugInformation = ::ServerJsonTranslator::DebugInformation;
    using FactoryConfigInformation = ::ServerJsonTranslator::FactoryConfigInformation;

    ServerJsonTranslator();
    ~ServerJsonTranslator();
    ServerJsonTranslator(const ServerJsonTranslator&) = delete;
    ServerJsonTranslator& operator=(const ServerJsonTranslator&) = delete;

    // ---- builders (the phone's) -----------------------------------------------------------
    static QString serialCMDSendCleanerUserCtrl(const _usercontrolinfo* info);
    static QString serialCMDSendVentilationUserCtrl(const _ventilationusercontrolinfo* info);
    static QString serialCMDSetFilterStateForce(int32_t filter1, int32_t filter2, int32_t filter3);
    static QString serialCMDQueryRealtimeInfo();
    static QString serialCMDQueryFactoryConfigInfo();
    static QString serialCMDQueryProductionInfo(const QString& sn);

    // ---- decoding ---------------------------------------------------------------------------
    // What a purifier's chat body carries; none for a body the phone's codec drops and for
    // every message that is not a purifier's. A sender whose class cannot be told is logged
    // ("some thing error, back").
    std::optional<Message> decode(const QString& body, const platform::XmppJID& fromJID) const;
    // Whether a decoded message came from a purifier: by the sender's resource when it names
    // a device class, else by the product record its serial number chose.
    static bool isPurifierMessage(const Message& message, const platform::XmppJID& fromJID);
    // Calls the delegate operation of the message's kind, synchronously.
    static void dispatch(const Message& message, const platform::XmppJID& fromJID, ServerJsonTranslatorDelegate& delegate);

    // The decoding steps with the delegate, as the phone's codec has them, each followed by
    // the purifier filter; nothing without a delegate.
    void translatJsonString(const QString& body, const platform::XmppJID& fromJID);
    void translatV1JsonString(const QString& body, const platform::XmppJID& fromJID);
    void translatJsonResultOfCommandV1(const QString& command, const QString& jsonData, const platform::XmppJID& fromJID);
    void translatJsonCommandReceiveResultWithParam(const QString& command, int32_t result,
                                                   const std::optional<QJsonObject>& param, const platform::XmppJID& fromJID);
    void translatV2JsonString(const QString& body, const platform::XmppJID& fromJID);
    void translatJsonCommandWithDetailDic(const QString& command, const QJsonObject& details, const platform::XmppJID& fromJID);

    const std::shared_ptr<ServerJsonTranslatorDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<ServerJsonTranslatorDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    class Capture;
    template <class Step>
    void runStep(Step step, const platform::XmppJID& fromJID);
    void deliver(const std::optional<Message>& message, const platform::XmppJID& fromJID);

    ::ServerJsonTranslator m_phoneCodec;
    std::shared_ptr<Capture> m_capture;
    std::shared_ptr<ServerJsonTranslatorDelegate> m_delegate;
};

} // namespace watch
