#pragma once
// The application's server links and shop links, its push-service tokens, and the two small
// exchanges that configure it at run time: the online parameters (three shop and help links
// fetched from the maker's API server after start-up) and the application-update check.
//
// Hosts and links are settings with compiled defaults:
//   "api/baseURL"            the maker's API server (HTTPS), default https://api.mero.com.cn/
//   "api/devBaseURL"         the development host and its base path (plain HTTP, port 8080)
//   "links/store"            the maker's store page
//   "links/filterStore"      the filter shop; "links/filterStore1001", "links/filterStore1002"
//                            the filter item pages of product types 1001 and 1002
//   "links/cleanFilterHelp"  the help article on filter cleaning
// Links that arrive from the server are kept only when they are well-formed http or https
// URLs. Main thread.

#include "core/AppVersionInfo.h"
#include "core/QNMultiDelegateObject.h"

#include "platform/foundation/URLConnection.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class AppParameter : public QNMultiDelegateObject,
                     public platform::URLConnectionDelegate,
                     public std::enable_shared_from_this<AppParameter> {
public:
    using AppVersionBlock = std::function<void(const AppVersionInfo&)>;

    enum RequestTag : int64_t {
        TagFilterStore1001 = 0,
        TagFilterStore1002 = 1,
        TagCleanFilterHelp = 2,
        TagAppVersion = 3,
    };

    static std::shared_ptr<AppParameter> sharedAppParameter();

    AppParameter();
    ~AppParameter() override;

    // Sets every link and the flag to its default.
    void defaultOnlineParameters();

    const QString& cityWeatherLink() const { return m_cityWeatherLink; }
    const QString& cityListLink() const { return m_cityListLink; }
    const QString& cityMapLink() const { return m_cityMapLink; }
    const QString& deviceLocationLink() const { return m_deviceLocationLink; }
    const QString& deviceLocationUploadLink() const { return m_deviceLocationUploadLink; }
    const QString& cityPM25Link() const { return m_cityPM25Link; }
    const QString& cityHeAQILink() const { return m_cityHeAQILink; }
    const QString& cityAQIPositionsLink() const { return m_cityAQIPositionsLink; }
    const QString& cityAQIPointDetail() const { return m_cityAQIPointDetail; }
    const QString& positionsAQILink() const { return m_positionsAQILink; }
    const QString& deviceAQIHistoryLink() const { return m_deviceAQIHistoryLink; }
    bool ifShowFilterErrorNotification() const { return m_ifShowFilterErrorNotification; }
    const QString& deviceTypeLink() const { return m_deviceTypeLink; }
    const QString& filterNotificationLink() const { return m_filterNotificationLink; }
    const QString& vxUserAccountLink() const { return m_vxUserAccountLink; }
    const QString& vxVoiceKeyWordsLink() const { return m_vxVoiceKeyWordsLink; }
    const QString& vxVoiceUploadAudioLink() const { return m_vxVoiceUploadAudioLink; }
    const QString& vxVoiceLeaveWordsLink() const { return m_vxVoiceLeaveWordsLink; }
    const QString& vxVoiceToakAnswerLink() const { return m_vxVoiceToakAnswerLink; }
    const QString& vxVoiceOnlineAudioDomainLink() const { return m_vxVoiceOnlineAudioDomainLink; }
    const QString& vxUserRechargeLinkWeixin() const { return m_vxUserRechargeLinkWeixin; }
    const QString& vxUserRechargeLinkAlipay() const { return m_vxUserRechargeLinkAlipay; }
    const QString& vxRechargeItemArrayLink() const { return m_vxRechargeItemArrayLink; }
    const QString& vxStoreLink() const { return m_vxStoreLink; }
    const QString& vxUserAccountLinkNew() const { return m_vxUserAccountLinkNew; }
    const QString& vxFilterStoreLink() const { return m_vxFilterStoreLink; }
    const QString& vxFilterStoreLink_RLMT320() const { return m_vxFilterStoreLink_RLMT320; }
    const QString& vxFilterStoreLink_RLMT320C() const { return m_vxFilterStoreLink_RLMT320C; }
    const QString& vxFilterStoreLink_QVN260() const { return m_vxFilterStoreLink_QVN260; }
    const QString& helperVideoURLCleanupFilter3() const { return m_helperVideoURLCleanupFilter3; }
    const QString& vextoraStore_weishop() const { return m_vextoraStore_weishop; }

    // Push-service tokens in the standard user defaults ("ApplePushToken",
    // "AliyunPushToken"), written at once; a null value is ignored.
    void setApplePushToken(const QString& token);
    QString applePushToken() const;
    void setAliyunPushToken(const QString& token);
    QString aliyunPushToken() const;

    // The phone's XMPP user name (the "XMPPUDID" store).
    QString registedXMPPUDIDString() const;
    void setRegistedXMPPUDIDString(const QString& udid);

    // Fetches the three online parameters: now, 2 s and 4 s from now.
    void updateOnlineParameters();
    void updateFilterStoreLink();

    // Runs the update check; the block gets the record once the reply arrives (not on a
    // failure or an unreadable reply). A later check replaces the block.
    void queryTheLatestAppVersion(AppVersionBlock block);

    void connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse& response) override;
    void connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data) override;
    void connectionDidFinishLoading(platform::URLConnection& connection) override;
    void connectionDidFailWithError(platform::URLConnection& connection, const platform::URLError& error) override;

    // The maker's API server ("api/baseURL", always ending in "/") and a path on it.
    static QString apiBaseURL();
    static QString apiServerLink(const QString& path);
    // Whether the text is a well-formed http or https URL with a host.
    static bool isWebLink(const QString& text);
    // The build number sent with the update check (the bundle's "CFBundleVersion").
    static QString bundleVersion();
    // The version shown to the user (the bundle's "CFBundleShortVersionString").
    static QString bundleShortVersionString();

    static constexpr const char* AppPackage = "com.tessaline.quellbreeze";
    static constexpr const char* AppChannel = "IOS";

