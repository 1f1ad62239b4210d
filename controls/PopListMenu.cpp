/*
 * Builds a list-style pop menu. PopListMenuView puts a UITableView inside a content view and
 * answers that table's data-source and delegate callbacks itself. It sizes the box from the
 * measured rows and the screen, places itself beside a source rectangle, and paints a rounded
 * gradient behind the table. PopListMenu is a singleton that is never deleted; show creates a
 * fresh menu view each time. The look settings are class-wide statics that are read while building
 * and drawing, so setting them affects only menus built or drawn afterwards.
 */
#include "controls/PopListMenu.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace platform;

// ---- PopListMenuItem --------------------------------------------------------------------------

std::shared_ptr<PopListMenuItem> PopListMenuItem::menuItem(const QString& title, const UIImage& image, QObject* target,
                                                           Action action)
{
    return std::make_shared<PopListMenuItem>(title, image, target, std::move(action));
}

PopListMenuItem::PopListMenuItem(const QString& title, const UIImage& image, QObject* target, Action action)
    : PopMenuItemBase(title, image, target), m_action(std::move(action))
{
}

bool PopListMenuItem::enabled() const
{
    // An item counts as enabled only when it has both a target and a non-empty action.
    return target() && m_action;
}

void PopListMenuItem::performAction()
{
    if (!enabled())
        return;
    // The local copy keeps the callable alive even if the action replaces m_action while it runs.
    Action action = m_action;
    // tableViewDidSelectRowAtIndexPath sets the tag to the row index just before this call, so the
    // action receives that index.
    action(tag());
}

QString PopListMenuItem::description() const
{
    return describe("PopListMenuItem");
}

// ---- look shared by every list menu -----------------------------------------------------------

namespace {
// An invalid colour or an empty font means the setting was never set, and readers then fall back
// to defaults.
struct Look {
    QColor tint;
    QColor tint2;
    QColor font;
    QColor splitline;
    std::optional<QFont> titleFont;
};
Look& look()
{
    // This function-local static is created on first use and is shared by every list menu.
    static Look l;
    return l;
}

// These gradient stops are used when the two tints are not both set.
const QColor kDefaultFirst = UIColor::colorWithRGBA(0.267, 0.303, 0.335, 1);
const QColor kDefaultSecond = UIColor::colorWithRGBA(0.9, 0.9, 0.9, 1);

QColor orBlack(const QColor& c)
{
    // Used for the row text colour, so an unset font colour gives black text.
    return c.isValid() ? c : UIColor::blackColor();
}
} // namespace

// ---- PopListMenuView ---------------------------------------------------------------------------

PopListMenuView::PopListMenuView() = default;

QColor PopListMenuView::selectedRowColor()
{
    // Each channel is lowered by 0.3 and clamped at 0, and alpha is forced to 1. For example, the
    // default (0.267, 0.303, 0.335) becomes (0, 0.003, 0.035).
    const QColor base = PopListMenu::tintColor().isValid() ? PopListMenu::tintColor() : kDefaultFirst;
    return UIColor::colorWithRGBA(std::max(0.0, base.redF() - 0.3), std::max(0.0, base.greenF() - 0.3),
                                  std::max(0.0, base.blueF() - 0.3), 1.0);
}

