// "update/check": the application-update check by "package", "version" (the build number)
// and "channel". A build below the latest one gets the update record, any other request
// {"hasUpdate": false}.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

namespace apistub {

namespace {
constexpr int kLatestBuild = 200;
const char* const kPackage = "com.tessaline.quellbreeze";
} // namespace

void registerUpdateEndpoints(ApiStub& stub)
{
    stub.add(QStringLiteral("update/check"), [](const ApiRequest& request) {
        bool ok = false;
        const int build = request.param(QStringLiteral("version")).toInt(&ok);
        if (request.param(QStringLiteral("package")) != QLatin1String(kPackage) || !ok || build >= kLatestBuild)
            return ApiReply::json(QJsonObject{{QStringLiteral("hasUpdate"), false}});
        return ApiReply::json(QJsonObject{
            {QStringLiteral("hasUpdate"), true},
            {QStringLiteral("isForce"), false},
            {QStringLiteral("isIgnorable"), true},
            {QStringLiteral("versionCode"), kLatestBuild},
            {QStringLiteral("versionName"), QStringLiteral("2.0.0")},
            {QStringLiteral("updateContent"), QStringLiteral("1. Faster device pages\n2. Fixes")},
            {QStringLiteral("url"), QStringLiteral("https://apps.mero.com.cn/quellbreeze/ios")},
            {QStringLiteral("md5"), QStringLiteral("3f8a6c1b2d4e5f60718293a4b5c6d7e8")},
            {QStringLiteral("size"), 31457280},
        });
    });
}

} // namespace apistub
