/*
 * Implements a view on Qt widgets: each UIView keeps its model geometry as a centre, a bounds size
 * and origin and a transform, plus optional presentation values that an animation in progress
 * shows instead. applyGeometry turns the presented centre and size into integer widget geometry
 * inside the superview's bounds origin. Alpha, transform, a corner clip and a shadow are drawn by
 * a UIViewEffect that exists only while one of them is needed; it blurs shadows itself and can
 * blur a path's shadow on a worker queue. Layout requests flag the chain of superviews and queue
 * each root for one top-down pass on the main queue.
 */
#include "platform/ui/UIView.h"

#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITouchDispatcher.h"
#include "platform/ui/UIViewAnimator.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

#include "platform/foundation/DispatchQueue.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace platform {

// Draws a view with group opacity, its transform (about its centre), a clip to rounded corners
// and a soft shadow: everything the platform's layer does that a widget cannot.
class UIViewEffect : public QGraphicsEffect {
public:
    // Each effect adds itself to the shared list that holdsVisibleEffect scans, and the destructor
    // removes it, so the list only ever holds live effects.
    explicit UIViewEffect(QWidget* owner) : QGraphicsEffect(owner), m_owner(owner) { effects().append(this); }
    ~UIViewEffect() override { effects().removeOne(this); }

    // UIView::applyEffect writes these fields directly and then calls changed(), so the bounds,
    // the repaint and the shadow job catch up with the new values.
    double alpha = 1.0;
    QTransform transform;
    double clipRadius = 0;
    QColor shadowColor;
    double shadowOpacity = 0;
    double shadowRadius = 0;
    QPointF shadowOffset;
    // In the widget's coordinates; unset: the content's alpha casts the shadow.
    std::optional<QPainterPath> shadowPath;

    // Recomputes the area Qt reserves for the effect, asks for a repaint, and then starts a path
    // shadow blur from the fields as they now stand.
    void changed()
    {
        updateBoundingRect();
        update();
        prepareShadow();
    }

    // The painted area is the source mapped through the transform about its centre, widened by the
    // shadow when there is one. The margin m covers twice the blur radius plus a pixel: with
    // shadowRadius 4, m is 9, so a 100×50 caster grows to 118×68 before the offset moves it. An
    // empty shadow path casts nothing, so it adds no margin.
    QRectF boundingRectFor(const QRectF& source) const override
    {
        QRectF r = mapped(source, source);
        if (shadowOpacity > 0) {
            const double m = shadowRadius * 2 + 1;
            const QRectF caster = shadowPath ? mapped(shadowPath->boundingRect(), source) : r;
            if (!shadowPath || !shadowPath->isEmpty())
                r |= caster.translated(shadowOffset).adjusted(-m, -m, m, m);
        }
        return r;
    }

protected:
    void draw(QPainter* painter) override
    {
        // A fully transparent view draws nothing, neither its content nor its shadow.
        if (alpha <= 0.0)
            return;
        if (alpha >= 1.0 && transform.isIdentity() && clipRadius <= 0 && (shadowOpacity <= 0 || shadowPath)
            && !holdsVisibleEffect()) {
            // Nothing to do to the content itself: it is painted in place (only the part that
            // changed), with the kept shadow of its path beneath. Rendering it into a picture
            // first would repaint the whole view, and all of its subviews, at every change of
            // any of them (the drawer's centre holds every screen).
            if (shadowOpacity > 0) {
                painter->save();
                // Without a device the shadow is keyed at a ratio of 1. The cached image is keyed
                // by this ratio, so painting at another ratio makes a new shadow.
                drawPathShadow(painter, painter->device() ? painter->device()->devicePixelRatio() : 1.0);
                painter->restore();
            }
            drawSource(painter);
            return;
        }
        QPoint offset;
        // NoPad makes the pixmap cover only the source, because the shadow is drawn separately.
        // offset receives where the pixmap's top-left lies in logical coordinates.
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        const QRectF sourceRect = sourceBoundingRect(Qt::LogicalCoordinates);
        // Both the clip and the blur read each pixel as four 8-bit premultiplied channels packed
        // in 32 bits, which is why the image is converted to this format.
        QImage content = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The clip uses the content as a brush and paints it through an antialiased rounded
        // rectangle sized in logical units (pixel size divided by the ratio). The corners fade
        // smoothly, and everything outside the rectangle becomes transparent.
        if (clipRadius > 0) {
            QImage clipped(content.size(), QImage::Format_ARGB32_Premultiplied);
            clipped.setDevicePixelRatio(content.devicePixelRatio());
            clipped.fill(Qt::transparent);
            QPainter p(&clipped);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QBrush(content));
            const double dpr = content.devicePixelRatio();
            p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(content.size()) / dpr), clipRadius, clipRadius);
            p.end();
            content = clipped;
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The transform is applied about the source's centre: translate to the centre, apply,
        // translate back. The result is combined onto the painter's transform, the same mapping
        // mapped() uses for the bounds.
        const QPointF c = sourceRect.center();
        QTransform local;
        local.translate(c.x(), c.y());
        local = transform * local;
        local.translate(-c.x(), -c.y());
        painter->setTransform(local, true);
        // Multiplies the painter's current opacity: a painter at 0.8 drawing a view with alpha 0.5
        // paints at 0.4.
        painter->setOpacity(painter->opacity() * alpha);
        // The shadow is painted beneath the content, under the same transform and opacity, so it
        // turns and fades together with the view.
        if (shadowOpacity > 0) {
            if (shadowPath)
                drawPathShadow(painter, content.devicePixelRatio());
            else
                drawShadow(painter, content, QPointF(offset));
        }
        painter->drawImage(QPointF(offset), content);
        painter->restore();
    }

