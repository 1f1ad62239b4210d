// The user and notice service. Every request is a POST (any method is accepted) with its
// parameters in the query string; every one carries "id" (the account) and "timestamp"
// (milliseconds), every one but sign_up and sign_in also "token" (the session of the last
// sign-in). Replies: {"code": <code>, "data": ...}.
//
// "user/sign_up"                200 a new account; 121 the account exists already
// "user/sign_in"                200 {"data": {"token": <new session>}}; 122 no such account
// "user/push_token"             "mobileType", "pushToken": 200
// "user/subscribe_device"       "deviceID" (24 hex digits), "friendlyName": 200
// "user/un_subscribe_device"    "deviceID": 200 (also when it was not subscribed)
// "user/subscribe_city"         "cityID": 200
// "user/un_subscribe_city"      "cityID": 200
// "user/get_subscribed_device"  200 {"data": [device ids, in the order subscribed]}
// "user/get_subscribed_city"    200 {"data": [city ids]}
// "user/get_notice"             200 {"data": [{"id", "title", "notice", "mark", "creationDate",
//                               "type", "forwardID"}]}
// "user/mark_notice_read"       "noticeID": 200; 404 for a notice the account does not have
// Errors: 400 a missing or malformed parameter, 401 no such account or a wrong token.
//
// Ids are compared ignoring case. Accounts live as long as the stand-in runs. Notices come
// from the notices file (ApiStub::noticesFile), a JSON object from account to a list of
// notice objects as get_notice returns them; a notice whose "id" the account does not hold
// yet is added to it at the next request, after which its "mark" is the service's own.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

namespace apistub {

namespace {

struct Subscription {
    QString id;
    QString friendlyName;
};

struct Account {
    QString token;
    QString mobileType;
    QString pushToken;
    QList<Subscription> devices;
    QStringList cities;
    QList<QJsonObject> notices;
};

struct UserService {
    QHash<QString, Account> accounts; // by the account name in lower case

    Account* account(const QString& id)
    {
        auto it = accounts.find(id.toLower());
        return it == accounts.end() ? nullptr : &*it;
    }
};

ApiReply ok(const QJsonValue& data = QJsonValue::Undefined)
{
    QJsonObject reply{{QStringLiteral("code"), 200}};
    if (!data.isUndefined())
        reply.insert(QStringLiteral("data"), data);
    return ApiReply::json(reply);
}

QString newToken()
{
    QString token;
    for (int i = 0; i < 4; ++i)
        token += QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
    return token;
}

// Adds the notices of the file that the account does not hold yet.
void takeNewNotices(const QString& file, const QString& id, Account& account)
{
    if (file.isEmpty())
        return;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QJsonObject all = QJsonDocument::fromJson(in.readAll()).object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it.key().compare(id, Qt::CaseInsensitive) != 0)
            continue;
        for (const QJsonValue& value : it.value().toArray()) {
            const QJsonObject notice = value.toObject();
            const QJsonValue noticeID = notice.value(QStringLiteral("id"));
            bool known = false;
            for (const QJsonObject& held : account.notices)
                known = known || held.value(QStringLiteral("id")) == noticeID;
            if (!known)
                account.notices.append(notice);
        }
    }
}

