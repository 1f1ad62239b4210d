/*
 * A section index column at the right edge. Titles come from the data source and are laid out in
 * equal rows. A touch maps its y to a row, and that row's title is reported back, either during
 * the drag or only when the touch ends. Drawing pushes titles near the finger left and enlarges
 * them. A rounded curtain behind the column stays, fades after a delay or vanishes when the touch
 * ends, and a generation counter lets a newer touch cancel a pending fade.
 */
#include "controls/SectionIndexView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using platform::UIFont;

namespace {
// The column is at least this wide, so that a finger finds it.
constexpr double kMinimumColumnWidth = 24;
} // namespace

SectionIndexView::SectionIndexView(const QRectF& frame)
    : UIView(frame), font(UIFont::systemFontOfSize(12)), selectedItemFont(UIFont::systemFontOfSize(40))
{
    setBackgroundColor(Qt::transparent);
}

void SectionIndexView::refreshIndexItems()
{
    m_items = m_dataSource ? m_dataSource->sectionIndexTitlesForIndexView(this) : QStringList();
    // Old indexes may not exist among the new titles, so all touch and curtain state starts over.
    m_touched.reset();
    m_lastReported.reset();
    m_curtainIndex.reset();
    m_curtainShown = false;
    setNeedsDisplay();
}

double SectionIndexView::itemPitch() const
{
    if (m_items.isEmpty())
        return 0;
    const double natural = QFontMetricsF(font).height() + 2;
    const double available = std::max(0.0, bounds().height() - upperMargin - lowerMargin);
    // Ergonomic rows never exceed the font's natural height. Example: 480 points free, 20 titles
    // and natural 16 give 16 rather than 24, and firstItemTop centres the 320-point block.
    if (ergonomicHeight)
        return std::min(natural, available / double(m_items.size()));
    return available / double(m_items.size());
}

double SectionIndexView::firstItemTop() const
{
    const double available = std::max(0.0, bounds().height() - upperMargin - lowerMargin);
    const double used = itemPitch() * double(m_items.size());
    // With the values above and an upper margin of 10, the first row starts at 10 + (480 − 320) /
    // 2 = 90.
    return upperMargin + (available - used) / 2;
}

double SectionIndexView::columnWidth() const
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& item : m_items)
        widest = std::max(widest, metrics.horizontalAdvance(item));
    return std::max(kMinimumColumnWidth, widest + 2 * rightMargin);
}

QRectF SectionIndexView::itemFrame(int64_t index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    const double width = columnWidth() - rightMargin;
    const double pitch = itemPitch();
    // The x works out to bounds width minus column width, so every title sits in the same
    // right-hand column, less the right margin.
    return QRectF(bounds().width() - rightMargin - width, firstItemTop() + pitch * double(index), width, pitch);
}

std::optional<int64_t> SectionIndexView::indexAt(double y) const
{
    if (m_items.isEmpty() || itemPitch() <= 0)
        return std::nullopt;
    const double position = (y - firstItemTop()) / itemPitch();
    // Points above or below the titles clamp to the first or last row. With top 90 and pitch 16, y
    // = 130 gives floor(2.5) = 2, and y = 0 gives 0.
    return std::clamp<int64_t>(int64_t(std::floor(position)), 0, m_items.size() - 1);
}

bool SectionIndexView::pointInside(const QPointF& point) const
{
    if (m_items.isEmpty() || isHidden())
        return false;
    // Only the column strip counts as inside; with no titles, or while hidden, nothing does.
    return point.x() >= bounds().width() - columnWidth() && point.x() <= bounds().width() && point.y() >= 0
        && point.y() <= bounds().height();
}

SectionIndexView::~SectionIndexView()
{
    // A pending fade must not fire for a view being destroyed.
    if (m_fadeTimer)
        m_fadeTimer->invalidate();
}

void SectionIndexView::touchesBegan(const platform::UITouch& touch)
{
    // Bumping the generation makes any fade already scheduled do nothing. Clearing the last report
    // lets the first row of this touch be reported, even if it matches the previous touch's row.
    ++m_fadeGeneration;
    m_lastReported.reset();
    track(touch.locationInView(this));
}

void SectionIndexView::touchesMoved(const platform::UITouch& touch)
{
    track(touch.locationInView(this));
}

void SectionIndexView::touchesEnded(const platform::UITouch& touch)
{
    track(touch.locationInView(this));
    finish(true);
}

void SectionIndexView::touchesCancelled(const platform::UITouch&)
{
    finish(false);
}

void SectionIndexView::track(const QPointF& point)
{
    m_touchY = point.y();
    m_touched = indexAt(point.y());
    m_curtainIndex = m_touched;
    m_curtainShown = m_touched.has_value();
    // During the drag, each new row is reported unless reports wait for the end; report drops
    // repeats of the same row.
    if (m_touched && !getSelectedItemsAfterPanGestureIsFinished)
        report(*m_touched);
    setNeedsDisplay();
}

void SectionIndexView::report(int64_t index)
{
    if (m_lastReported == index || !m_dataSource || index < 0 || index >= m_items.size())
        return;
    m_lastReported = index;
    m_dataSource->sectionForSectionIndexTitle(this, m_items.at(index), index);
}