private:
    // Qt draws every effect through a painter of its own on the device it paints into. Content
    // painted in place is painted while this effect's painter holds that device (the window's
    // backing store), so an effect inside it would find the device taken and draw nowhere (a
    // menu's shadow inside the drawer centre's). Content holding a shown view with an effect
    // is therefore rendered into a picture first, where the inner effect has a device of its
    // own, as in a snapshot.
    bool holdsVisibleEffect() const
    {
        for (const UIViewEffect* effect : std::as_const(effects())) {
            const QWidget* widget = effect->m_owner;
            // Only enabled effects of descendants count, and only if they would be shown when this
            // view is shown. A hidden subtree's effect does not force the picture path.
            if (effect != this && effect->isEnabled() && m_owner->isAncestorOf(widget) && widget->isVisibleTo(m_owner))
                return true;
        }
        return false;
    }

    // The effects of the views that have one now (main thread). Never destroyed: views may
    // outlive the static objects at exit.
    static QList<const UIViewEffect*>& effects()
    {
        static auto* list = new QList<const UIViewEffect*>();
        return *list;
    }

    // The widget this effect was created for. It decides which other effects lie inside this one's
    // subtree.
    QWidget* m_owner;

    // Maps rect through transform about the source's centre. For a source at 0,0 sized 100×100 and
    // a 90 degree rotation, the centre is 50,50 and the square maps onto itself.
    QRectF mapped(const QRectF& rect, const QRectF& source) const
    {
        if (transform.isIdentity())
            return rect;
        const QPointF c = source.center();
        QTransform local;
        local.translate(c.x(), c.y());
        local = transform * local;
        local.translate(-c.x(), -c.y());
        return local.mapRect(rect);
    }

    // Casts the shadow from the content's alpha. The content is copied into a padded image;
    // SourceIn then keeps its alpha but replaces its colour with shadowColor scaled by
    // shadowOpacity, and the result is blurred. The pad is twice the radius plus one in device
    // pixels (radius 3 at ratio 2 gives 13), and subtracting pad / dpr when drawing puts the
    // content's shape back in place.
    void drawShadow(QPainter* painter, const QImage& content, const QPointF& at) const
    {
        const double dpr = content.devicePixelRatio();
        const int pad = int(std::ceil(shadowRadius * 2 * dpr)) + 1;
        QImage shadow(content.width() + 2 * pad, content.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter p(&shadow);
            p.drawImage(QPoint(pad, pad), content);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QColor color = shadowColor;
            color.setAlphaF(float(std::clamp(shadowOpacity * color.alphaF(), 0.0, 1.0)));
            p.fillRect(shadow.rect(), color);
        }
        // Each box pass uses half the shadow radius in device pixels. For shadowRadius 6 at ratio
        // 2 that is 6 per pass, so three passes spread at most 18 pixels, inside the pad of 25.
        boxBlur(shadow, int(std::round(shadowRadius * dpr / 2)));
        shadow.setDevicePixelRatio(dpr);
        painter->drawImage(at + shadowOffset - QPointF(pad / dpr, pad / dpr), shadow);
    }

    // What a path's shadow is made from; the blurred shape is kept until one of them changes
    // (a view that moves, such as a sliding screen, draws the same shadow every frame).
    struct ShadowKey {
        QPainterPath path;
        QColor color;
        // No real shadow has these defaults, because opacity and radius are clamped to zero or
        // more. An unset key therefore never matches a current one.
        double opacity = -1;
        double radius = -1;
        double dpr = 0;
        // A difference in any one field makes drawPathShadow blur the shape again.
        bool operator==(const ShadowKey& o) const
        {
            return path == o.path && color == o.color && opacity == o.opacity && radius == o.radius && dpr == o.dpr;
        }
    };

    // A shadow being blurred on a worker. Its painter takes it over when it has not started.
    struct ShadowJob {
        // Queued until a worker claims it, Running while it blurs, Done once image is set.
        // TakenOver means the main thread dropped the job or blurred the shape itself, and a
        // worker that starts later then returns at once. Every change of state happens under
        // mutex.
        enum class State { Queued, Running, Done, TakenOver };
        ShadowKey key;
        std::mutex mutex;
        std::condition_variable finished;
        State state = State::Queued;
        QImage image;
    };

    // Dereferences shadowPath, so callers make sure it is set first.
    ShadowKey currentShadowKey(double dpr) const
    {
        return {*shadowPath, shadowColor, shadowOpacity, shadowRadius, dpr};
    }

    // Any thread: only the key's own copies are used.
    static QImage renderPathShadow(const ShadowKey& key)
    {
        // Fills the path into an image padded on each side by twice the radius plus one, scales it
        // to device pixels and blurs it. For a 100×40 path with radius 4 at ratio 2, pad is 9 and
        // the image is 236×116 pixels. expandedTo keeps even a degenerate path's image at least
        // 1×1.
        const QRectF shape = key.path.boundingRect();
        const double pad = std::ceil(key.radius * 2) + 1;
        const QSize pixels((shape.size() + QSizeF(2 * pad, 2 * pad)).toSize() * key.dpr);
        QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(key.dpr, key.dpr);
            // Puts the path's bounding top-left at pad, pad. drawPathShadow subtracts the same pad
            // when it places the image.
            p.translate(pad - shape.x(), pad - shape.y());
            QColor color = key.color;
            color.setAlphaF(float(std::clamp(key.opacity * color.alphaF(), 0.0, 1.0)));
            p.fillPath(key.path, color);
        }
        boxBlur(image, int(std::round(key.radius * key.dpr / 2)));
        image.setDevicePixelRatio(key.dpr);
        return image;
    }

    // A path's shadow is blurred on a worker as soon as it is set, so that the paint that
    // follows (at launch, the first frame with the drawer's centre view) finds it made.
    void prepareShadow()
    {
        // Does nothing when there is nothing to cast, or when the cached image or the job in
        // flight already matches the current key.
        if (shadowOpacity <= 0 || !shadowPath || shadowPath->isEmpty())
            return;
        const auto* widget = qobject_cast<const QWidget*>(parent());
        // The ratio here comes from the owning widget. If the ratio at paint time differs,
        // takeShadow sees a different key, drops this job and blurs on the painting thread
        // instead.
        ShadowKey key = currentShadowKey(widget ? widget->devicePixelRatioF() : 1.0);
        if ((!m_cachedShadow.isNull() && m_cachedKey == key) || (m_shadowJob && m_shadowJob->key == key))
            return;
        if (m_shadowJob) {
            // Shadows set and replaced before a paint are not made.
            std::lock_guard lock(m_shadowJob->mutex);
            if (m_shadowJob->state == ShadowJob::State::Queued)
                m_shadowJob->state = ShadowJob::State::TakenOver;
        }
        // Each new key gets a fresh job. The job is shared with the worker's lambda, so whichever
        // side finishes last frees it.
        auto job = std::make_shared<ShadowJob>();
        // The worker draws from a path of its own: a shared QPainterPath caches its bounds in
        // its shared data when asked for them (comparing two paths asks too), so the main
        // thread's copies and the worker's must not share that data while it runs.
        ShadowKey workerKey = key;
        workerKey.path = QPainterPath();
        workerKey.path.setFillRule(key.path.fillRule());
        workerKey.path.addPath(key.path);
        job->key = std::move(key);
        m_shadowJob = job;
        // The worker only claims a job that is still Queued; if the main thread has taken it over,
        // the worker returns without drawing. The finished image and the Done state are set under
        // the lock before waiters are woken.
        DispatchQueue::global()->async([job, workerKey = std::move(workerKey)] {
            {
                std::lock_guard lock(job->mutex);
                if (job->state != ShadowJob::State::Queued)
                    return;
                job->state = ShadowJob::State::Running;
            }
            QImage image = renderPathShadow(workerKey);
            std::lock_guard lock(job->mutex);
            job->image = std::move(image);
            job->state = ShadowJob::State::Done;
            job->finished.notify_all();
        });
    }

    // The prepared shadow when it is this one: waited for when it is being made, made here
    // when its worker has not started (the pool may be busy with work that waits for this
    // thread).
    QImage takeShadow(const ShadowKey& key)
    {
        // The job is taken from the member whatever its key, so each job is used by at most one
        // paint.
        const std::shared_ptr<ShadowJob> job = std::exchange(m_shadowJob, nullptr);
        if (job && job->key == key) {
            std::unique_lock lock(job->mutex);
            if (job->state == ShadowJob::State::Queued) {
                job->state = ShadowJob::State::TakenOver;
            } else {
                // The job is Running or Done here. The wait ends at Done, and the image is moved
                // out because nothing else refers to the job any more.
                job->finished.wait(lock, [&] { return job->state == ShadowJob::State::Done; });
                return std::move(job->image);
            }
        } else if (job) {
            // A job for another key is cancelled if it has not started. If it is already running,
            // its result is discarded when it finishes.
            std::lock_guard lock(job->mutex);
            if (job->state == ShadowJob::State::Queued)
                job->state = ShadowJob::State::TakenOver;
        }
        return renderPathShadow(key);
    }

    // Blurs again only when the key changes, so a view that only moves keeps drawing
    // m_cachedShadow. The image carries its device pixel ratio, so it is placed in logical units:
    // the path's top-left, plus the offset, minus the pad.
    void drawPathShadow(QPainter* painter, double dpr)
    {
        if (shadowPath->isEmpty())
            return;
        const QRectF shape = shadowPath->boundingRect();
        const double pad = std::ceil(shadowRadius * 2) + 1;
        ShadowKey key = currentShadowKey(dpr);
        if (m_cachedShadow.isNull() || !(m_cachedKey == key)) {
            m_cachedShadow = takeShadow(key);
            m_cachedKey = std::move(key);
        }
        painter->drawImage(shape.topLeft() + shadowOffset - QPointF(pad, pad), m_cachedShadow);
    }

    // m_cachedShadow and m_cachedKey are used only by the painting thread. m_shadowJob is the one
    // part shared with a worker, and only through the job's own mutex.
    QImage m_cachedShadow;
    ShadowKey m_cachedKey;
    std::shared_ptr<ShadowJob> m_shadowJob;

    // Three box blurs approximate a Gaussian of the layer's shadow radius. Each pass is a
    // running sum over 2 * radius + 1 pixels per channel, the pixels beyond the edges counting
    // as transparent, first along the rows and then along the columns. The columns are summed
    // a row at a time so that the pass walks the image in memory order (a column at a time
    // made the centre view's shadow most of the first frame's time).
    static void boxBlur(QImage& image, int radius)
    {
        if (radius <= 0)
            return;
        const int w = image.width();
        const int h = image.height();
        if (w <= 0 || h <= 0)
            return;
        // The table has one entry for each sum a channel can reach. With radius 2 the window is 5
        // and the table has 1276 entries, so five 255s sum to 1275 and give 255.
        const int window = 2 * radius + 1;
        // sum / window for every sum a channel can reach.
        std::vector<uint8_t> quotient(size_t(255 * window + 1));
        for (size_t s = 0; s < quotient.size(); ++s)
            quotient[s] = uint8_t(s / size_t(window));
        std::vector<uint32_t> line(static_cast<size_t>(w));
        // Four running channel sums per column, used by the column pass.
        std::vector<int> sums(size_t(w) * 4);
        // The originals of the last radius + 1 rows a column pass has overwritten.
        std::vector<uint32_t> kept(size_t(w) * size_t(radius + 1));
        for (int pass = 0; pass < 3; ++pass) {
            // Each of the three passes blurs every row and then every column, reusing the same
            // buffers.
            for (int y = 0; y < h; ++y)
                blurRow(reinterpret_cast<uint32_t*>(image.scanLine(y)), w, radius, quotient.data(), line);
            blurColumns(image, radius, quotient.data(), sums, kept);
        }
    }

    // Adds or subtracts each 8-bit channel of a packed pixel to its running sum. Because the
    // values are premultiplied, colour and alpha blur alike.
    static void addPixel(int* sum, uint32_t px, int sign)
    {
        sum[0] += sign * int((px >> 24) & 0xff);
        sum[1] += sign * int((px >> 16) & 0xff);
        sum[2] += sign * int((px >> 8) & 0xff);
        sum[3] += sign * int(px & 0xff);
    }

    // Divides each channel sum by the window through the table. The sum never counts pixels beyond
    // the edges, so values near an edge fade towards transparent instead of being renormalised.
    static uint32_t averaged(const int* sum, const uint8_t* quotient)
    {
        return (uint32_t(quotient[sum[0]]) << 24) | (uint32_t(quotient[sum[1]]) << 16) | (uint32_t(quotient[sum[2]]) << 8)
            | uint32_t(quotient[sum[3]]);
    }

    // The copy keeps the originals, because data is overwritten along the way. The sum starts with
    // pixels 0 to radius, the window centred on 0; after writing pixel i, pixel i − radius leaves
    // and pixel i + radius + 1 enters. With radius 1 and four pixels, output 0 is pixels 0 and 1
    // summed and divided by 3.
    static void blurRow(uint32_t* data, int n, int radius, const uint8_t* quotient, std::vector<uint32_t>& buffer)
    {
        std::copy(data, data + n, buffer.begin());
        int sum[4] = {0, 0, 0, 0};
        for (int i = 0; i <= radius && i < n; ++i)
            addPixel(sum, buffer[size_t(i)], 1);
        for (int i = 0; i < n; ++i) {
            data[i] = averaged(sum, quotient);
            if (i - radius >= 0)
                addPixel(sum, buffer[size_t(i - radius)], -1);
            if (i + radius + 1 < n)
                addPixel(sum, buffer[size_t(i + radius + 1)], 1);
        }
    }

    // Slides the same window down every column at once, keeping one set of sums per column and
    // walking rows in memory order.
    static void blurColumns(QImage& image, int radius, const uint8_t* quotient, std::vector<int>& sums,
                            std::vector<uint32_t>& kept)
    {
        const int w = image.width();
        const int h = image.height();
        auto row = [&](int y) { return reinterpret_cast<uint32_t*>(image.scanLine(y)); };
        auto keptRow = [&](int y) { return kept.data() + size_t(y % (radius + 1)) * size_t(w); };
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = 0; y <= radius && y < h; ++y) {
            const uint32_t* r = row(y);
            for (int x = 0; x < w; ++x)
                addPixel(&sums[size_t(x) * 4], r[x], 1);
        }
        for (int y = 0; y < h; ++y) {
            uint32_t* out = row(y);
            // Row y's original leaves the sums at row y + radius + 1, after it is overwritten.
            std::copy(out, out + w, keptRow(y));
            for (int x = 0; x < w; ++x)
                out[x] = averaged(&sums[size_t(x) * 4], quotient);
            // Row y − radius has already been overwritten, so its original is read from the ring.
            // It was stored radius steps ago and the ring holds radius + 1 rows, so its slot has
            // not been reused yet.
            if (y - radius >= 0) {
                const uint32_t* r = keptRow(y - radius);
                for (int x = 0; x < w; ++x)
                    addPixel(&sums[size_t(x) * 4], r[x], -1);
            }
            // Row y + radius + 1 has not been written yet, so it is read straight from the image.
            if (y + radius + 1 < h) {
                const uint32_t* r = row(y + radius + 1);
                for (int x = 0; x < w; ++x)
                    addPixel(&sums[size_t(x) * 4], r[x], 1);
            }
        }
    }
};