UIView* PopListMenuView::mkContentView()
{
    // Clears earlier subviews before rebuilding. They are cleared even when the item list is empty
    // and nullptr is returned.
    for (UIView* child : subviews())
        child->removeFromSuperview();
    const qsizetype n = m_menuItems.size();
    if (n == 0)
        return nullptr;

    const QFont font = PopListMenu::titleFont().value_or(UIFont::boldSystemFontOfSize(16));
    const RowMetrics rows = measureRows(m_menuItems, font);
    m_maxImageWidth = rows.maxImageWidth;
    m_maxItemWidth = rows.rowWidth;
    m_maxItemHeight = rows.rowHeight;

    const QRectF screen = UIScreen::bounds();
    // The box height is capped at half the screen, and the table scrolls past that. For example,
    // 10 rows of 44 on an 800-high screen give 400 instead of 440. The width is raised to at least
    // half the screen, so a 150 row width on a 375-wide screen becomes 187.5.
    const double boxHeight = std::min(double(n) * m_maxItemHeight, screen.height() / 2);
    m_maxItemWidth = std::max(m_maxItemWidth, screen.width() / 2);

    auto* content = new UIView(QRectF());
    content->setAutoresizingMask(UIViewAutoresizingNone);
    content->setBackgroundColor(UIColor::clearColor());
    content->setOpaque(false);
    content->setFrame(QRectF(0, 0, m_maxItemWidth, boxHeight));
    content->setBorderWidth(kBorderWidth);
    // The border uses the splitline colour, or clear when that colour is unset.
    content->setBorderColor(PopListMenu::splitlineColor().isValid() ? PopListMenu::splitlineColor() : UIColor::clearColor());

    auto* table = new UITableView(content->frame(), UITableViewStyle::Plain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // The view itself answers the table callbacks below, all of which read m_menuItems.
    table->setDataSource(this);
    table->setDelegate(this);
    table->setCornerRadius(kCornerRadius);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    if (PopListMenu::splitlineColor().isValid())
        table->setSeparatorColor(PopListMenu::splitlineColor());
    table->setOpaque(false);
    content->addSubview(table);
    m_table = table;
    return content;
}

int64_t PopListMenuView::numberOfSectionsInTableView(UITableView*)
{
    return 1;
}

int64_t PopListMenuView::tableViewNumberOfRowsInSection(UITableView*, int64_t)
{
    return m_menuItems.size();
}

double PopListMenuView::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    // Every row has the same height, taken from the widest and tallest measured item.
    return m_maxItemHeight;
}

UITableViewCell* PopListMenuView::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const QString identifier = QStringLiteral("ItemCell");
    // Cells are styled only when first created, so a recycled cell keeps the font colour that
    // applied at its creation.
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCellStyle::Default, identifier);
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(15));
        cell->textLabel()->setTextColor(orBlack(PopListMenu::fontColor()));
        cell->textLabel()->setTextAlignment(NSTextAlignment::Left);
        cell->setBackgroundColor(UIColor::clearColor());
    }
    // For an out-of-range row, a reused cell keeps whatever text it showed before.
    if (indexPath.row >= 0 && indexPath.row < m_menuItems.size())
        cell->textLabel()->setText(m_menuItems[indexPath.row]->title());
    // A new selected background is made on every call, so it follows the current tint.
    auto* selected = new UIView();
    selected->setBackgroundColor(selectedRowColor());
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void PopListMenuView::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    // The action may destroy this view, for example by showing another menu. The QPointer goes
    // null in that case, and the dismiss is skipped.
    QPointer<PopListMenuView> self(this);
    if (indexPath.row >= 0 && indexPath.row < m_menuItems.size()) {
        // The shared_ptr copy keeps the item alive during its action even if m_menuItems is
        // replaced.
        std::shared_ptr<PopListMenuItem> item = m_menuItems[indexPath.row];
        item->setTag(indexPath.row);
        item->performAction();
    }
    if (self)
        dismissMenu(true);
}

void PopListMenuView::setupFrameInView(UIView* view, const QRectF& rect)
{
    // With no content view, the size is 0×0 and the menu gets a zero-size frame.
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
    // Unlike the arrow menu, no strip is reserved here, so the content always sits at the origin.
    if (m_contentView)
        m_contentView->setFrameOrigin(QPointF(0, 0));
    // The placement is tried in this order: below, above, right, left, and otherwise centred.
    // Example: in a 320×480 view with the rectangle (10, 40, 60, 30) and h = 200, the space below
    // is 480 − 70 = 410, so the frame becomes (10, 55, w, 200).
    if (h < bh - (y + rh)) {
        // Hangs from the rectangle's left edge, overlapping its bottom; not kept inside the view.
        m_arrowDirection = PopMenuArrowDirectionUp;
        m_arrowPosition = 0;
        setFrame(QRectF(x, y + rh - kUpOverlap, w, h));
    } else if (h < y) {
        m_arrowDirection = PopMenuArrowDirectionDown;
        const double x0 = placeX();
        // The arrow position is the rectangle's midpoint measured from the menu's own left edge.
        m_arrowPosition = xm - x0;
        setFrame(QRectF(x0, y - h, w, h));
    } else if (w < bw - (x + rw)) {
        m_arrowDirection = PopMenuArrowDirectionLeft;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        setFrame(QRectF(x + rw, y0, w, h));
    } else if (w < x) {
        m_arrowDirection = PopMenuArrowDirectionRight;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        setFrame(QRectF(x - w, y0, w, h));
    } else {
        m_arrowDirection = PopMenuArrowDirectionNone;
        setFrame(QRectF((bw - w) / 2, (bh - h) / 2, w, h));
    }
}

