// Online parameters and the update check against the running API stand-in.
#include "core/AppParameter.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/URLConnection.h"

#include "tests/support/ApiStubFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using platform::URLConnection;
using platform::VirtualClock;

namespace {

// Request paths, relative to the fixture's base URL, used both to set replies and to read the
// request log.
const QString kOnlineParam = QStringLiteral("quellbreeze/OnlineParam");
const QString kUpdateCheck = QStringLiteral("update/check");

// SetUp starts the fixture's HTTP server before each test; the ASSERT ends the test at once if it
// cannot start.
class AppParameterIntegration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(stub.start()); }

    // Waits until the stand-in has logged `count` requests for the path and every
    // connection has ended.
    bool waitForReplies(const QString& path, int count)
    {
        // The log entry shows only that the request arrived. Waiting also for zero active
        // connections means the client has finished with the reply before the test checks its
        // effect. Each wait gives up after 15 s, and the second runs only if the first succeeds.
        return stub.waitForRequests(path, count, 15000)
            && qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000);
    }

    qbtest::ApiStubFixture stub;
};

TEST_F(AppParameterIntegration, LinksLieOnTheConfiguredServers)
{
    auto parameters = std::make_shared<AppParameter>();
    // Links are built as the base URL plus a path, e.g. base + "weather/get".
    EXPECT_EQ(AppParameter::apiBaseURL(), stub.baseURL());
    EXPECT_EQ(parameters->cityWeatherLink(), stub.baseURL() + QStringLiteral("weather/get"));
    EXPECT_EQ(parameters->cityAQIPointDetail(), stub.baseURL() + QStringLiteral("pm25/v2/get_position_details"));
    EXPECT_EQ(parameters->deviceLocationUploadLink(), stub.baseURL() + QStringLiteral("quellbreeze/location/upload"));
    EXPECT_EQ(parameters->vxUserAccountLinkNew(), stub.baseURL() + QStringLiteral("user"));
    // Several getters are aliases that must return the same link as another getter.
    EXPECT_EQ(parameters->vxFilterStoreLink_QVN260(), parameters->vxFilterStoreLink());
    EXPECT_EQ(parameters->vextoraStore_weishop(), parameters->vxStoreLink());
    EXPECT_EQ(parameters->vxRechargeItemArrayLink(), parameters->vxUserRechargeLinkWeixin());
    EXPECT_FALSE(parameters->ifShowFilterErrorNotification());
    // Every default store and help link must use https.
    for (const QString& link : {parameters->vxStoreLink(), parameters->vxFilterStoreLink(),
                                parameters->vxFilterStoreLink_RLMT320(), parameters->vxFilterStoreLink_RLMT320C(),
                                parameters->helperVideoURLCleanupFilter3()})
        EXPECT_TRUE(link.startsWith(QStringLiteral("https://"))) << link.toStdString();
}

TEST_F(AppParameterIntegration, ThreeRequestsTwoSecondsApartEachReplacingOnlyItsLink)
{
    // The three replies are told apart by the "key" query parameter. The first reply has code 200
    // but no data.
    stub.setReply(kOnlineParam, {{QStringLiteral("key"), QStringLiteral("url_db_buy_filter12")}}, 200,
                  QJsonObject{{QStringLiteral("code"), 200}});
    stub.setReply(kOnlineParam, {{QStringLiteral("key"), QStringLiteral("url_xm_buy_filter123")}}, 200,
                  QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), QStringLiteral("https://shop.mero.com.cn/item/new-1002")}});
    // A data value that is not an http(s) link.
    stub.setReply(kOnlineParam, {{QStringLiteral("key"), QStringLiteral("url_clean_filter3")}}, 200,
                  QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), QStringLiteral("javascript:alert(1)")}});

    // Time moves only through advance(), so the spacing of the second and third requests is tested
    // without real waiting.
    VirtualClock clock;
    auto parameters = std::make_shared<AppParameter>();
    // Defaults are captured before the update so the checks below can tell which links changed.
    const QString link1001 = parameters->vxFilterStoreLink_RLMT320();
    const QString generalShop = parameters->vxFilterStoreLink();
    const QString help = parameters->helperVideoURLCleanupFilter3();

    parameters->updateOnlineParameters();
    ASSERT_TRUE(waitForReplies(kOnlineParam, 1));
    // At 1.9 s no second connection exists; another 0.1 s reaches 2.0 s and it goes out. The third
    // follows the same way at 4.0 s.
    clock.advance(1.9);
    EXPECT_EQ(URLConnection::activeCount(), 0) << "the second request waits 2 s";
    clock.advance(0.1);
    ASSERT_TRUE(waitForReplies(kOnlineParam, 2));
    clock.advance(1.9);
    EXPECT_EQ(URLConnection::activeCount(), 0) << "the third request comes 4 s after the first";
    clock.advance(0.1);
    ASSERT_TRUE(waitForReplies(kOnlineParam, 3));

    // The log must show the keys in order, filter12, filter123 and filter3, each sent as a GET
    // carrying only the key parameter.
    const auto logged = stub.requests(kOnlineParam);
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged[0].param(QStringLiteral("key")), QStringLiteral("url_db_buy_filter12"));
    EXPECT_EQ(logged[1].param(QStringLiteral("key")), QStringLiteral("url_xm_buy_filter123"));
    EXPECT_EQ(logged[2].param(QStringLiteral("key")), QStringLiteral("url_clean_filter3"));
    for (const auto& r : logged) {
        EXPECT_EQ(r.method, QStringLiteral("GET"));
        EXPECT_EQ(r.params.size(), 1);
    }

    // Each key updates only its own link. Only the filter123 reply, with code 200 and an https
    // link, changes anything, and only in RLMT320C.
    EXPECT_EQ(parameters->vxFilterStoreLink_RLMT320(), link1001) << "code 200 without data keeps the link";
    EXPECT_EQ(parameters->vxFilterStoreLink_RLMT320C(), QStringLiteral("https://shop.mero.com.cn/item/new-1002"));
    EXPECT_EQ(parameters->vxFilterStoreLink_QVN260(), generalShop) << "the type-1201 link stays the general shop";
    EXPECT_EQ(parameters->vxFilterStoreLink(), generalShop);
    EXPECT_EQ(parameters->helperVideoURLCleanupFilter3(), help) << "a link that is not http(s) is refused";
}