// Layout passes: views that need layout are laid out, top down, on the next turn of the main
// queue (or at once through layoutIfNeeded).
class UIViewLayoutPass {
public:
    // Queues the root rather than the view, because run lays out from each root downwards.
    // Duplicates are allowed here and filtered at run time, and only one main-queue task is posted
    // until it runs.
    static void schedule(UIView* view)
    {
        // Held through QPointer, so a root deleted before the pass is skipped.
        s_roots.append(QPointer<UIView>(view->rootView()));
        if (s_scheduled)
            return;
        s_scheduled = true;
        DispatchQueue::main()->async([] { run(); });
    }

    // Clears the flag and swaps out the list before laying out. Layout that asks for more layout
    // therefore schedules a fresh pass instead of growing this one, and each root runs at most
    // once per pass.
    static void run()
    {
        s_scheduled = false;
        const auto roots = std::exchange(s_roots, {});
        QList<UIView*> done;
        for (const auto& root : roots) {
            if (!root || done.contains(root.data()))
                continue;
            done.append(root.data());
            root->runLayoutIfNeeded();
        }
    }

private:
    static inline bool s_scheduled = false;
    static inline QList<QPointer<UIView>> s_roots;
};

namespace {
UIViewAnimator& animator()
{
    return UIViewAnimator::instance();
}

// The tolerance keeps tiny floating-point differences from counting as a size change, which would
// trigger autoresizing and layout.
bool sameSize(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
}
} // namespace

// Negative sizes are clamped to zero, and the frame is stored as a centre and a size, the form
// every setter keeps geometry in.
UIView::UIView(const QRectF& frame)
{
    UITouchDispatcher::install();
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    m_size = QSizeF(std::max(0.0, frame.width()), std::max(0.0, frame.height()));
    m_center = frame.center();
    applyGeometry();
}

// Gives up first responder, drops this view's animations, and detaches its gesture recognizers so
// they no longer refer to it.
UIView::~UIView()
{
    if (isFirstResponder())
        resignFirstResponder();
    animator().forget(this);
    for (const auto& recognizer : m_gestureRecognizers)
        recognizer->setView(nullptr);
}

// ---- geometry ---------------------------------------------------------------------------