private:
    void requestOnlineParameter(const QString& key, int64_t tag);
    void applyOnlineParameter(int64_t tag, const QJsonObject& reply);
    void applyAppVersion(const QJsonObject& reply);

    QString m_cityWeatherLink;
    QString m_cityListLink;
    QString m_cityMapLink;
    QString m_deviceLocationLink;
    QString m_deviceLocationUploadLink;
    QString m_cityPM25Link;
    QString m_cityHeAQILink;
    QString m_cityAQIPositionsLink;
    QString m_cityAQIPointDetail;
    QString m_positionsAQILink;
    QString m_deviceAQIHistoryLink;
    bool m_ifShowFilterErrorNotification = false;
    QString m_deviceTypeLink;
    QString m_filterNotificationLink;
    QString m_vxUserAccountLink;
    QString m_vxVoiceKeyWordsLink;
    QString m_vxVoiceUploadAudioLink;
    QString m_vxVoiceLeaveWordsLink;
    QString m_vxVoiceToakAnswerLink;
    QString m_vxVoiceOnlineAudioDomainLink;
    QString m_vxUserRechargeLinkWeixin;
    QString m_vxUserRechargeLinkAlipay;
    QString m_vxRechargeItemArrayLink;
    QString m_vxStoreLink;
    QString m_vxUserAccountLinkNew;
    QString m_vxFilterStoreLink;
    QString m_vxFilterStoreLink_RLMT320;
    QString m_vxFilterStoreLink_RLMT320C;
    QString m_vxFilterStoreLink_QVN260;
    QString m_helperVideoURLCleanupFilter3;
    QString m_vextoraStore_weishop;
    QString m_onlineParamLink;

    AppVersionBlock mGetAppVersionBlock;
};
