#pragma once
// The social-share service client: a screen hands it what to share (a text and a picture for
// the sheet, and per platform the post to make there) and hears when the share interface
// closes. The stand-in of this machine has no social platforms: it writes every share into
// an outbox folder (the pictures as PNG and a JSON description of the posts) and puts the
// text and the picture on the clipboard. Tests install their own service with setShared.
//
// Main thread. One service per process, made on first use.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The platforms a share sheet offers.
enum class SharePlatform { ChatSession, ChatTimeline, Microblog, SecondMicroblog };

// What is posted to one platform.
struct SharePost {
    SharePlatform platform = SharePlatform::ChatSession;
    QString title;
    QString text;
    QString url;       // a link the post carries; empty for none
    QImage image;      // null for none
    int messageType = 0; // the platform's own kind of message; 0 for its default
};

struct ShareRequest {
    QString text;           // the sheet's text
    QImage image;           // the sheet's picture
    QList<SharePost> posts; // in the order the sheet lists the platforms
};

class ShareService {
public:
    using Closed = std::function<void()>;

    // The service of this process: the outbox stand-in unless one was installed.
    static std::shared_ptr<ShareService> shared();
    // Installs the service that shared() returns (null: the outbox stand-in again).
    static void setShared(std::shared_ptr<ShareService> service);
    // The application's page in the application store, which shares link to
    // (setting "links/appStore").
    static QString appStoreLink();
    // The lower-case name of a platform ("chatsession", "chattimeline", "microblog",
    // "secondmicroblog").
    static QString platformName(SharePlatform platform);

    virtual ~ShareService();

    // Presents the share interface for the request. `closed` runs once, on the main thread
    // and never inside this call, when the interface closes.
    virtual void share(const ShareRequest& request, Closed closed) = 0;
};

// The stand-in: each share becomes a folder "<outbox>/<time>-<n>" holding "share.json" (the
// texts, links and message types of the sheet and its posts), "sheet.png" and one
// "<platform>.png" per post with a picture; the clipboard gets the sheet's text and the first
// post picture (or the sheet's). The outbox is the setting "share/outbox", by default
// "<home>/Outbox". The interface closes at once.
class OutboxShareService final : public ShareService {
public:
    static QString outboxFolder();
    void share(const ShareRequest& request, Closed closed) override;
    // The folder of the last share; empty when it could not be written.
    QString lastShareFolder() const { return m_lastFolder; }

private:
    QString m_lastFolder;
    int m_count = 0;
};

} // namespace platform