QRectF UIView::frame() const
{
    // The size is centred on the origin, mapped by the transform and moved to the centre. A 100×50
    // view centred at 200,100 and turned 90 degrees has the frame 175,50 sized 50×100.
    const QRectF local(QPointF(-m_size.width() / 2, -m_size.height() / 2), m_size);
    if (m_transform.isIdentity())
        return local.translated(m_center);
    return m_transform.mapRect(local).translated(m_center);
}

void UIView::setFrame(const QRectF& frame)
{
    // Normalised, so a negative width or height moves the origin instead of giving an empty size.
    // The size is set before the centre.
    const QRectF f = frame.normalized();
    setBoundsSizeInternal(f.size());
    setCenter(f.center());
}

QRectF UIView::bounds() const
{
    return QRectF(m_boundsOrigin, m_size);
}

void UIView::setBounds(const QRectF& bounds)
{
    // The origin is set before the size, and a negative width or height becomes zero.
    setBoundsOriginInternal(bounds.topLeft());
    setBoundsSizeInternal(QSizeF(std::max(0.0, bounds.width()), std::max(0.0, bounds.height())));
}

void UIView::setFrameOrigin(const QPointF& origin)
{
    // Keeps the current frame's size and moves only its top-left.
    const QRectF f = frame();
    setFrame(QRectF(origin, f.size()));
}

void UIView::setFrameSize(const QSizeF& size)
{
    setFrame(QRectF(frame().topLeft(), size));
}

void UIView::setCenter(const QPointF& center)
{
    // Returns early only when the value is unchanged, no presentation value is pending and no
    // animation is capturing. During a capture, even an unchanged value is recorded.
    if (center == m_center && !m_presentation.center && !animator().isCapturing())
        return;
    // Starts from what is on screen now, so a new animation continues from where a running one has
    // got to.
    const QPointF from = presentationCenter();
    m_center = center;
    // While capturing, the model takes the new value and the presentation stays at the old one for
    // the animator to drive. Otherwise any Center animation is cancelled and the view jumps to the
    // new value.
    if (animator().isCapturing()) {
        m_presentation.center = from;
        animator().record(this, AnimatableProperty::Center, from, center);
    } else {
        animator().cancel(this, AnimatableProperty::Center);
        m_presentation.center.reset();
    }
    applyGeometry();
}

void UIView::setBoundsSizeInternal(const QSizeF& size)
{
    // Same early return as setCenter; the new size is clamped to zero or more before it is stored.
    if (sameSize(size, m_size) && !m_presentation.size && !animator().isCapturing())
        return;
    const QSizeF old = m_size;
    const QSizeF from = presentationSize();
    m_size = QSizeF(std::max(0.0, size.width()), std::max(0.0, size.height()));
    if (animator().isCapturing()) {
        m_presentation.size = from;
        animator().record(this, AnimatableProperty::BoundsSize, QVariant(from), QVariant(m_size));
    } else {
        animator().cancel(this, AnimatableProperty::BoundsSize);
        m_presentation.size.reset();
    }
    applyGeometry();
    // The hook runs only for a real change of the model size, after the widget geometry has been
    // updated, and it receives the old model size rather than the presented one.
    if (!sameSize(old, m_size))
        boundsSizeDidChange(old);
}

void UIView::setBoundsOriginInternal(const QPointF& origin)
{
    // Unlike the other setters, an unchanged origin returns early even while an animation is
    // capturing.
    if (origin == m_boundsOrigin && !m_presentation.boundsOrigin)
        return;
    const QPointF from = presentationBoundsOrigin();
    m_boundsOrigin = origin;
    if (animator().isCapturing()) {
        m_presentation.boundsOrigin = from;
        animator().record(this, AnimatableProperty::BoundsOrigin, from, origin);
    } else {
        animator().cancel(this, AnimatableProperty::BoundsOrigin);
        m_presentation.boundsOrigin.reset();
    }
    // Moving the origin shifts where every subview sits, so each child's widget geometry is
    // reapplied before the hook runs and the view repaints its content at the new offset.
    applySubviewGeometry();
    boundsOriginDidChange();
    update();
}

// Autoresizing runs at once, while the view's own layout waits for the next pass.
void UIView::boundsSizeDidChange(const QSizeF& oldSize)
{
    autoresizeSubviews(oldSize, m_size);
    setNeedsLayout();
}

void UIView::setTransform(const QTransform& transform)
{
    // The transform only reaches the screen through the effect; it never changes the widget's
    // geometry.
    if (transform == m_transform && !m_presentation.transform && !animator().isCapturing())
        return;
    const QTransform from = presentationTransform();
    m_transform = transform;
    if (animator().isCapturing()) {
        m_presentation.transform = from;
        animator().record(this, AnimatableProperty::Transform, QVariant::fromValue(from), QVariant::fromValue(transform));
    } else {
        animator().cancel(this, AnimatableProperty::Transform);
        m_presentation.transform.reset();
    }
    applyEffect();
}

// Each presentation getter returns the animated value while one is set, and the model value
// otherwise.
QSizeF UIView::presentationSize() const
{
    return m_presentation.size.value_or(m_size);
}

QPointF UIView::presentationCenter() const
{
    return m_presentation.center.value_or(m_center);
}

QPointF UIView::presentationBoundsOrigin() const
{
    return m_presentation.boundsOrigin.value_or(m_boundsOrigin);
}

QTransform UIView::presentationTransform() const
{
    return m_presentation.transform.value_or(m_transform);
}

QRectF UIView::presentationFrame() const
{
    const QSizeF s = presentationSize();
    const QRectF local(QPointF(-s.width() / 2, -s.height() / 2), s);
    const QTransform t = presentationTransform();
    return (t.isIdentity() ? local : t.mapRect(local)).translated(presentationCenter());
}

double UIView::presentationAlpha() const
{
    return m_presentation.alpha.value_or(m_alpha);
}

// Receives the animator's current values and reapplies only what each property affects: widget
// geometry, subview positions, the effect, or the background and opaque hint.
void UIView::setPresentationValue(AnimatableProperty property, const QVariant& value)
{
    switch (property) {
    case AnimatableProperty::Center:
        m_presentation.center = value.toPointF();
        applyGeometry();
        break;
    case AnimatableProperty::BoundsSize:
        m_presentation.size = value.toSizeF();
        applyGeometry();
        break;
    case AnimatableProperty::BoundsOrigin:
        m_presentation.boundsOrigin = value.toPointF();
        applySubviewGeometry();
        boundsOriginDidChange();
        update();
        break;
    case AnimatableProperty::Transform:
        m_presentation.transform = value.value<QTransform>();
        applyEffect();
        break;
    case AnimatableProperty::Alpha:
        m_presentation.alpha = value.toDouble();
        applyEffect();
        break;
    case AnimatableProperty::BackgroundColor:
        m_presentation.background = value.value<QColor>();
        updateOpaqueHint();
        update();
        break;
    }
}

// Falls back to the model value and reapplies the same parts as setPresentationValue.
void UIView::clearPresentationValue(AnimatableProperty property)
{
    switch (property) {
    case AnimatableProperty::Center:
        m_presentation.center.reset();
        applyGeometry();
        break;
    case AnimatableProperty::BoundsSize:
        m_presentation.size.reset();
        applyGeometry();
        break;
    case AnimatableProperty::BoundsOrigin:
        m_presentation.boundsOrigin.reset();
        applySubviewGeometry();
        boundsOriginDidChange();
        update();
        break;
    case AnimatableProperty::Transform:
        m_presentation.transform.reset();
        applyEffect();
        break;
    case AnimatableProperty::Alpha:
        m_presentation.alpha.reset();
        applyEffect();
        break;
    case AnimatableProperty::BackgroundColor:
        m_presentation.background.reset();
        updateOpaqueHint();
        update();
        break;
    }
}

