/*
 * Builds the arrow pop menu. PopMenuView lays out one row view per item, with a tap button for
 * enabled items, a label, an icon, an optional badge and a gradient separator. It places itself
 * next to a source rectangle with room kept for an arrow, and paints the arrow and a top-to-bottom
 * or side-to-side gradient box. A tap dismisses the menu and then runs the item's action. PopMenu
 * is a singleton that is never deleted, and its tint and title-font settings are function-local
 * statics separate from the list menu's.
 */
#include "controls/PopMenu.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace platform;

// ---- PopMenuItem ------------------------------------------------------------------------------

std::shared_ptr<PopMenuItem> PopMenuItem::menuItem(const QString& title, const UIImage& image, const QString& badge,
                                                   QObject* target, Action action)
{
    return std::make_shared<PopMenuItem>(title, image, badge, target, std::move(action));
}

PopMenuItem::PopMenuItem(const QString& title, const UIImage& image, const QString& badge, QObject* target, Action action)
    : PopMenuItemBase(title, image, target), m_badge(badge), m_action(std::move(action))
{
}

bool PopMenuItem::enabled() const
{
    // An item counts as enabled only when it has both a target and a non-empty action; disabled
    // rows get no button.
    return target() && m_action;
}

void PopMenuItem::performAction()
{
    if (!enabled())
        return;
    // Everything runs on the main thread, so the action has finished when this returns.
    Action action = m_action;
    // The action receives the item itself rather than an index.
    action(this);
}

QString PopMenuItem::description() const
{
    return describe("PopMenuItem");
}

// ---- look shared by every menu --------------------------------------------------------------

namespace {
QColor& tintSetting()
{
    // Each setting is created on first use and is shared by every PopMenu.
    static QColor tint;
    return tint;
}
std::optional<QFont>& fontSetting()
{
    static std::optional<QFont> font;
    return font;
}

// The default top colour applies when no tint is set; the bottom colour is always this near-black.
const QColor kDefaultTop = UIColor::colorWithRGBA(0.267, 0.303, 0.335, 1);
const QColor kBottom = UIColor::colorWithRGBA(0.04, 0.04, 0.04, 1);
constexpr double kArrowBase = 12;     // half-width of the arrow's base
constexpr double kArrowOverlap = 3;   // the base reaches this far into the box
} // namespace

// ---- PopMenuView ------------------------------------------------------------------------------

PopMenuView::PopMenuView() = default;

