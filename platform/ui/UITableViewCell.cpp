/*
 * Draws and lays out one table row: a content view holding an image view, a text label and an
 * optional detail label arranged by the cell style, plus an accessory glyph, a left editing
 * control, a right reorder grip, a swipe delete button and a bottom separator. Setters only record
 * state and call setNeedsLayout; layoutSubviews then creates any missing control lazily and places
 * every subview from that state, with contentFrame deciding how far the content is squeezed or
 * shifted. The three private control views hold their cell through a QPointer and forward touches
 * to the cell's table, so nothing is forwarded once the cell is destroyed or has no table. The
 * table pushes its own settings into the cell through setTableView, setEditingStyleForTable and
 * setSeparatorForTable.
 */
#include "platform/ui/UITableViewCell.h"

#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UITableView.h"

#include <QPainter>
#include <QPainterPath>

namespace platform {

namespace {

// The chevron, check mark or detail button at the right end of a row.
class AccessoryGlyph : public UIView {
public:
    // The frame comes from sizeFor, so the glyph's bounds match what drawRect draws; only the two
    // detail-button types enable user interaction.
    AccessoryGlyph(UITableViewCell* cell, UITableViewCellAccessoryType type) : UIView(QRectF(0, 0, sizeFor(type).width(), sizeFor(type).height())), m_cell(cell), m_type(type)
    {
        setUserInteractionEnabled(type == UITableViewCellAccessoryType::DetailButton
                                  || type == UITableViewCellAccessoryType::DetailDisclosureButton);
    }

    // None gives a zero size. The 40-point DetailDisclosureButton fits the 22-point info circle at
    // the left and the 8-point chevron at the right, with 10 points between them.
    static QSizeF sizeFor(UITableViewCellAccessoryType type)
    {
        switch (type) {
        case UITableViewCellAccessoryType::DisclosureIndicator:
            return QSizeF(8, 13);
        case UITableViewCellAccessoryType::Checkmark:
            return QSizeF(14, 11);
        case UITableViewCellAccessoryType::DetailButton:
            return QSizeF(22, 22);
        case UITableViewCellAccessoryType::DetailDisclosureButton:
            return QSizeF(40, 22);
        case UITableViewCellAccessoryType::None:
            break;
        }
        return QSizeF(0, 0);
    }

