/*
 * Builds the URL text that is sent from the stored base, method and ordered parameters, and wraps
 * it in a platform request. escapeBaseURL keeps the scheme and authority as given and escapes the
 * rest byte by byte through legacyEscape. packagedURLString then appends each parameter
 * percent-encoded, and packagingRequestWithTimeout parses that text into the request and sets the
 * method.
 */
#include "core/QNURLRequest.h"

#include <QUrl>

namespace {

// Characters that may not appear anywhere in a URL: escaped in the base URL the client
// gives (its path and query), byte by byte in UTF-8 with upper-case hexadecimal digits.
bool needsLegacyEscape(uchar c)
{
    // Control bytes and space (up to 0x20), DEL, and every byte from 0x80 up are escaped, so each
    // UTF-8 byte of a non-ASCII character is escaped separately.
    if (c <= 0x20 || c >= 0x7F)
        return true;
    switch (c) {
    case '"': case '#': case '%': case '<': case '>': case '[': case '\\': case ']':
    case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

QByteArray legacyEscape(const QByteArray& utf8)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<uchar>(ch);
        if (needsLegacyEscape(c)) {
            out.append('%');
            // The high nibble comes first, then the low one: byte 0xC3 gives %C3 and a space gives
            // %20.
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        } else {
            out.append(ch);
        }
    }
    return out;
}

// The base URL: scheme and authority stay as given (a host may be an IPv6 literal or an
// international name), the rest is escaped.
QByteArray escapeBaseURL(const QString& url)
{
    const int schemeEnd = url.indexOf(QLatin1String("://"));
    int restStart = 0;
    if (schemeEnd > 0) {
        restStart = schemeEnd + 3;
        while (restStart < url.size()) {
            const QChar c = url.at(restStart);
            if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
                break;
            ++restStart;
        }
    }
    return url.left(restStart).toUtf8() + legacyEscape(url.mid(restStart).toUtf8());
}

} // namespace

std::shared_ptr<QNURLRequest> QNURLRequest::requestWithURL(const QString& url, const QString& method)
{
    // Only null counts as missing here: an empty URL or method still yields a builder.
    if (url.isNull() || method.isNull())
        return nullptr;
    auto request = std::make_shared<QNURLRequest>();
    request->setURL(url);
    request->setMethod(method);
    return request;
}

void QNURLRequest::addValue(const QString& value, const QString& name)
{
    if (value.isNull() || name.isNull())
        return;
    // A name keeps the position it was first set at; setting it again only changes its value, so
    // the query order is the order in which names first appeared.
    for (auto& pair : mBodyDic) {
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    }
    mBodyDic.append({name, value});
}

void QNURLRequest::addValue(int64_t value, const QString& name)
{
    addValue(QString::number(value), name);
}

void QNURLRequest::removeBodyParameter(const QString& name)
{
    if (name.isNull())
        return;
    mBodyDic.removeIf([&](const QPair<QString, QString>& pair) { return pair.first == name; });
}

std::optional<platform::URLRequest> QNURLRequest::request() const
{
    return requestWithTimeout(DefaultTimeout);
}

std::optional<platform::URLRequest> QNURLRequest::requestWithTimeout(double seconds) const
{
    return packagingRequestWithTimeout(seconds);
}

QString QNURLRequest::packagedURLString() const
{
    if (mUrl.isNull())
        return {};
    QByteArray text = escapeBaseURL(mUrl);
    if (!mBodyDic.isEmpty()) {
        QByteArray query;
        for (const auto& [name, value] : mBodyDic) {
            if (!query.isEmpty())
                query.append('&');
            // With no exceptions given, only letters, digits, '-', '.', '_' and '~' stay as they
            // are, so "a&b" is sent as "a%26b".
            query.append(QUrl::toPercentEncoding(name));
            query.append('=');
            query.append(QUrl::toPercentEncoding(value));
        }
        // A URL that carries a query of its own gets the parameters joined to it.
        if (!text.contains('?'))
            text.append('?');
        else if (!text.endsWith('?') && !text.endsWith('&'))
            text.append('&');
        text.append(query);
    }
    return QString::fromUtf8(text);
}

std::optional<platform::URLRequest> QNURLRequest::packagingRequestWithTimeout(double seconds) const
{
    if (mUrl.isNull())
        return std::nullopt;
    const QUrl url(packagedURLString(), QUrl::TolerantMode);
    platform::URLRequest request(url, platform::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData, seconds);
    request.setHTTPMethod(mMethod);
    return request;
}