void PopListMenuView::showMenuInView(UIView* view, const QRectF& rect, const PopListMenuItems& menuItems)
{
    // Sets the items that mkContentView and the table callbacks read.
    m_menuItems = menuItems;
    // The overlay covers the host's whole bounds.
    presentInView(view, rect, new PopListMenuOverlay(view->bounds()));
}

void PopListMenuView::drawBackground(const QRectF& frame, QPainter& context)
{
    // Both tints must be set. If only one is set, both stops fall back to the defaults.
    const bool tinted = PopListMenu::tintColor().isValid() && PopListMenu::tintColor2().isValid();
    const QColor first = tinted ? PopListMenu::tintColor() : kDefaultFirst;
    const QColor second = tinted ? PopListMenu::tintColor2() : kDefaultSecond;
    const bool sideways = m_arrowDirection == PopMenuArrowDirectionLeft || m_arrowDirection == PopMenuArrowDirectionRight;
    // Side arrows get a left-to-right gradient, and all other directions get a top-to-bottom one.
    QLinearGradient gradient(frame.topLeft(), sideways ? frame.topRight() : frame.bottomLeft());
    gradient.setColorAt(0, first);
    gradient.setColorAt(1, second);
    gradient.setSpread(QGradient::PadSpread);
    QPainterPath box;
    box.addRoundedRect(frame, kCornerRadius, kCornerRadius);
    context.save();
    context.setRenderHint(QPainter::Antialiasing, true);
    context.fillPath(box, gradient);
    context.restore();
}

// ---- PopListMenuOverlay ------------------------------------------------------------------------

PopListMenuOverlay::PopListMenuOverlay(const QRectF& frame) : PopMenuOverlayBase(frame) {}

// ---- PopListMenu -------------------------------------------------------------------------------

PopListMenu::PopListMenu() = default;

PopListMenu::~PopListMenu() = default;

PopListMenu& PopListMenu::sharedMenu()
{
    // Allocated once and never deleted, so it outlives every menu.
    static PopListMenu* shared = new PopListMenu();
    return *shared;
}

void PopListMenu::showMenuInView(UIView* view, const QRectF& rect, const PopListMenuItems& menuItems)
{
    sharedMenu().show(view, rect, menuItems);
}

void PopListMenu::dismissMenu()
{
    sharedMenu().dismiss();
}

void PopListMenu::show(UIView* view, const QRectF& rect, const PopListMenuItems& menuItems)
{
    prepareShow();
    // prepareShow still runs for a null view, but nothing new is shown.
    if (!view)
        return;
    auto* menu = new PopListMenuView();
    // Stored before presenting, so menuView() already returns the new view while it is being
    // presented.
    m_menuView = menu;
    menu->showMenuInView(view, rect, menuItems);
}

QColor PopListMenu::tintColor()
{
    return look().tint;
}
void PopListMenu::setTintColor(const QColor& color)
{
    // Takes effect for list menus built or drawn after this call.
    look().tint = color;
}
QColor PopListMenu::tintColor2()
{
    return look().tint2;
}
void PopListMenu::setTintColor2(const QColor& color)
{
    look().tint2 = color;
}
QColor PopListMenu::fontColor()
{
    return look().font;
}
void PopListMenu::setFontColor(const QColor& color)
{
    look().font = color;
}
QColor PopListMenu::splitlineColor()
{
    return look().splitline;
}
void PopListMenu::setSplitlineColor(const QColor& color)
{
    look().splitline = color;
}
std::optional<QFont> PopListMenu::titleFont()
{
    return look().titleFont;
}
void PopListMenu::setTitleFont(const std::optional<QFont>& font)
{
    look().titleFont = font;
}