// Works from presented values, so an animation moves and resizes the real widget.
void UIView::applyGeometry()
{
    const QSizeF s = presentationSize();
    const QPointF c = presentationCenter();
    if (!parentWidget()) {
        // An outermost view keeps its place on the desktop; only its size follows.
        resize(std::max(0, int(std::lround(s.width()))), std::max(0, int(std::lround(s.height()))));
        return;
    }
    QPointF origin;
    if (UIView* sup = qobject_cast<UIView*>(parentWidget()))
        origin = sup->presentationBoundsOrigin();
    // Positions are relative to the superview's presented bounds origin. The two edges are rounded
    // separately: left 10.4 with width 10.4 gives x0 10 and x1 21, a width of 11. Two views whose
    // edges share one coordinate therefore round to the same pixel.
    const double left = c.x() - s.width() / 2 - origin.x();
    const double top = c.y() - s.height() / 2 - origin.y();
    const int x0 = int(std::lround(left));
    const int y0 = int(std::lround(top));
    const int x1 = int(std::lround(left + s.width()));
    const int y1 = int(std::lround(top + s.height()));
    const QRect target(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    // Calls setGeometry only on a change, which avoids needless move and resize events.
    if (geometry() != target)
        setGeometry(target);
}

void UIView::applySubviewGeometry()
{
    for (QObject* child : children())
        if (auto* view = qobject_cast<UIView*>(child))
            view->applyGeometry();
}

void UIView::applyEffect()
{
    const double a = std::clamp(presentationAlpha(), 0.0, 1.0);
    const QTransform t = presentationTransform();
    const bool clip = m_clipsToBounds && m_cornerRadius > 0;
    const bool shadow = m_shadowOpacity > 0 && (!m_shadowPath || !m_shadowPath->isEmpty());
    // An outermost view never gets an effect. Otherwise the effect exists only while alpha below
    // 1, a transform, a corner clip or a visible shadow needs it.
    const bool needed = parentWidget() && (a < 1.0 || !t.isIdentity() || shadow || clip);
    if (!needed) {
        if (m_effect) {
            // The effect belongs to the widget, so setting it to null makes Qt delete it.
            m_effect = nullptr;
            setGraphicsEffect(nullptr);
        }
        updateOpaqueHint();
        return;
    }
    if (!m_effect) {
        m_effect = new UIViewEffect(this);
        setGraphicsEffect(m_effect);
    }
    m_effect->alpha = a;
    m_effect->transform = t;
    m_effect->clipRadius = clip ? m_cornerRadius : 0;
    m_effect->shadowColor = m_shadowColor;
    m_effect->shadowOpacity = m_shadowOpacity;
    m_effect->shadowRadius = m_shadowRadius;
    m_effect->shadowOffset = m_shadowOffset;
    // The shadow path is given in bounds coordinates; shifting it by minus the presented bounds
    // origin puts it in widget coordinates.
    if (m_shadowPath)
        m_effect->shadowPath = m_shadowPath->translated(-presentationBoundsOrigin());
    else
        m_effect->shadowPath.reset();
    m_effect->changed();
    updateOpaqueHint();
}

void UIView::updateOpaqueHint()
{
    const QColor bg = m_presentation.background.value_or(m_backgroundColor);
    // An opaque paint event lets Qt skip painting what lies beneath. It is claimed only for a
    // fully opaque background with square corners and no effect, because rounded corners or an
    // effect can leave pixels uncovered.
    const bool opaque = bg.alpha() == 255 && m_cornerRadius <= 0 && !m_effect;
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

// ---- hierarchy ----------------------------------------------------------------------------

UIView* UIView::superview() const
{
    return qobject_cast<UIView*>(parentWidget());
}

QList<UIView*> UIView::subviews() const
{
    QList<UIView*> list;
    for (QObject* child : children())
        if (auto* view = qobject_cast<UIView*>(child))
            list.append(view);
    return list;
}

// Null and the view itself are ignored, and the view is added on top of its new siblings.
void UIView::addSubview(UIView* view)
{
    if (!view || view == this)
        return;
    view->reparentTo(this, -1);
}

void UIView::insertSubview(UIView* view, int index)
{
    if (!view || view == this)
        return;
    view->reparentTo(this, index);
}

void UIView::insertSubviewAbove(UIView* view, UIView* sibling)
{
    // A sibling that is not a subview of this view falls back to adding on top. The moved view is
    // taken out of the list first, so the index counts the other subviews, as reparentTo does.
    if (!sibling || sibling->superview() != this) {
        addSubview(view);
        return;
    }
    QList<UIView*> list = subviews();
    list.removeAll(view);
    insertSubview(view, int(list.indexOf(sibling)) + 1);
}

void UIView::insertSubviewBelow(UIView* view, UIView* sibling)
{
    if (!sibling || sibling->superview() != this) {
        addSubview(view);
        return;
    }
    QList<UIView*> list = subviews();
    list.removeAll(view);
    insertSubview(view, int(list.indexOf(sibling)));
}

void UIView::bringSubviewToFront(UIView* view)
{
    if (view && view->superview() == this)
        view->raise();
}

void UIView::sendSubviewToBack(UIView* view)
{
    if (view && view->superview() == this)
        view->lower();
}

void UIView::exchangeSubviewAtIndex(int index1, int index2)
{
    QList<UIView*> list = subviews();
    if (index1 < 0 || index2 < 0 || index1 >= list.size() || index2 >= list.size() || index1 == index2)
        return;
    // Raising every subview in the swapped order rebuilds the whole stacking; the last one raised
    // ends up on top.
    list.swapItemsAt(index1, index2);
    for (UIView* v : list)
        v->raise();
}

// Refuses a null parent, and a parent inside this view's own subtree, which would form a cycle.
// Otherwise this view either just restacks, or moves with its hooks and notifications around the
// reparenting.
void UIView::reparentTo(UIView* parent, int index)
{
    // Called on the view being added.
    if (!parent || parent->isDescendantOfView(this))
        return;
    UIView* old = superview();
    if (old == parent && parentWidget() == parent) {
        // Only the stacking order changes.
        QList<UIView*> siblings = parent->subviews();
        siblings.removeAll(this);
        // Raising first and then stacking under the sibling at index places the view there. An
        // index past the end leaves it on top.
        raise();
        if (index >= 0 && index < siblings.size())
            stackUnder(siblings[index]);
        return;
    }
    UIWindow* oldWindow = window();
    UIWindow* newWindow = parent->window();
    // The hooks run in order: willMoveToSuperview, the window's will-notifications, the old
    // superview's willRemoveSubview, the reparent, then didAddSubview, the window's
    // did-notifications and didMoveToSuperview.
    willMoveToSuperview(parent);
    if (oldWindow != newWindow)
        notifyWindowChange(oldWindow, newWindow, true);
    if (old)
        old->willRemoveSubview(this);
    // The siblings are read before setParent, so index refers to the subviews that were already
    // there.
    QList<UIView*> siblings = parent->subviews();
    // setParent hides a widget, so the hidden flag is saved and visibility is restored from it.
    const bool hidden = m_hidden;
    setParent(parent);
    m_hidden = hidden;
    QWidget::setVisible(!hidden);
    raise();
    if (index >= 0 && index < siblings.size())
        stackUnder(siblings[index]);
    applyGeometry();
    applyEffect();
    if (old)
        old->setNeedsLayout();
    parent->didAddSubview(this);
    if (oldWindow != newWindow)
        notifyWindowChange(oldWindow, newWindow, false);
    didMoveToSuperview();
    // The moved view, its whole subtree and both its old and new superviews are marked for layout.
    m_needsLayout = true;
    markSubtreeNeedsLayout();
    parent->setNeedsLayout();
}

void UIView::removeFromSuperview()
{
    // A view with no parent widget is left alone.
    if (!parentWidget())
        return;
    detachFromSuperview();
    QPointer<UIView> self(this);
    // Deletion waits for the main queue, and happens only if the view is still detached and has no
    // view controller then. A view added again in the same turn therefore survives.
    DispatchQueue::main()->async([self] {
        if (self && !self->parentWidget() && !self->viewController())
            delete self.data();
    });
}

void UIView::detachFromSuperview()
{
    // Follows the same order of hooks as reparentTo, with nullptr as the new superview and window,
    // and keeps the hidden flag across setParent.
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    UIView* sup = superview();
    UIWindow* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWindowChange(oldWindow, nullptr, true);
    if (sup)
        sup->willRemoveSubview(this);
    const bool hidden = m_hidden;
    setParent(nullptr);
    m_hidden = hidden;
    applyEffect();
    if (oldWindow)
        notifyWindowChange(oldWindow, nullptr, false);
    didMoveToSuperview();
    if (sup)
        sup->setNeedsLayout();
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    // A view counts as its own descendant, and the walk goes through every parent widget, not only
    // views.
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w == view)
            return true;
    return false;
}

UIView* UIView::viewWithTag(int64_t tag)
{
    // Searches depth first: this view, then its subviews from the bottom of the stacking up.
    if (m_tag == tag)
        return this;
    for (UIView* child : subviews())
        if (UIView* found = child->viewWithTag(tag))
            return found;
    return nullptr;
}

UIView* UIView::rootView() const
{
    const UIView* view = this;
    while (UIView* sup = view->superview())
        view = sup;
    return const_cast<UIView*>(view);
}

UIWindow* UIView::window() const
{
    // The nearest window: a window drawn inside another one is the window of its own views.
    for (const UIView* view = this; view; view = view->superview()) {
        if (auto* window = qobject_cast<UIWindow*>(const_cast<UIView*>(view)))
            return window;
    }
    return nullptr;
}

UIViewController* UIView::viewController() const
{
    return m_viewController.data();
}

void UIView::setViewController(UIViewController* controller)
{
    m_viewController = controller;
}

void UIView::notifyWindowChange(UIWindow* oldWindow, UIWindow* newWindow, bool will)
{
    // Walks the whole subtree, parent before children, once for the will phase and once for the
    // did phase. Leaving every window also makes any first responder inside resign.
    if (will) {
        if (!newWindow) {
            // A text field leaving the screen gives up the keyboard.
            if (auto* responder = dynamic_cast<UIView*>(UIResponder::currentFirstResponder()))
                if (responder->isDescendantOfView(this))
                    responder->resignFirstResponder();
        }
        willMoveToWindow(newWindow);
    } else {
        didMoveToWindow();
        if (m_viewController)
            m_viewController->viewDidMoveToWindow(oldWindow, newWindow);
    }
    for (UIView* child : subviews())
        child->notifyWindowChange(oldWindow, newWindow, will);
}

// ---- appearance ---------------------------------------------------------------------------

void UIView::setBackgroundColor(const QColor& color)
{
    const QColor from = m_presentation.background.value_or(m_backgroundColor);
    // An invalid colour becomes transparent. There is no early return, so each call either records
    // an animation or cancels one.
    const QColor target = color.isValid() ? color : QColor(0, 0, 0, 0);
    m_backgroundColor = target;
    if (animator().isCapturing()) {
        m_presentation.background = from;
        animator().record(this, AnimatableProperty::BackgroundColor, QVariant::fromValue(from), QVariant::fromValue(target));
    } else {
        animator().cancel(this, AnimatableProperty::BackgroundColor);
        m_presentation.background.reset();
    }
    updateOpaqueHint();
    update();
}

void UIView::setAlpha(double alpha)
{
    // Compares after clamping, so setting 2 on a view whose alpha is already 1 does nothing.
    if (std::clamp(alpha, 0.0, 1.0) == m_alpha && !m_presentation.alpha && !animator().isCapturing())
        return;
    const double from = presentationAlpha();
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    if (animator().isCapturing()) {
        m_presentation.alpha = from;
        animator().record(this, AnimatableProperty::Alpha, from, m_alpha);
    } else {
        animator().cancel(this, AnimatableProperty::Alpha);
        m_presentation.alpha.reset();
    }
    applyEffect();
}

bool UIView::isHidden() const
{
    return m_hidden;
}

void UIView::setVisible(bool visible)
{
    // m_hidden records only requests made here, which reparentTo and detachFromSuperview restore
    // after setParent.
    m_hidden = !visible;
    QWidget::setVisible(visible);
}

void UIView::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    applyEffect();
}

