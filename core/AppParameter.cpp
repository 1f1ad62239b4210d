/*
 * Holds the server links the app uses, built from configurable base addresses with compiled
 * defaults, along with the push tokens and the XMPP user name. The constructor fills every link
 * through defaultOnlineParameters, so links are usable before any network call.
 * updateOnlineParameters fetches three links two seconds apart and replaces one only when the
 * reply holds a valid web address. The same object is the connection delegate for those fetches
 * and for the update check: it buffers each reply's bytes and dispatches on the connection's tag.
 */
#include "core/AppParameter.h"

#include "core/QNTimer.h"
#include "core/QNURLRequest.h"
#include "core/XMPPUDIDStore.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/URLReply.h"
#include "platform/foundation/ValueConversion.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QUrl>

using platform::Settings;
using platform::UserDefaults;
using platform::boolValue;
using platform::integerValue;
using platform::stringValue;

namespace {

const QString kApplePushToken = QStringLiteral("ApplePushToken");
const QString kAliyunPushToken = QStringLiteral("AliyunPushToken");

// The build number of this application; the update check compares it with the latest one.
const char* const kBundleVersion = "100";
// The version of this application as the user sees it.
const char* const kBundleShortVersion = "1.0.0";

QString withTrailingSlash(QString url)
{
    // Links are joined by plain concatenation, so a base set without a final slash, such as
    // host/api, still gives host/api/weather/ rather than host/apiweather/.
    if (!url.endsWith(QLatin1Char('/')))
        url.append(QLatin1Char('/'));
    return url;
}

QString devBaseURL()
{
    // A settings value replaces the compiled development base, and either one is made to end in a
    // slash.
    return withTrailingSlash(Settings::string(QStringLiteral("api/devBaseURL"),
                                              QStringLiteral("http://dev.mero.com.cn:8080/vextora/")));
}

} // namespace

std::shared_ptr<AppParameter> AppParameter::sharedAppParameter()
{
    // Lives for the process; never destroyed, so no teardown runs after the event loop is gone.
    static const auto* instance = new std::shared_ptr<AppParameter>(std::make_shared<AppParameter>());
    // Each caller gets a copy of the shared_ptr and shares ownership with the never-freed static.
    return *instance;
}

AppParameter::AppParameter() : QNMultiDelegateObject(QStringLiteral("AppParameter"))
{
    defaultOnlineParameters();
}

AppParameter::~AppParameter() = default;

QString AppParameter::apiBaseURL()
{
    // The base is read from settings on every call, but links built in defaultOnlineParameters
    // keep the base they were built with.
    return withTrailingSlash(Settings::string(QStringLiteral("api/baseURL"), QStringLiteral("https://api.mero.com.cn/")));
}

QString AppParameter::apiServerLink(const QString& path)
{
    return apiBaseURL() + path;
}

