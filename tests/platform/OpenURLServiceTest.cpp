// The desktop's open-URL service: which links it hands on and which it refuses. Only links it
// refuses are opened here, so no browser starts.
#include "platform/services/OpenURLService.h"

#include <gtest/gtest.h>

using platform::OpenURLService;

TEST(OpenURLService, OnlyWebLinksWithAHostCanBeOpened)
{
    const auto service = OpenURLService::shared();
    const struct {
        const char* link;
        bool opens;
    } cases[] = {
        {"https://shop.example.com/filter?sku=1001", true},
        {"http://help.example.com/clean.html", true},
        {"HTTPS://SHOP.EXAMPLE.COM/", true},
        {"tel:4000001234", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"ftp://files.example.com/a", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(service->canOpenURL(QUrl(QString::fromLatin1(c.link))), c.opens);
        if (!c.opens) {
            EXPECT_FALSE(service->openURL(QUrl(QString::fromLatin1(c.link))));
        }
    }
    EXPECT_TRUE(OpenURLService::isTelephoneLink(QUrl(QStringLiteral("tel:4000001234"))));
    EXPECT_FALSE(OpenURLService::isTelephoneLink(QUrl(QStringLiteral("https://example.com"))));
}
