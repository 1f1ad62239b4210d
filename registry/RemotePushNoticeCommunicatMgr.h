#pragma once
// The phone's client of the maker's user and notice service (JSON over HTTP on the API
// server, paths "user/<operation>"): it owns an account there named after the application's
// XMPP account, hands the service the push-service device id, keeps the service's
// subscription lists in step with the followed devices and cities, downloads the notice list
// into the local notice store, reports notices read, and turns a push payload into a stored
// notice.
//
// Every request is a POST with its parameters in the query string, each name and value
// percent-encoded on its own ("friendlyName" is the user's own text). Requests other than
// sign-up and sign-in need the account's id and session token: those asked for before the
// sign-in has succeeded wait, and go out once it has; none is ever sent without id and token.
// Subscription requests go through one queue, one after the other in the order they were
// asked for, each when the one before has ended (it goes at once when nothing is waiting or
// under way), so that the service sees the wishes for a device or city in the order they were
// made; of those for one device or city only the last waits (the user's last wish: a follow,
// drop and follow again leaves one subscription). Other requests never wait for that queue:
// signed in, they go at once; one equal to a request already waiting for the sign-in is not
// queued twice.
//
// One process-wide instance; main thread. Broadcasts downloadNewNoticeFinished.

#include "registry/RemoteMessage.h"

#include "core/QNListener.h"
#include "core/QNMultiDelegateObject.h"
#include "DeviceModule/VXDevID.h"
#include "weather/CityWoeID.h"

#include "platform/foundation/URLConnection.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

// After every notice list the service returned with code 200: all stored notices by id.
class RemotePushNoticeCommunicatMgrDelegate : public virtual QNListener {
public:
    virtual void downloadNewNoticeFinished(const QHash<QString, RemoteMessagePtr>& notices) = 0;
};

