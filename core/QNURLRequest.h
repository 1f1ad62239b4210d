#pragma once
// Builds the HTTP requests of the API clients: a URL, a method and a set of parameters that
// always travel in the query string (also for POST, as the maker's servers expect), with
// no header and no body, loaded from the origin (no cache).
//
// Every parameter name and value is percent-encoded on its own (RFC 3986 unreserved
// characters stay as they are), so a value holding "&", "=", "+" or "#" reaches the server
// as that very value and can never add or change a parameter.

#include "platform/foundation/URLConnection.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QNURLRequest {
public:
    QNURLRequest() = default;

    // A builder with both set; none when either is missing.
    static std::shared_ptr<QNURLRequest> requestWithURL(const QString& url, const QString& method);

    // Sets parameter `name` = `value` (a later value replaces an earlier one). Nothing when
    // either is missing (null).
    void addValue(const QString& value, const QString& name);
    void addValue(int64_t value, const QString& name);
    void removeBodyParameter(const QString& name);

    const QString& URL() const { return mUrl; }
    void setURL(const QString& url) { mUrl = url; }
    const QString& Method() const { return mMethod; }
    void setMethod(const QString& method) { mMethod = method; }

    // The request with a 15 s time-out; none when no URL is set.
    std::optional<platform::URLRequest> request() const;
    std::optional<platform::URLRequest> requestWithTimeout(double seconds) const;

    // The full URL text the request is sent to (the base, then the encoded query).
    QString packagedURLString() const;

    static constexpr double DefaultTimeout = 15.0;

private:
    std::optional<platform::URLRequest> packagingRequestWithTimeout(double seconds) const;

    QString mUrl;
    QString mMethod = QStringLiteral("GET");
    QList<QPair<QString, QString>> mBodyDic; // in the order first set
};
