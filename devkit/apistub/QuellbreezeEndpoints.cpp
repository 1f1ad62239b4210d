// "quellbreeze/time": the server time probe (any body will do; this one gives the time).
// "quellbreeze/OnlineParam": one online parameter by "key", in the envelope
// {"code": 200, "data": <link>}; an unknown or missing key gives code 404 and no "data".
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QDateTime>
#include <QHash>

namespace apistub {

namespace {

const QHash<QString, QString>& onlineParameters()
{
    static const QHash<QString, QString> values{
        {QStringLiteral("url_db_buy_filter12"), QStringLiteral("https://shop.mero.com.cn/item/filter-1001?from=app")},
        {QStringLiteral("url_xm_buy_filter123"), QStringLiteral("https://shop.mero.com.cn/item/filter-1002?from=app")},
        {QStringLiteral("url_clean_filter3"), QStringLiteral("https://help.mero.com.cn/articles/clean-filter-3?from=app")},
    };
    return values;
}

} // namespace

void registerQuellbreezeEndpoints(ApiStub& stub)
{
    stub.add(QStringLiteral("quellbreeze/time"), [](const ApiRequest&) {
        return ApiReply::json(QJsonObject{
            {QStringLiteral("code"), 200},
            {QStringLiteral("data"), QDateTime::currentSecsSinceEpoch()},
        });
    });

    stub.add(QStringLiteral("quellbreeze/OnlineParam"), [](const ApiRequest& request) {
        const QString key = request.param(QStringLiteral("key"));
        auto it = onlineParameters().constFind(key);
        if (it == onlineParameters().constEnd())
            return ApiReply::error(404, QStringLiteral("unknown parameter"));
        return ApiReply::json(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), *it}});
    });
}

} // namespace apistub
