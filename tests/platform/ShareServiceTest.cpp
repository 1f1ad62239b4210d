// The share service's stand-in: every share becomes a folder in the outbox with the pictures
// and a description of the posts, the clipboard gets the text and the picture, and the share
// interface closes on the main queue, never inside the call.
#include "tests/support/TestSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/services/ShareService.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Builds a solid ARGB32 picture, so the test can recognise each saved file by its size and by the
// colour of one pixel.
QImage filled(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(ShareServiceTest, TheStandInWritesEachShareToTheOutboxAndTheClipboard)
{
    // The share's close callback waits on this clock: it only runs at runPending, which lets the
    // test check that it is not called inside the share call.
    VirtualClock clock;
    // The cast gives null if the shared service is not an OutboxShareService, and the ASSERT then
    // ends the test before anything uses the pointer.
    auto service = std::dynamic_pointer_cast<OutboxShareService>(ShareService::shared());
    ASSERT_TRUE(service);
    EXPECT_EQ(OutboxShareService::outboxFolder(), Paths::home() + QStringLiteral("/Outbox"));

    ShareRequest request;
    request.text = QStringLiteral("Quellbreeze");
    request.image = filled(QSize(16, 16), Qt::blue);
    // The session post has no link and no picture, so no chatsession.png may appear; the timeline
    // post brings a 30x60 red picture.
    SharePost session{SharePlatform::ChatSession, QStringLiteral("Quellbreeze"), QStringLiteral("hello"), {}, {}, 2};
    SharePost timeline{SharePlatform::ChatTimeline, QStringLiteral("Quellbreeze"), QStringLiteral("hello"),
                       QStringLiteral("https://example.org/app"), filled(QSize(30, 60), Qt::red), 2};
    request.posts = {session, timeline};

    int closed = 0;
    // The callback counts closings: 0 right after the call, then 1 once the clock runs what was
    // posted.
    service->share(request, [&closed] { ++closed; });
    EXPECT_EQ(closed, 0);
    clock.runPending();
    EXPECT_EQ(closed, 1);

    const QString folder = service->lastShareFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(OutboxShareService::outboxFolder()));
    // The request's own 16x16 picture is saved as sheet.png, apart from the pictures of the posts.
    EXPECT_EQ(QImage(folder + QStringLiteral("/sheet.png")).size(), QSize(16, 16));
    const QImage timelinePicture(folder + QStringLiteral("/chattimeline.png"));
    EXPECT_EQ(timelinePicture.size(), QSize(30, 60));
    EXPECT_EQ(timelinePicture.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/chatsession.png")));

    QFile json(folder + QStringLiteral("/share.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject description = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(description.value(QStringLiteral("text")).toString(), QStringLiteral("Quellbreeze"));
    const QJsonArray posts = description.value(QStringLiteral("posts")).toArray();
    // The posts keep the order of the request, and a post's image field holds a file name relative
    // to the share folder.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].toObject().value(QStringLiteral("platform")).toString(), QStringLiteral("chatsession"));
    EXPECT_EQ(posts[1].toObject().value(QStringLiteral("url")).toString(), QStringLiteral("https://example.org/app"));
    EXPECT_EQ(posts[1].toObject().value(QStringLiteral("messageType")).toInt(), 2);
    EXPECT_EQ(posts[1].toObject().value(QStringLiteral("image")).toString(), QStringLiteral("chattimeline.png"));

    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->text(), QStringLiteral("Quellbreeze"));
    // The clipboard picture is the timeline's 30x60 picture, not the request's 16x16 one.
    EXPECT_EQ(qvariant_cast<QImage>(clip->imageData()).size(), QSize(30, 60));

    // A second share gets a folder of its own.
    service->share(request, {});
    EXPECT_NE(service->lastShareFolder(), folder);
    // The count is 2 only if the outbox held no other folders before this test.
    EXPECT_EQ(QDir(OutboxShareService::outboxFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

TEST(ShareServiceTest, TheOutboxAndTheStoreLinkComeFromTheSettings)
{
    // The process id makes the folder unique, so runs in parallel do not write into each other's
    // outbox.
    const QString outbox = QDir::tempPath() + QStringLiteral("/qb-share-outbox-") + QString::number(QCoreApplication::applicationPid());
    Settings::write(QStringLiteral("share/outbox"), outbox);
    Settings::write(QStringLiteral("links/appStore"), QStringLiteral("https://example.org/store"));
    EXPECT_EQ(OutboxShareService::outboxFolder(), outbox);
    EXPECT_EQ(ShareService::appStoreLink(), QStringLiteral("https://example.org/store"));

    OutboxShareService service;
    // A request with text only and an empty callback still gets a folder and a share.json.
    service.share({QStringLiteral("text only"), {}, {}}, {});
    EXPECT_TRUE(service.lastShareFolder().startsWith(outbox));
    EXPECT_TRUE(QFile::exists(service.lastShareFolder() + QStringLiteral("/share.json")));
    // The temporary outbox is deleted so it does not outlast the test.
    QDir(outbox).removeRecursively();
}
