// The device side of the API: where a device stands, its chart history, whether its filter
// notices are shown, and its firmware (upgrade progress and latest versions).
//
// "quellbreeze/location"          POST, form body "productID=<24 hex digits>":
//                                 {"result": 1, "city": <a city of the bundle's list>}, or
//                                 {"result": 0, "msg": ...} for a missing or malformed id
// "quellbreeze/get_chart_values"  GET "type" (type_m_10, type_m_60, type_h_24) and
//                                 "productID": {"productID", "type", "endTime" ("yy-MM-dd
//                                 HH:mm:ss", local time), "timeInterval" (ms), "values"
//                                 (newest first: "aqi", "status", "wind", "temperature" and
//                                 "humidity" in tenths; a point when the device was offline has
//                                 no "aqi")}; {"code": 400, ...} for a bad type or id
// "quellbreeze/filterDisplay"     GET "sn": {"code": 200, "data": 1 or 0}
// "quellbreeze/upgrade"           GET "productID": {"productID", "moduleState": [{"module",
//                                 "curFwVer", "newFwVer", "step", "state", "timeStamp" (ms)}]}
// "version_query/"                GET "sn", "latest=yes": {"sn", "data": [{"module",
//                                 "firmwareVer"}]}
// "quellbreeze/location/upload"   POST "sn" (up to 20 letters or digits), "lng" and "lat"
//                                 (degrees, within range), "city": {"code": 200}, or
//                                 {"code": 400, ...} for a missing or malformed value
//
// Every value is derived from the device id or serial number (and, for the chart, from the
// time slot), so the same device always gets the same answers.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrlQuery>

#include <array>