UIView* PopMenuView::mkContentView()
{
    // Clears earlier subviews first. They are cleared even when the item list is empty and nullptr
    // is returned.
    for (UIView* child : subviews())
        child->removeFromSuperview();
    const qsizetype n = m_menuItems.size();
    if (n == 0)
        return nullptr;

    const QFont font = PopMenu::titleFont().value_or(UIFont::boldSystemFontOfSize(16));
    const RowMetrics rows = measureRows(m_menuItems, font);
    const double maxImageWidth = rows.maxImageWidth;
    const double rowWidth = rows.rowWidth;
    const double rowHeight = rows.rowHeight;
    // Titles start past the image column. A 24-wide widest image gives x = 54; with no images,
    // titles start at x = 20.
    const double titleX = maxImageWidth > 0 ? maxImageWidth + 30 : 20;

    // The highlight image is 2 points taller than a row so it also covers the gap under the row.
    const UIImage selected = selectedImage(QSizeF(rowWidth, rowHeight + 2));
    // The separator is inset 20 points on each side.
    const UIImage separator = gradientLine(QSizeF(rowWidth - 40, 1));

    auto* content = new UIView(QRectF());
    content->setAutoresizingMask(UIViewAutoresizingNone);
    content->setBackgroundColor(UIColor::clearColor());
    content->setOpaque(false);
    // There is 10 points of padding above and below the rows. Three 40-high rows give y = 10 + 42
    // + 42 + 40 = 134 and a content height of 144.
    double y = 10;
    for (qsizetype i = 0; i < n; ++i) {
        const auto& item = m_menuItems[i];
        auto* row = new UIView(QRectF(0, y, rowWidth, rowHeight));
        row->setBackgroundColor(UIColor::clearColor());
        row->setOpaque(false);
        content->addSubview(row);
        if (item->enabled()) {
            auto* button = new UIButton(row->bounds(), UIButtonType::Custom);
            button->setTag(i);
            button->setEnabled(true);
            button->setBackgroundColor(UIColor::clearColor());
            button->setOpaque(false);
            button->setBackgroundImage(selected, UIControlStateHighlighted);
            // The lambda checks a QPointer so that a destroyed button is never passed to
            // performAction.
            QPointer<UIButton> guard(button);
            button->addTarget(
                [this, guard](UIControl*) {
                    if (guard)
                        performAction(guard);
                },
                UIControlEventTouchUpInside, this);
            row->addSubview(button);
        }
        if (!item->title().isEmpty()) {
            // A disabled row without an image spans from x = 20 to 20 short of the right edge.
            // Other rows start at titleX; for example, titleX 54 with rowWidth 200 gives a width
            // of 136.
            const bool plain = !item->enabled() && item->image().isNull();
            const double x = plain ? 20 : titleX;
            const double w = plain ? rowWidth - 40 : rowWidth - titleX - 10;
            auto* label = new UILabel(QRectF(x, 5, w, rowHeight - 10));
            label->setText(item->title());
            label->setFont(font);
            label->setTextAlignment(item->alignment());
            // When the item sets no colour, the text is white.
            label->setTextColor(item->foreColor().isValid() ? item->foreColor() : UIColor::whiteColor());
            label->setBackgroundColor(UIColor::clearColor());
            row->addSubview(label);
        }
        if (!item->image().isNull()) {
            // The icon column is as wide as the widest image, and each image is centred in it and
            // clipped.
            auto* icon = new UIImageView(QRectF(20, 5, maxImageWidth, rowHeight - 10));
            icon->setImage(item->image());
            icon->setContentMode(UIViewContentMode::Center);
            icon->setClipsToBounds(true);
            row->addSubview(icon);
        }
        if (!item->badge().isEmpty())
            addFeedbackBadgeOnView(row, item->badge());
        // The last row has no separator and no gap below it.
        if (i < n - 1) {
            // The separator lies in the 2-point gap under the row.
            auto* line = new UIImageView(QRectF(20, rowHeight + 1, rowWidth - 40, 1));
            line->setImage(separator);
            line->setContentMode(UIViewContentMode::Left);
            row->addSubview(line);
            y += 2;
        }
        y += rowHeight;
    }
    content->setFrame(QRectF(0, 0, rowWidth, y + 10));
    return content;
}

void PopMenuView::addFeedbackBadgeOnView(UIView* view, const QString& badgeStr)
{
    if (m_feedbackBadge) {
        m_feedbackBadge->removeFromSuperview();
        m_feedbackBadge = nullptr;
    }
    UIBadgeView* badge = UIBadgeView::customBadgeWithString(badgeStr, UIColor::whiteColor(), UIColor::redColor(), false,
                                                            UIColor::whiteColor(), 0.8, false);
    // The badge is centred vertically, and its centre sits one badge width in from the row's right
    // edge.
    badge->setCenter(QPointF(view->frameWidth() - badge->frameWidth(), view->frameHeight() / 2));
    view->addSubview(badge);
    m_feedbackBadge = badge;
}

