/*
 * Holds the share-service singleton and the outbox backend. share names a folder after the local
 * time and a per-service counter. It writes the sheet picture, a PNG for each post picture and a
 * JSON description into that folder, and records the folder only if every write succeeded. It then
 * fills the clipboard and posts the close callback to the main queue. The singleton has no lock,
 * so shared and setShared are for the main thread only.
 */
#include "platform/services/ShareService.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMimeData>

Q_LOGGING_CATEGORY(lcShare, "quellbreeze.services.share")

namespace platform {

ShareService::~ShareService() = default;

namespace {

std::shared_ptr<ShareService>& installed()
{
    static std::shared_ptr<ShareService> service;
    return service;
}

bool writePng(const QImage& image, const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so the file is written in a single AtomicFile::write
    // call; any failing step returns false.
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG") && AtomicFile::write(path, png);
}

} // namespace

std::shared_ptr<ShareService> ShareService::shared()
{
    // Made on first use, and made again after setShared(nullptr).
    if (!installed())
        installed() = std::make_shared<OutboxShareService>();
    return installed();
}

void ShareService::setShared(std::shared_ptr<ShareService> service)
{
    installed() = std::move(service);
}

QString ShareService::appStoreLink()
{
    return Settings::string(QStringLiteral("links/appStore"), QStringLiteral("https://apps.mero.com.cn/quellbreeze/ios"));
}

void ShareService::setChatPlatform(const QString& appID, const QString& appSecret, const QString& url)
{
    m_chatAppID = appID;
    m_chatAppSecret = appSecret;
    m_chatURL = url;
}

bool ShareService::handleOpenURL(const QUrl& url)
{
    // A URL is the chat platform's only when its scheme equals the app ID, ignoring case; with no
    // app ID set, every URL is refused.
    if (m_chatAppID.isEmpty() || url.scheme().compare(m_chatAppID, Qt::CaseInsensitive) != 0)
        return false;
    // The URL carries the chat platform's answer (codes, tokens): it stays out of the log.
    qCInfo(lcShare) << "took a URL from the chat platform";
    m_handled.append(url);
    return true;
}

QString ShareService::platformName(SharePlatform platform)
{
    switch (platform) {
    case SharePlatform::ChatSession:
        return QStringLiteral("chatsession");
    case SharePlatform::ChatTimeline:
        return QStringLiteral("chattimeline");
    case SharePlatform::Microblog:
        return QStringLiteral("microblog");
    case SharePlatform::SecondMicroblog:
        return QStringLiteral("secondmicroblog");
    }
    // Reached only for a value outside the enum, such as one cast from an int.
    return QStringLiteral("unknown");
}

QString OutboxShareService::outboxFolder()
{
    return Settings::string(QStringLiteral("share/outbox"), Paths::home() + QStringLiteral("/Outbox"));
}

void OutboxShareService::share(const ShareRequest& request, Closed closed)
{
    // The millisecond time and the counter keep two shares from one millisecond apart; the third
    // share of this service ends in "-3".
    const QString name = Clock::now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char('-')
        + QString::number(++m_count);
    const QString folder = Paths::ensureDir(outboxFolder() + QLatin1Char('/') + name, true);
    // If the folder could not be made, nothing is written, but the clipboard is still set and
    // closed still runs.
    bool written = QDir(folder).exists();

    QJsonObject description{{QStringLiteral("text"), request.text}};
    if (written && !request.image.isNull()) {
        written = writePng(request.image, folder + QStringLiteral("/sheet.png"));
        // The image key is recorded even if the PNG failed; in that case share.json is not written
        // at all.
        description.insert(QStringLiteral("image"), QStringLiteral("sheet.png"));
    }
    QJsonArray posts;
    QImage clipboardImage;
    for (const SharePost& post : request.posts) {
        QJsonObject entry{{QStringLiteral("platform"), platformName(post.platform)},
                          {QStringLiteral("title"), post.title},
                          {QStringLiteral("text"), post.text},
                          {QStringLiteral("url"), post.url},
                          {QStringLiteral("messageType"), post.messageType}};
        if (!post.image.isNull()) {
            // Two posts for the same platform get the same file name, so the later picture
            // replaces the earlier one.
            const QString file = platformName(post.platform) + QStringLiteral(".png");
            // The && stops further PNG writes after the first failure, though the entries still
            // name their files.
            written = written && writePng(post.image, folder + QLatin1Char('/') + file);
            entry.insert(QStringLiteral("image"), file);
            if (clipboardImage.isNull())
                clipboardImage = post.image;
        }
        posts.append(entry);
    }
    description.insert(QStringLiteral("posts"), posts);
    if (written) {
        written = AtomicFile::write(folder + QStringLiteral("/share.json"), QJsonDocument(description).toJson());
    }
    // Empty on any failure; a partly written folder is left on disk.
    m_lastFolder = written ? folder : QString();
    if (!written)
        qCWarning(lcShare) << "the share could not be written to" << folder;

    // The first post picture takes precedence, and the sheet picture is used only when no post has
    // one.
    if (clipboardImage.isNull())
        clipboardImage = request.image;
    // Only a GUI application has a clipboard; under a plain QCoreApplication this step is skipped.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        auto* data = new QMimeData();
        data->setText(request.text);
        if (!clipboardImage.isNull())
            data->setImageData(clipboardImage);
        // The clipboard takes ownership of the QMimeData.
        app->clipboard()->setMimeData(data);
    }

    // Posted, so closed runs after share returns, as the interface promises.
    if (closed)
        DispatchQueue::main()->async(std::move(closed));
}

} // namespace platform
