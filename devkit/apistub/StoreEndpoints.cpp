// The store's web pages, for the in-app store page: "store/index.html" links to
// "store/item.html", which links back. Plain HTML in UTF-8.
#include "devkit/apistub/ApiStub.h"
#include "devkit/apistub/Endpoints.h"

namespace apistub {

namespace {

// Wraps a title and an HTML fragment into a complete page, leaving status 200 and hold false from
// ApiReply's defaults.
ApiReply page(const QString& title, const QString& body)
{
    ApiReply reply;
    // Replaces ApiReply's JSON default, and the charset matches the toUtf8 encoding of the body
    // below.
    reply.contentType = "text/html; charset=utf-8";
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the title is not
    // substituted again. Both strings go in as given, so the body may carry markup.
    reply.body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                "<meta name=\"viewport\" content=\"width=device-width\"><title>%1</title>"
                                "<style>body{font-family:sans-serif;margin:16px;color:#222}"
                                "a{display:block;margin:12px 0;padding:12px;background:#058ff9;color:#fff;"
                                "text-decoration:none;border-radius:6px;text-align:center}</style>"
                                "</head><body>%2</body></html>")
                     .arg(title, body)
                     .toUtf8();
    return reply;
}

} // namespace

void registerStoreEndpoints(ApiStub& stub)
{
    // The relative href resolves against "store/", so it reaches the item page registered below.
    stub.add(QStringLiteral("store/index.html"), [](const ApiRequest&) {
        return page(QStringLiteral("青禾商城"),
                    QStringLiteral("<h2>青禾商城 Store</h2><p>空气净化器、新风系统与滤网。</p>"
                                   "<a id=\"item\" href=\"item.html\">RLMT320 滤网</a>"));
    });
    stub.add(QStringLiteral("store/item.html"), [](const ApiRequest&) {
        return page(QStringLiteral("RLMT320 滤网"),
                    QStringLiteral("<h2>RLMT320 滤网</h2><p>¥ 299</p><a id=\"home\" href=\"index.html\">返回商城</a>"));
    });
}

} // namespace apistub