void SectionIndexView::finish(bool reportChoice)
{
    const std::optional<int64_t> chosen = m_touched;
    m_touched.reset();
    if (reportChoice && chosen)
        report(*chosen);
    // After an end or a cancel, the curtain stays only when it is set to stay or to fade after a
    // positive delay.
    m_curtainShown = chosen.has_value() && (curtainStays || curtainFade > 0);
    if (!m_curtainShown)
        m_curtainIndex.reset();
    if (m_curtainShown && !curtainStays) {
        QPointer<SectionIndexView> self(this);
        const uint64_t generation = ++m_fadeGeneration;
        m_fadeTimer = platform::RunLoopTimer::schedule(curtainFade, false, [self, generation] {
            // The timer does nothing if the view is gone, if a later touch or finish changed the
            // generation, or if a finger is down again.
            if (!self || self->m_fadeGeneration != generation || self->m_touched)
                return;
            self->m_curtainShown = false;
            self->m_curtainIndex.reset();
            self->setNeedsDisplay();
        });
    }
    setNeedsDisplay();
}

void SectionIndexView::drawRect(QPainter& painter, const QRectF&)
{
    if (m_items.isEmpty())
        return;
    const double pitch = itemPitch();
    const double column = columnWidth();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Where each title goes: pushed left near the finger, the chosen one in the large font.
    struct Placed {
        QFont font;
        QColor color;
        QPointF baseline;
        QRectF box;
    };
    QList<Placed> placed;
    // The range is held at least 1, so the divisions below never divide by zero.
    const double range = double(std::max<int64_t>(1, rangeOfDeflection));
    QRectF deflected; // what the moved titles cover
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QRectF rest = itemFrame(i);
        double deflection = 0;
        double distance = 0;
        if (m_touched) {
            distance = std::abs(rest.center().y() - m_touchY) / std::max(1.0, pitch);
            // Deflection falls along a quarter cosine, from maxItemDeflection at the finger to 0
            // at range rows away. Range 3, maximum 20 and distance 1.5 give 20 × cos(π/4) ≈ 14.1
            // points left.
            if (distance < range)
                deflection = maxItemDeflection * std::cos(distance / range * M_PI / 2);
        }
        const bool chosen = m_touched && *m_touched == i;
        QColor color = chosen ? selectedItemFontColor : fontColor;
        if (m_touched && !chosen && (fading || darkening)) {
            // Nearness runs from 1 at the finger to 0 at range rows. Fading scales alpha from 0.35
            // up to 1; darkening uses darker factors from 160 near the end of the range down to
            // 100 at the finger.
            const double nearness = std::max(0.0, 1.0 - distance / range);
            if (fading)
                color.setAlphaF(color.alphaF() * (0.35 + 0.65 * nearness));
            if (darkening)
                color = color.darker(100 + int(60 * (1.0 - nearness)));
        }
        QFont itemFont = font;
        if (chosen) {
            itemFont = selectedItemFont;
        } else if (deflection > 0) {
            // Titles near the finger grow a little towards the chosen size.
            const double grow = deflection / std::max(1.0, maxItemDeflection);
            itemFont.setPointSizeF(font.pointSizeF() * (1.0 + 0.6 * grow));
        }
        const QFontMetricsF metrics(itemFont);
        const double textWidth = metrics.horizontalAdvance(m_items.at(i));
        double x = rest.x();
        switch (itemsAligment) {
        case ItemsAlignment::Left: break;
        case ItemsAlignment::Center: x = rest.center().x() - textWidth / 2; break;
        case ItemsAlignment::Right: x = rest.right() - textWidth; break;
        }
        x -= deflection;
        const double baseline = rest.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        const QRectF box(x, baseline - metrics.ascent(), textWidth, metrics.height());
        if (deflection > 0)
            deflected = deflected.isNull() ? box : deflected.united(box);
        placed.append(Placed{itemFont, color, QPointF(x, baseline), box});
    }

    if (m_curtainShown && m_curtainIndex) {
        // Behind the column and the titles pushed out of it; a band around the chosen title
        // when it moves, else the whole height.
        const double padding = 10;
        QRectF curtain(bounds().width() - column, 0, column, bounds().height());
        // The curtain widens leftward to cover titles pushed out of the column, plus padding.
        if (!deflected.isNull())
            curtain.setLeft(std::min(curtain.left(), deflected.left() - padding));
        if (curtainMoves) {
            const QRectF item = itemFrame(*m_curtainIndex);
            const double band = !deflected.isNull() ? deflected.height() + 2 * padding
                                                    : std::max(pitch, QFontMetricsF(selectedItemFont).height());
            const double centre = !deflected.isNull() ? deflected.center().y() : item.center().y();
            curtain.setTop(centre - band / 2);
            curtain.setHeight(band);
        }
        if (curtainMargins)
            curtain.adjust(0, upperMargin, -rightMargin / 2, -lowerMargin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(curtainColor);
        // The curtain is drawn before the titles, so they show on top.
        painter.drawRoundedRect(curtain, 12, 12);
    }

    for (qsizetype i = 0; i < placed.size(); ++i) {
        painter.setFont(placed[i].font);
        painter.setPen(placed[i].color);
        // placed keeps the order of m_items, so index i gives both a title's placement and its
        // text.
        painter.drawText(placed[i].baseline, m_items.at(i));
    }
}