TEST_F(AppParameterIntegration, OnlyA200ReplyWithAWebLinkReplacesTheLink)
{
    // One reply body, and whether it is expected to replace the RLMT320 link.
    struct Case {
        const char* what;
        QByteArray body;
        bool replaces;
    };
    const QString fresh = QStringLiteral("https://shop.mero.com.cn/item/filter-1001-v2");
    // Only two bodies are accepted: code 200 given as a number or as the text "200", together with
    // a well-formed https link. Every other body leaves the link as it was.
    const QList<Case> cases{
        {"code 200 with an https link", R"({"code":200,"data":"https://shop.mero.com.cn/item/filter-1001-v2"})", true},
        {"code as text", R"({"code":"200","data":"https://shop.mero.com.cn/item/filter-1001-v2"})", true},
        {"code 500", R"({"code":500,"data":"https://shop.mero.com.cn/item/filter-1001-v2"})", false},
        {"no code", R"({"data":"https://shop.mero.com.cn/item/filter-1001-v2"})", false},
        {"null data", R"({"code":200,"data":null})", false},
        {"number data", R"({"code":200,"data":42})", false},
        {"ftp link", R"({"code":200,"data":"ftp://shop.mero.com.cn/x"})", false},
        {"text that is no link", R"({"code":200,"data":"buy filters here"})", false},
        {"link without host", R"({"code":200,"data":"https:///item"})", false},
        {"link with a space", R"({"code":200,"data":"https://shop.mero.com.cn/a b"})", false},
        {"not JSON", "<html>busy</html>", false},
        {"JSON array", "[200]", false},
        {"not UTF-8", "{\"code\":200,\"data\":\"https://shop.mero.com.cn/\xff\"}", false},
    };
    // Never advancing the clock means each updateFilterStoreLink sends just one request, so the
    // log grows by one per case.
    VirtualClock clock; // only the first of the three requests goes out
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The raw body for this path is replaced before each case.
        stub.setRawReply(kOnlineParam, {}, 200, c.body);
        // A new AppParameter for each case starts from the default links, so a replacement in one
        // case cannot carry into the next.
        auto parameters = std::make_shared<AppParameter>();
        const QString before = parameters->vxFilterStoreLink_RLMT320();
        parameters->updateFilterStoreLink();
        // The request log keeps growing across cases, so the expected count is cumulative: 1, 2, 3
        // and so on.
        ASSERT_TRUE(waitForReplies(kOnlineParam, ++sent));
        EXPECT_EQ(parameters->vxFilterStoreLink_RLMT320(), c.replaces ? fresh : before);
        // Comparing with a fresh default shows that RLMT320C is never touched by this request.
        EXPECT_EQ(parameters->vxFilterStoreLink_RLMT320C(), AppParameter().vxFilterStoreLink_RLMT320C());
    }
}

TEST_F(AppParameterIntegration, FailedRequestKeepsTheLinks)
{
    auto parameters = std::make_shared<AppParameter>();
    const QString before = parameters->vxFilterStoreLink_RLMT320();
    // With the server stopped nothing is logged, so only the zero-active-connections wait tells
    // when the failure has been handled.
    stub.stop();
    VirtualClock clock;
    parameters->updateFilterStoreLink();
    ASSERT_TRUE(qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000));
    EXPECT_EQ(parameters->vxFilterStoreLink_RLMT320(), before);
}

TEST_F(AppParameterIntegration, UpdateCheckSendsPackageVersionAndChannelAndFillsTheRecord)
{
    auto parameters = std::make_shared<AppParameter>();
    // An optional makes "block never called" different from "called with a default record".
    std::optional<AppVersionInfo> got;
    parameters->queryTheLatestAppVersion([&](const AppVersionInfo& info) { got = info; });
    // No reply is set, so the fixture's default update/check reply is served; the values expected
    // below come from it.
    ASSERT_TRUE(waitForReplies(kUpdateCheck, 1));
    ASSERT_TRUE(got.has_value());

    const auto logged = stub.requests(kUpdateCheck);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].method, QStringLiteral("GET"));
    // The request must carry exactly these values: the package name, the bundle version and the
    // channel "IOS".
    EXPECT_EQ(logged[0].param(QStringLiteral("package")), QStringLiteral("com.tessaline.quellbreeze"));
    EXPECT_EQ(logged[0].param(QStringLiteral("version")), AppParameter::bundleVersion());
    EXPECT_EQ(logged[0].param(QStringLiteral("channel")), QStringLiteral("IOS"));

    EXPECT_TRUE(got->hasUpdate());
    EXPECT_FALSE(got->isForce());
    EXPECT_TRUE(got->isIgnorable());
    EXPECT_EQ(got->BuildVersion(), 200);
    EXPECT_EQ(got->VersionName(), QStringLiteral("2.0.0"));
    EXPECT_FALSE(got->UpdateContent().isEmpty());
    EXPECT_EQ(got->UpdateURL(), QStringLiteral("https://apps.mero.com.cn/quellbreeze/ios"));
    // The MD5 field must be 32 characters long, and 31457280 bytes is 30 × 1024 × 1024.
    EXPECT_EQ(got->IPAMD5().size(), 32);
    EXPECT_EQ(got->IPASize(), 31457280);
}

TEST_F(AppParameterIntegration, UpdateCheckWithoutUpdateStillCallsTheBlockWithAnEmptyRecord)
{
    // With hasUpdate false the other fields are ignored. The block is called once, but isForce is
    // false even though the reply says true, BuildVersion is 0 and every string is null.
    stub.setReply(kUpdateCheck, {}, 200,
                  QJsonObject{{QStringLiteral("hasUpdate"), false}, {QStringLiteral("isForce"), true},
                              {QStringLiteral("versionCode"), 300}, {QStringLiteral("versionName"), QStringLiteral("3.0")},
                              {QStringLiteral("url"), QStringLiteral("https://apps.mero.com.cn/x")}});
    auto parameters = std::make_shared<AppParameter>();
    int calls = 0;
    AppVersionInfo got;
    parameters->queryTheLatestAppVersion([&](const AppVersionInfo& info) {
        ++calls;
        got = info;
    });
    ASSERT_TRUE(waitForReplies(kUpdateCheck, 1));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got.hasUpdate());
    EXPECT_FALSE(got.isForce());
    EXPECT_FALSE(got.isIgnorable());
    EXPECT_EQ(got.BuildVersion(), 0);
    // isNull rather than isEmpty: the fields are never filled from the reply.
    EXPECT_TRUE(got.VersionName().isNull());
    EXPECT_TRUE(got.UpdateContent().isNull());
    EXPECT_TRUE(got.UpdateURL().isNull());
    EXPECT_TRUE(got.IPAMD5().isNull());
    EXPECT_EQ(got.IPASize(), 0);
}

TEST_F(AppParameterIntegration, UpdateLinkThatIsNotAWebLinkIsDropped)
{
    // hasUpdate given as "YES" and versionCode as the text "210" are still read as true and 210.
    // The file-scheme url is dropped and left null.
    stub.setReply(kUpdateCheck, {}, 200,
                  QJsonObject{{QStringLiteral("hasUpdate"), QStringLiteral("YES")}, {QStringLiteral("versionName"), QStringLiteral("2.1")},
                              {QStringLiteral("updateContent"), QStringLiteral("fixes")},
                              {QStringLiteral("url"), QStringLiteral("file:///etc/passwd")}, {QStringLiteral("versionCode"), QStringLiteral("210")}});
    auto parameters = std::make_shared<AppParameter>();
    std::optional<AppVersionInfo> got;
    parameters->queryTheLatestAppVersion([&](const AppVersionInfo& info) { got = info; });
    ASSERT_TRUE(waitForReplies(kUpdateCheck, 1));
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->hasUpdate());
    EXPECT_EQ(got->VersionName(), QStringLiteral("2.1"));
    EXPECT_EQ(got->BuildVersion(), 210);
    EXPECT_TRUE(got->UpdateURL().isNull());
}

TEST_F(AppParameterIntegration, UnreadableReplyOrFailureNeverCallsTheBlock)
{
    // A truncated JSON body reaches the client, but the block must not be called.
    stub.setRawReply(kUpdateCheck, {}, 200, "{\"hasUpdate\": tru");
    auto parameters = std::make_shared<AppParameter>();
    int calls = 0;
    parameters->queryTheLatestAppVersion([&](const AppVersionInfo&) { ++calls; });
    ASSERT_TRUE(waitForReplies(kUpdateCheck, 1));
    // The second query fails to connect. The count stays 0 across both the unreadable reply and
    // the failure.
    stub.stop();
    parameters->queryTheLatestAppVersion([&](const AppVersionInfo&) { ++calls; });
    ASSERT_TRUE(qbtest::waitUntil([] { return URLConnection::activeCount() == 0; }, 15000));
    EXPECT_EQ(calls, 0);
}

} // namespace
