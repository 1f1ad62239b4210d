#pragma once
// The device command protocol carried in XMPP chat bodies.
//
// Command form (everything exchanged with devices):
//     vextora-command:<command>[:<details as a compact JSON object>]
// JSON form (the product-information query to the server robot; accepted from anyone):
//     {"ver":2,"command":"<command>","details":<object>}
// On receipt the JSON form's "details" is a string holding the JSON object text.
//
// Decoding is total: any body gives a record, a failure report or nothing, never a crash, and
// it is a value: decode() returns what the body says and calls no one.
// A message whose numeric member is neither a JSON number nor a text, or whose text member is
// not a text, is dropped whole. The sender is the message's "from" address; an invalid
// address stands for none.

#include "DeviceModule/VXCPurifyAndControllerAnd9331Info.h"
#include "DeviceModule/VXDeviceStructs.h"

#include "platform/xmpp/XmppJID.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

// Receiver of the decoded messages. Result 1: the record was decoded and is passed; any
// other result: failure, no record. The two records passed by pointer live only for the call.
class ServerJsonTranslatorDelegate {
public:
    virtual ~ServerJsonTranslatorDelegate() = default;

    // VXCPurifyAndControllerAnd9331Info or VXVentilationAndControllerAnd9331Info, or none.
    virtual void getProductionInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                          const platform::XmppJID& fromJID) = 0;
    // PurifyRealtimeInfo or VentilationRealtimeInfo, or none.
    virtual void getRealtimeInformation(const std::shared_ptr<DeviceRecord>& info, int32_t result,
                                        const platform::XmppJID& fromJID) = 0;
    virtual void getVentilationfactoryConfigInformation(const std::shared_ptr<VentilationFactoryConfigrationInfo>& info,
                                                        int32_t result, const platform::XmppJID& fromJID) = 0;
    virtual void getDebugInformation(const _purifydebuginfo* info, int32_t result, const platform::XmppJID& fromJID) = 0;
    virtual void getfactoryConfigInformation(const _productManufcconfig* info, int32_t result,
                                             const platform::XmppJID& fromJID) = 0;
};

// The XMPP client owns one, decodes every chat body it receives into a Message and
// dispatches that itself. The translat* operations decode the same way and hand the message
// to the delegate set here. Called on the thread that delivers chat messages (the main one).
class ServerJsonTranslator {
public:
    // ---- what a chat body decodes to ---------------------------------------------------------
    // Each message carries its record with result 1, or no record with another result (a
    // failure the sender reported).

    // "cleanerState": a PurifyRealtimeInfo or a VentilationRealtimeInfo.
    struct RealtimeInformation {
        std::shared_ptr<DeviceRecord> info;
        int32_t result = 0;
    };
    // "productInfoRes": a VXCPurifyAndControllerAnd9331Info or a
    // VXVentilationAndControllerAnd9331Info.
    struct ProductionInformation {
        std::shared_ptr<DeviceRecord> info;
        int32_t result = 0;
    };
    // A ventilation unit's "factoryConfigRes".
    struct VentilationFactoryConfigInformation {
        std::shared_ptr<VentilationFactoryConfigrationInfo> info;
        int32_t result = 0;
    };
    // A purifier's "debugInfoRes": only the device id is filled.
    struct DebugInformation {
        std::optional<_purifydebuginfo> info;
        int32_t result = 0;
    };
    // A purifier's "factoryConfigRes" in the JSON form: only the device id is filled.
    struct FactoryConfigInformation {
        std::optional<_productManufcconfig> info;
        int32_t result = 0;
    };
    using Message = std::variant<RealtimeInformation, ProductionInformation, VentilationFactoryConfigInformation,
                                 DebugInformation, FactoryConfigInformation>;

    // ---- builders: the body text, or none when there is nothing to build from ----------
    static QString serialCMDSendCleanerUserCtrl(const _usercontrolinfo* info);
    static QString serialCMDSendVentilationUserCtrl(const _ventilationusercontrolinfo* info);
    static QString serialCMDSetFilterStateForce(int32_t filter1, int32_t filter2, int32_t filter3);
    static QString serialCMDQueryRealtimeInfo();
    static QString serialCMDQueryFactoryConfigInfo();
    static QString serialCMDQueryProductionInfo(const QString& sn);
    static QString combinServerCmdStringUseCmdtype(const QString& command, const QString& details);
    static QString combinServerCmdV2StringUseCmdtype(const QString& command, const QString& detailsJson);

    // ---- device class of a message: 1001, 1201, 1101 by the sender's resource ("vextora",
    // "vextora_fas", "vextora_hum", ignoring case), else 0 -------------------------------
    static int64_t deviceTypeJudgeByJID(const platform::XmppJID& jid);
    // For "productInfoRes" with a "productSN" text, the product table's type of that serial;
    // else 0. None when "productSN" is there but not a text.
    static std::optional<int64_t> deviceTypeJudgeByCmdName(const QString& command, const QJsonObject& detail);

    // ---- decoding ----------------------------------------------------------------------------
    // The message a chat body from `fromJID` carries; none when the body is dropped (malformed,
    // a command not read, or a sender whose device class is not 1001-1003 or 1201).
    std::optional<Message> decode(const QString& body, const platform::XmppJID& fromJID) const;
    // Calls the delegate operation of the message's kind, synchronously.
    static void dispatch(const Message& message, const platform::XmppJID& fromJID, ServerJsonTranslatorDelegate& delegate);

    // The decoding steps with the delegate: each decodes as decode() does from that step on
    // and hands the message, if any, to the delegate before it returns. Nothing without one.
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
    // The steps of decode(), in the order a body passes them.
    std::optional<Message> decodeV1JsonString(const QString& body, const platform::XmppJID& fromJID) const;
    std::optional<Message> decodeJsonResultOfCommandV1(const QString& command, const QString& jsonData,
                                                       const platform::XmppJID& fromJID) const;
    std::optional<Message> decodeJsonCommandReceiveResultWithParam(const QString& command, int32_t result,
                                                                   const std::optional<QJsonObject>& param,
                                                                   const platform::XmppJID& fromJID) const;
    std::optional<Message> decodeV2JsonString(const QString& body, const platform::XmppJID& fromJID) const;
    std::optional<Message> decodeJsonCommandWithDetailDic(const QString& command, const QJsonObject& details,
                                                          const platform::XmppJID& fromJID) const;
    void deliver(const std::optional<Message>& message, const platform::XmppJID& fromJID);

    std::shared_ptr<ServerJsonTranslatorDelegate> m_delegate;
};