void UIView::setCornerRadius(double radius)
{
    // The corner radius affects both the effect's clip and the drawn background and border, so
    // both are refreshed.
    m_cornerRadius = std::max(0.0, radius);
    applyEffect();
    update();
}

void UIView::setBorderWidth(double width)
{
    m_borderWidth = std::max(0.0, width);
    update();
}

void UIView::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void UIView::setShadowColor(const QColor& color)
{
    m_shadowColor = color;
    applyEffect();
}

void UIView::setShadowOffset(const QPointF& offset)
{
    m_shadowOffset = offset;
    applyEffect();
}

void UIView::setShadowRadius(double radius)
{
    m_shadowRadius = std::max(0.0, radius);
    applyEffect();
}

void UIView::setShadowOpacity(double opacity)
{
    m_shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    applyEffect();
}

void UIView::setShadowPath(const std::optional<QPainterPath>& path)
{
    m_shadowPath = path;
    applyEffect();
}

QColor UIView::tintColor() const
{
    // Inherited from the nearest superview that sets a valid colour, and otherwise the default
    // below.
    if (m_tintColor.isValid())
        return m_tintColor;
    if (UIView* sup = superview())
        return sup->tintColor();
    return QColor(0, 122, 255);
}

void UIView::setTintColor(const QColor& color)
{
    m_tintColor = color;
    // Notifies this view and every descendant that inherits its tint, and stops at any subview
    // with its own colour. The std::function is captured by reference so the lambda can call
    // itself.
    std::function<void(UIView*)> notify = [&](UIView* v) {
        v->tintColorDidChange();
        for (UIView* child : v->subviews())
            if (!child->m_tintColor.isValid())
                notify(child);
    };
    notify(this);
}

void UIView::setContentMode(UIViewContentMode mode)
{
    m_contentMode = mode;
    update();
}

// ---- layout -------------------------------------------------------------------------------

void UIView::setNeedsLayout()
{
    m_needsLayout = true;
    markSubtreeNeedsLayout();
}

void UIView::markSubtreeNeedsLayout()
{
    // Every ancestor is flagged, so the top-down pass from the root reaches this view;
    // runLayoutIfNeeded only enters flagged branches.
    for (UIView* v = this; v; v = v->superview())
        v->m_subtreeNeedsLayout = true;
    UIViewLayoutPass::schedule(this);
}

void UIView::layoutIfNeeded()
{
    runLayoutIfNeeded();
}

void UIView::runLayoutIfNeeded()
{
    // m_inLayout stops a re-entrant call made from layoutSubviews or a controller hook.
    if (!m_subtreeNeedsLayout || m_inLayout)
        return;
    // Flags are cleared before layoutSubviews runs. A subview marked during it is handled by the
    // child loop below, and a new request on this view waits for the next scheduled pass.
    m_subtreeNeedsLayout = false;
    if (m_needsLayout) {
        m_needsLayout = false;
        m_inLayout = true;
        // The controller is held through QPointer, so viewDidLayoutSubviews is skipped if an
        // earlier step deletes it.
        QPointer<UIViewController> controller = m_viewController;
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
        m_inLayout = false;
    }
    for (UIView* child : subviews())
        child->runLayoutIfNeeded();
}

void UIView::layoutSubviews()
{
    applyConstraintsToSubviews();
}

QSizeF UIView::sizeThatFits(const QSizeF& size) const
{
    Q_UNUSED(size);
    return m_size;
}

