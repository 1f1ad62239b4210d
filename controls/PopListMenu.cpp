#include "controls/PopListMenu.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIScreen.h"

#include <QFontMetricsF>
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
    : m_image(image), m_title(title), m_target(target), m_action(std::move(action))
{
}

bool PopListMenuItem::enabled() const
{
    return m_target && m_action;
}

void PopListMenuItem::performAction()
{
    if (!enabled())
        return;
    Action action = m_action;
    action(m_tag);
}

QString PopListMenuItem::description() const
{
    return QStringLiteral("<PopListMenuItem #0x%1 %2>").arg(quintptr(this), 0, 16).arg(m_title);
}

// ---- look shared by every list menu -----------------------------------------------------------

namespace {
struct Look {
    QColor tint;
    QColor tint2;
    QColor font;
    QColor splitline;
    std::optional<QFont> titleFont;
};
Look& look()
{
    static Look l;
    return l;
}

const QColor kDefaultFirst = UIColor::colorWithRGBA(0.267, 0.303, 0.335, 1);
const QColor kDefaultSecond = UIColor::colorWithRGBA(0.9, 0.9, 0.9, 1);
constexpr double kMinRowSize = 32;

QColor orBlack(const QColor& c)
{
    return c.isValid() ? c : UIColor::blackColor();
}
} // namespace

// ---- PopListMenuView ---------------------------------------------------------------------------

PopListMenuView::PopListMenuView() : UIView(QRectF())
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(true);
    setAlpha(0);
    setShadowOpacity(0.5);
    setShadowOffset(QPointF(2, 2));
    setShadowRadius(2);
}

QColor PopListMenuView::selectedRowColor()
{
    const QColor base = PopListMenu::tintColor().isValid() ? PopListMenu::tintColor() : kDefaultFirst;
    return UIColor::colorWithRGBA(std::max(0.0, base.redF() - 0.3), std::max(0.0, base.greenF() - 0.3),
                                  std::max(0.0, base.blueF() - 0.3), 1.0);
}

UIView* PopListMenuView::mkContentView()
{
    for (UIView* child : subviews())
        child->removeFromSuperview();
    const qsizetype n = m_menuItems.size();
    if (n == 0)
        return nullptr;

    const QFont font = PopListMenu::titleFont().value_or(UIFont::boldSystemFontOfSize(16));
    const QFontMetricsF metrics(font);
    m_maxImageWidth = 0;
    for (const auto& item : m_menuItems)
        if (!item->image().isNull())
            m_maxImageWidth = std::max(m_maxImageWidth, item->image().size().width());
    double width = 0;
    double height = 0;
    for (const auto& item : m_menuItems) {
        const QSizeF title = item->title().isEmpty() ? QSizeF(0, 0)
                                                     : QSizeF(metrics.horizontalAdvance(item->title()), metrics.height());
        const double imageHeight = item->image().isNull() ? 0 : item->image().size().height();
        height = std::max(height, std::max(title.height(), imageHeight) + 10);
        width = std::max(width, title.width() + 40 + (item->image().isNull() ? 0 : m_maxImageWidth + 10));
    }
    m_maxItemWidth = std::ceil(std::max(width, kMinRowSize));
    m_maxItemHeight = std::ceil(std::max(height, kMinRowSize));

    const QRectF screen = UIScreen::bounds();
    const double boxHeight = std::min(double(n) * m_maxItemHeight, screen.height() / 2);
    m_maxItemWidth = std::max(m_maxItemWidth, screen.width() / 2);

    auto* content = new UIView(QRectF());
    content->setAutoresizingMask(UIViewAutoresizingNone);
    content->setBackgroundColor(UIColor::clearColor());
    content->setOpaque(false);
    content->setFrame(QRectF(0, 0, m_maxItemWidth, boxHeight));
    content->setBorderWidth(kBorderWidth);
    content->setBorderColor(PopListMenu::splitlineColor().isValid() ? PopListMenu::splitlineColor() : UIColor::clearColor());

    auto* table = new UITableView(content->frame(), UITableViewStyle::Plain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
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
    return m_maxItemHeight;
}

UITableViewCell* PopListMenuView::tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    const QString identifier = QStringLiteral("ItemCell");
    UITableViewCell* cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = new UITableViewCell(UITableViewCellStyle::Default, identifier);
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(15));
        cell->textLabel()->setTextColor(orBlack(PopListMenu::fontColor()));
        cell->textLabel()->setTextAlignment(NSTextAlignment::Left);
        cell->setBackgroundColor(UIColor::clearColor());
    }
    if (indexPath.row >= 0 && indexPath.row < m_menuItems.size())
        cell->textLabel()->setText(m_menuItems[indexPath.row]->title());
    auto* selected = new UIView();
    selected->setBackgroundColor(selectedRowColor());
    cell->setSelectedBackgroundView(selected);
    return cell;
}

void PopListMenuView::tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
{
    QPointer<PopListMenuView> self(this);
    if (indexPath.row >= 0 && indexPath.row < m_menuItems.size()) {
        std::shared_ptr<PopListMenuItem> item = m_menuItems[indexPath.row];
        item->setTag(indexPath.row);
        item->performAction();
    }
    if (self)
        dismissMenu(true);
}