    // A tap counts only if the finger lifts inside the glyph; the other phases do nothing, so
    // sliding off before lifting cancels the tap.
    void touchesEnded(const UITouch& touch) override
    {
        if (!pointInside(touch.locationInView(this)))
            return;
        if (m_cell && m_cell->tableView())
            m_cell->tableView()->accessoryButtonTapped(m_cell);
    }
    void touchesBegan(const UITouch&) override {}
    void touchesMoved(const UITouch&) override {}
    void touchesCancelled(const UITouch&) override {}

protected:
    void drawRect(QPainter& p, const QRectF& r) override
    {
        p.setRenderHint(QPainter::Antialiasing, true);
        auto chevron = [&](const QRectF& box) {
            // The 1.5-point inset keeps the 2-point round-capped stroke inside the box.
            QPen pen(QColor(199, 199, 204), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            p.drawPolyline(QPolygonF({QPointF(box.left() + 1.5, box.top() + 1.5), QPointF(box.right() - 1.5, box.center().y()),
                                      QPointF(box.left() + 1.5, box.bottom() - 1.5)}));
        };
        auto info = [&](const QRectF& box) {
            p.setPen(QPen(tintColor(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
            p.setFont(UIFont::boldSystemFontOfSize(14));
            p.drawText(box, Qt::AlignCenter, QStringLiteral("i"));
        };
        switch (m_type) {
        case UITableViewCellAccessoryType::DisclosureIndicator:
            chevron(r);
            break;
        case UITableViewCellAccessoryType::Checkmark: {
            QPen pen(tintColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(pen);
            // Three points: left middle, down to the bottom 5 points in, then up to the top right.
            p.drawPolyline(QPolygonF({QPointF(r.left() + 1, r.center().y()), QPointF(r.left() + 5, r.bottom() - 1),
                                      QPointF(r.right() - 1, r.top() + 1)}));
            break;
        }
        case UITableViewCellAccessoryType::DetailButton:
            info(r);
            break;
        case UITableViewCellAccessoryType::DetailDisclosureButton:
            // Inside the 40 by 22 box the circle takes the left 22 points and the 8 by 13 chevron
            // is centered vertically at the right edge.
            info(QRectF(r.left(), r.top(), 22, 22));
            chevron(QRectF(r.right() - 8, r.center().y() - 6.5, 8, 13));
            break;
        case UITableViewCellAccessoryType::None:
            break;
        }
    }

private:
    QPointer<UITableViewCell> m_cell;
    UITableViewCellAccessoryType m_type;
};

// The red minus (delete) or green plus (insert) at the left of a row being edited.
class EditingControl : public UIView {
public:
    // The 44-point height is only the starting size; layoutSubviews sets the frame to the cell's
    // height.
    explicit EditingControl(UITableViewCell* cell) : UIView(QRectF(0, 0, UITableViewCell::kEditingControlWidth, 44)), m_cell(cell) {}

    UITableViewCellEditingStyle editingStyle = UITableViewCellEditingStyle::Delete;

    void touchesBegan(const UITouch&) override {}
    void touchesMoved(const UITouch&) override {}
    void touchesCancelled(const UITouch&) override {}
    void touchesEnded(const UITouch& touch) override
    {
        // Only a release inside the control reports the tap, and only while the cell still has a
        // table.
        if (pointInside(touch.locationInView(this)) && m_cell && m_cell->tableView())
            m_cell->tableView()->editingControlTapped(m_cell);
    }

protected:
    void drawRect(QPainter& p, const QRectF& r) override
    {
        // The control can stay in the view tree with style None; it then draws nothing.
        if (editingStyle == UITableViewCellEditingStyle::None)
            return;
        p.setRenderHint(QPainter::Antialiasing, true);
        // The 22-point circle is centered in the control, then shifted 4 points right.
        const QRectF circle(r.center().x() - 11 + 4, r.center().y() - 11, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(editingStyle == UITableViewCellEditingStyle::Delete ? UIColor::systemRedColor() : UIColor::systemGreenColor());
        p.drawEllipse(circle);
        // One white bar makes the minus for Delete; Insert adds a vertical bar to form a plus.
        p.setPen(QPen(QColor(255, 255, 255), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(circle.left() + 6, circle.center().y()), QPointF(circle.right() - 6, circle.center().y()));
        if (editingStyle == UITableViewCellEditingStyle::Insert)
            p.drawLine(QPointF(circle.center().x(), circle.top() + 6), QPointF(circle.center().x(), circle.bottom() - 6));
    }

private:
    QPointer<UITableViewCell> m_cell;
};

// The grip at the right of a row that can move; dragging it reorders the table.
class ReorderControl : public UIView {
public:
    explicit ReorderControl(UITableViewCell* cell) : UIView(QRectF(0, 0, UITableViewCell::kReorderControlWidth, 44)), m_cell(cell) {}

    // Every touch phase goes to the table, which drives the whole drag; a cancelled touch calls
    // reorderCancelled rather than reorderEnded.
    void touchesBegan(const UITouch& touch) override
    {
        if (m_cell && m_cell->tableView())
            m_cell->tableView()->reorderBegan(m_cell, touch);
    }
    void touchesMoved(const UITouch& touch) override
    {
        if (m_cell && m_cell->tableView())
            m_cell->tableView()->reorderMoved(touch);
    }
    void touchesEnded(const UITouch& touch) override
    {
        if (m_cell && m_cell->tableView())
            m_cell->tableView()->reorderEnded(touch);
    }
    void touchesCancelled(const UITouch& touch) override
    {
        Q_UNUSED(touch);
        if (m_cell && m_cell->tableView())
            m_cell->tableView()->reorderCancelled();
    }
    // The finger on the grip moves the row, not the table.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer* recognizer) override
    {
        // Only a recognizer attached to the grip itself may begin; one belonging to any other view
        // is refused.
        return recognizer->view() == this;
    }

protected:
    void drawRect(QPainter& p, const QRectF& r) override
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(199, 199, 204));
        // Three 18 by 1.5 bars, at offsets of -5, 0 and +5 points from the vertical center.
        for (int i = -1; i <= 1; ++i)
            p.drawRect(QRectF(r.center().x() - 9, r.center().y() + i * 5 - 0.75, 18, 1.5));
    }

private:
    QPointer<UITableViewCell> m_cell;
};

} // namespace

// The content view is added first so the selected background can later be placed below it. The
// detail label exists only for non-Default styles, which is why layoutSubviews uses it without a
// null check in every branch except Default.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, const QString& reuseIdentifier)
    : UIView(QRectF(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(reuseIdentifier)
{
    setBackgroundColor(QColor(255, 255, 255));
    auto* content = new UIView(QRectF(0, 0, 320, 44));
    addSubview(content);
    m_contentView = content;
    auto* image = new UIImageView();
    image->setContentMode(UIViewContentMode::Center);
    image->setHidden(true);
    content->addSubview(image);
    m_imageView = image;
    auto* text = new UILabel();
    // Value2 swaps the usual roles: a small bold, right-aligned, tinted text label as a title next
    // to the detail.
    text->setFont(style == UITableViewCellStyle::Value2 ? UIFont::boldSystemFontOfSize(12) : UIFont::systemFontOfSize(17));
    if (style == UITableViewCellStyle::Value2) {
        text->setTextColor(QColor(0, 122, 255));
        text->setTextAlignment(NSTextAlignment::Right);
    }
    content->addSubview(text);
    m_textLabel = text;
    if (style != UITableViewCellStyle::Default) {
        auto* detail = new UILabel();
        if (style == UITableViewCellStyle::Subtitle) {
            detail->setFont(UIFont::systemFontOfSize(12));
        } else if (style == UITableViewCellStyle::Value1) {
            detail->setFont(UIFont::systemFontOfSize(17));
            detail->setTextColor(QColor(142, 142, 147));
            detail->setTextAlignment(NSTextAlignment::Right);
        } else {
            detail->setFont(UIFont::boldSystemFontOfSize(15));
        }
        content->addSubview(detail);
        m_detailLabel = detail;
    }
    // The separator never takes touches; layoutSubviews raises it to the front on each pass so
    // backgrounds and controls added later do not cover it.
    auto* separator = new UIView();
    separator->setBackgroundColor(UIColor::separatorColor());
    separator->setUserInteractionEnabled(false);
    addSubview(separator);
    m_separator = separator;
}

UITableViewCell::~UITableViewCell() = default;

void UITableViewCell::setTableView(UITableView* table)
{
    m_table = table;
}

UITableView* UITableViewCell::tableView() const
{
    return m_table.data();
}

void UITableViewCell::setBackgroundView(UIView* view)
{
    // A different old view is removed; setting the same view again only moves it back to index 0,
    // behind every other subview.
    if (m_backgroundView && m_backgroundView != view)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = view;
    if (view) {
        insertSubview(view, 0);
        view->setUserInteractionEnabled(false);
    }
    setNeedsLayout();
}

// Created on first use, grey and hidden, just below the content view. updateSelectionLook calls
// this, so the first time a row shows as selected the default background appears.
UIView* UITableViewCell::selectedBackgroundView()
{
    if (!m_selectedBackgroundView) {
        auto* view = new UIView();
        view->setBackgroundColor(QColor(217, 217, 217));
        view->setUserInteractionEnabled(false);
        view->setHidden(true);
        insertSubviewBelow(view, m_contentView);
        m_selectedBackgroundView = view;
        setNeedsLayout();
    }
    return m_selectedBackgroundView.data();
}

// Passing null removes a custom view; the next time the row shows as selected,
// selectedBackgroundView creates the default grey one.
void UITableViewCell::setSelectedBackgroundView(UIView* view)
{
    if (m_selectedBackgroundView && m_selectedBackgroundView != view)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = view;
    if (view) {
        view->setUserInteractionEnabled(false);
        insertSubviewBelow(view, m_contentView);
    }
    updateSelectionLook(false);
    setNeedsLayout();
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    m_accessoryType = type;
    updateAccessory();
}

void UITableViewCell::setAccessoryView(UIView* view)
{
    // A custom accessory view takes precedence over the accessory type; updateAccessory then drops
    // the built-in glyph.
    if (m_accessoryView && m_accessoryView != view)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = view;
    if (view)
        addSubview(view);
    updateAccessory();
}

UIView* UITableViewCell::accessoryButton() const
{
    // Null when there is neither a custom view nor a built-in glyph.
    return m_accessoryView ? m_accessoryView.data() : m_builtinAccessory.data();
}

void UITableViewCell::updateAccessory()
{
    // The glyph is rebuilt on every call, even for an unchanged type, so its size always matches
    // the current type.
    if (m_builtinAccessory) {
        m_builtinAccessory->removeFromSuperview();
        m_builtinAccessory = nullptr;
    }
    if (!m_accessoryView && m_accessoryType != UITableViewCellAccessoryType::None) {
        auto* glyph = new AccessoryGlyph(this, m_accessoryType);
        addSubview(glyph);
        m_builtinAccessory = glyph;
    }
    setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style)
{
    m_selectionStyle = style;
    updateSelectionLook(false);
}

void UITableViewCell::setSeparatorInset(const UIEdgeInsets& insets)
{
    m_separatorInset = insets;
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool animated)
{
    m_selected = selected;
    updateSelectionLook(animated);
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated)
{
    m_highlighted = highlighted;
    updateSelectionLook(animated);
}

void UITableViewCell::updateSelectionLook(bool animated)
{
    // The animated flag has no effect; the look switches at once.
    Q_UNUSED(animated);
    // The row shows as selected when it is either selected or highlighted, unless the selection
    // style is None.
    const bool show = (m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyle::None;
    // Skips the lazy creation when there is nothing to show, so a row that is never selected never
    // builds a selected background.
    if (show || m_selectedBackgroundView) {
        UIView* bg = selectedBackgroundView();
        bg->setHidden(!show);
    }
    for (UILabel* label : {m_textLabel.data(), m_detailLabel.data()})
        if (label)
            label->setHighlighted(show);
    if (m_imageView)
        m_imageView->setHighlighted(show);
}

void UITableViewCell::setEditing(bool editing, bool animated)
{
    // Repeating the current state does nothing, so no layout or animation runs.
    if (editing == m_editing)
        return;
    m_editing = editing;
    // Leaving editing also hides any delete button before the layout.
    if (!editing && m_showingDeleteConfirmation)
        setDeleteConfirmation(false, QString(), animated);
    setNeedsLayout();
    if (animated)
        UIView::animateWithDuration(0.25, [this] { layoutIfNeeded(); });
    else
        layoutIfNeeded();
}

void UITableViewCell::setShowsReorderControl(bool shows)
{
    m_showsReorderControl = shows;
    setNeedsLayout();
}

void UITableViewCell::setEditingStyleForTable(UITableViewCellEditingStyle style, bool indent)
{
    // The table sets these per row; contentFrame and layoutSubviews read them on the next layout.
    m_editingStyle = style;
    m_indentWhileEditing = indent;
    setNeedsLayout();
}

void UITableViewCell::setSeparatorForTable(UITableViewCellSeparatorStyle style, const QColor& color)
{
    m_separatorStyle = style;
    // An invalid color falls back to the default separator color.
    if (m_separator)
        m_separator->setBackgroundColor(color.isValid() ? color : UIColor::separatorColor());
    setNeedsLayout();
}

void UITableViewCell::setDeleteConfirmation(bool shown, const QString& title, bool animated)
{
    // The button is created once and kept. Its action holds the cell through a QPointer, so a tap
    // that arrives after the cell is gone is ignored.
    if (shown && !m_deleteButton) {
        auto* button = new UIButton();
        button->setBackgroundColor(UIColor::systemRedColor());
        button->setTitleColor(QColor(255, 255, 255), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        QPointer<UITableViewCell> self(this);
        button->addTarget([self](UIControl*) {
            if (self && self->tableView())
                self->tableView()->deleteConfirmationTapped(self);
        }, UIControlEventTouchUpInside);
        addSubview(button);
        m_deleteButton = button;
    }
    if (shown) {
        m_deleteButton->setTitle(title, UIControlStateNormal);
        // The width is at least 74, otherwise the title's width plus 30; a 60-point title gives
        // 90.
        m_deleteButtonWidth = std::max(74.0, m_deleteButton->titleLabel()->sizeThatFits(QSizeF()).width() + 30);
        // Start off the right edge, then slide in with the content.
        if (!m_showingDeleteConfirmation)
            UIView::performWithoutAnimation([&] {
                m_deleteButton->setFrame(QRectF(bounds().right(), 0, m_deleteButtonWidth, bounds().height()));
            });
    }
    m_showingDeleteConfirmation = shown;
    if (animated) {
        QPointer<UITableViewCell> self(this);
        UIView::animateWithDuration(0.2, [this] { layoutSubviews(); }, [self, shown](bool) {
            // The button is hidden only if it is still not meant to show when the slide-out
            // finishes, so a show started during the hide keeps it visible.
            if (self && !shown && !self->m_showingDeleteConfirmation && self->m_deleteButton)
                self->m_deleteButton->setHidden(true);
        });
    } else {
        layoutSubviews();
        if (!shown && m_deleteButton)
            m_deleteButton->setHidden(true);
    }
    // Unhiding happens after the layout call, so a button parked off the edge becomes visible and
    // then slides in under the animation.
    if (shown && m_deleteButton)
        m_deleteButton->setHidden(false);
}

void UITableViewCell::prepareForReuse()
{
    // Clears selection, highlight, the delete button and alpha; editing, accessory and label text
    // are left for the table and data source to set again.
    m_selected = false;
    m_highlighted = false;
    updateSelectionLook(false);
    if (m_showingDeleteConfirmation)
        setDeleteConfirmation(false, QString(), false);
    setAlpha(1);
}

QRectF UITableViewCell::contentFrame() const
{
    const QRectF b = bounds();
    double left = 0;
    double right = b.width();
    // The indent applies only while editing with a visible control and when the table asked for
    // indentation.
    if (m_editing && m_editingStyle != UITableViewCellEditingStyle::None && m_indentWhileEditing)
        left += kEditingControlWidth;
    if (m_editing && m_showsReorderControl)
        right -= kReorderControlWidth;
    // The delete button shifts the content left by its width without narrowing it: a 320-point
    // cell with an 80-point button gives left -80 and right 240, still 320 wide. The width is
    // clamped at zero.
    if (m_showingDeleteConfirmation) {
        left -= m_deleteButtonWidth;
        right -= m_deleteButtonWidth;
    }
    return QRectF(left, 0, std::max(0.0, right - left), b.height());
}

void UITableViewCell::layoutSubviews()
{
    // Order matters: backgrounds first, then controls, content, labels, the delete button, and the
    // separator last so it ends up on top.
    UIView::layoutSubviews();
    const QRectF b = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(b);

    // Editing controls.
    const bool showEditingControl = m_editing && m_editingStyle != UITableViewCellEditingStyle::None;
    // Both controls are made only when first needed and then kept; a control not in use is hidden,
    // and the editing control is parked left of the cell at x equal to minus its width.
    if (showEditingControl && !m_editingControl) {
        auto* control = new EditingControl(this);
        insertSubviewBelow(control, m_contentView);
        m_editingControl = control;
    }
    if (m_editingControl) {
        // The style is copied on every pass and update() is called because the control redraws
        // from this field.
        static_cast<EditingControl*>(m_editingControl.data())->editingStyle = m_editingStyle;
        m_editingControl->setHidden(!showEditingControl);
        m_editingControl->setFrame(QRectF(showEditingControl ? 0 : -kEditingControlWidth, 0, kEditingControlWidth, b.height()));
        m_editingControl->update();
    }
    const bool showReorder = m_editing && m_showsReorderControl;
    if (showReorder && !m_reorderControl) {
        auto* control = new ReorderControl(this);
        addSubview(control);
        m_reorderControl = control;
    }
    if (m_reorderControl) {
        m_reorderControl->setHidden(!showReorder);
        m_reorderControl->setFrame(QRectF(b.right() - kReorderControlWidth, 0, kReorderControlWidth, b.height()));
    }

    // Content and accessory.
    QRectF content = contentFrame();
    UIView* accessory = m_accessoryView ? m_accessoryView.data() : m_builtinAccessory.data();
    if (accessory) {
        // The accessory is hidden while editing. Otherwise it sits 15 points in from the content's
        // right edge, and the content then ends 10 points before a custom view or 5 before a
        // glyph: with content ending at 320 and an 8-point chevron, the chevron spans 297 to 305
        // and the content ends at 292.
        accessory->setHidden(m_editing);
        if (!m_editing) {
            const QSizeF s = accessory->frame().size();
            const double right = content.right() - 15;
            accessory->setFrame(QRectF(right - s.width(), (b.height() - s.height()) / 2, s.width(), s.height()));
            content.setRight(accessory->frame().left() - (m_accessoryView ? 10 : 5));
        }
    }
    m_contentView->setFrame(content);

    // Standard labels.
    const QRectF c = m_contentView->bounds();
    // Labels start 15 points in, or after the image plus another 15: a 29-point image puts them at
    // 59. w keeps a 15-point right margin and never goes below zero.
    double x = 15;
    if (m_imageView && !m_imageView->image().isNull()) {
        const QSizeF s = m_imageView->image().size();
        m_imageView->setHidden(false);
        m_imageView->setFrame(QRectF(15, (c.height() - s.height()) / 2, s.width(), s.height()));
        x = 15 + s.width() + 15;
    } else if (m_imageView) {
        m_imageView->setHidden(true);
    }
    const double w = std::max(0.0, c.width() - x - 15);
    const bool hasDetail = m_detailLabel && !m_detailLabel->text().isEmpty();
    switch (m_style) {
    case UITableViewCellStyle::Default:
        m_textLabel->setFrame(QRectF(x, 0, w, c.height()));
        break;
    case UITableViewCellStyle::Value1: {
        // The detail takes its natural width but at most 60% of w, and the 8-point gap exists only
        // when there is detail text: with w 290 and a 100-point detail, the text gets 182 and the
        // detail starts at x + 190.
        const double dw = hasDetail ? std::min(w * 0.6, m_detailLabel->sizeThatFits(QSizeF()).width()) : 0;
        m_textLabel->setFrame(QRectF(x, 0, std::max(0.0, w - dw - (dw > 0 ? 8 : 0)), c.height()));
        m_detailLabel->setFrame(QRectF(x + w - dw, 0, dw, c.height()));
        break;
    }
    case UITableViewCellStyle::Value2:
        // A fixed 67-point title column, then the detail from 73 points on, leaving a 6-point gap.
        m_textLabel->setFrame(QRectF(x, 0, 67, c.height()));
        m_detailLabel->setFrame(QRectF(x + 73, 0, std::max(0.0, w - 73), c.height()));
        break;
    case UITableViewCellStyle::Subtitle: {
        // Without detail text the title fills the height and the detail collapses to zero height
        // at the bottom.
        if (!hasDetail) {
            m_textLabel->setFrame(QRectF(x, 0, w, c.height()));
            m_detailLabel->setFrame(QRectF(x, c.height(), w, 0));
            break;
        }
        const double th = m_textLabel->sizeThatFits(QSizeF(w, 0)).height();
        const double dh = m_detailLabel->sizeThatFits(QSizeF(w, 0)).height();
        // The two lines plus their 2-point gap are centered vertically: height 44 with lines of 20
        // and 15 gives a top of 3.5.
        const double top = (c.height() - th - dh - 2) / 2;
        m_textLabel->setFrame(QRectF(x, top, w, th));
        m_detailLabel->setFrame(QRectF(x, top + th + 2, w, dh));
        break;
    }
    }

    // The x position depends only on the flag, so running layoutSubviews inside an animation
    // slides the button in or out.
    if (m_deleteButton)
        m_deleteButton->setFrame(QRectF(m_showingDeleteConfirmation ? b.right() - m_deleteButtonWidth : b.right(), 0,
                                        m_deleteButtonWidth, b.height()));

    if (m_separator) {
        const double height = 1.0; // one pixel of the 1:1 window
        m_separator->setHidden(m_separatorStyle == UITableViewCellSeparatorStyle::None);
        // One point tall at the bottom edge, inset from the left and right, with its width clamped
        // at zero.
        m_separator->setFrame(QRectF(m_separatorInset.left, b.height() - height,
                                     std::max(0.0, b.width() - m_separatorInset.left - m_separatorInset.right), height));
        bringSubviewToFront(m_separator);
    }
}

} // namespace platform