void UIView::sizeToFit()
{
    // The base sizeThatFits returns the current size, and the frame keeps its top-left.
    const QSizeF s = sizeThatFits(m_size);
    const QRectF f = frame();
    setFrame(QRectF(f.topLeft(), s));
}

QSizeF UIView::intrinsicContentSize() const
{
    return QSizeF(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
}

void UIView::autoresizeSubviews(const QSizeF& oldSize, const QSizeF& newSize)
{
    // Runs only when the flag is on, and skips children that have no autoresizing mask.
    if (!m_autoresizesSubviews)
        return;
    const double dw = newSize.width() - oldSize.width();
    const double dh = newSize.height() - oldSize.height();
    for (UIView* child : subviews()) {
        const UIViewAutoresizing mask = child->m_autoresizingMask;
        if (mask == UIViewAutoresizingNone)
            continue;
        QRectF f = child->frame();
        // The change is shared by the flexible parts in proportion to their sizes, as the
        // platform does; equally when they are all zero.
        auto distribute = [](double delta, double oldTotal, bool flexA, double a, bool flexB, double b, bool flexC,
                             double c, double& outA, double& outB) {
            Q_UNUSED(oldTotal);
            // If the width grows by 30 with a flexible left margin of 10 and a flexible width of
            // 50, the sum is 60, so the left moves by 5 and the width grows by 25.
            double sum = (flexA ? a : 0) + (flexB ? b : 0) + (flexC ? c : 0);
            int count = int(flexA) + int(flexB) + int(flexC);
            outA = 0;
            outB = 0;
            if (count == 0)
                return;
            // When every flexible part has zero size, each gets an equal share. Only the left and
            // size shares are returned; the third part takes whatever remains.
            if (sum <= 0) {
                outA = flexA ? delta / count : 0;
                outB = flexB ? delta / count : 0;
                return;
            }
            outA = flexA ? delta * a / sum : 0;
            outB = flexB ? delta * b / sum : 0;
        };
        double dLeft = 0, dWidth = 0;
        distribute(dw, oldSize.width(), mask & UIViewAutoresizingFlexibleLeftMargin, f.left(),
                   mask & UIViewAutoresizingFlexibleWidth, f.width(), mask & UIViewAutoresizingFlexibleRightMargin,
                   oldSize.width() - f.right(), dLeft, dWidth);
        double dTop = 0, dHeight = 0;
        distribute(dh, oldSize.height(), mask & UIViewAutoresizingFlexibleTopMargin, f.top(),
                   mask & UIViewAutoresizingFlexibleHeight, f.height(), mask & UIViewAutoresizingFlexibleBottomMargin,
                   oldSize.height() - f.bottom(), dTop, dHeight);
        // A size that would shrink below zero is clamped to zero.
        f = QRectF(f.left() + dLeft, f.top() + dTop, std::max(0.0, f.width() + dWidth), std::max(0.0, f.height() + dHeight));
        child->setFrame(f);
    }
}

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    // Null and duplicate constraints are ignored, and attach runs once for each constraint added.
    if (!constraint || m_constraints.contains(constraint))
        return;
    m_constraints.append(constraint);
    constraint->attach(this);
}

void UIView::addConstraints(const QList<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (const auto& c : constraints)
        addConstraint(c);
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    if (!constraint)
        return;
    if (m_constraints.removeAll(constraint) > 0)
        constraint->detach();
}

void UIView::applyConstraintsToSubviews()
{
    QList<QPair<UIView*, QList<std::shared_ptr<NSLayoutConstraint>>>> placed;
    for (UIView* child : subviews()) {
        // Expired or inactive constraints are pruned from each child's list before solving, so the
        // list only holds live ones.
        child->m_placingConstraints.removeIf([](const std::weak_ptr<NSLayoutConstraint>& w) {
            auto c = w.lock();
            return !c || !c->isActive();
        });
        if (child->m_placingConstraints.isEmpty())
            continue;
        QList<std::shared_ptr<NSLayoutConstraint>> list;
        for (const auto& w : child->m_placingConstraints)
            list.append(w.lock());
        placed.append({child, list});
    }
    // A view placed against a sibling that the same pass places later would keep the sibling's
    // old frame: the passes repeat until nothing moves, as a solver of the whole set ends
    // (bounded, so that constraints that contradict each other cannot go on for ever).
    for (qsizetype pass = 0; pass <= placed.size(); ++pass) {
        bool moved = false;
        for (const auto& [child, list] : std::as_const(placed)) {
            const QRectF frame = NSLayoutConstraint::solve(child, this, list);
            const bool changed = frame != child->frame();
            // The first pass sets every frame, even unchanged ones; later passes only set the
            // frames that moved. There are at most placed.size() + 1 passes.
            if (pass == 0 || changed)
                child->setFrame(frame);
            moved = moved || changed;
        }
        if (!moved)
            break;
    }
}

// ---- drawing ------------------------------------------------------------------------------

void UIView::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(painter);
    Q_UNUSED(rect);
}

void UIView::drawBackground(QPainter& painter)
{
    const QColor bg = m_presentation.background.value_or(m_backgroundColor);
    // A fully transparent background draws nothing; rounded corners use an antialiased rounded
    // rectangle.
    if (bg.alpha() == 0)
        return;
    if (m_cornerRadius > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bg);
        painter.drawRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.restore();
    } else {
        painter.fillRect(rect(), bg);
    }
}