class RemotePushNoticeCommunicatMgr : public QNMultiDelegateObject,
                                      public platform::URLConnectionDelegate,
                                      public std::enable_shared_from_this<RemotePushNoticeCommunicatMgr> {
public:
    enum RequestTag : int64_t {
        TagSignUp = 1,
        TagSignIn = 2,
        TagPushToken = 3,
        TagSubscribeDevice = 4,
        TagUnsubscribeDevice = 5,
        TagSubscribeCity = 6,
        TagUnsubscribeCity = 7,
        TagSubscribedDevices = 8,
        TagSubscribedCities = 9,
        TagNotices = 10,
        TagMarkRead = 11,
    };
    static constexpr double AccountRetrySeconds = 10.0;
    static constexpr double SyncFirstDelay = 1.0;
    static constexpr double SyncSpacing = 3.0;

    static std::shared_ptr<RemotePushNoticeCommunicatMgr> sharedRemotePushNoticeCommunicatMgr();

    RemotePushNoticeCommunicatMgr();
    ~RemotePushNoticeCommunicatMgr() override;

    // ---- account ------------------------------------------------------------------------------
    // Sign in with the XMPP account name (retried every 10 s while there is none); nothing once
    // signed in.
    void autoLoginRemoteAlertServer();
    // Sign up likewise; nothing once signed up.
    void autoLogonRemoteAlertServer();
    void loginPushAccountToServerWithAppID(const QString& account);
    void logonPushAccountToServerWithAppID(const QString& account);
    // Sends the push-service device id (asks for remote notifications and retries every 10 s
    // while there is none); only when signed in.
    void uploadPushToken();

    // ---- lists and notices --------------------------------------------------------------------
    void downloadSubscribedDeviceList();
    void downloadSubscribedCityList();
    void downloadNoticeList();
    void bindDeviceOnServer(const std::shared_ptr<VXDevID>& device);
    void unbindDeviceOnServer(const std::shared_ptr<VXDevID>& device);
    void unbindDeviceOnServerWithDeviceIDString(const QString& deviceID);
    void bindCityOnServer(const CityWoeIDPtr& city);
    void unbindCityOnServer(const CityWoeIDPtr& city);
    void unbindCityOnServerWithCityID(const QString& cityID);
    void markReadflagForNotice(const RemoteMessagePtr& notice);
    // Brings the service's subscription lists in line with the followed lists: removals
    // first, then additions, one request every 3 s, the first 1 s from now. Each step is sent
    // only when the followed lists still call for it at that moment.
    void autoClearupDevicePushList();
    void autoClearupCityPushList();
    void registerApplePushNotification();

    // ---- push payloads ------------------------------------------------------------------------
    // The notice a payload carries, stored; none without a "noticeID".
    RemoteMessagePtr decodeAPNServerNotification(const std::optional<QVariantMap>& payload);

    // ---- state -------------------------------------------------------------------------------
    bool isConnected() const { return isMgrLogin; }
    bool isSignedUp() const { return isMgrLogon; }
    const QString& PushCommuUserID() const { return m_PushCommuUserID; }
    void setPushCommuUserID(const QString& v) { m_PushCommuUserID = v; }
    const QString& PushCommuServerToken() const { return m_PushCommuServerToken; }
    void setPushCommuServerToken(const QString& v) { m_PushCommuServerToken = v; }
    const std::optional<QStringList>& serverSavedDeviceList() const { return m_serverSavedDeviceList; }
    const std::optional<QStringList>& serverSavedCityList() const { return m_serverSavedCityList; }
    // Requests waiting for the sign-in or for the subscription queue (tests).
    int pendingRequestCount() const { return static_cast<int>(m_waiting.size()); }

    static bool isDeviceIDStringInDeviceArray(const QString& deviceID, const QList<std::shared_ptr<VXDevID>>& devices);
    static bool isDeviceInDeviceIDStringArray(const std::shared_ptr<VXDevID>& device, const QStringList& deviceIDs);
    static bool isCityIDStringInCityArray(const QString& cityID, const QList<CityWoeIDPtr>& cities);
    static bool isCityInCityIDStringArray(const CityWoeIDPtr& city, const QStringList& cityIDs);

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

private:
    using Parameters = QList<QPair<QString, QString>>;
    struct Request {
        QString operation;
        int64_t tag = 0;
        Parameters parameters;
        // The device or city a subscription request is about ("device:<id>", "city:<id>", ids
        // in lower case); empty for other requests.
        QString subject;
        bool operator==(const Request& other) const
        {
            return operation == other.operation && tag == other.tag && parameters == other.parameters;
        }
    };

    // Sends a request that needs the session, or queues it (see the top of this file).
    void sendSignedIn(const Request& request);
    bool isSignedIn() const;
    void send(const QString& account, bool withToken, const Request& request);
    // The request's connection, not started yet; none when no request could be built.
    platform::URLConnectionPtr makeConnection(const QString& account, bool withToken, const Request& request);
    // Once signed in: sends what waited only for the sign-in, and the queued subscription
    // requests one at a time, the first when none is under way, each next one when the one
    // before has ended (connectionEnded).
    void flushWaiting();
    // Whether the queue's last request is still loading.
    bool isWaitingRequestUnderWay();
    // A connection has ended: when it was the queue's, the next waiting request goes.
    void connectionEnded(const platform::URLConnection& connection);
    // Runs the step after the delay (a one-shot timer holding this object).
    void after(double seconds, void (RemotePushNoticeCommunicatMgr::*step)());
    // Takes the XMPP account's id as the notice account; without one yet, `retry` runs again
    // AccountRetrySeconds later and the answer is false.
    bool takeAccountOrRetry(void (RemotePushNoticeCommunicatMgr::*retry)());
    void handleReply(int64_t tag, const QJsonObject& reply);
    void storeNotices(const QJsonObject& reply);

    QString m_PushCommuUserID;
    QString m_PushCommuServerToken;
    bool isMgrLogon = false;
    bool isMgrLogin = false;
    std::optional<QStringList> m_serverSavedDeviceList;
    std::optional<QStringList> m_serverSavedCityList;
    QList<Request> m_waiting;
    // The queue's request under way; the next waits for it to end.
    platform::URLConnectionPtr m_waitingInFlight;
};