void PopMenuView::setupFrameInView(UIView* view, const QRectF& rect)
{
    const QSizeF content = m_contentView ? m_contentView->frame().size() : QSizeF(0, 0);
    const double w = content.width();
    const double h = content.height();
    const double bw = view->bounds().width();
    const double bh = view->bounds().height();
    const double x = rect.x(), y = rect.y(), rw = rect.width(), rh = rect.height();
    const double xm = x + rw / 2;
    const double ym = y + rh / 2;
    auto placeX = [&] { return placeCentred(xm, w, bw); };
    auto placeY = [&] { return placeCentred(ym, h, bh); };
    auto placeContent = [&](const QPointF& at) {
        if (m_contentView)
            m_contentView->setFrameOrigin(at);
    };
    // The order is below, above, right, left, and otherwise centred. Each side must fit the box
    // plus the kArrowSize strip, and the frame grows by that strip on the arrow side.
    if (h + kArrowSize < bh - (y + rh)) {
        m_arrowDirection = PopMenuArrowDirectionUp;
        const double x0 = placeX();
        m_arrowPosition = xm - x0;
        // The content is moved down so the strip at the top is left free for the arrow.
        placeContent(QPointF(0, kArrowSize));
        setFrame(QRectF(x0, y + rh, w, h + kArrowSize));
    } else if (h + kArrowSize < y) {
        m_arrowDirection = PopMenuArrowDirectionDown;
        const double x0 = placeX();
        m_arrowPosition = xm - x0;
        placeContent(QPointF(0, 0));
        setFrame(QRectF(x0, y - h - kArrowSize, w, h + kArrowSize));
    } else if (w + kArrowSize < bw - (x + rw)) {
        m_arrowDirection = PopMenuArrowDirectionLeft;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        // The content is moved right so the strip at the left is left free for the arrow.
        placeContent(QPointF(kArrowSize, 0));
        setFrame(QRectF(x + rw, y0, w + kArrowSize, h));
    } else if (w + kArrowSize < x) {
        m_arrowDirection = PopMenuArrowDirectionRight;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        placeContent(QPointF(0, 0));
        setFrame(QRectF(x - w - kArrowSize, y0, w + kArrowSize, h));
    } else {
        m_arrowDirection = PopMenuArrowDirectionNone;
        setFrame(QRectF((bw - w) / 2, (bh - h) / 2, w, h));
    }
}

void PopMenuView::showMenuInView(UIView* view, const QRectF& rect, const PopMenuItems& menuItems)
{
    m_menuItems = menuItems;
    presentInView(view, rect, new PopMenuOverlay(view->bounds()));
}

void PopMenuView::performAction(UIButton* sender)
{
    // The menu is dismissed before the action runs; the tag set in mkContentView is the item
    // index.
    dismissMenu(true);
    const int64_t index = sender->tag();
    if (index >= 0 && index < m_menuItems.size()) {
        // The item lives on while its action runs, even if the action replaces the menu.
        std::shared_ptr<PopMenuItem> item = m_menuItems[index];
        item->performAction();
    }
}

void PopMenuView::drawBackground(const QRectF& frame, QPainter& context)
{
    double x0 = frame.left(), x1 = frame.right();
    double y0 = frame.top(), y1 = frame.bottom();
    const QColor tint = PopMenu::tintColor();
    // Any alpha in the tint is dropped, so the box is opaque.
    const QColor top = tint.isValid() ? UIColor::withAlpha(tint, 1.0) : kDefaultTop;
    const QColor bottom = kBottom;
    const double p = m_arrowPosition;
    // The triangle's base reaches kArrowOverlap into the box, so no gap shows between the arrow
    // and the box.
    const double reach = kArrowSize + kArrowOverlap;

    context.save();
    context.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath arrow;
    QColor arrowColour;
    switch (m_arrowDirection) {
    case PopMenuArrowDirectionUp:
        arrow.moveTo(p, y0);
        arrow.lineTo(p + kArrowBase, y0 + reach);
        arrow.lineTo(p - kArrowBase, y0 + reach);
        // The arrow takes the colour of the box edge it touches: the top colour for up and left
        // arrows, where the gradient starts, and the bottom colour for down and right arrows.
        arrowColour = top;
        // The box is shrunk so the gradient does not paint over the arrow strip.
        y0 += kArrowSize;
        break;
    case PopMenuArrowDirectionDown:
        arrow.moveTo(p, y1);
        arrow.lineTo(p + kArrowBase, y1 - reach);
        arrow.lineTo(p - kArrowBase, y1 - reach);
        arrowColour = bottom;
        y1 -= kArrowSize;
        break;
    case PopMenuArrowDirectionLeft:
        arrow.moveTo(x0, p);
        arrow.lineTo(x0 + reach, p - kArrowBase);
        arrow.lineTo(x0 + reach, p + kArrowBase);
        arrowColour = top;
        x0 += kArrowSize;
        break;
    case PopMenuArrowDirectionRight:
        arrow.moveTo(x1, p);
        arrow.lineTo(x1 - reach, p - kArrowBase);
        arrow.lineTo(x1 - reach, p + kArrowBase);
        arrowColour = bottom;
        x1 -= kArrowSize;
        break;
    default:
        break;
    }
    // With no arrow the path stays empty, and the box fills the whole frame.
    if (!arrow.isEmpty()) {
        arrow.closeSubpath();
        context.fillPath(arrow, arrowColour);
    }
    const QRectF box(x0, y0, x1 - x0, y1 - y0);
    QPainterPath rounded;
    rounded.addRoundedRect(box, kCornerRadius, kCornerRadius);
    const bool sideways = m_arrowDirection == PopMenuArrowDirectionLeft || m_arrowDirection == PopMenuArrowDirectionRight;
    QLinearGradient gradient(QPointF(x0, y0), sideways ? QPointF(x1, y0) : QPointF(x0, y1));
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    gradient.setSpread(QGradient::PadSpread);
    context.fillPath(rounded, gradient);
    context.restore();
}