void UIView::drawBorder(QPainter& painter)
{
    if (m_borderWidth <= 0 || m_borderColor.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(m_borderColor, m_borderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke is inset by half its width, so the whole border lies inside the view. The radius
    // is reduced by the same amount, so the border follows the background's curve.
    const double half = m_borderWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
    if (m_cornerRadius > 0)
        painter.drawRoundedRect(r, std::max(0.0, m_cornerRadius - half), std::max(0.0, m_cornerRadius - half));
    else
        painter.drawRect(r);
    painter.restore();
}

void UIView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawBackground(painter);
    painter.save();
    // The background and border are drawn in widget coordinates, but drawRect works in bounds
    // coordinates, shifted by the presented bounds origin.
    const QPointF origin = presentationBoundsOrigin();
    painter.translate(-origin);
    drawRect(painter, QRectF(origin, presentationSize()));
    painter.restore();
    drawBorder(painter);
}

bool UIView::event(QEvent* event)
{
    // An outermost view lays itself out before it is shown.
    if (event->type() == QEvent::Show && !parentWidget())
        runLayoutIfNeeded();
    return QWidget::event(event);
}

QImage UIView::snapshotImage(double scale)
{
    runLayoutIfNeeded();
    // Layout runs first, so the image shows pending changes. The pixel size is rounded up and is
    // at least 1×1.
    const QSize pixels(std::max(1, int(std::ceil(width() * scale))), std::max(1, int(std::ceil(height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

namespace {
class UISnapshotView : public UIView {
public:
    // A snapshot ignores touches and stretches its image over its bounds.
    UISnapshotView(const QRectF& frame, QImage image) : UIView(frame), m_image(std::move(image))
    {
        setUserInteractionEnabled(false);
    }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, m_image);
    }

private:
    QImage m_image;
};
} // namespace

UIView* UIView::snapshotViewAfterScreenUpdates(bool afterUpdates)
{
    // The snapshot is always rendered at scale 2 and placed at this view's frame.
    Q_UNUSED(afterUpdates);
    return new UISnapshotView(frame(), snapshotImage(2.0));
}

// ---- coordinates --------------------------------------------------------------------------

QPointF UIView::convertPointToSuperview(const QPointF& point) const
{
    // The bounds centre maps to the view's centre in the superview, so a point at the bounds
    // centre returns m_center. These conversions use model values, not presented ones.
    const QPointF boundsCenter(m_boundsOrigin.x() + m_size.width() / 2, m_boundsOrigin.y() + m_size.height() / 2);
    QPointF q = point - boundsCenter;
    if (!m_transform.isIdentity())
        q = m_transform.map(q);
    return q + m_center;
}

QPointF UIView::convertPointFromSuperview(const QPointF& point) const
{
    const QPointF boundsCenter(m_boundsOrigin.x() + m_size.width() / 2, m_boundsOrigin.y() + m_size.height() / 2);
    // The inverse of convertPointToSuperview: subtract the centre, undo the transform, then add
    // the bounds centre.
    QPointF q = point - m_center;
    if (!m_transform.isIdentity())
        q = m_transform.inverted().map(q);
    return q + boundsCenter;
}

QPointF UIView::convertPointToView(const QPointF& point, const UIView* view) const
{
    // Up to the outermost view, then down to the target.
    QPointF p = point;
    // Climbs to the outermost view, converting one level at a time.
    const UIView* v = this;
    while (UIView* sup = v->superview()) {
        p = v->convertPointToSuperview(p);
        v = sup;
    }
    if (!view || view == v)
        return p;
    if (view->rootView() != v) {
        // Different hierarchies: go through the desktop.
        const QPointF global = QPointF(v->mapToGlobal(QPointF(0, 0))) + p;
        const UIView* target = view->rootView();
        return view->convertPointFromView(global - QPointF(target->mapToGlobal(QPointF(0, 0))), target);
    }
    return view->convertPointFromView(p, v);
}

QPointF UIView::convertPointFromView(const QPointF& point, const UIView* view) const
{
    const UIView* root = rootView();
    QPointF p = point;
    // A point from another hierarchy is handed to convertPointToView, which goes through the
    // desktop. A point from this hierarchy is first brought up to the root.
    if (view && view != root) {
        if (view->rootView() != root)
            return view->convertPointToView(point, this);
        p = view->convertPointToView(point, nullptr);
    }
    // Down from the outermost view along the chain of superviews.
    QList<const UIView*> chain;
    for (const UIView* v = this; v && v != root; v = v->superview())
        chain.prepend(v);
    for (const UIView* v : chain)
        p = v->convertPointFromSuperview(p);
    return p;
}

QRectF UIView::convertRectToView(const QRectF& rect, const UIView* view) const
{
    // Converts all four corners and returns their bounding box, so a rect in a rotated view grows
    // to cover its turned shape.
    const QPointF a = convertPointToView(rect.topLeft(), view);
    const QPointF b = convertPointToView(rect.topRight(), view);
    const QPointF c = convertPointToView(rect.bottomLeft(), view);
    const QPointF d = convertPointToView(rect.bottomRight(), view);
    const double l = std::min({a.x(), b.x(), c.x(), d.x()}), r = std::max({a.x(), b.x(), c.x(), d.x()});
    const double t = std::min({a.y(), b.y(), c.y(), d.y()}), bt = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(QPointF(l, t), QPointF(r, bt));
}

QRectF UIView::convertRectFromView(const QRectF& rect, const UIView* view) const
{
    const QPointF a = convertPointFromView(rect.topLeft(), view);
    const QPointF b = convertPointFromView(rect.topRight(), view);
    const QPointF c = convertPointFromView(rect.bottomLeft(), view);
    const QPointF d = convertPointFromView(rect.bottomRight(), view);
    const double l = std::min({a.x(), b.x(), c.x(), d.x()}), r = std::max({a.x(), b.x(), c.x(), d.x()});
    const double t = std::min({a.y(), b.y(), c.y(), d.y()}), bt = std::max({a.y(), b.y(), c.y(), d.y()});
    return QRectF(QPointF(l, t), QPointF(r, bt));
}

// ---- touches ------------------------------------------------------------------------------

bool UIView::pointInside(const QPointF& point) const
{
    return bounds().contains(point);
}

UIView* UIView::hitTest(const QPointF& point)
{
    // The point is in this view's bounds coordinates, and the alpha test uses the model value. A
    // subview's part outside this view's bounds can never be hit, because this view is checked
    // first.
    if (!m_userInteractionEnabled || isHidden() || m_alpha < 0.01 || !pointInside(point))
        return nullptr;
    const QList<UIView*> list = subviews();
    // Front-most subviews are tested first, in reverse stacking order.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        UIView* child = *it;
        if (UIView* hit = child->hitTest(child->convertPointFromSuperview(point)))
            return hit;
    }
    return this;
}

UIResponder* UIView::nextResponder() const
{
    // The view controller, when there is one, comes before the superview in the responder chain.
    if (m_viewController)
        return m_viewController.data();
    return superview();
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    if (!recognizer || m_gestureRecognizers.contains(recognizer))
        return;
    // A recognizer already attached to another view is moved from it.
    if (UIView* old = recognizer->view())
        old->removeGestureRecognizer(recognizer.get());
    m_gestureRecognizers.append(recognizer);
    recognizer->setView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer)
{
    for (int i = 0; i < m_gestureRecognizers.size(); ++i) {
        if (m_gestureRecognizers[i].get() == recognizer) {
            // takeAt hands the shared pointer to keep, so the recognizer stays alive while setView
            // runs.
            auto keep = m_gestureRecognizers.takeAt(i);
            keep->setView(nullptr);
            return;
        }
    }
}

bool UIView::gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer)
{
    Q_UNUSED(recognizer);
    return true;
}

bool UIView::endEditing(bool force)
{
    auto* responder = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
    // Returns true when no first responder lies under this view.
    if (!responder || !responder->isDescendantOfView(this))
        return true;
    if (responder->resignFirstResponder())
        return true;
    // Forcing takes Qt focus away from the responder, but still reports that it did not resign.
    if (force) {
        // The responder refused; take the focus from it anyway.
        responder->clearFocus();
        return false;
    }
    return false;
}

// ---- animations ---------------------------------------------------------------------------

void UIView::animateWithDuration(double duration, Animations animations, Completion completion)
{
    animateWithDuration(duration, 0, 0, std::move(animations), std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options, Animations animations,
                                 Completion completion)
{
    // Both plain overloads fill only the duration, delay and options and leave the rest of Params
    // at its defaults.
    UIViewAnimator::Params params;
    params.duration = duration;
    params.delay = delay;
    params.options = options;
    animator().run(params, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, double delay, double dampingRatio, double initialVelocity,
                                 UIViewAnimationOptions options, Animations animations, Completion completion)
{
    UIViewAnimator::Params params;
    params.duration = duration;
    params.delay = delay;
    params.options = options;
    // Marks the animation as a spring and passes the damping ratio and initial velocity to the
    // animator.
    params.spring = true;
    params.damping = dampingRatio;
    params.velocity = initialVelocity;
    animator().run(params, animations, std::move(completion));
}

void UIView::performWithoutAnimation(const Animations& changes)
{
    animator().runWithoutAnimation(changes);
}

bool UIView::areAnimationsEnabled()
{
    return animator().enabled();
}

void UIView::setAnimationsEnabled(bool enabled)
{
    animator().setEnabled(enabled);
}

int UIView::runningAnimationCount()
{
    return animator().count();
}

void UIView::addKeyframeAnimation(AnimatableProperty property, const QList<QVariant>& values, double duration,
                                  Completion completion)
{
    animator().runKeyframes(this, property, values, duration, std::move(completion));
}

void UIView::removeAllAnimations()
{
    animator().removeAll(this);
}

bool UIView::hasRunningAnimations() const
{
    return animator().hasAnimations(this);
}

// ---- hooks --------------------------------------------------------------------------------

void UIView::willMoveToSuperview(UIView*) {}
void UIView::didMoveToSuperview() {}
void UIView::willMoveToWindow(UIWindow*) {}
void UIView::didMoveToWindow() {}
void UIView::didAddSubview(UIView*) {}
void UIView::willRemoveSubview(UIView*) {}
// The default hooks do nothing, except the tint hook, which repaints.
void UIView::tintColorDidChange() { update(); }

} // namespace platform