namespace apistub {

namespace {

// Cities of the bundle's list whose names match no other entry, so the app finds each one
// by name alone.
const std::array<const char*, 14> kLocationCities{
    "北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "南京", "天津", "重庆", "苏州", "青岛", "厦门", "昆明",
};

// FNV-1a: stable across runs (qHash is seeded per process).
uint32_t stableHash(const QString& text, uint32_t salt = 0)
{
    uint32_t h = 2166136261u ^ salt;
    for (const char c : text.toLower().toUtf8()) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

bool isDeviceID(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return pattern.match(id).hasMatch();
}

QString typeOfSerial(const QString& sn)
{
    return sn.left(4);
}

struct ChartSpan {
    const char* type;
    int count;
    int stepSeconds;
};

const std::array<ChartSpan, 3> kSpans{{
    {"type_m_10", 10, 60},
    {"type_m_60", 60, 60},
    {"type_h_24", 24, 3600},
}};

QJsonObject chartPoint(const QString& productID, qint64 slot)
{
    const uint32_t h = stableHash(productID, uint32_t(slot));
    const bool offline = h % 17 == 0;
    const bool running = (h >> 5) % 5 != 0;
    QJsonObject point{
        {QStringLiteral("status"), running ? 1 : 0},
        {QStringLiteral("wind"), running ? int((h >> 8) % 101) : 0},
        {QStringLiteral("temperature"), 150 + int((h >> 12) % 140)}, // 15.0 to 28.9 degrees
        {QStringLiteral("humidity"), 300 + int((h >> 20) % 400)},    // 30.0 to 69.9 percent
    };
    if (!offline)
        point.insert(QStringLiteral("aqi"), 8 + int((h >> 3) % (running ? 60 : 160)));
    return point;
}

ApiReply chartValues(const ApiRequest& request)
{
    const QString productID = request.param(QStringLiteral("productID"));
    const QString type = request.param(QStringLiteral("type"));
    if (!isDeviceID(productID))
        return ApiReply::error(400, QStringLiteral("productID must be 24 hexadecimal digits"));
    const ChartSpan* span = nullptr;
    for (const ChartSpan& s : kSpans)
        if (type.compare(QLatin1String(s.type), Qt::CaseInsensitive) == 0)
            span = &s;
    if (!span)
        return ApiReply::error(400, QStringLiteral("unknown chart type"));

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 endSlot = now / span->stepSeconds;
    QJsonArray values;
    for (int k = 0; k < span->count; ++k)
        values.append(chartPoint(productID, (endSlot - k) * span->stepSeconds));
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endSlot * span->stepSeconds).toLocalTime();
    return ApiReply::json(QJsonObject{
        {QStringLiteral("productID"), productID},
        {QStringLiteral("type"), QLatin1String(span->type)},
        {QStringLiteral("endTime"), end.toString(QStringLiteral("yy-MM-dd HH:mm:ss"))},
        {QStringLiteral("timeInterval"), span->stepSeconds * 1000},
        {QStringLiteral("values"), values},
    });
}

ApiReply location(const ApiRequest& request)
{
    // The id travels in a form-encoded body.
    const QUrlQuery form(QString::fromUtf8(request.body));
    const QString productID = form.queryItemValue(QStringLiteral("productID"), QUrl::FullyDecoded);
    if (request.method != QLatin1String("POST") || !isDeviceID(productID))
        return ApiReply::json(QJsonObject{{QStringLiteral("result"), 0}, {QStringLiteral("msg"), QStringLiteral("unknown device")}});
    const char* city = kLocationCities[stableHash(productID) % kLocationCities.size()];
    return ApiReply::json(QJsonObject{{QStringLiteral("result"), 1}, {QStringLiteral("city"), QString::fromUtf8(city)}});
}

ApiReply filterDisplay(const ApiRequest& request)
{
    const QString sn = request.param(QStringLiteral("sn"));
    if (sn.isEmpty())
        return ApiReply::error(400, QStringLiteral("missing sn"));
    // The models with replaceable filters the app reminds about.
    static const QStringList withNotices{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                                         QStringLiteral("1201")};
    return ApiReply::json(QJsonObject{{QStringLiteral("code"), 200},
                                      {QStringLiteral("data"), withNotices.contains(typeOfSerial(sn)) ? 1 : 0}});
}

const std::array<const char*, 3> kModules{"c1", "c2", "9331"};

ApiReply upgradeState(const ApiRequest& request)
{
    const QString productID = request.param(QStringLiteral("productID"));
    if (!isDeviceID(productID))
        return ApiReply::error(400, QStringLiteral("productID must be 24 hexadecimal digits"));
    // Progress recorded in May 2026, at a device-specific moment with milliseconds.
    const qint64 base = QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QJsonArray modules;
    uint32_t salt = 0;
    for (const char* module : kModules) {
        const uint32_t h = stableHash(productID, ++salt);
        const int current = 100 + int(h % 20);
        const bool upgrading = (h >> 6) % 3 == 0;
        modules.append(QJsonObject{
            {QStringLiteral("module"), QLatin1String(module)},
            {QStringLiteral("curFwVer"), current},
            {QStringLiteral("newFwVer"), upgrading ? current + 1 : current},
            {QStringLiteral("step"), upgrading ? int((h >> 8) % 4) : 0},
            {QStringLiteral("state"), upgrading ? int((h >> 10) % 3) : 0},
            {QStringLiteral("timeStamp"), base + qint64((h >> 12) % (30LL * 86400)) * 1000 + qint64(h % 1000)},
        });
    }
    return ApiReply::json(QJsonObject{{QStringLiteral("productID"), productID}, {QStringLiteral("moduleState"), modules}});
}

ApiReply latestVersions(const ApiRequest& request)
{
    const QString sn = request.param(QStringLiteral("sn"));
    if (sn.isEmpty())
        return ApiReply::error(400, QStringLiteral("missing sn"));
    // Latest firmware per product type: C1, C2, 9331.
    int c1 = 100, c2 = 100, wifi = 12;
    const QString type = typeOfSerial(sn);
    if (type == QLatin1String("1001") || type == QLatin1String("1002") || type == QLatin1String("1003")) {
        c1 = 112;
        c2 = 105;
        wifi = 14;
    } else if (type == QLatin1String("1201")) {
        c1 = 208;
        c2 = 106;
        wifi = 14;
    }
    return ApiReply::json(QJsonObject{
        {QStringLiteral("sn"), sn},
        {QStringLiteral("data"), QJsonArray{
            QJsonObject{{QStringLiteral("module"), QStringLiteral("c1")}, {QStringLiteral("firmwareVer"), c1}},
            QJsonObject{{QStringLiteral("module"), QStringLiteral("c2")}, {QStringLiteral("firmwareVer"), c2}},
            QJsonObject{{QStringLiteral("module"), QStringLiteral("9331")}, {QStringLiteral("firmwareVer"), wifi}},
        }},
    });
}

ApiReply locationUpload(const ApiRequest& request)
{
    static const QRegularExpression serial(QStringLiteral("^[0-9A-Za-z]{1,20}$"));
    if (!serial.match(request.param(QStringLiteral("sn"))).hasMatch())
        return ApiReply::error(400, QStringLiteral("sn must be up to 20 letters or digits"));
    bool lngOk = false;
    bool latOk = false;
    const double lng = request.param(QStringLiteral("lng")).toDouble(&lngOk);
    const double lat = request.param(QStringLiteral("lat")).toDouble(&latOk);
    if (!lngOk || !latOk || lng < -180 || lng > 180 || lat < -90 || lat > 90)
        return ApiReply::error(400, QStringLiteral("lng and lat must be degrees"));
    if (request.param(QStringLiteral("city")).trimmed().isEmpty())
        return ApiReply::error(400, QStringLiteral("city is required"));
    return ApiReply::json(QJsonObject{{QStringLiteral("code"), 200}});
}

} // namespace

void registerDeviceEndpoints(ApiStub& stub)
{
    stub.add(QStringLiteral("quellbreeze/location/upload"), locationUpload);
    stub.add(QStringLiteral("quellbreeze/location"), location);
    stub.add(QStringLiteral("quellbreeze/get_chart_values"), chartValues);
    stub.add(QStringLiteral("quellbreeze/filterDisplay"), filterDisplay);
    stub.add(QStringLiteral("quellbreeze/upgrade"), upgradeState);
    stub.add(QStringLiteral("version_query/"), latestVersions);
}

} // namespace apistub