UIImage PopMenuView::gradientImageWithSize(const QSizeF& size, const QList<double>& locations, const QList<double>& components,
                                           int count)
{
    // The scale is at least 1, and each side is at least one pixel. For example, 200×1 points at
    // scale 2 gives a 400×2 image.
    const double scale = std::max(1.0, UIScreen::scale());
    QImage image(QSize(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QLinearGradient gradient(QPointF(0, 0), QPointF(image.width(), 0));
    // Each stop takes four components (r, g, b, a). The loop stops at the first of count, the
    // number of locations, or the end of the components, and locations are clamped to 0–1.
    for (int i = 0; i < count && i < locations.size() && 4 * i + 3 < components.size(); ++i)
        gradient.setColorAt(std::clamp(locations[i], 0.0, 1.0),
                            QColor::fromRgbF(float(components[4 * i]), float(components[4 * i + 1]),
                                             float(components[4 * i + 2]), float(components[4 * i + 3])));
    QPainter p(&image);
    p.fillRect(image.rect(), gradient);
    p.end();
    // Passing the scale makes the image draw at the requested point size.
    return UIImage(image, scale);
}

UIImage PopMenuView::selectedImage(const QSizeF& size)
{
    // Two opaque black stops give a solid black highlight.
    return gradientImageWithSize(size, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1}, 2);
}

UIImage PopMenuView::gradientLine(const QSizeF& size)
{
    const double g = 0.44;
    // The line is grey at 0.44, with alpha rising 0.1, 0.4 and 0.7 to the middle and falling back
    // to 0.1, so it fades out at both ends.
    return gradientImageWithSize(size, {0, 0.2, 0.5, 0.8, 1},
                                 {g, g, g, 0.1, g, g, g, 0.4, g, g, g, 0.7, g, g, g, 0.4, g, g, g, 0.1}, 5);
}

// ---- PopMenuOverlay ---------------------------------------------------------------------------

PopMenuOverlay::PopMenuOverlay(const QRectF& frame) : PopMenuOverlayBase(frame) {}

// ---- PopMenu ----------------------------------------------------------------------------------

PopMenu::PopMenu() = default;

PopMenu::~PopMenu() = default;

PopMenu& PopMenu::sharedMenu()
{
    // Allocated once and never deleted, so it outlives every menu.
    static PopMenu* shared = new PopMenu();
    return *shared;
}

void PopMenu::showMenuInView(UIView* view, const QRectF& rect, const PopMenuItems& menuItems)
{
    sharedMenu().show(view, rect, menuItems);
}

void PopMenu::dismissMenu()
{
    sharedMenu().dismiss();
}

void PopMenu::show(UIView* view, const QRectF& rect, const PopMenuItems& menuItems)
{
    prepareShow();
    // prepareShow still runs for a null view, but nothing new is shown.
    if (!view)
        return;
    auto* menu = new PopMenuView();
    // Stored before presenting, so the controller holds the new view while it is being presented.
    m_menuView = menu;
    menu->showMenuInView(view, rect, menuItems);
}

QColor PopMenu::tintColor()
{
    return tintSetting();
}

void PopMenu::setTintColor(const QColor& color)
{
    // Takes effect for menus drawn after this call.
    tintSetting() = color;
}

std::optional<QFont> PopMenu::titleFont()
{
    return fontSetting();
}

void PopMenu::setTitleFont(const std::optional<QFont>& font)
{
    fontSetting() = font;
}