bool isDeviceID(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{24}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

void registerUserEndpoints(ApiStub& stub)
{
    auto service = std::make_shared<UserService>();
    const ApiStub* owner = &stub;

    // The common checks, then the operation on the signed-in account.
    const auto signedIn = [service, owner](std::function<ApiReply(const ApiRequest&, Account&)> operation) {
        return [service, owner, operation](const ApiRequest& request) {
            const QString id = request.param(QStringLiteral("id"));
            if (id.isEmpty() || request.param(QStringLiteral("timestamp")).isEmpty())
                return ApiReply::error(400, QStringLiteral("id and timestamp are required"));
            Account* account = service->account(id);
            if (!account || account->token.isEmpty() || request.param(QStringLiteral("token")) != account->token)
                return ApiReply::error(401, QStringLiteral("not signed in"));
            takeNewNotices(owner->noticesFile(), id, *account);
            return operation(request, *account);
        };
    };

    stub.add(QStringLiteral("user/sign_up"), [service](const ApiRequest& request) {
        const QString id = request.param(QStringLiteral("id"));
        if (id.isEmpty() || request.param(QStringLiteral("timestamp")).isEmpty())
            return ApiReply::error(400, QStringLiteral("id and timestamp are required"));
        if (service->account(id))
            return ApiReply::error(121, QStringLiteral("the account exists"));
        service->accounts.insert(id.toLower(), Account{});
        return ok();
    });

    stub.add(QStringLiteral("user/sign_in"), [service](const ApiRequest& request) {
        const QString id = request.param(QStringLiteral("id"));
        if (id.isEmpty() || request.param(QStringLiteral("timestamp")).isEmpty())
            return ApiReply::error(400, QStringLiteral("id and timestamp are required"));
        Account* account = service->account(id);
        if (!account)
            return ApiReply::error(122, QStringLiteral("no such account"));
        account->token = newToken();
        return ok(QJsonObject{{QStringLiteral("token"), account->token}});
    });

    stub.add(QStringLiteral("user/push_token"), signedIn([](const ApiRequest& request, Account& account) {
        const QString token = request.param(QStringLiteral("pushToken"));
        const QString type = request.param(QStringLiteral("mobileType"));
        if (token.isEmpty() || type.isEmpty())
            return ApiReply::error(400, QStringLiteral("mobileType and pushToken are required"));
        account.pushToken = token;
        account.mobileType = type;
        return ok();
    }));

    stub.add(QStringLiteral("user/subscribe_device"), signedIn([](const ApiRequest& request, Account& account) {
        const QString device = request.param(QStringLiteral("deviceID"));
        if (!isDeviceID(device))
            return ApiReply::error(400, QStringLiteral("deviceID must be 24 hexadecimal digits"));
        const QString name = request.param(QStringLiteral("friendlyName"));
        for (Subscription& held : account.devices) {
            if (held.id.compare(device, Qt::CaseInsensitive) == 0) {
                held.friendlyName = name;
                return ok();
            }
        }
        account.devices.append(Subscription{device, name});
        return ok();
    }));

    stub.add(QStringLiteral("user/un_subscribe_device"), signedIn([](const ApiRequest& request, Account& account) {
        const QString device = request.param(QStringLiteral("deviceID"));
        if (device.isEmpty())
            return ApiReply::error(400, QStringLiteral("deviceID is required"));
        account.devices.removeIf([&](const Subscription& held) { return held.id.compare(device, Qt::CaseInsensitive) == 0; });
        return ok();
    }));

    stub.add(QStringLiteral("user/subscribe_city"), signedIn([](const ApiRequest& request, Account& account) {
        const QString city = request.param(QStringLiteral("cityID"));
        if (city.isEmpty())
            return ApiReply::error(400, QStringLiteral("cityID is required"));
        if (!account.cities.contains(city, Qt::CaseInsensitive))
            account.cities.append(city);
        return ok();
    }));

    stub.add(QStringLiteral("user/un_subscribe_city"), signedIn([](const ApiRequest& request, Account& account) {
        const QString city = request.param(QStringLiteral("cityID"));
        if (city.isEmpty())
            return ApiReply::error(400, QStringLiteral("cityID is required"));
        account.cities.removeIf([&](const QString& held) { return held.compare(city, Qt::CaseInsensitive) == 0; });
        return ok();
    }));

    stub.add(QStringLiteral("user/get_subscribed_device"), signedIn([](const ApiRequest&, Account& account) {
        QJsonArray ids;
        for (const Subscription& held : account.devices)
            ids.append(held.id);
        return ok(ids);
    }));

    stub.add(QStringLiteral("user/get_subscribed_city"), signedIn([](const ApiRequest&, Account& account) {
        return ok(QJsonArray::fromStringList(account.cities));
    }));

    stub.add(QStringLiteral("user/get_notice"), signedIn([](const ApiRequest&, Account& account) {
        QJsonArray notices;
        for (const QJsonObject& notice : account.notices)
            notices.append(notice);
        return ok(notices);
    }));

    stub.add(QStringLiteral("user/mark_notice_read"), signedIn([](const ApiRequest& request, Account& account) {
        const QString noticeID = request.param(QStringLiteral("noticeID"));
        if (noticeID.isEmpty())
            return ApiReply::error(400, QStringLiteral("noticeID is required"));
        for (QJsonObject& notice : account.notices) {
            const QJsonValue id = notice.value(QStringLiteral("id"));
            const QString text = id.isDouble() ? QString::number(id.toInteger()) : id.toString();
            if (text == noticeID) {
                notice.insert(QStringLiteral("mark"), 1);
                return ok();
            }
        }
        return ApiReply::error(404, QStringLiteral("no such notice"));
    }));
}

} // namespace apistub