void PopListMenuView::setupFrameInView(UIView* view, const QRectF& rect)
{
    const QSizeF content = m_contentView ? m_contentView->frame().size() : QSizeF(0, 0);
    const double w = content.width();
    const double h = content.height();
    const double bw = view->bounds().width();
    const double bh = view->bounds().height();
    const double x = rect.x(), y = rect.y(), rw = rect.width(), rh = rect.height();
    const double xm = x + rw / 2;
    const double ym = y + rh / 2;
    auto placeX = [&] {
        double x0 = std::max(xm - w / 2, kMargin);
        if (x0 + w + kMargin > bw)
            x0 = bw - w - kMargin;
        return x0;
    };
    auto placeY = [&] {
        double y0 = std::max(ym - h / 2, kMargin);
        if (y0 + h + kMargin > bh)
            y0 = bh - h - kMargin;
        return y0;
    };
    if (m_contentView)
        m_contentView->setFrameOrigin(QPointF(0, 0));
    if (h < bh - (y + rh)) {
        // Hangs from the rectangle's left edge, overlapping its bottom; not kept inside the view.
        m_arrowDirection = 1;
        m_arrowPosition = 0;
        setFrame(QRectF(x, y + rh - kUpOverlap, w, h));
    } else if (h < y) {
        m_arrowDirection = 2;
        const double x0 = placeX();
        m_arrowPosition = xm - x0;
        setFrame(QRectF(x0, y - h, w, h));
    } else if (w < bw - (x + rw)) {
        m_arrowDirection = 3;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        setFrame(QRectF(x + rw, y0, w, h));
    } else if (w < x) {
        m_arrowDirection = 4;
        const double y0 = placeY();
        m_arrowPosition = ym - y0;
        setFrame(QRectF(x - w, y0, w, h));
    } else {
        m_arrowDirection = 0;
        setFrame(QRectF((bw - w) / 2, (bh - h) / 2, w, h));
    }
}

QPointF PopListMenuView::arrowPoint() const
{
    const QRectF f = frame();
    switch (m_arrowDirection) {
    case 1:
        return QPointF(f.left() + m_arrowPosition, f.top());
    case 2:
        return QPointF(f.left() + m_arrowPosition, f.bottom());
    case 3:
        return QPointF(f.left(), f.top() + m_arrowPosition);
    case 4:
        return QPointF(f.right(), f.top() + m_arrowPosition);
    default:
        return f.center();
    }
}

void PopListMenuView::showMenuInView(UIView* view, const QRectF& rect, const PopListMenuItems& menuItems)
{
    m_menuItems = menuItems;
    m_contentView = mkContentView();
    if (m_contentView)
        addSubview(m_contentView);
    setupFrameInView(view, rect);

    auto* overlay = new PopListMenuOverlay(view->bounds());
    overlay->addSubview(this);
    view->addSubview(overlay);

    if (m_contentView)
        m_contentView->setHidden(true);
    const QRectF placed = frame();
    UIView::performWithoutAnimation([&] { setFrame(QRectF(arrowPoint(), QSizeF(1, 1))); });
    QPointer<PopListMenuView> self(this);
    UIView::animateWithDuration(
        kAnimationDuration,
        [self, placed] {
            self->setAlpha(1);
            self->setFrame(placed);
        },
        [self](bool) {
            if (self && self->m_contentView)
                self->m_contentView->setHidden(false);
        });
}

void PopListMenuView::dismissMenu(bool animated)
{
    if (!superview())
        return;
    QPointer<PopListMenuView> self(this);
    auto remove = [self] {
        if (!self)
            return;
        if (auto* overlay = qobject_cast<PopListMenuOverlay*>(self->superview()))
            overlay->removeFromSuperview();
        self->removeFromSuperview();
    };
    if (!animated) {
        remove();
        return;
    }
    if (m_contentView)
        m_contentView->setHidden(true);
    const QRectF point(arrowPoint(), QSizeF(1, 1));
    UIView::animateWithDuration(
        kAnimationDuration,
        [self, point] {
            self->setAlpha(0);
            self->setFrame(point);
        },
        [remove](bool) { remove(); });
}

void PopListMenuView::drawRect(QPainter& painter, const QRectF&)
{
    drawBackground(bounds(), painter);
}

void PopListMenuView::drawBackground(const QRectF& frame, QPainter& context)
{
    const bool tinted = PopListMenu::tintColor().isValid() && PopListMenu::tintColor2().isValid();
    const QColor first = tinted ? PopListMenu::tintColor() : kDefaultFirst;
    const QColor second = tinted ? PopListMenu::tintColor2() : kDefaultSecond;
    const bool sideways = m_arrowDirection == 3 || m_arrowDirection == 4;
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

PopListMenuOverlay::PopListMenuOverlay(const QRectF& frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

void PopListMenuOverlay::touchesEnded(const UITouch& touch)
{
    if (touch.view() != this)
        return;
    for (UIView* child : subviews())
        if (auto* menu = qobject_cast<PopListMenuView*>(child))
            menu->dismissMenu(true);
}

// ---- PopListMenu -------------------------------------------------------------------------------

PopListMenu::PopListMenu() = default;

PopListMenu::~PopListMenu()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(m_observer);
}

PopListMenu& PopListMenu::sharedMenu()
{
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
    if (m_menuView) {
        m_menuView->dismissMenu(false);
        m_menuView = nullptr;
    }
    if (!m_observing) {
        m_observing = true;
        m_observer = NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(UIApplicationWillChangeStatusBarOrientationNotification), nullptr,
            [this](const Notification&) { orientationWillChange(); });
    }
    if (!view)
        return;
    auto* menu = new PopListMenuView();
    m_menuView = menu;
    menu->showMenuInView(view, rect, menuItems);
}

void PopListMenu::dismiss()
{
    if (m_menuView) {
        m_menuView->dismissMenu(false);
        m_menuView = nullptr;
    }
    if (m_observing) {
        m_observing = false;
        NotificationCenter::defaultCenter().removeObserver(m_observer);
        m_observer = 0;
    }
}

void PopListMenu::orientationWillChange()
{
    dismiss();
}

QColor PopListMenu::tintColor()
{
    return look().tint;
}
void PopListMenu::setTintColor(const QColor& color)
{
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
