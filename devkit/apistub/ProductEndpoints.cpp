// "quellbreeze/model": the model name (product code) of a product type, asked by the
// application for types its product list does not know. POST or GET with "model" = the
// first four characters of a serial number. Known types answer {"code": 200, "data": name};
// unknown ones the error envelope with code 404; a request without "model" code 400.
// The table holds the bundle's types and a few newer ones the bundle does not list yet.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QHash>

namespace apistub {

namespace {

const QHash<QString, QString>& models()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("1001"), QStringLiteral("RLMT320")},
        {QStringLiteral("1002"), QStringLiteral("RLMT320C")},
        {QStringLiteral("1003"), QStringLiteral("RLMT260")},
        {QStringLiteral("1004"), QStringLiteral("RLMT420")},
        {QStringLiteral("1101"), QStringLiteral("QHM120")},
        {QStringLiteral("1201"), QStringLiteral("QVN260")},
        {QStringLiteral("1202"), QStringLiteral("QVN350")},
        {QStringLiteral("1801"), QStringLiteral("RYN01")},
    };
    return table;
}

} // namespace

void registerProductEndpoints(ApiStub& stub)
{
    stub.add(QStringLiteral("quellbreeze/model"), [](const ApiRequest& request) {
        if (!request.hasParam(QStringLiteral("model")))
            return ApiReply::error(400, QStringLiteral("missing model"));
        auto it = models().constFind(request.param(QStringLiteral("model")));
        if (it == models().constEnd())
            return ApiReply::error(404, QStringLiteral("unknown model"));
        return ApiReply::json(QJsonObject{{QStringLiteral("code"), 200}, {QStringLiteral("data"), *it}});
    });
}

} // namespace apistub