bool AppParameter::isWebLink(const QString& text)
{
    // Empty text, text over 4096 characters, and any whitespace or control character are rejected
    // before parsing, so a link with an embedded newline fails here.
    if (text.isEmpty() || text.size() > 4096)
        return false;
    for (const QChar c : text)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only a strictly parsed http or https address with a non-empty host passes, and the scheme is
    // compared in lower case; a relative path such as shop/filters fails because it has no scheme
    // or host.
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

QString AppParameter::bundleVersion()
{
    return QString::fromLatin1(kBundleVersion);
}

QString AppParameter::bundleShortVersionString()
{
    return QString::fromLatin1(kBundleShortVersion);
}

void AppParameter::defaultOnlineParameters()
{
    const QString api = apiBaseURL();
    const QString dev = devBaseURL();
    // Every link below is a plain concatenation onto these bases, each of which ends in a slash.
    const QString weather = api + QStringLiteral("weather/");
    const QString pm25 = api + QStringLiteral("pm25/v2/");
    const QString own = api + QStringLiteral("quellbreeze/");

    m_onlineParamLink = own + QStringLiteral("OnlineParam");
    m_cityWeatherLink = weather + QStringLiteral("get");
    m_cityListLink = weather + QStringLiteral("citylist");
    m_cityMapLink = weather + QStringLiteral("maplist");
    m_deviceLocationLink = own + QStringLiteral("location");
    m_deviceLocationUploadLink = own + QStringLiteral("location/upload");
    m_cityPM25Link = pm25 + QStringLiteral("pm25");
    m_cityHeAQILink = weather + QStringLiteral("aqi");
    m_cityAQIPositionsLink = pm25 + QStringLiteral("get_positions");
    m_cityAQIPointDetail = pm25 + QStringLiteral("get_position_details");
    m_positionsAQILink = pm25 + QStringLiteral("get_station_aqi");
    m_deviceAQIHistoryLink = own + QStringLiteral("get_chart_values");
    // The flag is set false here, and no method in this file changes it.
    m_ifShowFilterErrorNotification = false;
    m_deviceTypeLink = own + QStringLiteral("model");
    m_filterNotificationLink = own + QStringLiteral("filter");
    m_vxUserAccountLink = dev + QStringLiteral("userAccount");
    m_vxVoiceKeyWordsLink = dev + QStringLiteral("getUserwords");
    m_vxVoiceUploadAudioLink = dev + QStringLiteral("uploadAudioData");
    m_vxVoiceLeaveWordsLink = dev + QStringLiteral("leaveWords");
    m_vxVoiceToakAnswerLink = dev + QStringLiteral("getAnswer");
    m_vxVoiceOnlineAudioDomainLink = dev;
    m_vxUserRechargeLinkWeixin = dev + QStringLiteral("weixinpayservice");
    m_vxUserRechargeLinkAlipay = dev + QStringLiteral("alipayservice");
    m_vxRechargeItemArrayLink = dev + QStringLiteral("weixinpayservice");
    m_vxStoreLink = Settings::string(QStringLiteral("links/store"), QStringLiteral("https://weishop.mero.com.cn/"));
    m_vxUserAccountLinkNew = api + QStringLiteral("user");
    m_vxFilterStoreLink = Settings::string(QStringLiteral("links/filterStore"),
                                           QStringLiteral("https://shop.mero.com.cn/filters"));
    m_vxFilterStoreLink_RLMT320 = Settings::string(QStringLiteral("links/filterStore1001"),
                                                   QStringLiteral("https://shop.mero.com.cn/item/filter-1001"));
    m_vxFilterStoreLink_RLMT320C = Settings::string(QStringLiteral("links/filterStore1002"),
                                                    QStringLiteral("https://shop.mero.com.cn/item/filter-1002"));
    // This and m_vextoraStore_weishop copy other links once; the online updates change neither
    // copy.
    m_vxFilterStoreLink_QVN260 = m_vxFilterStoreLink;
    m_helperVideoURLCleanupFilter3 = Settings::string(QStringLiteral("links/cleanFilterHelp"),
                                                      QStringLiteral("https://help.mero.com.cn/articles/clean-filter-3"));
    m_vextoraStore_weishop = m_vxStoreLink;
}

// ---- tokens and the XMPP user name ---------------------------------------------------

void AppParameter::setApplePushToken(const QString& token)
{
    // A null string is ignored, but an empty non-null one is stored; synchronize is called after
    // every store.
    if (token.isNull())
        return;
    UserDefaults::standard().setObject(token, kApplePushToken);
    UserDefaults::standard().synchronize();
}

QString AppParameter::applePushToken() const
{
    return UserDefaults::standard().stringForKey(kApplePushToken);
}

void AppParameter::setAliyunPushToken(const QString& token)
{
    if (token.isNull())
        return;
    UserDefaults::standard().setObject(token, kAliyunPushToken);
    UserDefaults::standard().synchronize();
}

QString AppParameter::aliyunPushToken() const
{
    return UserDefaults::standard().stringForKey(kAliyunPushToken);
}

QString AppParameter::registedXMPPUDIDString() const
{
    // The value is delegated to XMPPUDIDStore and not cached in this object.
    return XMPPUDIDStore::GetLocalXMPPUDID();
}

void AppParameter::setRegistedXMPPUDIDString(const QString& udid)
{
    XMPPUDIDStore::SaveUDIDForXMPP(udid);
}

// ---- online parameters and update check ----------------------------------------------

void AppParameter::updateOnlineParameters()
{
    updateFilterStoreLink();
}

void AppParameter::updateFilterStoreLink()
{
    // The first fetch goes out at once and the others after 2 and 4 seconds; each reply is matched
    // back by its tag.
    requestOnlineParameter(QStringLiteral("url_db_buy_filter12"), TagFilterStore1001);
    // The delayed callbacks hold only a weak pointer, so they do not keep the object alive and do
    // nothing once it is gone.
    std::weak_ptr<AppParameter> weak = weak_from_this();
    QNTimer::delayTimingSecond(2.0, [weak] {
        if (auto me = weak.lock())
            me->requestOnlineParameter(QStringLiteral("url_xm_buy_filter123"), TagFilterStore1002);
    });
    QNTimer::delayTimingSecond(4.0, [weak] {
        if (auto me = weak.lock())
            me->requestOnlineParameter(QStringLiteral("url_clean_filter3"), TagCleanFilterHelp);
    });
}

void AppParameter::requestOnlineParameter(const QString& key, int64_t tag)
{
    auto builder = QNURLRequest::requestWithURL(m_onlineParamLink, QStringLiteral("GET"));
    // If the builder or the request cannot be made, this one fetch is skipped without any report.
    if (!builder)
        return;
    builder->addValue(key, QStringLiteral("key"));
    const auto request = builder->request();
    if (!request)
        return;
    // shared_from_this makes this object the connection's delegate; it throws std::bad_weak_ptr if
    // the object is not owned by a shared_ptr.
    auto connection = platform::URLConnection::connectionWithRequest(*request, shared_from_this(), false);
    connection->setTag(tag);
    connection->start();
}

void AppParameter::queryTheLatestAppVersion(AppVersionBlock block)
{
    // A new check replaces any stored block, so a reply to an earlier check that arrives later
    // also goes to the newest block.
    mGetAppVersionBlock = std::move(block);
    auto builder = QNURLRequest::requestWithURL(apiServerLink(QStringLiteral("update/check")), QStringLiteral("GET"));
    builder->addValue(QString::fromLatin1(AppPackage), QStringLiteral("package"));
    builder->addValue(bundleVersion(), QStringLiteral("version"));
    builder->addValue(QString::fromLatin1(AppChannel), QStringLiteral("channel"));
    const auto request = builder->request();
    if (!request)
        return;
    auto connection = platform::URLConnection::connectionWithRequest(*request, shared_from_this(), false);
    connection->setTag(TagAppVersion);
    connection->start();
}

void AppParameter::connectionDidReceiveResponse(platform::URLConnection& connection, const platform::URLResponse&)
{
    // Each response starts a fresh buffer, so bytes from an earlier response on the same
    // connection are discarded.
    connection.receiveData() = QByteArray();
}

void AppParameter::connectionDidReceiveData(platform::URLConnection& connection, const QByteArray& data)
{
    connection.receiveData().append(data);
}

void AppParameter::connectionDidFinishLoading(platform::URLConnection& connection)
{
    const std::optional<int64_t> tag = connection.tag();
    if (!tag)
        return;
    // Untagged connections and bodies that are not a JSON object are dropped without notice.
    const std::optional<QJsonObject> reply = platform::replyJsonObject(connection.receiveData());
    if (!reply)
        return;
    switch (*tag) {
    case TagFilterStore1001:
    case TagFilterStore1002:
    case TagCleanFilterHelp:
        applyOnlineParameter(*tag, *reply);
        break;
    case TagAppVersion:
        applyAppVersion(*reply);
        break;
    default:
        break;
    }
}

void AppParameter::connectionDidFailWithError(platform::URLConnection&, const platform::URLError&)
{
    // No retry and no callback: the links keep their values.
}

void AppParameter::applyOnlineParameter(int64_t tag, const QJsonObject& reply)
{
    // Only code 200 in the body counts; a reply with code 404, for example, leaves the current
    // link in place.
    if (integerValue(reply.value(QStringLiteral("code"))) != 200)
        return;
    const QString link = stringValue(reply.value(QStringLiteral("data")));
    // A link from the network is opened and handed to web pages; only a well-formed web
    // address may replace a compiled one.
    if (!isWebLink(link))
        return;
    // The tag picks the field; TagCleanFilterHelp, for example, replaces only the clean-filter
    // help link.
    switch (tag) {
    case TagFilterStore1001:
        m_vxFilterStoreLink_RLMT320 = link;
        break;
    case TagFilterStore1002:
        m_vxFilterStoreLink_RLMT320C = link;
        break;
    case TagCleanFilterHelp:
        m_helperVideoURLCleanupFilter3 = link;
        break;
    default:
        break;
    }
}

void AppParameter::applyAppVersion(const QJsonObject& reply)
{
    AppVersionInfo info;
    info.setHasUpdate(boolValue(reply.value(QStringLiteral("hasUpdate"))));
    // The details are read only when hasUpdate is true; otherwise the block gets default info with
    // hasUpdate false.
    if (info.hasUpdate()) {
        info.setIsForce(boolValue(reply.value(QStringLiteral("isForce"))));
        info.setIsIgnorable(boolValue(reply.value(QStringLiteral("isIgnorable"))));
        info.setBuildVersion(integerValue(reply.value(QStringLiteral("versionCode"))));
        info.setVersionName(stringValue(reply.value(QStringLiteral("versionName"))));
        info.setUpdateContent(stringValue(reply.value(QStringLiteral("updateContent"))));
        const QString url = stringValue(reply.value(QStringLiteral("url")));
        // An invalid update URL is left unset, while the other update fields still apply.
        if (isWebLink(url))
            info.setUpdateURL(url);
        info.setIPAMD5(stringValue(reply.value(QStringLiteral("md5"))));
        info.setIPASize(integerValue(reply.value(QStringLiteral("size"))));
    }
    // The block may start another check, which replaces the stored block.
    AppVersionBlock block = mGetAppVersionBlock;
    // The block is called for every parsed reply, with or without an update; a failed request
    // never calls it.
    if (block)
        block(info);
}
